// Caller and sysop see the same picture: each ANSI and ASCII screen, shown through the output
// device to an ANSI caller, gives the same cells on the caller's terminal (libvterm) as on the
// local screen, from its first byte to its last. The screens are the fixtures of our own and,
// when it is there, the corpus of other people's art.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "harness/art_files.h"
#include "harness/call_rig.h"
#include "harness/caller_screen.h"
#include "harness/ci.h"
#include "support/cp437.h"
#include "terminal/local_emulation.h"

namespace nimb::test {
namespace {

// Where the PC console and a caller's VT-style terminal are known to part ways. At each, the
// test brings the caller's terminal to what the PC console shows (by feeding it what a PC
// console would have done, or by drawing the cells the PC console shows), so that the
// comparison goes on to the end of the screen:
// - wrap at column 80: the PC console moves to the next line as soon as column 80 is written; a
//   VT terminal keeps the cursor in column 80 until the next character comes (deferred wrap), so
//   a line end, cursor move or scroll after a full row lands elsewhere on the two sides;
// - C0 control bytes other than BEL, BS, LF, CR and ESC (and DEL): the PC console shows them as
//   glyphs (0x01 is a smiling face), a terminal takes them as controls and shows nothing;
// - a cursor move past the edge of the screen (ESC[73C from column 77): the PC console ignores
//   it and the cursor stays, a terminal stops at the edge;
// - clearing the screen (ESC[2J): the PC console homes the cursor as ANSI.SYS does, a VT
//   terminal leaves it where it was;
// - saving and restoring the cursor (ESC[s, ESC[u): libvterm 0.1.4 takes ESC[s as DECSLRM (set
//   left and right margins), which homes its cursor, and ESC[u then restores a cursor and
//   colours never saved; ANSI.SYS and BBS terminals save the cursor, as the local side does;
// - sequences the PC console does not know, as ANSI.SYS does not: modes (ESC[4h insert), a
//   scrolling region (ESC[1;25r), deleting or inserting characters (ESC[P, ESC[@), private
//   modes (ESC[?7l) and the like end there without an action locally, while a terminal carries
//   them out;
// - AVATAR codes (^L, ^Y, ^V) in a screen: the door carries them out locally and sends them on
//   unchanged, and a caller's ANSI terminal does not know them (it takes ^L as a line feed and
//   prints the bytes after ^Y or ^V).
enum class KnownDifference {
  WrapAtColumn80,
  ControlGlyph,
  MovePastEdge,
  ClearHomes,
  SaveCursor,
  UnknownSequence,
  AvatarCode,
};

constexpr KnownDifference kKnownDifferences[] = {
    KnownDifference::WrapAtColumn80, KnownDifference::ControlGlyph,
    KnownDifference::MovePastEdge,   KnownDifference::ClearHomes,
    KnownDifference::SaveCursor,     KnownDifference::UnknownSequence,
    KnownDifference::AvatarCode,
};

const char* Name(KnownDifference d) {
  switch (d) {
    case KnownDifference::WrapAtColumn80:
      return "wrap_at_column_80";
    case KnownDifference::ControlGlyph:
      return "control_byte_shown_as_a_glyph";
    case KnownDifference::MovePastEdge:
      return "cursor_move_past_the_edge";
    case KnownDifference::ClearHomes:
      return "clear_screen_homes_the_cursor";
    case KnownDifference::SaveCursor:
      return "save_and_restore_cursor";
    case KnownDifference::UnknownSequence:
      return "sequence_unknown_locally";
    case KnownDifference::AvatarCode:
      return "avatar_code_in_ansi_art";
  }
  return "";
}

bool ShownAsGlyph(unsigned char byte) {
  return (byte < 0x20 && byte != 7 && byte != 8 && byte != 10 && byte != 13 && byte != 27) ||
         byte == 0x7F;
}

// What the PC console shows for a byte: its glyph, a blank for 0.
char32_t LocalGlyph(std::uint8_t byte) {
  return byte == 0 ? U' ' : kCp437Glyphs[byte];
}

// A CSI sequence ends at its final byte; the bytes before are parameters and intermediates.
bool FinalByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// The final bytes the local interpreter carries out; every other one ends a sequence there.
bool KnownLocally(unsigned char final) {
  return std::strchr("HfABCDJKLMmsu", final) != nullptr;
}

// A CSI sequence as a VT terminal reads it: parameters and intermediates up to a final byte.
class VtSequence {
 public:
  struct Done {
    bool isPrivate = false;
    char final = 0;
  };

  bool InSequence() const { return state_ != State::Text; }
  bool InCsi() const { return state_ == State::Csi; }
  // A private marker came in the sequence being read.
  bool PrivateSoFar() const { return InCsi() && isPrivate_; }

  // The finished sequence when `byte` ends one.
  std::optional<Done> Next(unsigned char byte) {
    if (byte == 0x1B) {
      state_ = State::Escape;
      return std::nullopt;
    }
    switch (state_) {
      case State::Text:
        return std::nullopt;
      case State::Escape:
        state_ = byte == '[' ? State::Csi : State::Text;
        isPrivate_ = false;
        return std::nullopt;
      case State::Csi:
        if (byte >= 0x3C && byte <= 0x3F) isPrivate_ = true;
        if (!FinalByte(byte)) return std::nullopt;
        state_ = State::Text;
        return Done{isPrivate_, static_cast<char>(byte)};
    }
    return std::nullopt;
  }

 private:
  enum class State { Text, Escape, Csi };
  State state_ = State::Text;
  bool isPrivate_ = false;
};

ScreenCell Expected(const Cell& cell) {
  ScreenCell expected;
  expected.character = LocalGlyph(cell.character);
  expected.foreground = kAnsiColourOrder[cell.attribute & 7] + ((cell.attribute & 0x08) ? 8 : 0);
  expected.background = kAnsiColourOrder[(cell.attribute >> 4) & 7];
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

// The cells where the caller sees something else than the local screen shows, and the first.
struct Comparison {
  int cells = 0;
  int characters = 0;
  int colours = 0;
  std::string first;
};

Comparison Compare(const CallRig& door, const CallerScreen& caller) {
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
      if (!result.first.empty()) continue;
      std::string local;
      for (int x = 0; x < kScreenColumns; ++x) {
        AppendUtf8(local, kCp437Glyphs[door.Video.At(x, row).character]);
      }
      result.first = "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
                     ": local U+" + std::to_string(static_cast<int>(want.character)) + " fg " +
                     std::to_string(want.foreground) + " bg " + std::to_string(want.background) +
                     ", caller U+" + std::to_string(static_cast<int>(got.character)) + " fg " +
                     std::to_string(got.foreground) + " bg " + std::to_string(got.background) +
                     "\n  local:  [" + local + "]\n  caller: [" + caller.RowText(row) + "]";
    }
  }
  return result;
}

std::string CursorTo(int column, int row) {
  return "\x1B[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

// The SGR sequence that gives a VT terminal the colours of a PC attribute.
std::string ColoursOf(std::uint8_t attribute) {
  std::string sgr = "\x1B[0;";
  if (attribute & 0x08) sgr += "1;";
  if (attribute & 0x80) sgr += "5;";
  return sgr + "3" + std::to_string(kAnsiColourOrder[attribute & 7]) + ";4" +
         std::to_string(kAnsiColourOrder[(attribute >> 4) & 7]) + "m";
}

// A screen shown byte by byte to the door and what the door sent fed to the caller's terminal;
// at each known difference the caller's terminal is given what the PC console did.
class MirroredScreen {
 public:
  MirroredScreen(CallRig& door, CallRig& run) : door_(door), run_(run) { FeedCaller(); }

  void Show(unsigned char byte) {
    const Before before{door_.Device.Ansi().InEscape(), door_.Device.Avatar().Collecting(),
                        door_.Video.CursorColumn(), door_.Video.CursorRow()};
    if (Repaints(before, byte)) ExpectSameScreens("before a repaint");
    door_.Out.Write(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    FeedCaller();
    const auto sequence = vt_.Next(byte);
    NoteWhatToBringAlong(before, byte);
    // The caller is brought along only between sequences, never inside one the door sent.
    if (!vt_.InSequence()) BringAlong();
    if (sequence) {
      Finished(*sequence, before.inEscape);
    } else {
      WrapAtColumn80(before, byte);
    }
  }

  // False while the caller waits for the end of a sequence to be brought along.
  bool Comparable() const { return !repaintDue_ && !glyphsToDraw_; }
  const CallerScreen& Caller() const { return caller_; }
  const std::map<KnownDifference, int>& Differences() const { return met_; }
  // What went wrong beyond the known differences.
  const std::string& Fault() const { return fault_; }

 private:
  void FeedCaller() {
    caller_.Feed(run_.Sent());
    run_.sim.line.sent.clear();
  }

  void Met(KnownDifference difference) { ++met_[difference]; }

  // The local side's state before a byte.
  struct Before {
    bool inEscape;
    bool collecting;  // an AVATAR code open
    int column;
    int row;
  };

  // True when the byte may end a code that the caller is repainted after.
  bool Repaints(const Before& before, unsigned char byte) const {
    return (!before.inEscape && (before.collecting || AvatarFilter::Starts(byte))) ||
           (vt_.InCsi() && FinalByte(byte) && (!KnownLocally(byte) || vt_.PrivateSoFar()));
  }

  void NoteWhatToBringAlong(const Before& before, unsigned char byte) {
    if (!before.inEscape && (before.collecting || AvatarFilter::Starts(byte)) &&
        !door_.Device.Avatar().Collecting()) {
      // An AVATAR code, carried out locally and sent on as it is, which a caller's ANSI
      // terminal does not know (or the bytes of one that was none, now shown locally).
      Met(KnownDifference::AvatarCode);
      repaintDue_ = true;
    }
    if (!before.inEscape && !before.collecting && ShownAsGlyph(byte)) glyphsToDraw_ = true;
  }

  void BringAlong() {
    if (repaintDue_) {
      Repaint();
    } else if (glyphsToDraw_) {
      DrawControlGlyphs();
    }
    repaintDue_ = glyphsToDraw_ = false;
  }

  void WrapAtColumn80(const Before& before, unsigned char byte) {
    const bool printable = byte >= 0x20 && byte != 0x7F;
    if (before.inEscape || before.collecting || repaintDue_ || !printable ||
        before.column != kScreenColumns - 1) {
      return;
    }
    // The local side has wrapped (and scrolled, on the last row); the caller waits.
    Met(KnownDifference::WrapAtColumn80);
    caller_.FeedUtf8("\r\n");
  }

  // Before the caller is brought to the local picture, the two must agree: a repaint mends
  // only what the known difference is about to part.
  void ExpectSameScreens(const char* when) {
    if (!fault_.empty()) return;
    const Comparison now = Compare(door_, caller_);
    if (now.cells > 0) fault_ = std::string(when) + ": " + now.first;
  }

  bool CursorsApart() const {
    return door_.Video.CursorColumn() != caller_.CursorColumn() ||
           door_.Video.CursorRow() != caller_.CursorRow();
  }

  // Puts the caller's cursor where the local one is, and gives it the local colours.
  void Realign() {
    caller_.FeedUtf8(CursorTo(door_.Video.CursorColumn(), door_.Video.CursorRow()) +
                     ColoursOf(door_.Console.TextAttr));
  }

  // Draws every local cell on the caller as the PC console shows it.
  void Repaint() {
    std::string cells;
    for (int row = 0; row < kScreenRows; ++row) {
      cells += CursorTo(0, row);
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell cell = door_.Video.At(column, row);
        cells += ColoursOf(cell.attribute);
        AppendUtf8(cells, LocalGlyph(cell.character));
      }
    }
    caller_.FeedUtf8(cells);
    Realign();
  }

  // Where the local side shows a control byte as a glyph and the caller does not, the glyph is
  // drawn on the caller too, and the cursors brought together (the caller did not move).
  void DrawControlGlyphs() {
    std::string glyphs;
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell cell = door_.Video.At(column, row);
        if (!ShownAsGlyph(cell.character)) continue;
        const ScreenCell shown = caller_.At(column, row);
        const ScreenCell want = Expected(cell);
        if (shown.character == want.character && shown.foreground == want.foreground &&
            shown.background == want.background) {
          continue;
        }
        glyphs += CursorTo(column, row) + ColoursOf(cell.attribute);
        AppendUtf8(glyphs, want.character);
      }
    }
    if (glyphs.empty() && !CursorsApart()) return;
    Met(KnownDifference::ControlGlyph);
    caller_.FeedUtf8(glyphs);
    Realign();
  }

  void Finished(VtSequence::Done sequence, bool localInEscape) {
    if (!localInEscape) return;
    const char final = sequence.final;
    // The local side takes a private sequence whole and does nothing (the screens were the
    // same before its final byte); a terminal may set a mode of its own with it.
    if (sequence.isPrivate || !KnownLocally(static_cast<unsigned char>(final))) {
      Met(KnownDifference::UnknownSequence);
      // Modes and a scrolling region back as the PC console has them (none): wrapping on, no
      // origin mode, no insertion.
      caller_.FeedUtf8("\x1B[?7h\x1B[?6l\x1B[4l\x1B[20l\x1B[r");
      Repaint();
      return;
    }
    if (final == 's' || final == 'u') {
      Met(KnownDifference::SaveCursor);
      Realign();
      return;
    }
    if (!CursorsApart()) return;
    if (final == 'J') {
      Met(KnownDifference::ClearHomes);
    } else if (std::strchr("ABCDHf", final) != nullptr) {
      Met(KnownDifference::MovePastEdge);
    } else if (fault_.empty()) {
      fault_ = "the cursors parted at a sequence ending in '" + std::string(1, final) +
               "': local " + std::to_string(door_.Video.CursorColumn()) + "," +
               std::to_string(door_.Video.CursorRow()) + " caller " +
               std::to_string(caller_.CursorColumn()) + "," + std::to_string(caller_.CursorRow());
    }
    Realign();
  }

  CallRig& door_;
  CallRig& run_;
  CallerScreen caller_;
  VtSequence vt_;
  bool glyphsToDraw_ = false;
  bool repaintDue_ = false;
  std::map<KnownDifference, int> met_;
  std::string fault_;
};

// How a screen went when shown to an ANSI caller and mirrored.
struct Mirrored {
  std::string fault;
  std::size_t bytes = 0;
  std::size_t firstApart = 0;  // the byte after which a look found the screens apart, or `bytes`
  Comparison apart;
  Comparison end;
  std::map<KnownDifference, int> met;
};

Mirrored ShowMirrored(const std::filesystem::path& path) {
  const std::string text = ArtPicture(path);
  Mirrored result;
  result.bytes = result.firstApart = text.size();
  CallRig t(CallerMode::Ansi);
  t.RunCall([&](CallRig& d) {
    // The art's control bytes are shown as glyphs, not carried out as the board's codes.
    d.Options.ControlCodesOn = false;
    d.Screen.ClearScreen();
    MirroredScreen screens(d, t);
    // The screens are looked at every 64 bytes on the way, and at the end.
    for (std::size_t at = 0; at < text.size(); ++at) {
      screens.Show(static_cast<unsigned char>(text[at]));
      if (at % 64 == 63 && result.firstApart == text.size() && screens.Comparable()) {
        result.apart = Compare(d, screens.Caller());
        if (result.apart.cells > 0) result.firstApart = at;
      }
    }
    result.fault = screens.Fault();
    result.end = Compare(d, screens.Caller());
    result.met = screens.Differences();
  });
  return result;
}

class CallerMirrorTest : public ::testing::TestWithParam<ArtFile> {};

TEST_P(CallerMirrorTest, CallerAndSysopSeeTheSameScreen) {
  const Mirrored shown = ShowMirrored(GetParam().path);
  ASSERT_GT(shown.bytes, 0u) << "no picture in " << GetParam().path;
  EXPECT_TRUE(shown.fault.empty()) << shown.fault;
  EXPECT_EQ(shown.firstApart, shown.bytes)
      << "the screens parted by byte " << shown.firstApart << " of " << shown.bytes << ": "
      << shown.apart.cells << " cells differ, first at " << shown.apart.first;
  EXPECT_EQ(shown.end.cells, 0) << "at the end: " << shown.end.characters << " characters, "
                                << shown.end.colours << " colours differ; first at "
                                << shown.end.first;
  // Which known differences the screen met, for the record.
  for (const auto& [difference, count] : shown.met) RecordProperty(Name(difference), count);
}

INSTANTIATE_TEST_SUITE_P(Art, CallerMirrorTest, ::testing::ValuesIn(ArtFiles({".ans", ".asc"})),
                         ArtFileTestName());

// The AVATAR files that have an ANSI twin of the same name beside them.
std::vector<ArtFile> AvatarFilesWithAnsiTwins() {
  std::vector<ArtFile> files;
  for (const ArtFile& file : ArtFiles({".avt"})) {
    for (const char* extension : {".ans", ".ANS"}) {
      if (std::filesystem::exists(std::filesystem::path(file.path).replace_extension(extension))) {
        files.push_back(file);
        break;
      }
    }
  }
  return files;
}

// The same picture drawn with AVATAR codes for an AVATAR caller and with ANSI sequences for an
// ANSI caller gives the same local screen.
class AvatarTwinTest : public ::testing::TestWithParam<ArtFile> {};

TEST_P(AvatarTwinTest, AvatarAndAnsiFormsOfAScreenLookTheSameLocally) {
  std::filesystem::path ansi = GetParam().path;
  ansi.replace_extension(".ans");
  if (!std::filesystem::exists(ansi)) ansi.replace_extension(".ANS");
  std::vector<Cell> screens[2];
  int index = 0;
  for (const auto& [mode, file] :
       {std::pair{CallerMode::Avatar, GetParam().path}, std::pair{CallerMode::Ansi, ansi}}) {
    CallRig t(mode);
    t.RunCall([&, &file = file](CallRig& d) {
      d.Screen.ClearScreen();
      d.Out.Write(ArtPicture(file));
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
  std::size_t first = 0;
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
    if (differing++ == 0) first = i;
  }
  auto rowText = [&](int which, std::size_t row) {
    std::string text;
    for (std::size_t x = 0; x < 80; ++x) {
      AppendUtf8(text, kCp437Glyphs[screens[which][row * 80 + x].character]);
    }
    return text;
  };
  EXPECT_EQ(differing, 0) << "first at row " << first / 80 + 1 << " column " << first % 80 + 1
                          << ", attributes " << int(screens[0][first].attribute) << " / "
                          << int(screens[1][first].attribute) << "\n  avatar: ["
                          << rowText(0, first / 80) << "]\n  ansi:   [" << rowText(1, first / 80)
                          << "]";
}

INSTANTIATE_TEST_SUITE_P(Art, AvatarTwinTest, ::testing::ValuesIn(AvatarFilesWithAnsiTwins()),
                         ArtFileTestName());

// The fixtures alone show every known difference, so that a clone without the corpus tests
// each way the two screens part.
TEST(ArtFixtures, ShowEveryKnownDifference) {
  std::set<KnownDifference> met;
  for (const ArtFile& file : ArtFiles({".ans", ".asc"})) {
    if (!file.testName.starts_with("fixture_")) continue;
    for (const auto& [difference, count] : ShowMirrored(file.path).met) met.insert(difference);
  }
  for (const KnownDifference difference : kKnownDifferences) {
    EXPECT_TRUE(met.contains(difference)) << "no fixture shows " << Name(difference);
  }
}

// The corpus tests run on the fixtures always and on the corpus when it is there; in CI its
// absence fails here, not silently in the tests above.
TEST(ArtCorpus, IsWhereTheScreenTestsLookForIt) {
  NIMB_REQUIRE_OR_SKIP(ArtCorpusPresent(), "no art corpus in "
                                               << ArtCorpusDir()
                                               << ": the screen tests ran on the fixtures only");
  int corpusFiles = 0;
  for (const ArtFile& file : ArtFiles({".ans", ".asc", ".avt"})) {
    corpusFiles += file.testName.starts_with("corpus_");
  }
  EXPECT_GT(corpusFiles, 0) << ArtCorpusDir() << " holds no .ans, .asc or .avt file";
}

}  // namespace
}  // namespace nimb::test
