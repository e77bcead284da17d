// The text output device: chunks, nesting, centring, stopped output, AVATAR codes carried out
// locally, and lines read from both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "harness/call_rig.h"

namespace nimb::test {
namespace {

// The keys as a device sees them: a poll after every chunk and a look for a stop key before
// each byte of a stoppable display, each reported.
struct WatchedKeys final : KeyInput {
  std::function<void()> onPoll;
  std::function<void()> onStopLook;
  bool InputPoll() override {
    if (onPoll) onPoll();
    return false;
  }
  void PollStopKey() override {
    if (onStopLook) onStopLook();
  }
  // A full beat after every chunk.
  bool PollAfterOutput(std::size_t) override {
    InputPoll();
    return true;
  }
  std::uint8_t ReadKey() override { return 0; }
  void FlushInput() override {}
  std::uint8_t WaitForKey(std::string_view) override { return 0; }
  void SetStopKeys(std::string_view) override {}
  bool StopRequested() override { return false; }
  std::uint8_t WaitStop() override { return 0; }
  void Pause(std::uint16_t) override {}
};

class OutputDeviceTest : public ::testing::Test, public CallRig {
 protected:
  // The standard output goes through a device of the door's parts with the watched keys while
  // `body` runs.
  void WithWatchedDevice(CallRig& d, const std::function<void(OutputDevice&)>& body) {
    OutputDevice device({d.Console, d.Terminal, d.Port, d.Markup, keys, d.Screen, sim.screen});
    d.Out.Install(device);
    body(device);
    d.Out.Install(d.Device);
  }

  WatchedKeys keys;

  std::string Row(CallRig& d, int row) {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(d.Video.At(column, row).character);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

TEST_F(OutputDeviceTest, BothSidesGetTheTextInChunksOf128) {
  RunCall([&](CallRig& d) {
    int chunks = 0;
    keys.onPoll = [&] { ++chunks; };
    WithWatchedDevice(d, [&](OutputDevice&) {
      d.Out.Write(std::string(300, 'x'));
      EXPECT_EQ(chunks, 3);
      d.Out.Write("");
      EXPECT_EQ(chunks, 3);
    });
    EXPECT_EQ(Row(d, 0), std::string(80, 'x'));
    EXPECT_EQ(Row(d, 3), std::string(60, 'x'));
  });
  EXPECT_EQ(sim.line.sent, std::string(300, 'x'));
}

TEST_F(OutputDeviceTest, AWriteDuringAWriteIsShownAtThatPoint) {
  RunCall([&](CallRig& d) {
    bool nested = false;
    keys.onPoll = [&] {
      if (nested) return;
      nested = true;
      d.Out.Write("[inner]");
    };
    WithWatchedDevice(d, [&](OutputDevice&) { d.Out.Write(std::string(128, 'a') + "tail"); });
    EXPECT_EQ(Row(d, 1), std::string(48, 'a') + "[inner]tail");
  });
  EXPECT_EQ(sim.line.sent, std::string(128, 'a') + "[inner]tail");
}

TEST_F(OutputDeviceTest, CentredTextStartsAtTheComputedColumn) {
  for (auto [text, column] :
       {std::pair{std::string("`C:Hello"), 39}, std::pair{std::string("`c:`A14:Hi\r\nmore"), 40},
        std::pair{"`C:" + std::string(90, 'w'), 1},
        // The caller's name ("John Doe") counts as shown, not as its two-byte code.
        std::pair{std::string("`C:\x06"
                              "A!"),
                  37}}) {
    CallRig t;
    t.RunCall([&, text = text, column = column](CallRig& d) {
      d.Screen.MoveCursor(1, 3);
      d.Out.Write(text);
      // The cursor moved before the first visible character was shown.
      const char first = text.find("Hi") != std::string::npos ? 'H'
                         : text[3] == '\x06'                  ? 'J'
                                                              : text[3];
      EXPECT_EQ(d.Video.At(column - 1, 2).character, first) << text;
    });
  }
}

TEST_F(OutputDeviceTest, StoppedOutputIsSwallowedOnBothSides) {
  RunCall([&](CallRig& d) {
    d.Device.StopKeys = std::string("\0sS", 3);
    d.Out.Write("not shown");
    EXPECT_EQ(Row(d, 0), "");
    d.Device.StopKeys.clear();
    d.Out.Write("shown");
  });
  EXPECT_EQ(sim.line.sent, "shown");
}

TEST_F(OutputDeviceTest, AStopKeyStopsTheRestOfTheWrite) {
  RunCall([&](CallRig& d) {
    WithWatchedDevice(d, [&](OutputDevice& device) {
      device.StopKeys = "sS";
      int polls = 0;
      keys.onStopLook = [&] {
        if (++polls == 4) device.StopKeys = std::string("\0sS", 3);
      };
      d.Out.Write("abcdefgh");
    });
    EXPECT_EQ(Row(d, 0), "abc");
  });
  EXPECT_EQ(sim.line.sent, "abc");
}

TEST_F(OutputDeviceTest, AvatarCodesAreCarriedOutLocallyAndPassedToTheCaller) {
  SetMode(CallerMode::Avatar);
  RunCall([&](CallRig& d) {
    d.Out.Write(std::string("\x16\x01\x1E") + "blue" + "\x19-\x05");
    EXPECT_EQ(Row(d, 0), "blue-----");
    EXPECT_EQ(d.Video.At(0, 0).attribute, 0x1E);
    EXPECT_EQ(d.Terminal.SentAttr, 0x1E);
    // A sequence split over two writes.
    d.Out.Write("\x16\x08");
    EXPECT_EQ(d.Console.WhereY(), 1);
    d.Out.Write("\x05\x0A");
    EXPECT_EQ(d.Console.WhereY(), 5);
    EXPECT_EQ(d.Console.WhereX(), 10);
  });
  EXPECT_EQ(sim.line.sent, std::string("\x16\x01\x1E") + "blue\x19-\x05\x16\x08\x05\x0A");
}

TEST_F(OutputDeviceTest, PatternRepeatReachesTheCallerAsText) {
  SetMode(CallerMode::Avatar);
  RunCall([&](CallRig& d) {
    d.Out.Write(std::string("\x16\x19\x02") + "ab" + "\x03" + "!");
    EXPECT_EQ(Row(d, 0), "ababab!");
  });
  EXPECT_EQ(sim.line.sent, "ababab!");
}

TEST_F(OutputDeviceTest, RepeatsInsideRepeatsStopAtTheirLimits) {
  SetMode(CallerMode::Avatar);
  // A repeat whose pattern makes the same repeat again, without end.
  const std::string selfMaking("\x16\x19\x07\xD1\x16\x00\x16\x19\x07\xD1\x16", 11);
  // The longest single repeat: a 251-byte pattern 255 times, whole.
  const std::string longest = std::string("\x16\x19\xFB") + std::string(251, 'x') + "\xFF";
  // A repeat of a repeat: two levels, shown whole.
  const std::string twice = std::string("\x16\x19\x05") + "\x16\x19\x01" + "y\x03" + "\x02";
  RunCall([&](CallRig& d) {
    d.Out.Write(selfMaking);
    const std::size_t produced = Sent().size();
    EXPECT_GT(produced, 0u);
    EXPECT_LE(produced, kMaxRepeatOutput);
    d.Out.Write(longest);
    EXPECT_EQ(Sent().size() - produced, 251u * 255u);
    d.Out.Write("|" + twice + "|");
  });
  EXPECT_EQ(sim.line.sent.substr(sim.line.sent.size() - 8), "|yyyyyy|");
}

// The pattern repeats of one display share a bound: once they have produced what it allows,
// each further repeat writes its pattern once and the display's text goes on. Outside a display
// only each code's own bound holds.
TEST_F(OutputDeviceTest, TheRepeatsOfOneDisplayShareABound) {
  SetMode(CallerMode::Avatar);
  // A repeat of a repeat: 9 bytes that make 255 x 255 "x".
  const std::string square = std::string("\x16\x19\x05") + "\x16\x19\x01" + "x\xFF" + "\xFF";
  const auto xs = [this] {
    const std::string& sent = Sent();
    return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), 'x'));
  };
  RunCall([&](CallRig& d) {
    std::size_t first = 0;
    {
      const RepeatBound display(d.Device);
      // A nested display shares the outer one's bound.
      const RepeatBound nested(d.Device);
      d.Out.Write(square);
      first = xs();
      EXPECT_LE(first, kMaxDisplayRepeatOutput);
      EXPECT_GT(first, kMaxDisplayRepeatOutput / 2);
      // Past the bound each repeat, outer and inner, is written once: one "x" per square.
      for (int i = 0; i < 99; ++i) d.Out.Write(square);
      EXPECT_EQ(xs(), first + 99);
      d.Out.Write("|end");
      EXPECT_TRUE(Sent().ends_with("x|end"));
    }
    std::size_t before = xs();
    {
      const RepeatBound display(d.Device);
      d.Out.Write(square);
    }
    EXPECT_EQ(xs() - before, first) << "a new display starts with the whole bound";
    // Outside a display each code has its own bound only: the second square makes as much as
    // the first.
    before = xs();
    d.Out.Write(square);
    const std::size_t alone = xs() - before;
    EXPECT_GT(alone, kMaxDisplayRepeatOutput / 2);
    d.Out.Write(square);
    EXPECT_EQ(xs() - before, 2 * alone);
  });
}

TEST_F(OutputDeviceTest, AnsiSequencesReachTheCallerAndTheLocalScreen) {
  RunCall([&](CallRig& d) {
    d.Out.Write("\x1B[1;31mred\x1B[5;10Hhere");
    EXPECT_EQ(d.Video.At(0, 0).attribute, 0x0C);
    EXPECT_EQ(d.Video.At(9, 4).character, 'h');
    EXPECT_EQ(d.Terminal.SentAttr, 0x0C);
  });
  EXPECT_EQ(sim.line.sent, "\x1B[1;31mred\x1B[5;10Hhere");
}

// What a write leaves: the caller's bytes and the local screen (cells, cursor, attribute).
struct Shown {
  std::string sent;
  std::vector<std::uint16_t> cells;
  int column = 0;
  int row = 0;
  std::uint8_t attribute = 0;
  bool insertMode = false;
};

struct PieceCase {
  const char* name;
  CallerMode mode;
  std::string text;
  bool backticksOff = false;
  // The first row as it must look, where the case says.
  std::string firstRow = {};
};

Shown ShowOnAFreshDoor(const PieceCase& c, bool byteByByte) {
  CallRig door(c.mode);
  Shown shown;
  door.RunCall([&](CallRig& d) {
    d.Options.BacktickCodesOn = !c.backticksOff;
    if (byteByByte) {
      for (char ch : c.text) d.Out.Write(std::string_view(&ch, 1));
    } else {
      d.Out.Write(c.text);
    }
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell cell = d.Video.At(column, row);
        shown.cells.push_back(static_cast<std::uint16_t>(cell.character << 8 | cell.attribute));
      }
    }
    shown.column = d.Video.CursorColumn();
    shown.row = d.Video.CursorRow();
    shown.attribute = d.Console.TextAttr;
    shown.insertMode = d.Terminal.AvatarInsertMode;
  });
  shown.sent = door.sim.line.sent;
  return shown;
}

class OneByteWrites : public ::testing::TestWithParam<PieceCase> {};

// A text written one byte a write shows what it shows in one write, on both sides: the bytes
// that open no code take a short way of their own, the others the general one.
TEST_P(OneByteWrites, ShowWhatOneWriteShows) {
  const Shown whole = ShowOnAFreshDoor(GetParam(), false);
  const Shown bytes = ShowOnAFreshDoor(GetParam(), true);
  EXPECT_EQ(bytes.sent, whole.sent);
  EXPECT_EQ(bytes.cells, whole.cells);
  EXPECT_EQ(bytes.column, whole.column);
  EXPECT_EQ(bytes.row, whole.row);
  EXPECT_EQ(bytes.attribute, whole.attribute);
  EXPECT_EQ(bytes.insertMode, whole.insertMode);
  EXPECT_FALSE(whole.sent.empty());
  if (!GetParam().firstRow.empty()) {
    std::string row;
    for (int column = 0; column < kScreenColumns; ++column) {
      row += static_cast<char>(whole.cells[static_cast<std::size_t>(column)] >> 8);
    }
    EXPECT_EQ(row.substr(0, GetParam().firstRow.size()), GetParam().firstRow);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneByteWrites,
    ::testing::Values(
        PieceCase{"Plain", CallerMode::Ansi, "Hello, world", false, "Hello, world"},
        PieceCase{"WrapsAtTheRightEdge", CallerMode::Ansi, std::string(85, 'x') + "yz"},
        PieceCase{"ScrollsAtTheBottom", CallerMode::Ansi,
                  [] {
                    std::string lines;
                    for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
                    return lines;
                  }()},
        PieceCase{"ConsoleControls", CallerMode::Ansi, "ab\r\ncd\b\bX\a\tY"},
        PieceCase{"AnsiColoursAndMoves", CallerMode::Ansi,
                  "\x1B[1;31mred\x1B[0m \x1B[5;10Hat\x1B[s\x1B[2J\x1B[uback\x1B[3D!"},
        PieceCase{"AnsiOverlongNumbers", CallerMode::Ansi, "\x1B[999mA\x1B[25;26mB\x1B[255;1HC"},
        PieceCase{"AnsiMoreParametersThanKept", CallerMode::Ansi,
                  [] {
                    std::string many = "\x1B[";
                    for (int i = 0; i < 120; ++i) many += "1;";
                    return many + "34mblue";
                  }()},
        PieceCase{"BacktickCodes", CallerMode::Ansi, "`A12:coloured`A7: ``done `Q `A1x and after"},
        PieceCase{"BacktickCodesOff", CallerMode::Ansi, "`A12:as written`", true},
        PieceCase{"ControlCodes", CallerMode::Ansi, "name: \x06A, then text"},
        PieceCase{
            "AvatarCodes", CallerMode::Avatar,
            std::string("\x16\x01\x1E") + "blue" + "\x19-\x05" + "\x16\x08\x05\x0A" + "moved"},
        PieceCase{"AvatarInsertMode", CallerMode::Avatar,
                  std::string("abcdef\x16\x08\x01\x02") + "\x16\x09" + "XY" + "\x16\x06" + "z",
                  false, "aXYbzdef"},
        PieceCase{"AvatarToAnAnsiCaller", CallerMode::Ansi,
                  std::string("\x16\x01\x1E") + "blue" + "\x16\x19\x02" + "ab" + "\x03" + "!"}),
    [](const ::testing::TestParamInfo<PieceCase>& param) { return std::string(param.param.name); });

// The sysop's screen as the door presents it: the frames it may hold back, counted.
class CountedFrames final : public LocalScreen {
 public:
  void Present(const VideoBuffer&, bool urgent) override {
    if (!urgent) ++ordinary;
  }
  void Bell() override {}
  int ordinary = 0;
};

class SysopScreenDuringOutput : public ::testing::TestWithParam<const char*> {};

// A long display reaches the sysop's screen as it goes, not only at the wait after it, whether
// it may be stopped or not: 20 KB in the display's 128-byte writes, the clock standing still.
TEST_P(SysopScreenDuringOutput, IsPresentedAsItGoes) {
  CountedFrames frames;
  CallRig site(CallerMode::Ansi, {.screen = &frames});
  int during = -1;
  site.RunCall([&](CallRig& door) {
    door.Keys.SetStopKeys(GetParam());
    const int before = frames.ordinary;
    const std::string piece(128, 'x');
    for (int i = 0; i < 160; ++i) door.Out.Write(piece);
    during = frames.ordinary - before;
    door.Keys.SetStopKeys("");
  });
  EXPECT_GE(during, 2);
}

INSTANTIATE_TEST_SUITE_P(StopKeys, SysopScreenDuringOutput, ::testing::Values("", "sS"));

class DeviceReadLineTest : public ::testing::Test, public CallRig {
 protected:
  ShortStr ReadLine(CallRig& d, std::string keys) {
    std::deque<std::uint8_t> queue(keys.begin(), keys.end());
    return d.Device.ReadLine([&queue] {
      const std::uint8_t key = queue.empty() ? 13 : queue.front();
      if (!queue.empty()) queue.pop_front();
      return key;
    });
  }
};

TEST_F(DeviceReadLineTest, EditsEchoesAndStores) {
  RunCall([&](CallRig& d) {
    EXPECT_EQ(ReadLine(d, std::string("\bab\x01\x1F\0\x48`c\bd\r", 12)), "ab`d");
  });
  // The backtick is written twice and shown once.
  EXPECT_EQ(sim.line.sent, "ab`c\b \bd\r\n");
}

TEST_F(DeviceReadLineTest, PrintableCharactersBeyond126AreIgnored) {
  RunCall([&](CallRig& d) {
    const ShortStr line = ReadLine(d, std::string(130, 'x') + "\b\by\r");
    EXPECT_EQ(line, std::string(124, 'x') + "y");
  });
}

}  // namespace
}  // namespace nimb::test
