// The terminal keyboard on a real tty: on a pty, how it takes the terminal's mode and gives it
// back, shares it with another owner, settles a lone ESC after a pause and outlives a hang-up;
// then the demo program in a tmux pane, fed with tmux's own key sequences.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/ci.h"
#include "harness/pty.h"
#include "harness/terminal_mode.h"
#include "harness/tmux_session.h"
#include "harness/wait.h"
#include "platform/posix/terminal_keyboard.h"

namespace nimb {
namespace {

using namespace std::chrono_literals;

// A pause no test run is slow enough to reach by accident, for tests that cut a sequence.
constexpr std::chrono::milliseconds kLongPause = 10s;

using test::ModeOf;
using test::Pty;
using test::RawMode;
using test::SameMode;
using test::SetModeOf;

// How long a look at a descriptor waits for what must come.
constexpr int kWaitMs = static_cast<int>(test::kPatience.count());

bool Readable(int fd, int milliseconds) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, milliseconds) == 1;
}

// Keys as the demo prints them: "13", "0:59", "0:46 shift".
std::string ReadOneKey(TerminalKeyboard& keyboard) {
  const std::uint8_t first = keyboard.ReadKey();
  std::string key = first == 0 ? "0:" + std::to_string(keyboard.ReadKey()) : std::to_string(first);
  if ((keyboard.ShiftFlags() & (kShiftLeft | kShiftRight)) != 0) key += " shift";
  return key;
}

// The next `count` keys, waiting on the keyboard's descriptor until they came or the deadline.
std::vector<std::string> ReadKeys(TerminalKeyboard& keyboard, std::size_t count) {
  std::vector<std::string> keys;
  const test::Deadline deadline;
  for (;;) {
    while (keys.size() < count && keyboard.KeyWaiting()) keys.push_back(ReadOneKey(keyboard));
    if (keys.size() >= count || deadline.Passed()) return keys;
    Readable(keyboard.WaitDescriptor(), deadline.MillisecondsLeft());
  }
}

using Keys = std::vector<std::string>;

TEST(KeyboardPty, TakesTheInputSideOfALineModeTerminalAndGivesItBack) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  const int flagsBefore = fcntl(pty.Slave(), F_GETFL);
  {
    // A descriptor shared with the test's own, to see its file flags put back.
    TerminalKeyboard keyboard(dup(pty.Slave()), false);
    EXPECT_EQ(keyboard.ShiftFlags(), 0);
    EXPECT_TRUE(SameMode(before, ModeOf(pty.Slave()))) << "nothing is taken before a look";

    EXPECT_FALSE(keyboard.KeyWaiting());
    const termios during = ModeOf(pty.Slave());
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
    EXPECT_EQ(during.c_oflag, before.c_oflag) << "the output side is left as it was";
    EXPECT_NE(fcntl(pty.Slave(), F_GETFL) & O_NONBLOCK, 0);

    ASSERT_TRUE(pty.Type("\x1bOPq\r\x03\x13"));
    EXPECT_EQ(ReadKeys(keyboard, 5), (Keys{"0:59", "113", "13", "3", "19"}))
        << "CR, Ctrl-C and Ctrl-S arrive as keys";
    EXPECT_EQ(keyboard.ReadKey(), 0) << "nothing more";
  }
  EXPECT_TRUE(SameMode(before, ModeOf(pty.Slave()))) << "the mode found is back";
  EXPECT_EQ(fcntl(pty.Slave(), F_GETFL), flagsBefore);
}

TEST(KeyboardPty, LeavesTheModeToAnOwnerThatHadTheTerminalFirst) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios lineMode = ModeOf(pty.Slave());
  const termios presenters = RawMode(lineMode);
  SetModeOf(pty.Slave(), presenters);
  {
    TerminalKeyboard keyboard(pty.OpenSlave(), false);
    ASSERT_TRUE(pty.Type("\x1b[21~"));
    EXPECT_EQ(ReadKeys(keyboard, 1), Keys{"0:68"});
    EXPECT_TRUE(SameMode(presenters, ModeOf(pty.Slave())));

    // The owner lends the terminal to another program: its line is not the keyboard's.
    SetModeOf(pty.Slave(), lineMode);
    ASSERT_TRUE(pty.Type("dir\n"));
    ASSERT_TRUE(Readable(pty.Slave(), kWaitMs));
    EXPECT_FALSE(keyboard.KeyWaiting());
    EXPECT_TRUE(SameMode(lineMode, ModeOf(pty.Slave()))) << "not taken back";
    char line[16] = {};
    ASSERT_TRUE(Readable(pty.Slave(), 0)) << "the line is still there for the other program";
    EXPECT_EQ(read(pty.Slave(), line, sizeof line), 4);
    EXPECT_STREQ(line, "dir\n");

    SetModeOf(pty.Slave(), presenters);
  }
  EXPECT_TRUE(SameMode(presenters, ModeOf(pty.Slave()))) << "the owner's mode stays";
}

TEST(KeyboardPty, DoesNotUndoAModeSetAfterItsOwn) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  const termios before = ModeOf(pty.Slave());
  const termios presenters = RawMode(before);
  {
    TerminalKeyboard keyboard(pty.OpenSlave(), false);
    keyboard.KeyWaiting();
    ASSERT_FALSE(SameMode(before, ModeOf(pty.Slave())));
    SetModeOf(pty.Slave(), presenters);  // a presenter taking the terminal after the keyboard
    ASSERT_TRUE(pty.Type("\x1b[D"));
    EXPECT_EQ(ReadKeys(keyboard, 1), Keys{"0:75"});
  }
  EXPECT_TRUE(SameMode(presenters, ModeOf(pty.Slave())));
}

TEST(KeyboardPty, ALoneEscIsTheEscKeyOnceTheTerminalPauses) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  TerminalKeyboard keyboard(pty.OpenSlave(), false);
  keyboard.KeyWaiting();
  ASSERT_TRUE(pty.Type("\x1b"));
  // The pause ends with the descriptor readable: a wait on it needs no look in between.
  bool settled = false;
  for (const test::Deadline deadline; !settled && !deadline.Passed();) {
    if (Readable(keyboard.WaitDescriptor(), deadline.MillisecondsLeft())) {
      settled = keyboard.KeyWaiting();
    }
  }
  ASSERT_TRUE(settled);
  EXPECT_EQ(ReadKeys(keyboard, 1), Keys{"27"});
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_FALSE(Readable(keyboard.WaitDescriptor(), 0)) << "nothing left to wake a wait";
}

TEST(KeyboardPty, ASequenceCutAcrossReadsIsOneKey) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  TerminalKeyboard keyboard(pty.OpenSlave(), false, kLongPause);
  keyboard.KeyWaiting();
  const struct {
    const char* first;
    const char* rest;
    Keys keys;
  } cases[] = {
      {"\x1b", "[15~", {"0:63"}},
      {"\x1b[1;", "3R", {"0:106"}},
      {"a\x1b", "Ob", {"97", "0:145"}},
      {"\xC3", "\xA9", {"130"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.back());
    ASSERT_TRUE(pty.Type(c.first));
    ASSERT_TRUE(Readable(keyboard.WaitDescriptor(), kWaitMs));
    Keys keys;
    while (keyboard.KeyWaiting()) keys.push_back(ReadOneKey(keyboard));
    ASSERT_TRUE(pty.Type(c.rest));
    const Keys more = ReadKeys(keyboard, c.keys.size() - keys.size());
    keys.insert(keys.end(), more.begin(), more.end());
    EXPECT_EQ(keys, c.keys);
  }
}

// A burst beyond what the decoder holds waits in the terminal until the keys are taken: the
// terminal wakes no wait meanwhile, nor does the pause (which would settle the sequence the
// read cut off as keys of their own), and every key comes, whole and in order.
TEST(KeyboardPty, ABurstBeyondTheDecoderWaitsInTheTerminalAndComesWhole) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  TerminalKeyboard keyboard(pty.OpenSlave(), false, 1ms);
  keyboard.KeyWaiting();
  // After "q" every 4 bytes are x and Up: a read of 256 bytes ends inside an Up.
  std::string burst = "q";
  Keys expected = {"113"};
  for (int i = 0; i < 300; ++i) {
    burst += "x\x1b[A";
    expected.insert(expected.end(), {"120", "0:72"});
  }
  ASSERT_TRUE(pty.Type(burst));
  ASSERT_TRUE(test::Eventually([&] {
    int waiting = 0;
    return ioctl(pty.Slave(), FIONREAD, &waiting) == 0 && waiting == static_cast<int>(burst.size());
  })) << "the burst never reached the terminal whole";
  ASSERT_TRUE(keyboard.KeyWaiting());
  EXPECT_FALSE(Readable(keyboard.WaitDescriptor(), 50)) << "a full decoder wakes a wait";
  EXPECT_EQ(ReadKeys(keyboard, expected.size()), expected);
  EXPECT_FALSE(keyboard.KeyWaiting());
}

TEST(KeyboardPty, ShiftFlagsShowScrollLockAndTheShiftOfTheKeyReadLast) {
  for (const bool scrollLock : {false, true}) {
    SCOPED_TRACE(scrollLock ? "Scroll Lock on" : "Scroll Lock off");
    const std::uint8_t lock = scrollLock ? kScrollLock : 0;
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    TerminalKeyboard keyboard(pty.OpenSlave(), scrollLock);
    EXPECT_EQ(keyboard.ShiftFlags(), lock);
    keyboard.KeyWaiting();
    ASSERT_TRUE(
        pty.Type("\x1b"
                 "Ca"));
    ASSERT_TRUE(Readable(keyboard.WaitDescriptor(), kWaitMs));
    ASSERT_TRUE(keyboard.KeyWaiting());
    EXPECT_EQ(keyboard.ReadKey(), 0);
    EXPECT_EQ(keyboard.ShiftFlags(), lock | kShiftLeft) << "Alt-C with Shift, from its first byte";
    EXPECT_EQ(keyboard.ReadKey(), 46);
    EXPECT_EQ(keyboard.ShiftFlags(), lock | kShiftLeft) << "until the next key is read";
    EXPECT_EQ(keyboard.ReadKey(), 'a');
    EXPECT_EQ(keyboard.ShiftFlags(), lock);
  }
}

TEST(KeyboardPty, AHungUpTerminalGivesNoKeysAndWakesNoWait) {
  Pty pty;
  ASSERT_TRUE(pty.Ok());
  TerminalKeyboard keyboard(pty.OpenSlave(), false, kLongPause);
  keyboard.KeyWaiting();
  ASSERT_TRUE(pty.Type("\x1b"));
  ASSERT_TRUE(Readable(keyboard.WaitDescriptor(), kWaitMs));
  EXPECT_FALSE(keyboard.KeyWaiting()) << "the ESC waits for more";
  pty.CloseMaster();
  EXPECT_EQ(ReadKeys(keyboard, 1), Keys{"27"}) << "no more bytes will come: the Esc key";
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_FALSE(Readable(keyboard.WaitDescriptor(), 0));
}

TEST(KeyboardPty, ADescriptorThatIsNoTerminalGivesNoKeys) {
  TerminalKeyboard keyboard(open("/dev/null", O_RDWR | O_CLOEXEC), true);
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.WaitDescriptor(), -1);
  EXPECT_EQ(keyboard.ShiftFlags(), kScrollLock);
}

// The demo program in a tmux pane; tmux sends its own sequences for the keys named.
TEST(KeyboardTmux, DemoPrintsTheKeysTmuxSends) {
  NIMB_REQUIRE_OR_SKIP(test::TmuxSession::Installed(), "tmux is not installed");
  test::TmuxSession tmux;
  tmux.Start({KEYS_DEMO_BINARY}, {}, {{"NIMB_SCROLLLOCK", "1"}});
  // The lines the demo printed, once the last of them is `last`.
  const auto linesThrough = [&](const std::string& last) {
    std::vector<std::string> lines;
    test::Eventually([&] {
      lines = tmux.Lines();
      return !lines.empty() && lines.back() == last;
    });
    return lines;
  };
  const std::string ready = "keys demo: ready, shift flags 16";
  ASSERT_EQ(linesThrough(ready), std::vector<std::string>{ready});

  // One burst of keys, so several sequences arrive in one read.
  tmux.Keys({"F1", "F10", "M-C", "M-c", "M-F3", "Up", "Down", "Left", "Right", "C-Left", "Home",
             "BSpace", "BTab", "Enter"});
  std::vector<std::string> expected = {
      ready,  "0:59", "0:68",  "0:46 shift", "0:46", "0:106",      "0:72", "0:80",
      "0:75", "0:77", "0:115", "0:71",       "8",    "0:15 shift", "13",
  };
  EXPECT_EQ(linesThrough("13"), expected);

  // Esc alone, and only then more keys: they must not follow it within the pause.
  tmux.Keys({"Escape"});
  expected.push_back("27");
  ASSERT_EQ(linesThrough("27"), expected);
  tmux.Type("\xC3\xA9");
  tmux.Keys({"q"});
  expected.insert(expected.end(), {"130", "113", "keys demo: terminal restored"});
  EXPECT_EQ(linesThrough("keys demo: terminal restored"), expected);
  EXPECT_EQ(tmux.WaitForExit(), 0) << "the demo did not end at q";
}

}  // namespace
}  // namespace nimb
