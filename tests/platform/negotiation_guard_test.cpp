// Which of the caller's negotiation reaches the telnet library: each request in a sequence of
// them, with the library's reports of what came of the ones before, as the line passes them on.
#include "platform/posix/negotiation_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimb {
namespace {

constexpr std::uint8_t kWill = NegotiationGuard::kWill;
constexpr std::uint8_t kWont = NegotiationGuard::kWont;
constexpr std::uint8_t kDo = NegotiationGuard::kDo;
constexpr std::uint8_t kDont = NegotiationGuard::kDont;
constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kSga = 3;
constexpr std::uint8_t kTtype = 24;

// The door's options: binary and suppress-go-ahead both ways, echo on its side only.
NegotiationGuard DoorsGuard() {
  std::bitset<256> ours;
  std::bitset<256> theirs;
  ours.set(kBinary).set(kSga).set(kEcho);
  theirs.set(kBinary).set(kSga);
  return NegotiationGuard(ours, theirs);
}

struct Request {
  std::uint8_t verb;
  std::uint8_t option;
  bool admitted;
  // What the library reports once it has taken the request in (0: nothing changes).
  std::uint8_t changes = 0;
};

TEST(NegotiationGuard, PassesWhatTheLibraryMustAnswerOnce) {
  const struct {
    const char* what;
    std::vector<Request> requests;
  } cases[] = {
      {"an option the door refuses is refused once, on either side",
       {{kWill, kEcho, true},
        {kWill, kEcho, false},
        {kWill, kEcho, false},
        {kDo, kTtype, true},
        {kDo, kTtype, false},
        {kWill, kTtype, true},
        {kWill, kTtype, false}}},
      {"a refusal the caller takes back changes nothing",
       {{kWill, kEcho, true}, {kWont, kEcho, true}, {kWill, kEcho, false}}},
      {"an option already in effect gets no answer",
       {{kDo, kSga, true, kDo},
        {kDo, kSga, false},
        {kDo, kSga, false},
        {kWill, kBinary, true, kWill},
        {kWill, kBinary, false}}},
      {"an option switched off may be asked for again",
       {{kWill, kBinary, true, kWill},
        {kWont, kBinary, true, kWont},
        {kWill, kBinary, true, kWill},
        {kWill, kBinary, false}}},
      {"the caller's WONT and DONT always reach the library",
       {{kWont, kTtype, true}, {kDont, kTtype, true}, {kWont, kTtype, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NegotiationGuard guard = DoorsGuard();
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      const Request& request = c.requests[i];
      SCOPED_TRACE("request " + std::to_string(i + 1));
      EXPECT_EQ(guard.Admit(request.verb, request.option), request.admitted);
      if (request.changes != 0) guard.Changed(request.changes, request.option);
    }
  }
}

// A caller who switches an option on and off without end: the door follows a few times, then
// negotiates that option no further, while the others go on as before.
TEST(NegotiationGuard, AnOptionThatKeepsChangingIsNegotiatedNoFurther) {
  NegotiationGuard guard = DoorsGuard();
  int admitted = 0;
  for (int round = 0; round < 100; ++round) {
    if (guard.Admit(kWill, kBinary)) {
      ++admitted;
      guard.Changed(kWill, kBinary);
    }
    if (guard.Admit(kWont, kBinary)) {
      ++admitted;
      guard.Changed(kWont, kBinary);
    }
  }
  EXPECT_EQ(admitted, NegotiationGuard::kMostChanges);
  EXPECT_FALSE(guard.Admit(kWill, kBinary));
  EXPECT_FALSE(guard.Admit(kDont, kBinary));
  EXPECT_TRUE(guard.Admit(kDo, kSga));
}

TEST(NegotiationGuard, KeepsWhatIsInEffectOnEachSide) {
  NegotiationGuard guard = DoorsGuard();
  EXPECT_FALSE(guard.Enabled(kBinary));
  guard.Changed(kDo, kBinary);
  EXPECT_TRUE(guard.Ours(kBinary));
  EXPECT_FALSE(guard.Theirs(kBinary));
  EXPECT_TRUE(guard.Enabled(kBinary));
  guard.Changed(kWill, kSga);
  EXPECT_TRUE(guard.Theirs(kSga));
  EXPECT_FALSE(guard.Ours(kSga));
  guard.Changed(kDont, kBinary);
  guard.Changed(kWont, kSga);
  EXPECT_FALSE(guard.Enabled(kBinary));
  EXPECT_FALSE(guard.Enabled(kSga));
}

}  // namespace
}  // namespace nimb
