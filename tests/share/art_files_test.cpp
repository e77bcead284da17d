// The pager's screens and animation frames in share/ANSIS: they are what artgen makes, they keep
// the rules the pager's way of showing them imposes, and the local screen shows them as meant;
// and the sample DIE_ZOMB.CFG and NOPAGE.DAT beside them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/pager_fixture.h"
#include "harness/process.h"
#include "platform/headless.h"
#include "terminal/local_emulation.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

const fs::path kShare = fs::path(SOURCE_ROOT) / "share";
const fs::path kArt = kShare / "ANSIS";

constexpr std::uint8_t kEscape = 0x1B;
constexpr int kFrameLines = 22;         // the pager writes 22 lines per stored frame
constexpr std::size_t kLineBytes = 80;  // and cuts each line there when it loads the set
constexpr int kLastColumn = 79;         // the PC console wraps as soon as column 80 is written
constexpr int kWindowBottom = 23;       // rows 24 and 25 hold the status line
constexpr int kRowsDrawn = 22;          // screens and frames draw rows 1 (2) to 22

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Kind { Screen, StoredFrame, FinalFrame };

struct ArtFile {
  std::string name;
  Kind kind;
};

void PrintTo(const ArtFile& file, std::ostream* os) {
  *os << file.name;
}

struct SetSize {
  int set;
  int frames;
};

// Sets 10 down to 1 are loaded and written line by line; 15 to 17 are shown as whole files.
constexpr SetSize kStoredSets[] = {{10, 15}, {9, 13}, {8, 12}, {7, 13}, {6, 12},
                                   {5, 13},  {4, 14}, {3, 12}, {2, 13}, {1, 11}};
constexpr SetSize kFinalSets[] = {{15, 40}, {16, 15}, {17, 15}};
const std::vector<std::string> kScreens = {"ZOMBAIN.ANS", "NOTNOW.ANS", "NOTHERE.ANS", "PASSWD.ANS",
                                           "RIGHT.ANS"};

std::string FrameName(int set, int frame) {
  return std::to_string(set) + "ANIM" + std::to_string(frame) + ".ANS";
}

std::vector<ArtFile> AllArt() {
  std::vector<ArtFile> files;
  for (const std::string& screen : kScreens) files.push_back({screen, Kind::Screen});
  for (const SetSize& s : kStoredSets) {
    for (int f = 1; f <= s.frames; ++f) files.push_back({FrameName(s.set, f), Kind::StoredFrame});
  }
  for (const SetSize& s : kFinalSets) {
    for (int f = 1; f <= s.frames; ++f) files.push_back({FrameName(s.set, f), Kind::FinalFrame});
  }
  return files;
}

// The lines of a file, each without its CR LF.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at));
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// One piece of a line: a character shown, or an escape sequence with its parameters.
struct Piece {
  std::optional<std::uint8_t> character;
  std::string params;
  char final = 0;
};

// Splits a line into characters and ESC [ sequences; nullopt when an ESC starts anything else
// or a sequence does not end.
std::optional<std::vector<Piece>> Pieces(const std::string& line) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(line[i]);
    if (byte != kEscape) {
      pieces.push_back({byte, "", 0});
      continue;
    }
    if (i + 1 >= line.size() || line[i + 1] != '[') return std::nullopt;
    std::size_t end = i + 2;
    while (end < line.size() &&
           (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) {
      ++end;
    }
    if (end >= line.size()) return std::nullopt;
    pieces.push_back({std::nullopt, line.substr(i + 2, end - i - 2), line[end]});
    i = end;
  }
  return pieces;
}

std::vector<int> Numbers(const std::string& params) {
  std::vector<int> numbers;
  std::stringstream in(params);
  std::string part;
  while (std::getline(in, part, ';')) numbers.push_back(part.empty() ? 0 : std::stoi(part));
  return numbers;
}

std::string FileTestName(const ::testing::TestParamInfo<ArtFile>& param) {
  std::string name = param.param.name;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

class ArtFileRules : public ::testing::TestWithParam<ArtFile> {
 protected:
  std::string Bytes() const { return Slurp(kArt / GetParam().name); }
};

// ---- the bytes of every file ----

TEST_P(ArtFileRules, IsLinesEndedByCrLfWithNoControlByteButEscape) {
  const std::string bytes = Bytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(bytes.ends_with("\r\n"));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "a CR alone at " << i;
    } else if (byte == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "an LF alone at " << i;
    } else {
      EXPECT_TRUE(byte >= 0x20 || byte == kEscape) << "control byte " << int(byte) << " at " << i;
      EXPECT_NE(byte, 0x7F) << "at " << i;
    }
    // The door's markup takes a backtick as the start of a code.
    EXPECT_NE(byte, '`') << "a backtick at " << i;
  }
}

TEST_P(ArtFileRules, UsesOnlySequencesTheLocalInterpreterCarriesOut) {
  // Cursor position and moves, save and restore, erase in line and display, insert and delete
  // lines, colours: what AnsiLocal acts on. Nothing private (ESC [ ?), nothing else after ESC.
  const std::string known = "HfABCDsuJKLMm";
  for (const std::string& line : Lines(Bytes())) {
    const auto pieces = Pieces(line);
    ASSERT_TRUE(pieces.has_value()) << "an escape that is not ESC [ params final: " << line;
    for (const Piece& piece : *pieces) {
      if (piece.character) continue;
      EXPECT_NE(known.find(piece.final), std::string::npos)
          << "ESC[" << piece.params << piece.final;
      if (GetParam().kind != Kind::Screen) {
        EXPECT_NE(piece.final, 'J') << "a frame clears the screen";
      }
    }
  }
}

TEST_P(ArtFileRules, NoLineReachesColumn80) {
  int column = 1;
  int lineNumber = 0;
  for (const std::string& line : Lines(Bytes())) {
    ++lineNumber;
    column = 1;  // every line starts after a CR LF
    const auto pieces = Pieces(line);
    ASSERT_TRUE(pieces.has_value()) << "line " << lineNumber;
    for (const Piece& piece : *pieces) {
      if (piece.character) {
        EXPECT_LE(column, kLastColumn) << "line " << lineNumber;
        ++column;
        continue;
      }
      const std::vector<int> n = Numbers(piece.params);
      const int count = n.empty() || n[0] == 0 ? 1 : n[0];
      if (piece.final == 'C') column += count;
      if (piece.final == 'D') column = std::max(1, column - count);
      if (piece.final == 'H' || piece.final == 'f') column = n.size() > 1 && n[1] > 0 ? n[1] : 1;
    }
  }
}

TEST_P(ArtFileRules, ErasesEachLineItDraws) {
  // A shorter line leaves nothing of what was there before: every drawn line has ESC[K.
  const std::vector<std::string> lines = Lines(Bytes());
  const std::size_t first = GetParam().kind == Kind::StoredFrame ? 1 : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find("\x1B[K"), std::string::npos) << "line " << i + 1;
  }
}

TEST_P(ArtFileRules, PlacesItsCursorAsItsWayOfShowingAsks) {
  const std::string bytes = Bytes();
  const std::vector<std::string> lines = Lines(bytes);
  const auto pieces = Pieces(lines.front());
  ASSERT_TRUE(pieces.has_value());
  switch (GetParam().kind) {
    case Kind::StoredFrame:
      // Drawn from (1, 1) line by line: line 1 is the sysop's bar, and no line moves the cursor
      // up or to a place of its own.
      EXPECT_LE(lines.size(), static_cast<std::size_t>(kFrameLines));
      EXPECT_EQ(lines.front(), "");
      for (const std::string& line : lines) {
        EXPECT_LE(line.size(), kLineBytes) << line;
        const auto linePieces = Pieces(line);
        ASSERT_TRUE(linePieces.has_value()) << line;
        for (const Piece& piece : *linePieces) {
          EXPECT_EQ(std::string("HfAsu").find(piece.final), std::string::npos) << line;
        }
      }
      break;
    case Kind::FinalFrame:
    case Kind::Screen: {
      // Shown where the cursor happens to be: it places its own first.
      ASSERT_FALSE(pieces->empty());
      const Piece& first = pieces->front();
      ASSERT_FALSE(first.character.has_value());
      ASSERT_EQ(first.final, 'H');
      const std::vector<int> n = Numbers(first.params);
      ASSERT_EQ(n.size(), 2u);
      EXPECT_GE(n[0], GetParam().kind == Kind::FinalFrame ? 2 : 1);
      EXPECT_EQ(n[1], 1);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, ArtFileRules, ::testing::ValuesIn(AllArt()), FileTestName);

// ---- the files there are ----

TEST(ArtFiles, EverySetHasItsFramesAndTheDirectoryNothingElse) {
  std::map<std::string, bool> expected;
  for (const ArtFile& file : AllArt()) expected[file.name] = false;
  for (const auto& entry : fs::directory_iterator(kArt)) {
    const std::string name = entry.path().filename().string();
    auto found = expected.find(name);
    EXPECT_NE(found, expected.end()) << "unexpected file " << name;
    if (found != expected.end()) found->second = true;
  }
  for (const auto& [name, present] : expected) EXPECT_TRUE(present) << "missing " << name;
  // 128 stored frames in all, as the page's length is reckoned.
  int stored = 0;
  for (const SetSize& s : kStoredSets) stored += s.frames;
  EXPECT_EQ(stored, 128);
}

TEST(ArtGenerator, RebuildsTheCommittedFilesByteForByte) {
  std::string pattern = (fs::temp_directory_path() / "zombrel-art-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path made = pattern;
  const auto run = RunProcess({ARTGEN_BINARY, made.string()}, {});
  ASSERT_TRUE(run.exited && run.code == 0) << run.err;
  std::map<std::string, std::string> committed, generated;
  for (const auto& entry : fs::directory_iterator(kArt)) {
    committed[entry.path().filename().string()] = Slurp(entry.path());
  }
  for (const auto& entry : fs::directory_iterator(made)) {
    generated[entry.path().filename().string()] = Slurp(entry.path());
  }
  fs::remove_all(made);
  EXPECT_EQ(generated.size(), committed.size());
  for (const auto& [name, bytes] : committed) {
    const auto other = generated.find(name);
    ASSERT_NE(other, generated.end()) << name << " is not made by artgen";
    EXPECT_TRUE(other->second == bytes) << name << " differs from what artgen makes: rebuild it";
  }
}

TEST(ArtGenerator, WantsADirectory) {
  const auto run = RunProcess({ARTGEN_BINARY}, {});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.code, 2);
  EXPECT_NE(run.err.find("usage"), std::string::npos);
}

// ---- on the local screen ----

// The sysop's screen with its status line, as the page has it.
class LocalScreenRun {
 public:
  // With `litter`, every cell holds something before the file comes, so a file that does not
  // cover a cell it should shows it.
  explicit LocalScreenRun(bool litter) {
    state_.StatusLineMode = 0;
    console_.SetWindow(1, 1, kScreenColumns, state_.LastRow());
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const bool status = row >= kWindowBottom;
        if (litter || status || row == 0) {
          video_.At(column, row) = Cell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                        static_cast<std::uint8_t>(status ? 0x70 : 0x4E)};
        }
      }
    }
    console_.TextAttr = 0x1F;  // the page writes its bar white on blue just before
    state_.SentAttr = 0x1F;
    console_.GotoXY(20, 10);
    before_ = video_;
  }

  // As the pager shows a stored frame: from (1, 1), 22 lines cut at 80 bytes, each with a line
  // end. Returns false when the cursor left the window on the way.
  bool ShowStored(const std::string& bytes) {
    console_.GotoXY(1, 1);
    const std::vector<std::string> lines = Lines(bytes);
    for (int i = 0; i < kFrameLines; ++i) {
      const std::string line = i < static_cast<int>(lines.size()) ? lines[i] : "";
      ansi_.Feed(std::string_view(line).substr(0, kLineBytes));
      if (!CursorInWindow()) return false;
      ansi_.Feed("\r\n");
      if (!CursorInWindow()) return false;
    }
    return true;
  }

  // As DisplayFile shows a whole file, a line at a time.
  bool ShowWhole(const std::string& bytes) {
    for (const std::string& line : Lines(bytes)) {
      ansi_.Feed(line);
      if (!CursorInWindow()) return false;
      ansi_.Feed("\r\n");
      if (!CursorInWindow()) return false;
    }
    return true;
  }

  bool Show(const ArtFile& file) {
    const std::string bytes = Slurp(kArt / file.name);
    return file.kind == Kind::StoredFrame ? ShowStored(bytes) : ShowWhole(bytes);
  }

  // A cell as seen: a blank shows only its background.
  static Cell Seen(Cell cell) {
    if (cell.character == ' ' || cell.character == 0 || cell.character == 0xFF) {
      return Cell{' ', static_cast<std::uint8_t>(cell.attribute & 0x70)};
    }
    return cell;
  }
  Cell At(int column, int row) const { return Seen(video_.At(column - 1, row - 1)); }
  Cell Before(int column, int row) const { return Seen(before_.At(column - 1, row - 1)); }
  bool Blank(int column, int row) const { return At(column, row) == Cell{' ', 0}; }
  std::uint8_t TextAttr() const { return console_.TextAttr; }

 private:
  bool CursorInWindow() const {
    return console_.WhereY() >= 1 && console_.WhereY() <= kWindowBottom && console_.WhereX() >= 1 &&
           console_.WhereX() <= kScreenColumns;
  }

  VideoBuffer video_;
  VideoBuffer before_;
  HeadlessScreen screen_;
  ConsoleEmulator console_{video_, screen_};
  TerminalState state_;
  AnsiLocal ansi_{console_, state_};
};

// The sample DIE_ZOMB.CFG as the door reads it.
const zombrel::PagerConfig& SampleConfig() {
  static const zombrel::PagerConfig config = [] {
    PagerFixture run;
    run.board.dieZombCfg = Slurp(kShare / "DIE_ZOMB.CFG");
    run.Prepare();
    return run.pager->Files().ReadPagerConfig();
  }();
  return config;
}

// A place the door writes on after a screen or frame: it must find it blank.
struct Place {
  std::string what;
  int column;
  int row;
  int width;
};

Place Wave() {
  const auto& c = SampleConfig();
  return {"the PReSS eNTeR wave", c.PressEnterColumn, c.PressEnterRow, 11};
}

class ArtOnTheLocalScreen : public ::testing::TestWithParam<ArtFile> {};

TEST_P(ArtOnTheLocalScreen, DrawsTheSamePictureWhateverWasThere) {
  LocalScreenRun onLitter(true);
  LocalScreenRun onBlank(false);
  ASSERT_TRUE(onLitter.Show(GetParam())) << "the cursor left the screen";
  ASSERT_TRUE(onBlank.Show(GetParam())) << "the cursor left the screen";
  const int firstRow = GetParam().kind == Kind::Screen ? 1 : 2;
  for (int row = firstRow; row <= kRowsDrawn; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(onLitter.At(column, row), onBlank.At(column, row))
          << "at column " << column << " row " << row << ": what was there shows through";
    }
  }
}

TEST_P(ArtOnTheLocalScreen, LeavesRowOneToTheBarAndTheStatusLineAlone) {
  LocalScreenRun run(true);
  ASSERT_TRUE(run.Show(GetParam()));
  std::vector<int> untouched = {kWindowBottom, kWindowBottom + 1, kWindowBottom + 2};
  if (GetParam().kind != Kind::Screen) untouched.push_back(1);
  for (int row : untouched) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(run.At(column, row), run.Before(column, row))
          << "at column " << column << " row " << row;
    }
  }
}

TEST_P(ArtOnTheLocalScreen, EndsInGreyOnBlack) {
  // What the door draws next (the reason, the wave, the question) takes its colour from here.
  LocalScreenRun run(true);
  ASSERT_TRUE(run.Show(GetParam()));
  EXPECT_EQ(run.TextAttr(), 0x07);
}

INSTANTIATE_TEST_SUITE_P(EveryFile, ArtOnTheLocalScreen, ::testing::ValuesIn(AllArt()),
                         FileTestName);

class FrameOnTheLocalScreen : public ::testing::TestWithParam<ArtFile> {};

TEST_P(FrameOnTheLocalScreen, LeavesThePressEnterWaveFree) {
  // A key during the animation ends the page with the wave over the frame shown last.
  LocalScreenRun run(false);
  ASSERT_TRUE(run.Show(GetParam()));
  const Place wave = Wave();
  for (int column = wave.column; column < wave.column + wave.width; ++column) {
    EXPECT_TRUE(run.Blank(column, wave.row)) << "column " << column;
  }
}

std::vector<ArtFile> AllFrames() {
  std::vector<ArtFile> frames = AllArt();
  std::erase_if(frames, [](const ArtFile& file) { return file.kind == Kind::Screen; });
  return frames;
}

INSTANTIATE_TEST_SUITE_P(EveryFrame, FrameOnTheLocalScreen, ::testing::ValuesIn(AllFrames()),
                         FileTestName);

struct ScreenPlaces {
  std::string screen;
  // Why the door writes there after this screen.
  std::vector<Place> places;
};

void PrintTo(const ScreenPlaces& s, std::ostream* os) {
  *os << s.screen;
}

std::vector<ScreenPlaces> PlacesOnScreens() {
  const auto& c = SampleConfig();
  const int inputLength = c.InputLength;
  const Place field{"the reason and password field", c.ReasonColumn, c.ReasonRow, inputLength};
  // The emergency offer comes on NOTNOW and NOTHERE: the question, the two choices, and the 45
  // blanks that erase the first choice before the password screen.
  const std::vector<Place> offer = {
      {"the question", c.QuestionColumn, c.QuestionRow, static_cast<int>(c.QuestionText.size())},
      {"the first choice", c.YesColumn, c.YesRow, static_cast<int>(c.YesText.size())},
      {"the second choice", c.NoColumn, c.NoRow, static_cast<int>(c.NoText.size())},
      {"the blanks over the first choice", c.YesColumn, c.YesRow, 45}};
  std::vector<Place> afterRefusal = offer;
  afterRefusal.push_back(Wave());
  return {
      // The reason is typed there; a caller's key at once ends the page with the wave on it.
      {"ZOMBAIN.ANS", {field, Wave()}},
      {"NOTNOW.ANS", afterRefusal},
      {"NOTHERE.ANS", afterRefusal},
      // The password is typed there; a wrong one ends with INCORRECT there and the wave.
      {"PASSWD.ANS", {field, Wave()}},
      // The emergency page starts on it; a caller's key at once ends it with the wave.
      {"RIGHT.ANS", {Wave()}},
  };
}

std::string ScreenTestName(const ::testing::TestParamInfo<ScreenPlaces>& param) {
  return param.param.screen.substr(0, param.param.screen.find('.'));
}

class ScreenLeavesPlacesFree : public ::testing::TestWithParam<ScreenPlaces> {};

TEST_P(ScreenLeavesPlacesFree, ForWhatTheDoorWritesThere) {
  LocalScreenRun run(false);
  ASSERT_TRUE(run.Show({GetParam().screen, Kind::Screen}));
  for (const Place& place : GetParam().places) {
    ASSERT_GT(place.width, 0) << place.what;
    for (int column = place.column; column < place.column + place.width; ++column) {
      EXPECT_TRUE(run.Blank(column, place.row))
          << place.what << ": column " << column << " row " << place.row << " is drawn on";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenLeavesPlacesFree, ::testing::ValuesIn(PlacesOnScreens()),
                         ScreenTestName);

TEST(ArtBeforeTheFinalSet, NothingCrossesTheEdgeOfTheBlankedArea) {
  // The pager blanks 20 columns from column 30 on rows 14 to 16 over the last stored frame:
  // whatever is there goes whole, nothing drawn is cut in two.
  constexpr int kLeft = 30, kRight = 49, kTop = 14, kBottom = 16;
  LocalScreenRun run(false);
  ASSERT_TRUE(run.Show({FrameName(1, 11), Kind::StoredFrame}));
  for (int row = kTop; row <= kBottom; ++row) {
    EXPECT_FALSE(!run.Blank(kLeft, row) && !run.Blank(kLeft - 1, row)) << "row " << row;
    EXPECT_FALSE(!run.Blank(kRight, row) && !run.Blank(kRight + 1, row)) << "row " << row;
  }
  for (int column = kLeft; column <= kRight; ++column) {
    EXPECT_FALSE(!run.Blank(column, kTop) && !run.Blank(column, kTop - 1)) << "column " << column;
    EXPECT_FALSE(!run.Blank(column, kBottom) && !run.Blank(column, kBottom + 1))
        << "column " << column;
  }
}

// ---- the sample DIE_ZOMB.CFG and NOPAGE.DAT ----

TEST(SampleDieZombCfg, CommentsEveryNumberAndCharacterLine) {
  const std::vector<std::string> lines = Lines(Slurp(kShare / "DIE_ZOMB.CFG"));
  ASSERT_EQ(lines.size(), 28u) << "all 28 values, the emergency page's included";
  // Lines 22 to 25 are texts to the line end; the others hold a number or a character.
  const std::vector<int> characterLines = {9, 10, 11, 27, 28};
  for (int number = 1; number <= 28; ++number) {
    if (number >= 22 && number <= 25) continue;
    const std::string& line = lines[number - 1];
    const bool character =
        std::find(characterLines.begin(), characterLines.end(), number) != characterLines.end();
    const std::size_t valueEnd = character ? 1 : line.find_first_not_of("+-0123456789");
    ASSERT_NE(valueEnd, std::string::npos) << "line " << number << " has no comment";
    ASSERT_GT(valueEnd, 0u) << "line " << number << " starts with no value";
    EXPECT_EQ(line[valueEnd], ' ') << "line " << number;
    EXPECT_NE(line.find_first_not_of(' ', valueEnd), std::string::npos)
        << "line " << number << " has no comment";
  }
}

TEST(SampleDieZombCfg, OffersTheEmergencyPageWithAPassword) {
  // The sample sets every field, so the screens' places above are the ones a sysop starts from.
  const auto& c = SampleConfig();
  EXPECT_EQ(c.EmergencyEnabled, 'Y');
  EXPECT_FALSE(c.EmergencyPassword.empty());
  EXPECT_FALSE(c.QuestionText.empty());
}

TEST(SampleNoPage, ListsNoNameOfTheDemoCaller) {
  const std::vector<std::string> names = Lines(Slurp(kShare / "NOPAGE.DAT.sample"));
  ASSERT_FALSE(names.empty());
  EXPECT_LE(names.size(), 10u);
  const auto demo = nlohmann::json::parse(Slurp(fs::path(SOURCE_ROOT) / "demo" / "board.json"));
  const auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  for (const std::string& name : names) {
    EXPECT_FALSE(name.empty());
    EXPECT_LE(name.size(), 35u) << name;
    EXPECT_NE(upper(name), upper(demo["exitinfo"]["UserName"].get<std::string>()));
    EXPECT_NE(upper(name), upper(demo["exitinfo"]["Handle"].get<std::string>()));
  }
}

}  // namespace
}  // namespace nimb::test
