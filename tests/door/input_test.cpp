// Keys from both sides in one stream: the caller's key translation, local priority, hotkeys,
// the status-line keys, stop keys, pauses and the inactivity timeout, on virtual time.
#include <gtest/gtest.h>

#include "harness/console_rig.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

class InputTest : public ::testing::Test, public ConsoleRig {
 protected:
  std::string ReadKeys(ConsoleRig& d, int n) {
    std::string keys;
    for (int i = 0; i < n; ++i) keys += static_cast<char>(d.Keys.ReadKey());
    return keys;
  }
};

struct TranslationCase {
  const char* name;
  std::string typed;
  // Its length sets how many reads are made, the zero before a scan code included.
  std::string keys;
};

class CallerKeyTest : public InputTest, public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(CallerKeyTest, Translated) {
  const auto& c = GetParam();
  RunCall([&](ConsoleRig& d) {
    sim.line.Type(c.typed);
    EXPECT_EQ(ReadKeys(d, static_cast<int>(c.keys.size())), c.keys);
  });
}

using namespace std::string_literals;
// The s suffix keeps the bytes after a zero; without it "\0H" would become an empty string.
// Sequences outside the table, such as ESC [ Z, come through byte for byte, and a zero typed by
// the caller passes with the byte after it.
INSTANTIATE_TEST_SUITE_P(
    Table, CallerKeyTest,
    ::testing::Values(
        TranslationCase{"Up", "\x1B[A", "\0H"s}, TranslationCase{"Down", "\x1B[B", "\0P"s},
        TranslationCase{"Right", "\x1B[C", "\0M"s}, TranslationCase{"Left", "\x1B[D", "\0K"s},
        TranslationCase{"Home", "\x1B[H", "\0G"s}, TranslationCase{"End", "\x1B[K", "\0O"s},
        TranslationCase{"OtherCsi", "\x1B[Zq", "\x1B[Zq"},
        TranslationCase{"EscLetter", "\x1Bx", "\x1Bx"}, TranslationCase{"CtrlA", "\x01", "\0s"s},
        TranslationCase{"CtrlC", "\x03", "\0Q"s}, TranslationCase{"CtrlF", "\x06", "\0t"s},
        TranslationCase{"CtrlG", "\x07", "\0S"s}, TranslationCase{"CtrlR", "\x12", "\0I"s},
        TranslationCase{"CtrlV", "\x16", "\0R"s}, TranslationCase{"Delete", "\x7F", "\0S"s},
        TranslationCase{"Doorway", "\0\x3B"s, "\0\x3B"s}, TranslationCase{"Plain", "a\r", "a\r"}),
    [](const auto& test) { return std::string(test.param.name); });

// NIMB_CALLER_DEL is read once, when the door is built: the caller's DEL is Delete or
// Backspace on every line; unset (or unknown, which is named on stderr) the line decides: a
// client's connection (a socket, the standard streams) sends DEL for Backspace, a device's
// terminal keeps the key table's Delete.
TEST_F(InputTest, NimbCallerDelSaysWhatTheCallersDelIs) {
  const std::string kByLine =
      ": unknown value (known: delete, backspace); the caller's line decides what DEL is "
      "(Backspace on a socket or stdio, Delete on a device).";
  const struct {
    const char* setting;  // nullptr: unset
    bool clientConnection;
    std::string key;
    std::string said;
  } cases[] = {
      {nullptr, false, "\0S"s, ""},
      {nullptr, true, "\b", ""},
      {"", false, "\0S"s, ""},
      {"", true, "\b", ""},
      {"delete", false, "\0S"s, ""},
      {"DELETE", true, "\0S"s, ""},
      {"backspace", false, "\b", ""},
      {"BACKSPACE", true, "\b", ""},
      {"bs", false, "\0S"s, "NIMB_CALLER_DEL=bs" + kByLine},
      {"back space", true, "\b", "NIMB_CALLER_DEL=back space" + kByLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") +
                 (c.clientConnection ? " on a client's connection" : " on a device"));
    if (c.setting) {
      sim.os.SetEnv("NIMB_CALLER_DEL", c.setting);
    } else {
      sim.os.UnsetEnv("NIMB_CALLER_DEL");
    }
    sim.line.clientConnection = c.clientConnection;
    const std::size_t before = sim.os.Diagnostics().size();
    RunCall([&](ConsoleRig& d) {
      sim.line.Type("\x7F");
      EXPECT_EQ(ReadKeys(d, static_cast<int>(c.key.size())), c.key);
    });
    const std::vector<std::string> said(sim.os.Diagnostics().begin() + before,
                                        sim.os.Diagnostics().end());
    EXPECT_EQ(said,
              !c.said.empty() ? std::vector<std::string>{c.said} : std::vector<std::string>{});
  }
}

TEST_F(InputTest, EscapeAloneAfterAbout100Milliseconds) {
  RunCall([&](ConsoleRig& d) {
    sim.line.Type("\x1B");
    const auto before = sim.clock.ElapsedMilliseconds();
    EXPECT_EQ(d.Keys.ReadKey(), 27);
    const auto waited = sim.clock.ElapsedMilliseconds() - before;
    EXPECT_GE(waited, 100u);
    EXPECT_LT(waited, 200u);
  });
}

// A caller's ESC [ whose last byte never comes: after about a second ESC and "[" are keys, and
// the sysop's keys act meanwhile.
TEST_F(InputTest, AnUnfinishedCursorKeyWaitsASecondWithTheSysopsKeysLive) {
  // The body ends with exit code 7 only when it ran to its end.
  const int code = RunCall([&](ConsoleRig& d) {
    int hotkeys = 0;
    d.SysopKeyTable[kScanAltG] = [&] { ++hotkeys; };
    sim.line.Type("\x1B[");
    sim.clock.At(sim.clock.ElapsedMilliseconds() + 300,
                 [&] { sim.keyboard.Type(std::string("\0\x22x", 3)); });
    const auto before = sim.clock.ElapsedMilliseconds();
    EXPECT_EQ(ReadKeys(d, 3), "x\x1B[");
    const auto waited = sim.clock.ElapsedMilliseconds() - before;
    EXPECT_GE(waited, 900u);
    EXPECT_LT(waited, 1300u);
    EXPECT_EQ(hotkeys, 1);
    d.Exit(7);
  });
  EXPECT_EQ(code, 7);
}

// A flood that never pauses (here a keyboard that always has a key) does not keep FlushInput
// going: it drops what has arrived and returns.
TEST(InputFloodTest, FlushInputEndsUnderAFlood) {
  struct FloodingKeyboard final : Keyboard {
    bool KeyWaiting() override { return true; }
    std::uint8_t ReadKey() override {
      ++read;
      return 'z';
    }
    std::uint8_t ShiftFlags() override { return 0; }
    long read = 0;
  };
  FloodingKeyboard keyboard;
  CallRig door(CallerMode::Ansi, {.keyboard = &keyboard});
  door.board = TestBoard();  // a local caller
  door.RunCall([&](CallRig& d) { d.Keys.FlushInput(); });
  EXPECT_GT(keyboard.read, 0);
  EXPECT_LE(keyboard.read, 1000);
}

TEST_F(InputTest, ALoneZeroIsDropped) {
  RunCall([&](ConsoleRig& d) {
    sim.line.Type(std::string("\0", 1));
    sim.line.Refresh();  // the zero is seen before the next key arrives
    EXPECT_FALSE(d.Keys.InputPoll());
    sim.line.Type("k");
    EXPECT_EQ(d.Keys.ReadKey(), 'k');
  });
}

TEST_F(InputTest, LocalKeysComeFirstButACallersPairIsNeverSplit) {
  RunCall([&](ConsoleRig& d) {
    sim.line.Type("r");
    sim.keyboard.Type("l");
    EXPECT_EQ(ReadKeys(d, 2), "lr");
    EXPECT_TRUE(d.Keys.LastKeyLocal == false);
    d.KeySource.RemoteKeys = std::string("\0H", 2);
    EXPECT_EQ(d.Keys.ReadKey(), 0);
    sim.keyboard.Type("z");
    EXPECT_EQ(d.Keys.ReadKey(), 'H');
    EXPECT_EQ(d.Keys.ReadKey(), 'z');
    EXPECT_TRUE(d.Keys.LastKeyLocal);
  });
}

TEST_F(InputTest, HotkeyRunsOnceWithHotkeysOffAndStopKeysSetAside) {
  RunCall([&](ConsoleRig& d) {
    int runs = 0;
    d.SysopKeyTable[0x2E] = [&] {
      ++runs;
      EXPECT_FALSE(d.State.HotkeysEnabled);
      EXPECT_TRUE(d.Device.StopKeys.empty());
      // A hotkey pressed inside a hotkey is stored, not run.
      sim.keyboard.Extended(0x2E);
      d.Keys.InputPoll();
    };
    d.Device.StopKeys = "sS";
    sim.keyboard.Extended(0x2E);
    // The key pressed inside the handler comes out as a key; the handler ran once.
    EXPECT_EQ(d.Keys.ReadKey(), 0);
    EXPECT_EQ(d.Keys.ReadKey(), 0x2E);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(d.State.HotkeysEnabled);
    EXPECT_EQ(d.Device.StopKeys, "sS");
  });
}

TEST_F(InputTest, FunctionKeysSwitchTheStatusLineAndAreNotReturned) {
  RunCall([&](ConsoleRig& d) {
    sim.keyboard.Extended(63);  // F5
    sim.keyboard.Type("a");
    EXPECT_EQ(d.Keys.ReadKey(), 'a');
    EXPECT_EQ(d.Terminal.StatusLineMode, 5);
    sim.keyboard.Extended(68);  // F10
    sim.keyboard.Extended(66);  // F8 without a handler: dropped
    sim.keyboard.Type("b");
    EXPECT_EQ(d.Keys.ReadKey(), 'b');
    EXPECT_EQ(d.Terminal.StatusLineMode, 8);
  });
}

TEST_F(InputTest, WaitForKeyTakesOnlyKeysOfTheSet) {
  RunCall([&](ConsoleRig& d) {
    sim.line.Type("ab\x1B[A\x03Y");
    sim.keyboard.Extended(72);
    sim.line.Type("\r");
    EXPECT_EQ(d.Keys.WaitForKey("\r"), 13);
    sim.line.Type("\x1B[Bq");
    EXPECT_EQ(d.Keys.WaitForKey(std::string_view("\0", 1)), 0);
    EXPECT_EQ(d.Keys.ReadKey(), 'q');
  });
}

TEST_F(InputTest, StopKeyIsPutBackWhereItCameFrom) {
  RunCall([&](ConsoleRig& d) {
    d.Keys.SetStopKeys("sS");
    sim.line.Type("x");
    sim.line.Refresh();
    EXPECT_FALSE(d.Keys.StopRequested());
    sim.line.Type("s");
    sim.line.Refresh();
    EXPECT_TRUE(d.Keys.StopRequested());
    EXPECT_EQ(d.KeySource.RemoteKeys, "s");
    EXPECT_EQ(d.Keys.WaitStop(), 's');
    EXPECT_TRUE(d.Device.StopKeys.empty());
  });
}

TEST_F(InputTest, AStopKeyDuringADisplayStopsBothSidesAndStaysReadable) {
  RunCall([&](ConsoleRig& d) {
    d.Keys.SetStopKeys("sS");
    sim.line.Type("S");
    sim.line.Refresh();
    d.Out.Write("never shown");
    EXPECT_TRUE(d.Device.Stopped());
    EXPECT_EQ(d.Keys.ReadKey(), 'S');
  });
  EXPECT_EQ(sim.line.sent, "");
}

TEST_F(InputTest, PausesAreCountedInTicks) {
  RunCall([&](ConsoleRig& d) {
    auto start = sim.clock.ElapsedMilliseconds();
    d.Keys.Pause(500);
    const auto pause500 = sim.clock.ElapsedMilliseconds() - start;
    EXPECT_GE(pause500, 494u);  // 9 ticks of 54.9 ms
    EXPECT_LT(pause500, 550u);
    start = sim.clock.ElapsedMilliseconds();
    d.Keys.Pause(20);
    EXPECT_EQ(sim.clock.ElapsedMilliseconds(), start);
  });
}

TEST(InputMidnightTest, APauseAcrossMidnightEnds) {
  DateTime late = SimClock::DefaultStart();
  late.hour = 23;
  late.minute = 59;
  late.second = 59;
  late.hundredths = 80;
  ConsoleRig t;
  t.sim.clock = SimClock(late);
  t.RunCall([&](ConsoleRig& d) {
    const auto start = t.sim.clock.ElapsedMilliseconds();
    d.Keys.Pause(1000);
    const auto waited = t.sim.clock.ElapsedMilliseconds() - start;
    EXPECT_GE(waited, 980u);
    EXPECT_LT(waited, 1100u);
  });
}

TEST_F(InputTest, InactivityWarnsAfterThreeMinutesAndHangsUpAfterFour) {
  std::uint64_t warnedAt = 0;
  sim.clock.When(
      [&] { return sim.line.sent.find("disconnected for inactivity") != std::string::npos; },
      [&] { warnedAt = sim.clock.ElapsedMilliseconds(); });
  const int code = RunCall([&](ConsoleRig& d) {
    d.Keys.ReadKey();
    ADD_FAILURE() << "a key came";
  });
  EXPECT_EQ(code, 0);
  EXPECT_GT(warnedAt, 3u * 60000);
  EXPECT_LT(warnedAt, 4u * 60000);
  EXPECT_GT(sim.clock.ElapsedMilliseconds(), 4u * 60000);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 5u * 60000);
  EXPECT_NE(sim.line.sent.find("* User Inactivity Timeout, Disconnecting *\a\r\n"),
            std::string::npos);
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find("Keyboard inactivity timeout. User disconnected."),
            std::string::npos);
  EXPECT_NE(std::find(sim.line.calls.begin(), sim.line.calls.end(),
                      "dtr 0@" + std::to_string(sim.clock.ElapsedMilliseconds())),
            sim.line.calls.end());
}

TEST_F(InputTest, WaitingForAKeyDoesNotSpin) {
  RunCall([&](ConsoleRig& d) {
    sim.clock.At(10 * 60000, [&] { sim.keyboard.Type("k"); });
    d.Inactivity.Handler = nullptr;
    d.Record().TimeLeftMinutes = 100;
    EXPECT_EQ(d.Keys.ReadKey(), 'k');
  });
  // Ten minutes of waiting asleep: a wait at most every second and at each minute and
  // inactivity check, not one a tick (11,000) nor millions.
  EXPECT_LT(sim.clock.Waits(), 700u);
}

}  // namespace
}  // namespace nimb::test

namespace nimb::test {
namespace {

class ToneTest : public ::testing::Test, public ConsoleRig {};

TEST_F(ToneTest, SoundsOnlyWhileTheSysopMayBePaged) {
  RunCall([&](ConsoleRig& d) {
    sim.os.WriteFile("RA/PAGESTAT.RA", "3\r\n");
    d.Keys.ToneOn(800);
    d.Keys.Pause(100);
    d.Keys.ToneOff();
    sim.os.WriteFile("RA/PAGESTAT.RA", "2\r\n");
    d.Keys.ToneOn(900);
    d.Keys.ToneOff();
  });
  ASSERT_GE(sim.speaker.events.size(), 3u);
  EXPECT_EQ(sim.speaker.events[0], "on 800@0");
  EXPECT_EQ(sim.speaker.events[1].substr(0, 4), "off@");
  EXPECT_EQ(std::count_if(sim.speaker.events.begin(), sim.speaker.events.end(),
                          [](const std::string& e) { return e.rfind("on ", 0) == 0; }),
            1);
}

}  // namespace
}  // namespace nimb::test
