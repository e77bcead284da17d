// Screen files: the search in the caller's terminal mode, page prompts, stop keys, nesting and
// the way an outermost display ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "harness/call_rig.h"

namespace nimb::test {
namespace {

class ScreenDisplayTest : public ::testing::Test, public CallRig {
 protected:
  std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }
  // Answers the page prompt with `key` each time it shows, up to `times`.
  void AnswerPrompts(const std::string& keys) {
    answers_ = keys;
    ScheduleAnswer();
  }

 private:
  void ScheduleAnswer() {
    if (answered_ >= answers_.size()) return;
    const std::size_t seen = answered_ + 1;
    sim.clock.When(
        [this, seen] {
          std::size_t count = 0;
          for (std::size_t at = 0;
               (at = sim.line.sent.find("Continue? [Yes/no/=]", at)) != std::string::npos; ++at) {
            ++count;
          }
          return count >= seen;
        },
        [this] {
          sim.line.Type(std::string(1, answers_[answered_++]));
          ScheduleAnswer();
        });
  }
  std::string answers_;
  std::size_t answered_ = 0;
};

struct SearchCase {
  const char* name;
  CallerMode mode;
  std::vector<const char*> files;  // in C:\DOOR
  const char* shown;               // the file whose text is shown, or nullptr for none
};

class ScreenSearchTest : public ScreenDisplayTest,
                         public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ScreenSearchTest, PicksTheVariantOfTheCallersMode) {
  const auto& c = GetParam();
  SetMode(c.mode);
  DisplayResult result = 0;
  RunCall([&](CallRig& d) {
    for (const char* file : c.files)
      sim.os.WriteFile(std::string("DOOR/") + file, std::string("<") + file + ">");
    result = d.Display.DisplayFile("NEWS", "", 0);
  });
  if (c.shown) {
    EXPECT_EQ(result, kDisplayShown);
    EXPECT_EQ(sim.line.sent, std::string("<") + c.shown + ">");
  } else {
    EXPECT_EQ(result, kDisplayNotFound);
    EXPECT_EQ(sim.line.sent, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScreenSearchTest,
    ::testing::Values(
        SearchCase{"AnsiTakesNmbFirst", CallerMode::Ansi, {"NEWS.NMB", "NEWS.ANS"}, "NEWS.NMB"},
        SearchCase{"AnsiTakesAns", CallerMode::Ansi, {"NEWS.ANS", "NEWS.ASC"}, "NEWS.ANS"},
        SearchCase{"AvatarBeforeAnsi", CallerMode::Avatar, {"NEWS.ANS", "NEWS.AVT"}, "NEWS.AVT"},
        SearchCase{"PlainTakesAsc", CallerMode::Plain, {"NEWS.ANS", "NEWS.ASC"}, "NEWS.ASC"},
        SearchCase{"PlainNeverAns", CallerMode::Plain, {"NEWS.ANS"}, nullptr},
        SearchCase{"NothingFound", CallerMode::Ansi, {}, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// A screen of 4 GiB (its text, then zeros: a sparse giant) is shown to its bound and ends there
// as at the end of the file; the sysop hears of it once however often it is shown. A FIFO or
// /dev/zero in a screen's place is no screen.
TEST_F(ScreenDisplayTest, AGiantScreenEndsAtItsBoundAndAnEndlessOneIsNone) {
  const std::string giant = sim.os.Root() + "/DOOR/GIANT.ANS";
  sim.os.WriteFile("DOOR/GIANT.ANS", "art");
  ASSERT_EQ(truncate(giant.c_str(), 4LL << 30), 0);
  ASSERT_EQ(mkfifo((sim.os.Root() + "/DOOR/FIFO.ANS").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", sim.os.Root() + "/DOOR/ZERO.ANS");
  std::size_t sent = 0;
  RunCall([&](CallRig& d) {
    for (int shown = 0; shown < 2; ++shown) {
      EXPECT_EQ(d.Display.DisplayFile("C:\\DOOR\\GIANT.ANS", "", 0), kDisplayShown);
      sent = Sent().size();
      sim.line.sent.clear();
    }
    EXPECT_EQ(d.Display.DisplayFile("C:\\DOOR\\FIFO.ANS", "", 0), kDisplayNotFound);
    EXPECT_EQ(d.Display.DisplayFile("C:\\DOOR\\ZERO.ANS", "", 0), kDisplayNotFound);
  });
  EXPECT_EQ(sent, kScreenFileBound);
  const auto& said = sim.os.Diagnostics();
  EXPECT_EQ(std::count_if(said.begin(), said.end(),
                          [](const std::string& line) {
                            return line.find("GIANT.ANS in ") == 0 &&
                                   line.find("is longer than 16777216 bytes") != std::string::npos;
                          }),
            1)
      << testing::PrintToString(said);
}

TEST_F(ScreenDisplayTest, ANameWithAnExtensionOrAPathIsOpenedAsGiven) {
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/NEWS.ANS", "door");
    sim.os.WriteFile("RA/NEWS.TXT", "here");
    EXPECT_EQ(d.Display.DisplayFile("NEWS.TXT", "", 0), kDisplayShown);  // the current directory
    EXPECT_EQ(d.Display.DisplayFile("C:\\DOOR\\NEWS.ANS", "", 0), kDisplayShown);
    EXPECT_EQ(d.Display.DisplayFile("C:\\DOOR\\NEWS", "", 0), kDisplayNotFound);
  });
  EXPECT_EQ(sim.line.sent, "heredoor");
}

TEST_F(ScreenDisplayTest, PagesOf23LinesOnA24LineScreen) {
  board.exitInfo.ScreenLength = 24;
  DisplayResult result = 0;
  AnswerPrompts("\r=");
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/LONG.ASC", Lines(1, 80));
    result = d.Display.DisplayFile("LONG", "", 1);
  });
  EXPECT_EQ(result, kDisplayShown);
  const std::string& sent = sim.line.sent;
  const auto first = sent.find("Continue? [Yes/no/=]");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(sent.rfind("line 23\r\n", first), std::string::npos);
  EXPECT_EQ(sent.find("line 24", 0), sent.find("line 24", first));  // only after the prompt
  const auto second = sent.find("Continue? [Yes/no/=]", first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(sent.rfind("line 46\r\n", second), std::string::npos);
  EXPECT_EQ(sent.find("line 47"), sent.find("line 47", second));
  // "=" showed the rest without stopping.
  EXPECT_EQ(sent.find("Continue? [Yes/no/=]", second + 1), std::string::npos);
  EXPECT_NE(sent.find("line 80\r\n"), std::string::npos);
}

TEST_F(ScreenDisplayTest, NoAtThePromptEndsWithResultTwo) {
  board.exitInfo.ScreenLength = 24;
  DisplayResult result = 0;
  AnswerPrompts("n");
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/LONG.ASC", Lines(1, 40));
    result = d.Display.DisplayFile("LONG", "sS", 1);
    EXPECT_FALSE(d.Display.DisplayActive);
    EXPECT_TRUE(d.Device.StopKeys.empty());
  });
  EXPECT_EQ(result, kDisplayAnsweredStop);
  EXPECT_EQ(sim.line.sent.find("line 24"), std::string::npos);
}

TEST_F(ScreenDisplayTest, LongLinesCountTwiceAndAFormFeedStartsTheCountAgain) {
  board.exitInfo.ScreenLength = 5;
  AnswerPrompts("\r\r\r\r\r\r");
  RunCall([&](CallRig& d) {
    // 80 printable characters, then 78, then a short line; a form feed and five short lines.
    std::string text = std::string(80, 'a') + "\r\n" + std::string(78, 'b') +
                       "\r\nc\r\n\fd\r\ne\r\nf\r\ng\r\nh\r\ni\r\n";
    sim.os.WriteFile("DOOR/WIDE.ASC", text);
    d.Display.DisplayFile("WIDE", "", 1);
  });
  const std::string& sent = sim.line.sent;
  const auto prompt = sent.find("Continue? [Yes/no/=]");
  ASSERT_NE(prompt, std::string::npos);
  // The 80-character line counts twice, the 78-character line once: with "c" the page of four
  // counted lines is full.
  EXPECT_LT(sent.find("c\r\n"), prompt);
  EXPECT_GT(sent.find('d'), prompt);
  // After the form feed the count starts at 0, so the next prompt comes after five more lines.
  const auto second = sent.find("Continue? [Yes/no/=]", prompt + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(sent.find("h\r\n"), second);
  EXPECT_GT(sent.find("i\r\n"), second);
}

TEST_F(ScreenDisplayTest, AStopKeyEndsTheDisplayAndIsTheResult) {
  DisplayResult result = 0;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/LONG.ASC", Lines(1, 2000));
    // Keys typed while the display runs: the "x" is read and dropped, the "s" stops it.
    sim.line.Type("xs");
    result = d.Display.DisplayFile("LONG", "sS", 0);
    EXPECT_TRUE(d.Device.StopKeys.empty());
    EXPECT_FALSE(d.Keys.InputPoll());
  });
  EXPECT_EQ(result, 's');
  EXPECT_EQ(sim.line.sent.find("line 2000"), std::string::npos);
  EXPECT_NE(std::find_if(sim.line.calls.begin(), sim.line.calls.end(),
                         [](const std::string& c) { return c.rfind("purge", 0) == 0; }),
            sim.line.calls.end());
}

TEST_F(ScreenDisplayTest, WithoutStopKeysAWaitingKeyIsReadAtTheEndAndDiscarded) {
  DisplayResult result = 0;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/SHORT.ASC", "hello");
    sim.line.Type("k");
    result = d.Display.DisplayFile("SHORT", "", 0);
    EXPECT_FALSE(d.Keys.InputPoll());
  });
  EXPECT_EQ(result, 'k');
}

TEST_F(ScreenDisplayTest, ANestedDisplayLeavesTheStopKeysAlone) {
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/INNER.ASC", "inner");
    d.Keys.SetStopKeys("sS");
    d.Display.DisplayActive = true;
    EXPECT_EQ(d.Display.DisplayFile("INNER", "", 0), kDisplayShown);
    EXPECT_EQ(d.Device.StopKeys, "sS");
    EXPECT_TRUE(d.Display.DisplayActive);
  });
  EXPECT_EQ(sim.line.sent, "inner");
}

// The device gets the screen in pieces cut at every 128-byte offset of the file, however the
// file is read and wherever a page prompt fell: a centring code acts at the start of a piece,
// and only there.
TEST_F(ScreenDisplayTest, ACentringCodeActsWhereAPieceOfTheFileStarts) {
  struct CentreCase {
    std::size_t codeAt;  // the file offset of "`C:"
    int column;          // where "Hi" shows (0-based): centred, or behind the dashes before it
  };
  for (const CentreCase c : {CentreCase{128, 39}, CentreCase{256, 39}, CentreCase{16384, 39},
                             CentreCase{130, 38}, CentreCase{16386, 54}}) {
    CallRig t;
    t.board.exitInfo.ScreenLength = 24;
    // The first page ends at offset 92, where the caller asks for the rest without pauses.
    t.sim.clock.When([&] { return t.sim.line.sent.find("Continue?") != std::string::npos; },
                     [&] { t.sim.line.Type("="); });
    std::string text;
    for (int line = 0; line < 23; ++line) text += "ab\r\n";
    // Then lines of 78 dots and a line end, and dashes up to the code.
    while (text.size() + 80 <= c.codeAt) text += std::string(78, '.') + "\r\n";
    text += std::string(c.codeAt - text.size(), '-');
    text += "`C:Hi\r\n";
    int column = -1;
    t.RunCall([&](CallRig& d) {
      t.sim.os.WriteFile("DOOR/CENTRE.ASC", text);
      EXPECT_EQ(d.Display.DisplayFile("CENTRE", "", 1), kDisplayShown);
      for (int y = 0; y < kScreenRows; ++y) {
        for (int x = 0; x + 1 < kScreenColumns; ++x) {
          if (d.Video.At(x, y).character == 'H' && d.Video.At(x + 1, y).character == 'i') {
            column = x;
          }
        }
      }
    });
    EXPECT_EQ(column, c.column) << "the code at " << c.codeAt;
  }
}

// A screen shown with stop keys that has sent everything ends at once: the drain looks at the
// line before it sleeps.
TEST_F(ScreenDisplayTest, AStoppableScreenThatIsSentEndsWithoutWaiting) {
  std::uint64_t took = 1;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/SHORT.ASC", Lines(1, 20));
    const std::uint64_t start = sim.clock.ElapsedMilliseconds();
    EXPECT_EQ(d.Display.DisplayFile("SHORT", "sS", 0), kDisplayShown);
    took = sim.clock.ElapsedMilliseconds() - start;
  });
  EXPECT_EQ(took, 0u);
  EXPECT_NE(Sent().find("line 20\r\n"), std::string::npos);
}

// A long screen with the clock standing still (nothing waits while it goes out) is still
// looked at for the caller's keys as it goes: the stop key typed behind another key stops it
// well before its end.
TEST_F(ScreenDisplayTest, KeysAreLookedAtAsALongScreenGoesOutWithTheClockStandingStill) {
  DisplayResult result = 0;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/LONG.ASC", Lines(1, 20000));
    sim.line.Type("xs");
    result = d.Display.DisplayFile("LONG", "sS", 0);
  });
  EXPECT_EQ(result, 's');
  EXPECT_LT(Sent().size(), 64u * 1024) << "the keys were looked at too late";
}

// A cut-off screen that ends inside a code: what the door writes next is shown, not taken as
// the rest of the code.
TEST_F(ScreenDisplayTest, ACodeLeftOpenAtTheEndOfAScreenIsDropped) {
  for (const char* ending : {"\x0B!NAME", "\x0B", "\x06", "\x0B[1", "`a1", "\x16\x08"}) {
    CallRig t(CallerMode::Avatar);
    t.board.config.TextCommandsAllowed = 1;
    t.RunCall([&](CallRig& d) {
      t.sim.os.WriteFile("DOOR/CUT.AVT", std::string("cut") + ending);
      EXPECT_EQ(d.Display.DisplayFile("CUT", "", 0), kDisplayShown);
      d.Out.Write("after|");
    });
    const std::string& sent = t.Sent();
    EXPECT_EQ(sent.substr(sent.size() - 6), "after|") << ending;
  }
}

// A SAUCE record: 128 bytes that start with "SAUCE00", here with a picture height of 24 (a
// Ctrl-X, which would start a text command) and one comment line before it.
std::string SauceTail(const std::string& comment) {
  std::string record(128, '\0');
  record.replace(0, 7, "SAUCE00");
  record.replace(7, 5, "Title");
  record[96] = 80;    // width
  record[98] = 0x18;  // height 24
  record[104] = 1;    // one comment line
  std::string block = "COMNT" + comment;
  block.resize(5 + 64, ' ');
  return "\x1A" + block + record;
}

// A screen file ends at its Ctrl-Z, and a SAUCE record with its comments behind it is never
// shown or carried out (its Ctrl-A would wait for Enter, its height would start a command);
// a Ctrl-Z that is an argument of an AVATAR code is data.
TEST_F(ScreenDisplayTest, AScreenEndsAtItsCtrlZAndItsSauceIsNeverShown) {
  SetMode(CallerMode::Avatar);
  board.config.TextCommandsAllowed = 1;
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/ART.AVT", "art\r\n" + SauceTail("by me \x01 \x18 here"));
    sim.os.WriteFile("DOOR/NOEOF.AVT", "no eof" + SauceTail("x").substr(1));
    sim.os.WriteFile("DOOR/STOP.AVT",
                     "abc\x1A"
                     "def");
    sim.os.WriteFile("DOOR/ARGS.AVT",
                     "\x19"
                     "x\x1A"
                     "!\x16\x01\x1A"
                     "ok");
    for (const char* name : {"ART", "NOEOF", "STOP", "ARGS"}) {
      EXPECT_EQ(d.Display.DisplayFile(name, "", 0), kDisplayShown) << name;
      d.Out.Write("|");
    }
    EXPECT_EQ(d.Terminal.SentAttr, 0x1A);
  });
  EXPECT_EQ(Sent(), "art\r\n|no eof|abc|\x19x\x1A!\x16\x01\x1Aok|");
}

// Art of the shared corpus with a SAUCE record shows whole and leaves nothing open behind it.
TEST_F(ScreenDisplayTest, CorpusArtWithSauceShowsAndEnds) {
  const std::filesystem::path corpus = std::filesystem::path(CORPUS_DIR) / "ansi";
  if (!std::filesystem::is_directory(corpus)) {
    if (std::getenv("CI")) FAIL() << "the corpus is missing: " << corpus;
    GTEST_SKIP() << "no corpus at " << corpus;
  }
  int withSauce = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 128 || bytes.compare(bytes.size() - 128, 7, "SAUCE00") != 0) continue;
    ++withSauce;
    CallRig t(CallerMode::Ansi);
    t.RunCall([&](CallRig& d) {
      t.sim.os.WriteFile("DOOR/ART.ANS", bytes);
      // Art may hold a Ctrl-A of its own (the remains of an older record): the caller answers.
      t.sim.line.Type("\r\r\r\r");
      EXPECT_NE(d.Display.DisplayFile("ART", "", 0), kDisplayNotFound);
      d.Out.Write("|after|");
    });
    const std::string& sent = t.Sent();
    EXPECT_EQ(sent.substr(sent.size() - 7), "|after|") << entry.path();
    // The record's title is not shown.
    const std::string title = bytes.substr(bytes.size() - 128 + 7, 35);
    if (title.find_first_not_of(' ') != std::string::npos) {
      EXPECT_EQ(sent.find(title), std::string::npos) << entry.path();
    }
  }
  EXPECT_GT(withSauce, 0);

  // An AVATAR screen whose codes take 0x1A as an argument (a repeat count, a colour) shows whole:
  // the same local screen as its bytes written straight through.
  const std::filesystem::path avatar = corpus / "icy-Members01.avt";
  std::ifstream in(avatar, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GE(std::count(bytes.begin(), bytes.end(), '\x1A'), 2);
  std::vector<Cell> shown;
  std::vector<Cell> written;
  for (const bool throughDisplay : {true, false}) {
    CallRig t(CallerMode::Avatar);
    t.RunCall([&](CallRig& d) {
      t.sim.os.WriteFile("DOOR/MEMBERS.AVT", bytes);
      if (throughDisplay) {
        d.Display.DisplayFile("MEMBERS", "", 0);
      } else {
        d.Out.Write(bytes);
      }
      auto& cells = throughDisplay ? shown : written;
      for (int row = 0; row < kScreenRows; ++row) {
        for (int column = 0; column < kScreenColumns; ++column) {
          cells.push_back(d.Video.At(column, row));
        }
      }
    });
  }
  EXPECT_EQ(shown, written);
}

// Screens that show themselves or each other: each file shows once per nesting, and a chain of
// different files ends at the nesting limit; the door goes on.
TEST_F(ScreenDisplayTest, ScreensThatShowEachOtherShowOnce) {
  RunCall([&](CallRig& d) {
    sim.os.WriteFile("DOOR/SELF.ASC", "[self\x0B!SELF|]");
    sim.os.WriteFile("DOOR/PING.ASC", "[ping\x0B!PONG|]");
    sim.os.WriteFile("DOOR/PONG.ASC", "[pong\x0B!ping|]");
    for (int n = 1; n <= 12; ++n) {
      sim.os.WriteFile("DOOR/CHAIN" + std::to_string(n) + ".ASC",
                       "<" + std::to_string(n) + "\x0B!CHAIN" + std::to_string(n + 1) + "|>");
    }
    EXPECT_EQ(d.Display.DisplayFile("SELF", "", 0), kDisplayShown);
    EXPECT_EQ(d.Display.DisplayFile("PING", "", 0), kDisplayShown);
    EXPECT_EQ(d.Display.DisplayFile("CHAIN1", "", 0), kDisplayShown);
    EXPECT_FALSE(d.Display.DisplayActive);
    d.Out.Write("after");
  });
  EXPECT_EQ(sim.line.sent, "[self][ping[pong]]<1<2<3<4<5<6<7<8>>>>>>>>after");
}

}  // namespace
}  // namespace nimb::test

namespace nimb::test {
namespace {

// A screen that shows another through the markup's show-file code, inside a paused display,
// stopped by the caller halfway through the inner one.
TEST(ScreenDisplayScenario, NestedDisplayStoppedHalfway) {
  CallRig t;
  t.board.exitInfo.ScreenLength = 8;
  DisplayResult result = 0;
  // At the inner display's first page prompt the caller goes on, then presses the stop key.
  t.sim.clock.When(
      [&] { return t.sim.line.sent.find("Continue? [Yes/no/=]") != std::string::npos; },
      [&] { t.sim.line.Type("\rs"); });
  t.RunCall([&](CallRig& d) {
    std::string outer;
    for (int i = 1; i <= 3; ++i) outer += "outer " + std::to_string(i) + "\r\n";
    outer += "\x0B!INNER|";
    for (int i = 4; i <= 6; ++i) outer += "outer " + std::to_string(i) + "\r\n";
    std::string inner;
    for (int i = 1; i <= 30; ++i) inner += "inner " + std::to_string(i) + "\r\n";
    t.sim.os.WriteFile("DOOR/OUTER.ASC", outer);
    t.sim.os.WriteFile("DOOR/INNER.ASC", inner);
    result = d.Display.DisplayFile("OUTER", "sS", 1);
    EXPECT_FALSE(d.Display.DisplayActive);
    EXPECT_TRUE(d.Device.StopKeys.empty());
  });
  EXPECT_EQ(result, 's');
  const std::string& sent = t.sim.line.sent;
  EXPECT_NE(sent.find("outer 3\r\n"), std::string::npos);
  EXPECT_NE(sent.find("inner 7\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("inner 30"), std::string::npos);
  EXPECT_EQ(sent.find("outer 4"), std::string::npos);
}

}  // namespace
}  // namespace nimb::test

namespace nimb::test {
namespace {

// The search in the language's own text directory: ".NMB" there only for an ANSI or AVATAR
// caller who is not in RIP mode.
struct LanguageDirCase {
  const char* name;
  CallerMode mode;
  bool rip;
  std::vector<const char*> languageFiles;  // in C:\LANG
  std::vector<const char*> doorFiles;      // in C:\DOOR
  const char* shown;
};

class ScreenLanguageDirTest : public ::testing::TestWithParam<LanguageDirCase> {};

TEST_P(ScreenLanguageDirTest, SearchOrder) {
  const auto& c = GetParam();
  CallRig t(c.mode);
  t.board.exitInfo.RipMode = c.rip ? 1 : 0;
  t.board.writeLanguage = false;
  t.board.WriteTo(t.sim.os);
  LanguageRecord language{};
  language.LanguageName = "English";
  language.LanguageFile = "C:\\RA\\ENGLISH.RAL";
  language.LanguageTextDir = "C:\\LANG";
  t.sim.os.WriteFile("RA/LANGUAGE.RA", Bytes(language));
  t.sim.os.WriteFile("RA/ENGLISH.RAL", std::string(2, '\0'));
  t.board.writeLanguage = false;
  std::string shown;
  t.RunCall([&](CallRig& d) {
    for (const char* f : c.languageFiles)
      t.sim.os.WriteFile(std::string("LANG/") + f, std::string("lang:") + f);
    for (const char* f : c.doorFiles)
      t.sim.os.WriteFile(std::string("DOOR/") + f, std::string("door:") + f);
    d.Display.DisplayFile("NEWS", "", 0);
  });
  EXPECT_EQ(t.sim.line.sent.substr(t.sim.line.sent.find(':') - 4), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenLanguageDirTest,
                         ::testing::Values(LanguageDirCase{"AnsiTakesTheNmb",
                                                           CallerMode::Ansi,
                                                           false,
                                                           {"NEWS.NMB", "NEWS.ANS"},
                                                           {},
                                                           "lang:NEWS.NMB"},
                                           LanguageDirCase{"PlainTakesTheAsc",
                                                           CallerMode::Plain,
                                                           false,
                                                           {"NEWS.NMB", "NEWS.ASC"},
                                                           {},
                                                           "lang:NEWS.ASC"},
                                           LanguageDirCase{"PlainWithOnlyNmbGoesOn",
                                                           CallerMode::Plain,
                                                           false,
                                                           {"NEWS.NMB"},
                                                           {"NEWS.ASC"},
                                                           "door:NEWS.ASC"},
                                           LanguageDirCase{"RipWithOnlyNmbTakesTheDoorsNmb",
                                                           CallerMode::Ansi,
                                                           true,
                                                           {"NEWS.NMB"},
                                                           {"NEWS.NMB"},
                                                           "door:NEWS.NMB"},
                                           LanguageDirCase{"RipTakesTheRip",
                                                           CallerMode::Ansi,
                                                           true,
                                                           {"NEWS.NMB", "NEWS.RIP"},
                                                           {},
                                                           "lang:NEWS.RIP"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
