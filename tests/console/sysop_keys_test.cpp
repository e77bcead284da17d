// The sysop's hotkeys on the simulated platform: the keys are typed at the local keyboard and
// reach their handlers through the door's key polling.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/line_keys.h"
#include "harness/hotkeys_rig.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

// Each test sets up the board and simulated files, then runs a door inside RunCall, whose body
// queues hotkeys on the simulated keyboard and polls until they are taken. A hotkey that opens a
// prompt gets its answer from a clock trigger, which has to be registered before the hotkey is
// polled. Live values are checked through `d` while the call runs, and whatever was written to
// disk, logged or sent can still be read from `sim` afterwards. Handlers that end the door never
// return to the body, so those tests use a flag set after the poll to tell the two outcomes apart.
class SysopKeysTest : public ::testing::Test, public HotkeysRig {
 protected:
  // Polls until the sysop's scripted keys are all taken.
  void Press(HotkeysRig& d) {
    while (!sim.keyboard.keys.empty()) d.Keys.InputPoll();
  }
  // `row` counts from zero, so 23 is the screen's row 24. The text always has the full screen
  // width and carries no colours, which is why callers compare a prefix or a slice.
  static std::string Row(const HotkeysRig& d, int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(d.Video.At(column, row).character);
    }
    return text;
  }
  // Types `keys` at the local keyboard once row 24 starts with `prompt`.
  void TypeAtPrompt(const HotkeysRig& d, std::string prompt, std::string keys) {
    // `prompt` and the keys are captured by value because this function has returned by the time
    // the trigger fires. `d` is captured by reference, so the trigger may only be evaluated while
    // the door lives.
    sim.clock.When([&d, prompt] { return Row(d, 23).starts_with(prompt); },
                   [this, keys] { sim.keyboard.Type(keys); });
  }
  // Reads the copy on the simulated disk, not the live d.Record(), so it shows a change only after
  // the door has written its record back.
  ExitInfoRecord WrittenRecord() {
    return FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS"));
  }
  std::string SystemLog() { return sim.os.ReadFile("RA/RA.LOG"); }
};

// The record is zeroed first, so the fields a test doesn't set have known bytes in the limits
// file.
LimitsRecord Limits(std::uint16_t security, std::uint16_t minutes) {
  LimitsRecord record{};
  record.Security = security;
  record.DailyMinutes = minutes;
  return record;
}

// ---- ALT-S ----

struct SecurityCase {
  const char* name;
  std::string keys;
  std::uint16_t security;
  // Comes from the limits record of the resulting level, except after Escape, where the starting
  // 60 stays.
  std::uint16_t minutesLeft;
};

class SecurityKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<SecurityCase> {};

TEST_P(SecurityKeyTest, DigitsEnterAndEscape) {
  const SecurityCase& c = GetParam();
  board.exitInfo.SecurityLevel = 50;
  board.exitInfo.TimeLeftMinutes = 60;
  board.exitInfo.StatusLineMode = 1;
  std::string limits;
  // Every level has a different number of minutes and none has 60, so the minutes left show which
  // record was applied, or that none was.
  for (const auto& record :
       {Limits(5, 15), Limits(12, 20), Limits(50, 90), Limits(120, 45), Limits(6553, 100)}) {
    limits += Bytes(record);
  }
  sim.os.WriteFile("RA/LIMITS.RA", limits);
  RunCall([&](HotkeysRig& d) {
    // The shown 50 is the level set above; the keys are held back until the prompt is really on
    // screen.
    TypeAtPrompt(d, "Enter new security: 50_", c.keys);
    sim.keyboard.Extended(kScanAltS);
    // Press stops as soon as the queue is empty, which may be before the answer is typed or the
    // prompt is closed. The loop after it therefore also waits for the prompt to leave the row.
    Press(d);
    while (!sim.keyboard.keys.empty() || Row(d, 23).starts_with("Enter")) d.Keys.InputPoll();
    EXPECT_EQ(d.Record().SecurityLevel, c.security);
    EXPECT_EQ(d.Record().TimeLeftMinutes, c.minutesLeft);
    // The status line is back on the prompt's rows.
    EXPECT_TRUE(Row(d, 24).starts_with("Security: " + std::to_string(c.security)));
  });
}

// With 50 shown, the first digit starts a new number but a first backspace edits the old one,
// leaving 5. In 655367 the digits reach 6553; adding 6 would give 65536 and adding 7 would give
// 65537, so both are dropped and Enter applies 6553.
INSTANTIATE_TEST_SUITE_P(
    Table, SecurityKeyTest,
    ::testing::Values(SecurityCase{"FirstDigitReplacesTheShownValue", "120\r", 120, 45},
                      SecurityCase{"DigitPast65535IsIgnored", "655367\r", 6553, 100},
                      SecurityCase{"EnterAppliesTheShownValue", "\r", 50, 90},
                      SecurityCase{"EscapeChangesNothing", "12\x1B", 50, 60},
                      SecurityCase{"BackspaceFirstKeepsTheRest", "\b\r", 5, 15},
                      SecurityCase{"BackspaceAfterDigits", "123\b\r", 12, 20},
                      SecurityCase{"OtherKeysAreIgnored", "1x 2\r", 12, 20}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SysopKeysTest, SecurityPromptShowsTheDigitsAsTyped) {
  RunCall([&](HotkeysRig& d) {
    TypeAtPrompt(d, "Enter new security: 100_", "65536");
    // Escape is typed only when the row shows 6553, the value at which 65536 stops because its
    // last digit would pass the 16-bit limit. Without that echo the prompt would stay open and the
    // loop below would not end.
    TypeAtPrompt(d, "Enter new security: 6553_", "\x1B");
    sim.keyboard.Extended(kScanAltS);
    Press(d);
    while (Row(d, 23).starts_with("Enter")) d.Keys.InputPoll();
    EXPECT_EQ(d.Record().SecurityLevel, 100);
  });
}

// ---- ALT-O ----

struct PagingCase {
  const char* name;
  std::string keys;
  // The exact contents expected in the status file, or nullopt when the file must not be created
  // at all.
  std::optional<std::string> written;
};

class PagingKeyTest : public SysopKeysTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingKeyTest, WritesThePageStatusOfTheKey) {
  const PagingCase& c = GetParam();
  RunCall([&](HotkeysRig& d) {
    TypeAtPrompt(d, "Paging options: Paging Hours/Off/oN. (H/O/N)", c.keys);
    sim.keyboard.Extended(kScanAltO);
    Press(d);
    while (!sim.keyboard.keys.empty() || Row(d, 23).starts_with("Paging")) d.Keys.InputPoll();
    if (c.written) {
      EXPECT_EQ(sim.os.ReadFile("RA/PageStat.RA"), *c.written);
    } else {
      EXPECT_FALSE(sim.os.Exists("RA/PageStat.RA"));
    }
  });
  // Keys the prompt ignored went nowhere else either.
  EXPECT_EQ(Sent(), "");
}

// H, O and N write 1, 2 and 3, in either case. Enter has no default here, unlike at the security
// prompt: in "xq\rn" it is skipped like x and q, and n decides.
INSTANTIATE_TEST_SUITE_P(Table, PagingKeyTest,
                         ::testing::Values(PagingCase{"LowerCaseNSetsPagingOn", "n", "3\r\n"},
                                           PagingCase{"OtherKeysAreIgnored", "xq\rn", "3\r\n"},
                                           PagingCase{"HoursInUpperCase", "H", "1\r\n"},
                                           PagingCase{"Off", "zo", "2\r\n"},
                                           PagingCase{"EscapeWritesNothing", "k\x1B",
                                                      std::nullopt}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- ALT-L ----

TEST_F(SysopKeysTest, LockOutWithoutScreenShowsTheTextAndEndsWithNothingLeft) {
  // Stays false when the door ends from inside the poll, since control then leaves the body before
  // the assignment.
  bool returned = false;
  const int code = RunCall([&](HotkeysRig& d) {
    sim.keyboard.Extended(kScanAltL);
    Press(d);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_NE(sim.line.sent.find(
                "Sorry, but your access to this system has been suspended by the sysop.\r\n"),
            std::string::npos);
  EXPECT_NE(SystemLog().find("User disconnected after lockout message.\r\n"), std::string::npos);
  const ExitInfoRecord record = WrittenRecord();
  EXPECT_EQ(record.SecurityLevel, 0);
  EXPECT_EQ(record.TimeLeftMinutes, 0);
  // The line records its calls in order, so the positions of the first purge and the first DTR
  // drop can be compared. Both must be found first: a missing drop would be end(), and the
  // comparison would pass by mistake.
  const auto& calls = sim.line.calls;
  const auto purge = std::find_if(calls.begin(), calls.end(), [](const std::string& call) {
    return call.starts_with("purge");
  });
  const auto dtr = std::find_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.starts_with("dtr 0"); });
  ASSERT_NE(purge, calls.end());
  ASSERT_NE(dtr, calls.end());
  EXPECT_LT(purge, dtr);
}

TEST_F(SysopKeysTest, LockOutScreenReplacesTheText) {
  sim.os.WriteFile("RA/LOCKOUT.ANS", "go away");
  RunCall([&](HotkeysRig& d) {
    sim.keyboard.Extended(kScanAltL);
    Press(d);
  });
  EXPECT_NE(sim.line.sent.find("go away"), std::string::npos);
  // The built-in sentence must be absent, which shows that the screen file replaces it and is not
  // merely added to it.
  EXPECT_EQ(sim.line.sent.find("suspended"), std::string::npos);
  EXPECT_EQ(WrittenRecord().SecurityLevel, 0);
}

// ---- ALT-H and ALT-Q ----

TEST_F(SysopKeysTest, HangUpInALocalCallEndsAtOnce) {
  // A baud rate of zero makes the call local, so there is no carrier whose loss could be logged.
  board.exitInfo.BaudRate = 0;
  bool returned = false;
  const int code = RunCall([&](HotkeysRig& d) {
    sim.keyboard.Extended(kScanAltH);
    Press(d);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(SystemLog().find("Carrier lost."), std::string::npos);
}

TEST_F(SysopKeysTest, HangUpInARemoteCallDropsTheLineAndTheCarrierWatchEnds) {
  bool returned = false;
  bool polledAgain = false;
  const int code = RunCall([&](HotkeysRig& d) {
    sim.keyboard.Extended(kScanAltH);
    // A single poll, not Press, keeps the two steps apart: this one runs the hotkey and returns,
    // and the next one notices the missing carrier and ends the door.
    d.Keys.InputPoll();
    returned = true;
    // Checked before the second poll, so the drop is known to come from the hotkey and not from
    // the door's ending.
    EXPECT_NE(std::find_if(sim.line.calls.begin(), sim.line.calls.end(),
                           [](const std::string& call) { return call.starts_with("dtr 0"); }),
              sim.line.calls.end());
    d.Keys.InputPoll();
    polledAgain = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(polledAgain);
  EXPECT_NE(SystemLog().find("Carrier lost.\r\n"), std::string::npos);
}

TEST_F(SysopKeysTest, QuitEndsTheDoorWithItsRecordWrittenBack) {
  bool returned = false;
  const int code = RunCall([&](HotkeysRig& d) {
    // Changed only in the live record, so 33 can reach the disk only if quitting writes the record
    // back.
    d.Record().TimeLeftMinutes = 33;
    sim.keyboard.Extended(kScanAltQ);
    Press(d);
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(WrittenRecord().TimeLeftMinutes, 33);
}

// ---- Macros ----

TEST_F(SysopKeysTest, MacrosShowScreensIgnoreQuestionMarksAndRunCommands) {
  // Blanks around an entry are spaces, tabs, 0 and 255.
  board.config.SysopMacros[0] = std::string_view("\t #NEWS \xFF\0", 10);
  board.config.SysopMacros[1] = "?x";
  board.config.SysopMacros[2] = "#MISSING";
  // Entry 4 belongs to ALT-F5. The outer blanks are trimmed, the rest is split into arguments, and
  // *N becomes the node number.
  board.config.SysopMacros[4] = " C:\\BIN\\TOOL *N ";
  // Both versions of the screen exist, so the test also shows that the ANS file is chosen over the
  // ASC one.
  sim.os.WriteFile("RA/NEWS.ANS", "news for ansi");
  sim.os.WriteFile("RA/NEWS.ASC", "plain news");
  std::string node;
  RunCall([&](HotkeysRig& d) {
    node = std::to_string(d.NodeNumber());
    sim.keyboard.Extended(kScanAltF1);
    Press(d);
    EXPECT_NE(Sent().find("news for ansi"), std::string::npos);
    EXPECT_EQ(Sent().find("plain news"), std::string::npos);
    sim.line.sent.clear();
    // These are ALT-F2 to ALT-F4: a question mark entry, a screen without a file, and entry 3,
    // which the test leaves unset. None may send anything or start a program.
    for (const int key : {kScanAltF1 + 1, kScanAltF1 + 2, kScanAltF1 + 3}) {
      sim.keyboard.Extended(static_cast<std::uint8_t>(key));
      Press(d);
      EXPECT_EQ(Sent(), "") << "ALT-F" << key - kScanAltF1 + 1;
    }
    EXPECT_TRUE(sim.os.ProgramRuns().empty());
    sim.keyboard.Extended(kScanAltF1 + 4u);
    Press(d);
  });
  ASSERT_EQ(sim.os.ProgramRuns().size(), 1u);
  EXPECT_EQ(sim.os.ProgramRuns()[0].argv, (std::vector<std::string>{"C:\\BIN\\TOOL", node}));
  // The screen was cleared before the command's line.
  EXPECT_NE(sim.line.sent.find("\x1B[2J"), std::string::npos);
}

TEST_F(SysopKeysTest, ShellRunsTheCommandProcessorBetweenTheShellTexts) {
  sim.os.SetEnv("COMSPEC", "/bin/sh");
  std::string sentAtProgram;
  RunCall([&](HotkeysRig& d) {
    d.Language.ShellLeaveText = "\r\nOUT\r\n";
    d.Language.ShellReturnText = "\r\nBACK\r\n";
    // Takes a copy of the output at the moment the program runs, which separates the text sent
    // before the shell from the text sent after it.
    sim.os.onProgram = [&](const SimOs::ProgramRun&) { sentAtProgram = sim.line.sent; };
    sim.keyboard.Extended(kScanAltJ);
    Press(d);
  });
  ASSERT_EQ(sim.os.ProgramRuns().size(), 1u);
  EXPECT_EQ(sim.os.ProgramRuns()[0].argv, (std::vector<std::string>{"/bin/sh"}));
  EXPECT_NE(sentAtProgram.find("OUT"), std::string::npos);
  EXPECT_EQ(sentAtProgram.find("BACK"), std::string::npos);
  EXPECT_NE(sim.line.sent.find("BACK"), std::string::npos);
}

// ---- Up, Down, ALT-N ----

TEST_F(SysopKeysTest, UpGivesAMinuteAndDownChargesOneBothShowingPageOne) {
  board.exitInfo.StatusLineMode = 2;
  board.exitInfo.TimeLeftMinutes = 60;
  RunCall([&](HotkeysRig& d) {
    // Remaining and used minutes move in opposite directions: Up makes them 61 and used - 1, then
    // two Downs make them 59 and used + 1.
    const std::int16_t used = d.Record().MinutesUsedToday;
    ASSERT_EQ(d.Terminal.StatusLineMode, 2);
    sim.keyboard.Extended(kScanUp);
    Press(d);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 61);
    EXPECT_EQ(d.Record().MinutesUsedToday, used - 1);
    EXPECT_EQ(d.Terminal.StatusLineMode, 1);
    EXPECT_TRUE(Row(d, 24).starts_with("Security: 100   Time: 61 mins"));
    // Leaves page one again, so that the later check proves Down switches back by itself.
    d.Status.SetStatusLine(3);
    sim.keyboard.Extended(kScanDown);
    sim.keyboard.Extended(kScanDown);
    Press(d);
    EXPECT_EQ(d.Record().TimeLeftMinutes, 59);
    EXPECT_EQ(d.Record().MinutesUsedToday, used + 1);
    EXPECT_EQ(d.Terminal.StatusLineMode, 1);
    EXPECT_TRUE(Row(d, 24).starts_with("Security: 100   Time: 59 mins"));
  });
}

TEST_F(SysopKeysTest, DownOnTheLastMinuteEndsTheCall) {
  // One Down takes the only minute, so the time limit ends the call inside the poll, without any
  // waiting.
  board.exitInfo.TimeLeftMinutes = 1;
  bool returned = false;
  RunCall([&](HotkeysRig& d) {
    sim.keyboard.Extended(kScanDown);
    Press(d);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_NE(sim.line.sent.find("Sorry, daily time limit exceeded"), std::string::npos);
  EXPECT_EQ(WrittenRecord().TimeLeftMinutes, 0);
}

TEST_F(SysopKeysTest, SysopNextTogglesTheFlagAndItsMark) {
  board.exitInfo.StatusLineMode = 1;
  RunCall([&](HotkeysRig& d) {
    for (const int flag : {1, 0, 1}) {
      sim.keyboard.Extended(kScanAltN);
      Press(d);
      EXPECT_EQ(d.Record().SysopNextFlag, flag);
      // Comparing the two truth values also checks that the mark disappears when the flag goes
      // back to 0.
      EXPECT_EQ(Row(d, 24).substr(38, 4) == "[SN]", flag == 1);
    }
  });
  EXPECT_EQ(WrittenRecord().SysopNextFlag, 1);
}

// ---- ALT-G ----

TEST_F(SysopKeysTest, LineNoiseIsFiftyOneCharactersWithoutDiscardedCodes) {
  const std::string discarded = "\x01\x06\x0B\x0C\x11\x13\x16\x17\x18\x19\x1A`";
  RunCall([&](HotkeysRig& d) {
    int controls = 0;
    for (int burst = 0; burst < 4; ++burst) {
      sim.line.sent.clear();
      sim.keyboard.Extended(kScanAltG);
      Press(d);
      const std::string& noise = Sent();
      // The size is exact although some codes are barred, so a barred code must not shorten the
      // burst.
      ASSERT_EQ(noise.size(), 51u);
      EXPECT_EQ(noise.find_first_of(discarded), std::string::npos);
      // The cast matters where char is signed: bytes above 127 would be negative and count as
      // control codes.
      controls += static_cast<int>(std::count_if(
          noise.begin(), noise.end(), [](char c) { return static_cast<std::uint8_t>(c) <= 32; }));
    }
    // Three draws make control codes frequent: about a quarter of 204 characters, where a
    // single draw would give about 18.
    EXPECT_GT(controls, 30);
  });
}

TEST(SysopKeysNoise, DiscardedCodesAreExactlyTheOutputDevicesOwn) {
  const std::vector<int> discarded = {1, 6, 11, 12, 17, 19, 22, 23, 24, 25, 26, 96};
  // All 256 byte values are tried, so an extra code fails as surely as a missing one. The counter
  // is an int because an 8-bit one would wrap before reaching 256.
  for (int value = 0; value < 256; ++value) {
    const bool expected = std::find(discarded.begin(), discarded.end(), value) != discarded.end();
    EXPECT_EQ(LineKeys::DiscardedNoise(static_cast<std::uint8_t>(value)), expected) << value;
  }
}

}  // namespace
}  // namespace nimb::test
