// Caller and sysop see the same picture: each ANSI and ASCII screen of the corpus, shown through
// the output device to an ANSI caller, gives the same cells on the caller's terminal (libvterm)
// as on the local screen.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/caller_screen.h"
#include "harness/remote_door.h"
#include "support/cp437.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The picture of an art file: without its SAUCE record (the 128-byte trailer, its comment block
// and the Ctrl-Z before them). AVATAR pictures may hold a Ctrl-Z inside a code (a repeat count
// of 26), so the file is not cut at its first one.
std::string ScreenText(const fs::path& path) {
  std::string text = Slurp(path);
  if (text.size() >= 128 && text.compare(text.size() - 128, 7, "SAUCE00") == 0) {
    const auto comments = static_cast<unsigned char>(text[text.size() - 128 + 104]);
    text.resize(text.size() - 128);
    const std::size_t block = 5 + 64 * std::size_t{comments};
    if (comments > 0 && text.size() >= block &&
        text.compare(text.size() - block, 5, "COMNT") == 0) {
      text.resize(text.size() - block);
    }
  }
  while (!text.empty() && text.back() == '\x1A') text.pop_back();
  return text;
}

std::vector<fs::path> CorpusFiles(std::initializer_list<std::string_view> extensions) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(CORPUS_DIR) / "ansi";
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto wanted : extensions) {
      if (ext == wanted) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

ScreenCell Expected(const Cell& cell) {
  ScreenCell expected;
  expected.character = kCp437Text[cell.character];
  expected.foreground = kAnsiColourOrder[cell.attribute & 7] + ((cell.attribute & 0x08) ? 8 : 0);
  expected.background = kAnsiColourOrder[(cell.attribute >> 4) & 7];
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

struct Comparison {
  int cells = 0;
  int characters = 0;
  int colours = 0;
  std::string first;
  std::string rows;
};

Comparison Compare(Door& door, const CallerScreen& caller) {
  Comparison result;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ScreenCell want = Expected(door.Video.At(column, row));
      const ScreenCell got = caller.At(column, row);
      const bool character = want.character != got.character;
      // The colour of a blank is not seen; its background is.
      const bool colour = want.background != got.background || want.blink != got.blink ||
                          (want.character != U' ' && want.foreground != got.foreground);
      if (!character && !colour) continue;
      ++result.cells;
      result.characters += character;
      result.colours += colour;
      if (result.first.empty()) {
        std::string local;
        for (int x = 0; x < kScreenColumns; ++x) {
          AppendUtf8(local, kCp437Glyphs[door.Video.At(x, row).character]);
        }
        result.rows = "\n  local:  [" + local + "]\n  caller: [" + caller.RowText(row) + "]";
        result.first = "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                       ": local U+" + std::to_string(static_cast<int>(want.character)) + " fg " +
                       std::to_string(want.foreground) + " bg " + std::to_string(want.background) +
                       ", caller U+" + std::to_string(static_cast<int>(got.character)) + " fg " +
                       std::to_string(got.foreground) + " bg " + std::to_string(got.background);
      }
    }
  }
  return result;
}

// Where the PC console and a caller's VT-style terminal are known to part ways, the two screens
// are compared up to that point only:
// - wrap at column 80: the PC console moves to the next line as soon as column 80 is written; a
//   VT terminal keeps the cursor in column 80 until the next character comes (deferred wrap), so
//   a line end, cursor move or scroll after a full row lands elsewhere on the two sides;
// - C0 control bytes other than BEL, BS, LF, CR and ESC: the PC console shows them as glyphs
//   (0x01 is a smiling face), a terminal takes them as controls and shows nothing;
// - a cursor move past the edge of the screen (ESC[73C from column 77): the PC console ignores
//   it and the cursor stays, a terminal stops at the edge;
// - clearing the screen (ESC[2J): the PC console homes the cursor as ANSI.SYS does, a VT
//   terminal leaves it where it was;
// - saving the cursor (ESC[s): libvterm 0.1.4 takes it as DECSLRM (set left and right margins),
//   which homes its cursor; ANSI.SYS and BBS terminals save the cursor, as the local side does;
// - private sequences (ESC[?33h): the local interpreter knows no "?", ends the sequence there and
//   prints the rest as text; a terminal takes the whole sequence.
enum class KnownDifference {
  None,
  WrapAtColumn80,
  ControlGlyph,
  MovePastEdge,
  ClearHomes,
  SaveCursor,
  PrivateSequence
};

const char* Name(KnownDifference d) {
  switch (d) {
    case KnownDifference::None:
      return "none";
    case KnownDifference::WrapAtColumn80:
      return "wrap at column 80";
    case KnownDifference::ControlGlyph:
      return "control byte shown as a glyph";
    case KnownDifference::MovePastEdge:
      return "cursor move past the edge";
    case KnownDifference::ClearHomes:
      return "clear screen homes the cursor";
    case KnownDifference::SaveCursor:
      return "save cursor taken as margins by libvterm";
    case KnownDifference::PrivateSequence:
      return "private sequence";
  }
  return "";
}

bool ShownAsGlyph(unsigned char byte) {
  return byte < 0x20 && byte != 7 && byte != 8 && byte != 10 && byte != 13 && byte != 27;
}

class CallerMirrorTest : public ::testing::TestWithParam<fs::path> {};

TEST_P(CallerMirrorTest, CallerAndSysopSeeTheSameScreen) {
  const std::string text = ScreenText(GetParam());
  RemoteDoorTest t(CallerMode::Ansi);
  CallerScreen caller;
  KnownDifference stop = KnownDifference::None;
  std::size_t at = 0;
  t.RunDoor([&](Door& d) {
    d.Screen.ClearScreen();
    caller.Feed(t.Sent());
    t.sim.line.sent.clear();
    for (; at < text.size(); ++at) {
      const auto byte = static_cast<unsigned char>(text[at]);
      if (ShownAsGlyph(byte) && !d.Device.Ansi().InEscape()) {
        stop = KnownDifference::ControlGlyph;
        break;
      }
      const bool inEscape = d.Device.Ansi().InEscape();
      if (inEscape && byte == '?') {
        stop = KnownDifference::PrivateSequence;
        break;
      }
      if (!inEscape && byte >= 0x20 && d.Video.CursorColumn() == kScreenColumns - 1) {
        stop = KnownDifference::WrapAtColumn80;
        break;
      }
      d.Out.Write(std::string_view(&text[at], 1));
      caller.Feed(t.Sent());
      t.sim.line.sent.clear();
      const bool cursorsApart = d.Video.CursorColumn() != caller.CursorColumn() ||
                                d.Video.CursorRow() != caller.CursorRow();
      if (cursorsApart) {
        // Only a finished sequence may part the cursors, and only in the known ways.
        ASSERT_TRUE(inEscape && !d.Device.Ansi().InEscape() && std::strchr("ABCDHfJs", byte))
            << "cursors apart after byte " << at << ": local " << d.Video.CursorColumn() << ","
            << d.Video.CursorRow() << " caller " << caller.CursorColumn() << ","
            << caller.CursorRow();
        stop = byte == 'J'   ? KnownDifference::ClearHomes
               : byte == 's' ? KnownDifference::SaveCursor
                             : KnownDifference::MovePastEdge;
        ++at;
        break;
      }
      if (at % 64 == 0) {
        const Comparison early = Compare(d, caller);
        ASSERT_EQ(early.cells, 0) << "after byte " << at << ": " << early.first << early.rows;
      }
    }
    const Comparison result = Compare(d, caller);
    EXPECT_EQ(result.cells, 0) << GetParam().filename() << " after byte " << at << " ("
                               << Name(stop) << "): " << result.characters << " characters, "
                               << result.colours << " colours differ; first at " << result.first
                               << result.rows;
  });
  // How far the two screens were compared, for the record.
  RecordProperty("compared_bytes", static_cast<int>(at));
  RecordProperty("total_bytes", static_cast<int>(text.size()));
  RecordProperty("stopped_at", Name(stop));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CallerMirrorTest,
                         ::testing::ValuesIn(CorpusFiles({".ans", ".asc"})), [](const auto& test) {
                           std::string name = test.param.stem().string();
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The same picture drawn with AVATAR codes for an AVATAR caller and with ANSI sequences for an
// ANSI caller gives the same local screen.
TEST(CallerMirrorAvatarTest, AvatarAndAnsiFormsOfAScreenLookTheSameLocally) {
  const fs::path dir = fs::path(CORPUS_DIR) / "ansi";
  if (!fs::exists(dir / "icy-Members01.avt")) GTEST_SKIP() << "corpus not found at " << dir;
  std::vector<Cell> screens[2];
  int index = 0;
  for (auto [mode, file] : {std::pair{CallerMode::Avatar, "icy-Members01.avt"},
                            std::pair{CallerMode::Ansi, "icy-Members01.ans"}}) {
    RemoteDoorTest t(mode);
    t.RunDoor([&, file = file](Door& d) {
      d.Screen.ClearScreen();
      d.Out.Write(ScreenText(dir / file));
      for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
          screens[index].push_back(d.Video.At(column, row));
        }
      }
    });
    ++index;
  }
  ASSERT_EQ(screens[0].size(), screens[1].size());
  int differing = 0;
  std::string first;
  for (std::size_t i = 0; i < screens[0].size(); ++i) {
    const Cell a = screens[0][i];
    const Cell b = screens[1][i];
    // The foreground of a blank is not seen, nor the background of a full block.
    const bool sameCharacter = a.character == b.character;
    const bool blank = sameCharacter && a.character == ' ';
    const bool block = sameCharacter && a.character == 0xDB;
    if (a == b || (blank && (a.attribute & 0xF0) == (b.attribute & 0xF0)) ||
        (block && (a.attribute & 0x8F) == (b.attribute & 0x8F))) {
      continue;
    }
    if (differing++ == 0) {
      first = "row " + std::to_string(i / 80 + 1) + " column " + std::to_string(i % 80 + 1);
    }
  }
  auto rowText = [&](int which, std::size_t row) {
    std::string text;
    for (std::size_t x = 0; x < 80; ++x)
      AppendUtf8(text, kCp437Glyphs[screens[which][row * 80 + x].character]);
    return text;
  };
  const std::size_t firstRow = differing ? std::stoul(first.substr(4)) - 1 : 0;
  const std::size_t firstCell =
      differing ? firstRow * 80 + std::stoul(first.substr(first.rfind(' ') + 1)) - 1 : 0;
  EXPECT_EQ(differing, 0) << "first at " << first << " attributes "
                          << int(screens[0][firstCell].attribute) << " / "
                          << int(screens[1][firstCell].attribute) << "\n  avatar: ["
                          << rowText(0, firstRow) << "]\n  ansi:   [" << rowText(1, firstRow)
                          << "]";
}

}  // namespace
}  // namespace nimb::test
