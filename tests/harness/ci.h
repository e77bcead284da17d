// What a test needs from the machine (tmux, the art corpus): outside CI a missing piece skips
// the test with the reason shown; with CI set it fails it, since CI must run every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace nimb::test {

inline bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace nimb::test

// In a test body or SetUp: goes on when `available` holds; otherwise skips (outside CI) or fails
// (in CI) the test with `what` as the message.
#define NIMB_REQUIRE_OR_SKIP(available, what)                                          \
  do {                                                                                 \
    if (!(available)) {                                                                \
      if (::nimb::test::InCi()) FAIL() << what << " (CI is set: every test must run)"; \
      GTEST_SKIP() << what;                                                            \
    }                                                                                  \
  } while (false)
