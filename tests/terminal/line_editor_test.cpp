// The single-line editor: the field on both sides, editing keys and the codes that end it.
#include <gtest/gtest.h>

#include "harness/call_rig.h"

namespace nimb::test {
namespace {

using namespace std::string_literals;

CharSet Codes(std::initializer_list<int> codes) {
  CharSet set;
  for (int c : codes) set.set(static_cast<std::size_t>(c));
  return set;
}

CharSet Printable() {
  CharSet set;
  for (int c = 32; c < 256; ++c) set.set(static_cast<std::size_t>(c));
  return set;
}

struct Edited {
  int code = -1;
  std::string text;
  std::string sent;
  int column = 0;
};

class LineEditorTest : public ::testing::Test, public CallRig {
 protected:
  Edited Edit(std::string preset, const std::string& keys, std::uint8_t maxLen,
              CharSet exitCodes = Codes({13}), bool insert = true) {
    Edited result;
    RunCall([&](CallRig& d) {
      d.Console.GotoXY(10, 5);
      d.Editor.Options.EditInsertMode = insert;
      sim.line.Type(keys);
      ShortStr text(preset);
      result.code = static_cast<int>(d.Editor.EditLine(text, maxLen, Printable(), exitCodes, '.'));
      result.text = text.str();
      result.column = d.Console.WhereX();
    });
    result.sent = sim.line.sent;
    return result;
  }
};

TEST_F(LineEditorTest, PresetIsShownAndReplacedByTheFirstKey) {
  const auto e = Edit("abc", "x\r", 10);
  EXPECT_EQ(e.code, 13);
  EXPECT_EQ(e.text, "x");
  // The field, the cursor back after the preset, the preset erased, the new letter.
  EXPECT_EQ(e.sent.substr(0, 17), "abc.......\x1B[7D\b.\b");
  EXPECT_EQ(e.sent.find('\a'), std::string::npos);
}

TEST_F(LineEditorTest, TypingTheLastColumnGivesCodeSix) {
  const auto e = Edit("", "abcd", 4, Codes({6, 13}));
  EXPECT_EQ(e.code, 6);
  EXPECT_EQ(e.text, "abcd");
}

TEST_F(LineEditorTest, AFieldOfLengthZeroTakesNothing) {
  const auto e = Edit("", "ab\r", 0);
  EXPECT_EQ(e.code, 13);
  EXPECT_EQ(e.text, "");
  EXPECT_EQ(std::count(e.sent.begin(), e.sent.end(), '\a'), 2);
}

TEST_F(LineEditorTest, RefusedKeysBeepAndChangeNothing) {
  // A control key that is no exit code, and a backtick even though the allowed set has it.
  const auto e = Edit("", "a\x02`\r", 5);
  EXPECT_EQ(e.text, "a");
  EXPECT_EQ(std::count(e.sent.begin(), e.sent.end(), '\a'), 2);
}

TEST_F(LineEditorTest, FullFieldRefusesInInsertModeAndOverwritesOtherwise) {
  auto e = Edit("", "abc\x1B[D\x1B[Dx\r", 3);
  EXPECT_EQ(e.text, "abc");
  EXPECT_EQ(std::count(e.sent.begin(), e.sent.end(), '\a'), 1);
  e = Edit("", "abc\x1B[D\x1B[Dxy\r", 3, Codes({13}), false);
  EXPECT_EQ(e.text, "axy");
}

TEST_F(LineEditorTest, LeftAtTheStartAndRightAtTheEndGiveCodesFourAndFive) {
  EXPECT_EQ(Edit("", "\x1B[D", 5, Codes({4, 13})).code, 4);
  EXPECT_EQ(Edit("", "ab\x1B[C", 5, Codes({5, 13})).code, 5);
  // Not in the set: nothing happens and editing goes on.
  EXPECT_EQ(Edit("", "\x1B[Dq\r", 5).text, "q");
  EXPECT_EQ(Edit("", "\x1B[A", 5, Codes({1})).code, 1);
  EXPECT_EQ(Edit("", "\x1B[B", 5, Codes({2})).code, 2);
}

struct KeysCase {
  const char* name;
  std::string preset;
  std::string keys;
  std::string text;
};

class LineEditorKeysTest : public LineEditorTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(LineEditorKeysTest, EditsTheText) {
  const auto& c = GetParam();
  const auto e = Edit(c.preset, c.keys, 30);
  EXPECT_EQ(e.text, c.text);
  EXPECT_EQ(e.code, 13);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorKeysTest,
    ::testing::Values(KeysCase{"InsertInTheMiddle", "", "hllo\x1B[D\x1B[D\x1B[De\r", "hello"},
                      KeysCase{"HomeAndEnd", "", "bc\x1B[Ha\x1B[Kd\r", "abcd"},
                      KeysCase{"Backspace", "", "abx\bc\r", "abc"},
                      KeysCase{"BackspaceInTheMiddle", "", "abxc\x1B[D\bz\r", "abzc"},
                      KeysCase{"DeleteUnderTheCursor", "", "abxc\x1B[D\x1B[D\x7F\r", "abc"},
                      KeysCase{"CtrlYErasesAll", "", "gone\x19kept\r", "kept"},
                      KeysCase{"CtrlVTogglesOverwrite", "", "abc\x1B[H\x16X\r", "Xbc"},
                      KeysCase{"WordLeft", "", "one two three\x01\x01X\r", "one Xtwo three"},
                      KeysCase{"WordRight", "", "one two three\x1B[H\x06X\r", "one Xtwo three"},
                      KeysCase{"EmptyBackspaceDoesNothing", "", "\bq\r", "q"},
                      KeysCase{"PresetKeptWhenTheFirstKeyMoves", "keep", "\x1B[H>\r", ">keep"}),
    [](const auto& test) { return std::string(test.param.name); });

// A caller whose client sends DEL (0x7F) for Backspace corrects the end of the field once
// NIMB_CALLER_DEL says so, or without the setting on a client's connection (a socket, the
// standard streams); on a device DEL is by default the Delete key, which does nothing at the end.
TEST_F(LineEditorTest, TheCallersDelIsWhatNimbCallerDelSays) {
  const struct {
    const char* setting;  // nullptr: unset
    const char* keys;
    const char* text;
    bool clientConnection = false;
  } cases[] = {
      {nullptr, "abcd\x7F\x7Fxy\r", "abcdxy"},
      {nullptr, "abcd\x7F\x7Fxy\r", "abxy", true},
      {"delete", "abcd\x7F\x7Fxy\r", "abcdxy", true},
      {"delete", "abcd\x7F\x7Fxy\r", "abcdxy"},
      {"delete", "abcd\x1B[D\x1B[D\x7Fx\r", "abxd"},
      {"backspace", "abcd\x7F\x7Fxy\r", "abxy"},
      {"BackSpace", "abcd\x7F\x7Fxy\r", "abxy"},
      {"backspace", "\x7F\x7Fxy\r", "xy"},
      {"backspace", "abcd\x1B[D\x1B[D\x7Fx\r", "axcd"},
      // Backspace from the caller's 0x08 and Delete from ^G are as they were.
      {"backspace", "abcd\b\x1B[D\x07x\r", "abx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting ? c.setting : "unset") + " " + c.keys +
                 (c.clientConnection ? " on a client's connection" : ""));
    sim.line.clientConnection = c.clientConnection;
    if (c.setting) {
      sim.os.SetEnv("NIMB_CALLER_DEL", c.setting);
    } else {
      sim.os.UnsetEnv("NIMB_CALLER_DEL");
    }
    const auto e = Edit("", c.keys, 10);
    EXPECT_EQ(e.code, 13);
    EXPECT_EQ(e.text, c.text);
  }
}

}  // namespace
}  // namespace nimb::test
