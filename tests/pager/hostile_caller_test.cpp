// A hostile caller on the simulated platform: a 64 KB burst, a NUL flood, endless escape
// sequences, ESC [ and then nothing, every byte at full speed, each during the reason prompt,
// the animation and the chat. The sysop's key (a status-line F-key and ALT-H at the prompt, C
// during the animation, ESC in the chat) is acted on within 100 ms of virtual time, the
// type-ahead stays within its limit, nothing the caller sends starts a program, and the door
// ends through its shut-down with the caller's record written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "door/input.h"
#include "harness/caller_floods.h"
#include "pager/page_fixture.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

using namespace std::string_literals;

struct Flood {
  const char* name;
  std::string bytes;
  // Sent again whenever the line has taken most of it in: a caller who never stops.
  bool endless;
};

// What a sysop could mistake for the door's own doing: backtick codes, the board's control
// codes (clear screen, a file to show, a pause), AVATAR commands and a shell's syntax.
const std::string kMarkupAndCommands =
    "`C:`a12:`*`!X`S:\x0C\x0B!ZOMBAIN|\x17\x01\x16\x19\x0Cz\x19$(touch P);";

const Flood kFloods[] = {
    {"Burst64K", Repeated("a caller's burst of text, " + kMarkupAndCommands, 64 * 1024), false},
    {"NulFlood", std::string(4096, '\0'), true},
    {"EscapeSequences",
     Repeated("\x1B[1;31m\x1B[2J\x1B[6n\x1B[?1049h\x1B]0;title\a\x1B[99;99;99;99;99;99H\x1BOA",
              4096),
     true},
    {"EscBracketThenSilence", "\x1B[", false},
    {"EveryByteAtFullSpeed", Repeated(EveryByte() + kMarkupAndCommands, 4096), true},
};

enum class Phase { Reason, Animation, Chat };

const char* PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Reason:
      return "Reason";
    case Phase::Animation:
      return "Animation";
    case Phase::Chat:
      return "Chat";
  }
  return "";
}

// The longest a sysop's key may wait under a flood, in virtual milliseconds.
constexpr std::uint64_t kAnswerWithin = 100;
// The sysop's answer to a page.
constexpr char kAnswer = 'C';

class HostileCaller : public ::testing::TestWithParam<std::tuple<Flood, Phase>>,
                      protected PageFixture {
 protected:
  std::uint64_t Now() const { return sim.clock.ElapsedMilliseconds(); }

  // The caller starts the flood now.
  void StartFlood(const Flood& flood) {
    Send(flood.bytes);
    if (flood.endless) KeepFlooding(flood);
  }
  // Once `action` has run, the door has taken a good part of the flood (all of a short one).
  void InTheThickOf(const Flood& flood, std::function<void()> action) {
    const std::size_t part = std::min<std::size_t>(2048, flood.bytes.size());
    sim.clock.When([this, part] { return Taken() >= part; }, std::move(action));
  }

  // Once `effect` holds, the time since `typedAt` is kept in `latency`.
  void TimeTheAnswer(std::uint64_t typedAt, std::function<bool()> effect,
                     std::optional<std::uint64_t>& latency) {
    sim.clock.When(std::move(effect), [this, typedAt, &latency] { latency = Now() - typedAt; });
  }

  // At every wait: the largest the type-ahead of either side has been.
  void WatchTheTypeAhead() {
    sim.clock.When(
        [this] {
          largestTypeAhead = std::max({largestTypeAhead, door->KeySource.RemoteKeys.size(),
                                       door->KeySource.LocalKeys.size()});
          return false;
        },
        [] {});
  }

  void ExpectAnsweredInTime(const char* key, const std::optional<std::uint64_t>& latency) {
    ASSERT_TRUE(latency.has_value()) << "the sysop's " << key << " was not acted on";
    EXPECT_LT(*latency, kAnswerWithin) << "the sysop's " << key << " took " << *latency << " ms";
  }

  std::size_t largestTypeAhead = 0;

 private:
  void KeepFlooding(const Flood& flood) {
    sim.clock.When([this, size = flood.bytes.size()] { return sim.line.Unread() < size / 2; },
                   [this, flood] {
                     Send(flood.bytes);
                     KeepFlooding(flood);
                   });
  }
  void Send(const std::string& bytes) {
    sim.line.Type(bytes);
    sent_ += bytes.size();
  }
  // Bytes of the flood the door has taken from the line.
  std::size_t Taken() const { return sent_ - sim.line.Unread(); }

  std::size_t sent_ = 0;
};

TEST_P(HostileCaller, TheSysopsKeyIsActedOnAtOnce) {
  // Not a structured binding: the lambdas below take the flood by reference.
  const Flood& flood = std::get<0>(GetParam());
  const Phase phase = std::get<1>(GetParam());
  // Frames 50 ms apart: the page looks for a key before each frame.
  Configure({.frameDelayMs = 50});
  Prepare();
  sim.keyboard.keys.clear();
  WritePageScreens([this](const std::string& name, const std::string& bytes) {
    sim.os.WriteFile("DOOR/ANSIS/" + name, bytes);
  });
  sim.os.WriteFile("RA/PAGESTAT.RA", "3\r\n");
  WatchTheTypeAhead();

  std::optional<std::uint64_t> firstAnswer;  // F2 at the prompt, C in the animation
  // The key that ends the door: ALT-H at the prompt, ESC in the chat.
  std::optional<std::uint64_t> endTypedAt;
  const auto chatOpen = [this] { return Shows(kChatTitle); };
  switch (phase) {
    case Phase::Reason:
      // The flood begins as the field is drawn; the sysop shows status page 2, then hangs up.
      sim.clock.When([this] { return Shows(kReasonField); },
                     [&, this] {
                       StartFlood(flood);
                       sim.keyboard.Extended(static_cast<std::uint8_t>(kScanF1 + 1));
                       TimeTheAnswer(
                           Now(), [this] { return door->Terminal.StatusLineMode == 2; },
                           firstAnswer);
                       sim.clock.When([&] { return firstAnswer.has_value(); },
                                      [&, this] {
                                        endTypedAt = Now();
                                        sim.keyboard.Extended(kScanAltH);
                                      });
                     });
      break;
    case Phase::Animation:
      // The flood begins at a frame and the sysop answers with it; ESC ends the chat.
      Script({kReason}, 0);
      sim.clock.When([this] { return Shows(FrameMarker(10, 3)); },
                     [&, this] {
                       StartFlood(flood);
                       sim.keyboard.Type(std::string(1, kAnswer));
                       TimeTheAnswer(Now(), chatOpen, firstAnswer);
                       sim.clock.When(chatOpen, [this] { sim.keyboard.Type("\x1B"); });
                     });
      break;
    case Phase::Chat:
      // The sysop answers; once the chat is open the caller floods it, and in the thick of it
      // the sysop's ESC ends the chat and with it the door.
      Script({kReason, AtFrame(10, 3, Side::Sysop, std::string(1, kAnswer))}, 0);
      sim.clock.When(chatOpen, [&, this] {
        StartFlood(flood);
        InTheThickOf(flood, [&, this] {
          endTypedAt = Now();
          sim.keyboard.Type("\x1B");
        });
      });
      break;
  }

  const int code = RunPrepared();
  const std::uint64_t endedAt = Now();

  EXPECT_EQ(code, 0);
  if (phase != Phase::Chat) {
    ExpectAnsweredInTime(phase == Phase::Reason ? "F2" : "C", firstAnswer);
  }
  if (phase != Phase::Animation) {
    ASSERT_TRUE(endTypedAt.has_value()) << "the door ended before the sysop's key";
    ExpectAnsweredInTime(phase == Phase::Reason ? "ALT-H" : "ESC", endedAt - *endTypedAt);
  }
  if (phase == Phase::Reason) {
    EXPECT_NE(SystemLog().find("Carrier lost."), std::string::npos) << SystemLog();
  } else {
    const std::vector<std::string> log = PagerLogAfterHeader();
    EXPECT_NE(std::find(log.begin(), log.end(), "sYSOP cHATTED wiTH uSER"), log.end())
        << "the caller's bytes ended the page before the sysop's answer";
  }
  EXPECT_LE(largestTypeAhead, kTypeAheadLimit + 3);
  EXPECT_TRUE(sim.os.ProgramRuns().empty()) << "the caller's bytes started a program";
  // The record went back, with the reason the caller's own: at the prompt the flood was typed
  // into the field, and the wish to chat is left for the board after a hang-up.
  EXPECT_EQ(ExitInfoBytes().size(), sizeof(ExitInfoRecord));
  if (phase != Phase::Reason) {
    EXPECT_EQ(WrittenRecord().PageReason.view(), "help me");
  }
}

INSTANTIATE_TEST_SUITE_P(Floods, HostileCaller,
                         ::testing::Combine(::testing::ValuesIn(kFloods),
                                            ::testing::Values(Phase::Reason, Phase::Animation,
                                                              Phase::Chat)),
                         [](const ::testing::TestParamInfo<std::tuple<Flood, Phase>>& test) {
                           return std::string(std::get<0>(test.param).name) + "During" +
                                  PhaseName(std::get<1>(test.param));
                         });

}  // namespace
}  // namespace nimb::test
