// What a run of the door leaves in the caller's record (EXITINFO.BBS), compared with the record
// the board wrote before the run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "board/records.h"

namespace nimb::test {

inline constexpr std::size_t kTimeOfCreation = offsetof(ExitInfoRecord, TimeOfCreation);
inline constexpr std::size_t kStatusLineMode = offsetof(ExitInfoRecord, StatusLineMode);

// Only TimeOfCreation (the time of the run) and the status-line page may differ between the
// caller's record before and after a run; the bytes behind the record stay.
inline void ExpectOnlyTheRunsFieldsDiffer(const std::string& before, std::string after) {
  ASSERT_EQ(after.size(), before.size());
  after.replace(kTimeOfCreation, 6, before.substr(kTimeOfCreation, 6));
  after[kStatusLineMode] = before[kStatusLineMode];
  EXPECT_EQ(after, before);
}

// The record as a whole run without a reason writes it back: the time of the run, the pager's
// help page.
inline void ExpectRecordWrittenBack(const std::string& before, const std::string& after) {
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[kTimeOfCreation], 5) << "TimeOfCreation holds a time of five characters";
  EXPECT_EQ(after[kStatusLineMode], 9);
  ExpectOnlyTheRunsFieldsDiffer(before, after);
}

}  // namespace nimb::test
