// The paging animation: frame sets loaded whole before their first frame and fitted to their
// slots, missing frames, a deep door directory, the final set's choice and length, keys during
// frames and waits, hotkeys, and the ends the framework imposes (carrier, time limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "pager/page_fixture.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

// Cases print as their names in failure messages.
template <typename Case>
requires requires(const Case& c) {
  // GoogleTest finds PrintTo through the namespace of the case types. The constraint keeps this
  // template to types with a name member, so strings, vectors and numbers keep the library's own
  // printing.
  c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Overlapping matches count too, because the search goes on one character after each hit: "aa" is
// found twice in "aaa". An absent part gives 0.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class PageAnimationTest : public ::testing::Test, protected PageFixture {
 protected:
  // With the emergency page off, an unanswered page goes on to the wave without a question, so the
  // reason and kWaveKey are all the input a run needs.
  PageAnimationTest() { Configure({.emergency = 'N'}); }

  // The frames of a set that reached the caller, by their markers.
  int FramesSent(int set, int frames) const {
    int sent = 0;
    for (int frame = 1; frame <= frames; ++frame) {
      // Adds one per frame number however often its marker was sent, so a repeated frame cannot
      // make up for a lost one.
      sent += sim.line.sent.find(FrameMarker(set, frame)) != std::string::npos ? 1 : 0;
    }
    return sent;
  }
};

// ---- loading the stored sets ----

TEST_F(PageAnimationTest, EachSetIsReadWholeBeforeItsFirstFrameIsShown) {
  // For every frame file opened: how many frames had reached the caller by then.
  std::vector<std::pair<std::string, std::size_t>> opens;
  // Prepare runs before the hook is installed, so file operations it makes are not in opens.
  Prepare();
  // Returning 0 lets the operation go ahead; the tests of missing frames return a DOS error here
  // instead. The file name is cut after the last backslash, and the markers of all sets are
  // counted together, since they begin alike.
  sim.os.beforeFileOperation = [&](std::string_view path) {
    if (path.find("ANIM") != std::string_view::npos) {
      opens.emplace_back(std::string(path.substr(path.rfind('\\') + 1)),
                         Count(sim.line.sent, "\x1B[1;33m[S"));
    }
    return 0;
  };
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  // Grows only once a whole set has been checked. All 15 files of set 10 must see 0 frames shown,
  // and every file of set 9 must see 15. Loading a frame just before showing it would already give
  // a count above 0 at the second file.
  std::size_t shownBefore = 0;
  std::size_t index = 0;
  for (const auto& set : kPageStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame, ++index) {
      // Stops the test before opens is indexed past its end when too few files were opened.
      // Entries left over, such as those of the final set, are not compared.
      ASSERT_LT(index, opens.size());
      EXPECT_EQ(opens[index].first, FrameName(set.set, frame));
      // Every file of the set is opened with the frames of the sets before it shown, none of
      // its own.
      EXPECT_EQ(opens[index].second, shownBefore) << opens[index].first;
    }
    shownBefore += static_cast<std::size_t>(set.frames);
  }
  EXPECT_EQ(shownBefore, static_cast<std::size_t>(kPageStoredFrames));
}

// Loads set 10 and then set 9 into the same frame slots, and looks both at the stored lines and at
// what one frame sends. A load that wrote only the lines its file has would leave text of set 10
// below them.
TEST_F(PageAnimationTest, AShortFrameShowsNoLinesOfAnEarlierSet) {
  Prepare();
  WritePageScreens([this](const std::string& name, const std::string& bytes) {
    sim.os.WriteFile("DOOR/ANSIS/" + name, bytes);
  });
  zombrel::PageAnimation& animation = pager->Animation();
  std::string shortFrame;
  // The animation is driven directly, without a page around it. The first Flush sends pending
  // output before the record of the line is cleared; the second brings out the whole frame before
  // it is copied. The copy is taken inside the run, so nothing the door may send on leaving gets
  // into it.
  EXPECT_EQ(door->Run([&] {
    door->DoorStart();
    animation.LoadFrameSet(10, 15);
    animation.LoadFrameSet(9, 13);
    door->Port.Flush();
    sim.line.sent.clear();
    animation.ShowFrame(1);
    door->Port.Flush();
    shortFrame = sim.line.sent;
  }),
            0);
  // Frames are numbered from 1 but lines from 0, so stored[1] is the second line of frame 1.
  const zombrel::StoredFrame& stored = animation.Stored(1);
  EXPECT_EQ(stored[1].view(), "\x1B[1;33m[S9F1]\x1B[K");
  for (int line = StoredFrameLines(9); line < zombrel::kFrameLines; ++line) {
    EXPECT_TRUE(stored[static_cast<std::size_t>(line)].empty()) << "line " << line + 1;
  }
  EXPECT_EQ(shortFrame.find("S10F"), std::string::npos) << shortFrame;
  // All 22 lines are written, the empty ones as bare line ends.
  EXPECT_EQ(Count(shortFrame, "\r\n"), 22u);
}

struct FrameFileCase {
  const char* name;
  std::string file;
  std::vector<std::string> lines;  // the rest of the 22 empty
};

class PageFrameFile : public ::testing::TestWithParam<FrameFileCase>, protected PageFixture {};

// The file for frame 1 of set 10 is replaced and then loaded as a set of one frame, so the case's
// bytes are the only frame read.
TEST_P(PageFrameFile, IsStoredLineByLine) {
  Prepare();
  sim.os.WriteFile("DOOR/ANSIS/10ANIM1.ANS", GetParam().file);
  EXPECT_EQ(door->Run([&] { pager->Animation().LoadFrameSet(10, 1); }), 0);
  std::vector<std::string> expected = GetParam().lines;
  // Adds empty strings up to the full frame, so a case lists just its leading lines, and text left
  // in a later line would fail the comparison.
  expected.resize(zombrel::kFrameLines);
  std::vector<std::string> stored;
  for (const auto& line : pager->Animation().Stored(1)) stored.push_back(line.str());
  EXPECT_EQ(stored, expected);
}

// Every number ends with CR LF, the last one too; NumberedLines gives the same numbers bare, in
// the form in which they are stored.
std::string Numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += std::to_string(n) + "\r\n";
  return text;
}

std::vector<std::string> NumberedLines(int from, int to) {
  std::vector<std::string> lines;
  for (int n = from; n <= to; ++n) lines.push_back(std::to_string(n));
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageFrameFile,
    ::testing::Values(FrameFileCase{"Empty", "", {}},
                      FrameFileCase{"LastLineWithoutLineEnd", "\r\nab\r\ncd", {"", "ab", "cd"}},
                      FrameFileCase{"LfLineEnds", "\nab\ncd\n", {"", "ab", "cd"}},
                      FrameFileCase{"LinesCutAt80Bytes",
                                    std::string(85, 'x') + "\r\nnext\r\n",
                                    {std::string(80, 'x'), "next"}},
                      FrameFileCase{"EscapesCountTowardsThe80",
                                    "\x1B[1;31m" + std::string(80, '#') + "\r\n",
                                    {"\x1B[1;31m" + std::string(73, '#')}},
                      FrameFileCase{"AtMost22Lines", Numbered(1, 30), NumberedLines(1, 22)}),
    [](const auto& test) { return std::string(test.param.name); });

struct MissingFrameCase {
  const char* name;
  int set;
  int frame;
};

class PageMissingFrame : public ::testing::TestWithParam<MissingFrameCase>,
                         protected PageFixture {};

// A stored frame that cannot be opened stops the door with a runtime error, and the DOS code
// becomes the result of the run. A missing frame of the final set is passed over instead, as
// AMissingFinalFrameIsLeftOut shows.
TEST_P(PageMissingFrame, EndsTheDoorWithRuntimeFailure2) {
  Configure({.emergency = 'N'});
  Prepare();
  const std::string missing = FrameName(GetParam().set, GetParam().frame);
  // The name is captured by value because the hook stays in the fixture after the test body has
  // returned. The backslash in front makes it match a whole file name: without it, 5ANIM7.ANS
  // would match 15ANIM7.ANS too.
  sim.os.beforeFileOperation = [missing](std::string_view path) {
    return path.ends_with("\\" + missing) ? kDosFileNotFound : 0;
  };
  EXPECT_EQ(RunPage({kReason, kWaveKey}), kDosFileNotFound);
  const std::vector<std::string> log = SystemLogAfterBanner();
  // The entries are indexed below, so a log of another length has to stop the test here.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[1].starts_with("Runtime error 2 at ")) << log[1];
  EXPECT_TRUE(log[1].ends_with(" within door, back to the BBS.")) << log[1];
  // The sysop learns which frame is missing, and where it was looked for.
  EXPECT_EQ(log[2], missing + " in " + sim.os.Root() +
                        "/DOOR/ANSIS: no such file [C:\\DOOR\\ANSIS\\" + missing + "]");
  // The set that failed showed none of its frames; the record went back with the reason.
  EXPECT_EQ(sim.line.sent.find(FrameMarker(GetParam().set, 1)), std::string::npos);
  EXPECT_EQ(WrittenRecord().PageReason.view(), "help me");
  EXPECT_EQ(WrittenRecord().WantsChat, 1);
  // The reason is the only entry: the run stops inside the animation, before any line about how
  // the page ended is written.
  EXPECT_EQ(PagerLogAfterHeader(), std::vector<std::string>{"REASON ENTERED FOR CHAT: help me"});
}

// The first case fails before any frame is shown. Frame 11 of set 1 is the last stored frame, so
// that case fails after every earlier set has played.
INSTANTIATE_TEST_SUITE_P(Page, PageMissingFrame,
                         ::testing::Values(MissingFrameCase{"FirstOfSet10", 10, 1},
                                           MissingFrameCase{"MiddleOfSet5", 5, 7},
                                           MissingFrameCase{"LastOfSet1", 1, 11}),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the final set ----

struct FinalSetCase {
  const char* name;
  std::vector<std::uint32_t> randoms;  // what the platform's generator answers, in order
  int set;
};

class PageFinalSet : public ::testing::TestWithParam<FinalSetCase>, protected PageFixture {};

TEST_P(PageFinalSet, IsDrawnUntilItIs15To17AndShowsAllItsFrames) {
  Configure({.emergency = 'N'});
  Prepare();
  // These answers stand in for the random generator. A draw below 15 is refused and the next one
  // taken: 0, 14, 3, 16 settles on set 16 at the fourth draw.
  sim.os.randomScript.assign(GetParam().randoms.begin(), GetParam().randoms.end());
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  // An emptied script shows that drawing went on to the last listed value and did not stop at an
  // earlier one.
  EXPECT_TRUE(sim.os.randomScript.empty());
  const int set = GetParam().set;
  const int frames = set == 15 ? 40 : 15;
  int shown = 0;
  // Looking as far as 41 goes one past the longest set, so a frame too many would raise the count
  // just as a lost one lowers it.
  for (int frame = 1; frame <= 41; ++frame) {
    shown += sim.line.sent.find(FrameMarker(set, frame)) != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(shown, frames);
  for (int other = 15; other <= 17; ++other) {
    if (other != set) {
      EXPECT_EQ(sim.line.sent.find(FrameMarker(other, 1)), std::string::npos);
    }
  }
  // The final frames sound no tone, and the page then ends unanswered.
  EXPECT_EQ(Tones().size(), static_cast<std::size_t>(kPageStoredFrames));
  EXPECT_EQ(PagerLogAfterHeader().back(), "sYSOP wAS pAGED bUT dID nOT rEPLY");
}

INSTANTIATE_TEST_SUITE_P(Page, PageFinalSet,
                         ::testing::Values(FinalSetCase{"Set15AtOnce", {15}, 15},
                                           FinalSetCase{"Set16AfterLowDraws", {0, 14, 3, 16}, 16},
                                           FinalSetCase{"Set17", {9, 17}, 17}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PageAnimationTest, TheFinalSetIsShownOnBlankedAreasAndAtItsPace) {
  Prepare();
  sim.os.randomScript = {16};
  std::vector<std::uint64_t> frameTimes;
  // Each watcher notes the simulated time at which its frame shows. It captures frame by value,
  // since the clock tests the condition after the loop has ended.
  for (int frame = 1; frame <= 15; ++frame) {
    sim.clock.When([this, frame] { return Shows(FrameMarker(16, frame)); },
                   [this, &frameTimes] { frameTimes.push_back(sim.clock.ElapsedMilliseconds()); });
  }
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  ASSERT_EQ(frameTimes.size(), 15u);
  for (std::size_t i = 1; i < frameTimes.size(); ++i) {
    EXPECT_EQ(frameTimes[i] - frameTimes[i - 1], 100u) << "frame " << i + 1;
  }
  // Three blanks of 20 columns at (30, 14), (30, 15) and (30, 16) before the first final frame.
  const std::string& sent = sim.line.sent;
  const std::size_t first = sent.find(FrameMarker(16, 1));
  const std::string blanks = std::string(20, ' ');
  // Searching from the last stored frame keeps a cursor move to the same place in an earlier frame
  // from passing for a blank.
  const std::size_t lastStored = sent.rfind(FrameMarker(1, 11), first);
  for (const char* move : {"\x1B[14;30H", "\x1B[15;30H", "\x1B[16;30H"}) {
    // A missing blank gives npos, the largest size_t, and so fails the comparison with first as
    // well.
    const std::size_t at = sent.find(std::string(move) + blanks, lastStored);
    EXPECT_LT(at, first) << move;
  }
}

TEST_F(PageAnimationTest, AMissingFinalFrameIsLeftOut) {
  Prepare();
  sim.os.randomScript = {17};
  sim.os.beforeFileOperation = [](std::string_view path) {
    return path.ends_with("\\17ANIM4.ANS") ? kDosFileNotFound : 0;
  };
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  // Only frame 4 is lost: the 11 frames after it still play, and the page ends as unanswered.
  EXPECT_EQ(FramesSent(17, 15), 14);
  EXPECT_EQ(sim.line.sent.find(FrameMarker(17, 4)), std::string::npos);
  EXPECT_EQ(PagerLogAfterHeader().back(), "sYSOP wAS pAGED bUT dID nOT rEPLY");
}

TEST_F(PageAnimationTest, AKeyWhileAFinalFrameIsDrawnIsSwallowed) {
  Prepare();
  sim.os.randomScript = {16};
  // The display of frame 3 is still going on (its output draining) when the caller types.
  bool typed = false;
  // DisplayActive tells a frame being drawn from the wait after it. Here the key comes while it is
  // true; in the next test it comes once it is false, and there it ends the animation.
  sim.clock.When([this] { return Shows(FrameMarker(16, 3)) && door->Display.DisplayActive; },
                 [this, &typed] {
                   sim.line.Type("x");
                   typed = true;
                 });
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  // Without this check the test would pass even if the moment never came and no key was typed.
  EXPECT_TRUE(typed);
  EXPECT_EQ(FramesSent(16, 15), 15);
  EXPECT_EQ(PagerLogAfterHeader().back(), "sYSOP wAS pAGED bUT dID nOT rEPLY");
}

TEST_F(PageAnimationTest, AKeyInTheWaitAfterAFinalFrameEndsTheAnimation) {
  Prepare();
  sim.os.randomScript = {16};
  sim.clock.When([this] { return Shows(FrameMarker(16, 3)) && !door->Display.DisplayActive; },
                 [this] { sim.line.Type("x"); });
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  // The wait is broken off before frame 4 shows, and the log then names the caller as the one who
  // ended the page.
  EXPECT_EQ(FramesSent(16, 15), 3);
  EXPECT_EQ(PagerLogAfterHeader().back(), "uSER aBORTED pAGE");
}

// ---- keys during the stored sets ----

struct KeyAfterFrameCase {
  const char* name;
  int frame;  // of set 10
  Side side;
  const char* logged;
};

class PageKeyAfterFrame : public ::testing::TestWithParam<KeyAfterFrameCase>,
                          protected PageFixture {};

TEST_P(PageKeyAfterFrame, StopsBeforeTheNextFrameWithOneToneEach) {
  Configure({.emergency = 'N'});
  const int k = GetParam().frame;
  EXPECT_EQ(RunPage({kReason, {FrameMarker(10, k), GetParam().side, "x"}, kWaveKey}), 0);
  // The frame at which the key arrives still counts with its tone: a key at frame 7 of set 10
  // leaves seven tones, not six.
  EXPECT_EQ(Tones(), std::vector<Tone>(static_cast<std::size_t>(k), Tone{800, 100}));
  EXPECT_NE(sim.line.sent.find(FrameMarker(10, k)), std::string::npos);
  // Frame 15 is the last of set 10, so the next would be frame 1 of set 9; that case checks that a
  // key also stops the page between two sets.
  const std::string next = k < 15 ? FrameMarker(10, k + 1) : FrameMarker(9, 1);
  EXPECT_EQ(sim.line.sent.find(next), std::string::npos);
  EXPECT_EQ(PagerLogAfterHeader().back(), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageKeyAfterFrame,
    ::testing::Values(KeyAfterFrameCase{"CallerAfterFrame1", 1, Side::Caller, "uSER aBORTED pAGE"},
                      KeyAfterFrameCase{"SysopAfterFrame7", 7, Side::Sysop, "sYSOP aBORTED pAGE"},
                      KeyAfterFrameCase{"CallerAfterFrame15", 15, Side::Caller,
                                        "uSER aBORTED pAGE"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PageAnimationTest, EachStoredFrameSoundsForItsDelayAndThenWaits) {
  // A delay other than the default of 100 ms shows that both the length of the tone and the pace
  // follow the setting.
  Configure({.emergency = 'N', .frameDelayMs = 37});
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  EXPECT_EQ(Tones(), std::vector<Tone>(kPageStoredFrames, Tone{800, 37}));
  // One tone starts every 37 ms: nothing else waits between the frames.
  std::vector<std::uint64_t> starts;
  for (const std::string& event : sim.speaker.events) {
    if (event.starts_with("on ")) starts.push_back(std::stoull(event.substr(event.find('@') + 1)));
  }
  // The 128 tones checked above give 127 gaps, among them those where a new set is loaded.
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_EQ(starts[i] - starts[i - 1], 37u) << i;
}

TEST_F(PageAnimationTest, ASysopHotkeyRunsAndThePageGoesOn) {
  // Both hotkeys are two-byte keys that begin with a zero byte, so their strings are built with a
  // length; a plain literal would end at once.
  board.exitInfo.TimeLeftMinutes = 30;
  // Up gives the caller a minute; ALT-C opens a chat, which the sysop ends at once.
  EXPECT_EQ(RunPage({kReason,
                     {FrameMarker(10, 3), Side::Sysop, std::string("\0H", 2)},
                     {FrameMarker(9, 5), Side::Sysop, std::string("\0\x2E", 2)},
                     kEndChat,
                     kWaveKey}),
            0);
  // The full number of tones proves that the page resumed after both keys and skipped no stored
  // frame.
  EXPECT_EQ(Tones().size(), static_cast<std::size_t>(kPageStoredFrames));
  EXPECT_EQ(PagerLogAfterHeader().back(), "sYSOP wAS pAGED bUT dID nOT rEPLY");
  EXPECT_EQ(WrittenRecord().TimeLeftMinutes, 31);
}

TEST_F(PageAnimationTest, TheSysopsBarStaysOnRowOneThroughTheFrames) {
  std::vector<std::string> rowOne;
  std::vector<std::string> rowOneColours;
  for (const auto& [set, frame] : {std::pair{10, 1}, std::pair{6, 4}, std::pair{1, 11}}) {
    // The two parts of the pair are copied into the watcher, because the bindings end with each
    // pass of the loop and the condition is tested later.
    sim.clock.When([this, set = set, frame = frame] { return Shows(FrameMarker(set, frame)); },
                   [this, &rowOne, &rowOneColours] {
                     rowOne.push_back(Row(0));
                     std::string colours;
                     for (int column = 0; column < kScreenColumns; ++column) {
                       colours += static_cast<char>(door->Video.At(column, 0).attribute);
                     }
                     rowOneColours.push_back(colours);
                   });
  }
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  EXPECT_EQ(rowOne, std::vector<std::string>(3, std::string(zombrel::kPressCBar)));
  // White on blue.
  EXPECT_EQ(rowOneColours, std::vector<std::string>(3, std::string(80, '\x1F')));
  // The caller's terminal never gets the bar.
  EXPECT_EQ(sim.line.sent.find("PRESS C TO CHAT"), std::string::npos);
}

// ---- the frames' schedule ----

// Each tone of the page: when it started and when it stopped (virtual milliseconds).
struct ToneSpan {
  std::uint64_t on;
  std::uint64_t off;
};

class PageSchedule : public ::testing::Test, protected PageFixture {
 protected:
  static constexpr std::uint32_t kDelay = 50;

  PageSchedule() { Configure({.emergency = 'N', .frameDelayMs = static_cast<int>(kDelay)}); }

  std::vector<ToneSpan> Spans() const {
    std::vector<ToneSpan> spans;
    bool sounding = false;
    for (const std::string& event : sim.speaker.events) {
      const std::uint64_t at = std::stoull(event.substr(event.find('@') + 1));
      if (event.starts_with("on ")) {
        spans.push_back({at, at});
      } else if (sounding) {
        spans.back().off = at;
      }
      sounding = event.starts_with("on ");
    }
    return spans;
  }

  // Opening a frame file costs `milliseconds` of virtual time (a slow disk); `stallAt` costs
  // `stall` more.
  void SlowFrameFiles(std::uint64_t milliseconds, const std::string& stallAt = "",
                      std::uint64_t stall = 0) {
    sim.os.beforeFileOperation = [this, milliseconds, stallAt, stall](std::string_view path) {
      if (path.find("ANIM") == std::string_view::npos) return 0;
      sim.clock.Advance(milliseconds);
      if (!stallAt.empty() && path.ends_with("\\" + stallAt)) sim.clock.Advance(stall);
      return 0;
    };
  }

  // The tones of the stored sets, after a page nobody answered.
  std::vector<ToneSpan> StoredSetTones() {
    EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
    std::vector<ToneSpan> spans = Spans();
    EXPECT_EQ(spans.size(), static_cast<std::size_t>(kPageStoredFrames));
    return spans;
  }
};

// A frame that takes time to reach the caller (every byte 20 us on the line: 3 to 12 ms a frame)
// shortens its own wait, not the page: each wait ends one delay after the one before.
TEST_F(PageSchedule, WorkOnAFrameDoesNotAddUpOverThePage) {
  sim.line.microsecondsPerByte = 20;
  const std::vector<ToneSpan> tones = StoredSetTones();
  ASSERT_FALSE(tones.empty());
  for (std::size_t k = 0; k < tones.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tones[k].off - tones[0].off, k * kDelay);
    // Never shorter than a delay less the frame's own sending time.
    EXPECT_LE(tones[k].off - tones[k].on, kDelay);
    EXPECT_GE(tones[k].off - tones[k].on, kDelay - 12);
  }
}

// A set read from a slow disk (each frame file 2 ms) makes its first frame late, whose wait is
// the shorter for it; the frames after keep their places.
TEST_F(PageSchedule, ALateStartIsMadeUpWithinTheFrame) {
  SlowFrameFiles(2);
  const std::vector<ToneSpan> tones = StoredSetTones();
  ASSERT_EQ(tones.size(), static_cast<std::size_t>(kPageStoredFrames));
  std::size_t k = 0;
  for (const auto& set : kPageStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame, ++k) {
      SCOPED_TRACE(FrameMarker(set.set, frame));
      EXPECT_EQ(tones[k].off - tones[0].off, k * kDelay);
      // The first set's reading comes before the page's schedule starts.
      const bool late = frame == 1 && set.set != kPageStoredSets.front().set;
      EXPECT_EQ(tones[k].off - tones[k].on,
                late ? kDelay - 2u * static_cast<std::uint32_t>(set.frames) : kDelay);
    }
  }
}

// A frame more than a delay late (set 9's first file takes three delays) starts the schedule
// again from itself: no frames without a wait follow to catch up, every tone is whole.
TEST_F(PageSchedule, AFrameLateByMoreThanADelayRestartsTheSchedule) {
  SlowFrameFiles(0, FrameName(9, 1), 3 * kDelay);
  const std::vector<ToneSpan> tones = StoredSetTones();
  ASSERT_EQ(tones.size(), static_cast<std::size_t>(kPageStoredFrames));
  const std::size_t firstOfSet9 = static_cast<std::size_t>(kPageStoredSets[0].frames);
  for (std::size_t k = 0; k < tones.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tones[k].off - tones[k].on, kDelay);
    if (k == 0) continue;
    EXPECT_EQ(tones[k].off - tones[k - 1].off, k == firstOfSet9 ? 4 * kDelay : kDelay);
  }
}

// ---- the sysop's keys during a frame's wait ----

constexpr std::uint8_t kScanF2 = kScanF1 + 1;

struct WaitKeyCase {
  const char* name;
  std::uint8_t scan;
  bool endsTheDoor;
  bool stopsTheTone;      // a hotkey's handler runs: the tone stops first
  const char* statusRow;  // what the status line's first row shows 1 ms later
  int minutesGiven;
};

class PageKeyDuringAWait : public ::testing::TestWithParam<WaitKeyCase>, protected PageFixture {};

// The sysop's key 5 ms into the third frame's wait of a page of one-second frames: a hotkey
// acts at once (ALT-H ends the door then, Up gives a minute), F2 shows its status page at once,
// and the page goes on unless the door ended.
TEST_P(PageKeyDuringAWait, ActsAtOnce) {
  const WaitKeyCase& c = GetParam();
  Configure({.emergency = 'N', .frameDelayMs = 1000});
  board.exitInfo.TimeLeftMinutes = 30;
  std::uint64_t pressed = 0;
  std::string statusRow;
  int minutesBefore = 0;
  int minutesAfter = 0;
  sim.clock.When([this] { return Shows(FrameMarker(10, 3)); },
                 [&, this] {
                   pressed = sim.clock.ElapsedMilliseconds() + 5;
                   minutesBefore = door->Record().TimeLeftMinutes;
                   sim.clock.At(pressed, [&, this] { sim.keyboard.Extended(c.scan); });
                   sim.clock.At(pressed + 1, [&, this] {
                     statusRow = Row(23);
                     minutesAfter = door->Record().TimeLeftMinutes;
                   });
                 });
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  ASSERT_GT(pressed, 0u);
  const std::vector<Tone> tones = Tones();
  ASSERT_GE(tones.size(), 3u);
  EXPECT_EQ(tones[2].length, c.stopsTheTone ? 5u : 1000u);
  const bool hungUp = std::find(sim.line.calls.begin(), sim.line.calls.end(),
                                "dtr 0@" + std::to_string(pressed)) != sim.line.calls.end();
  EXPECT_EQ(hungUp, c.endsTheDoor);
  EXPECT_EQ(sim.line.sent.find(FrameMarker(10, 4)) == std::string::npos, c.endsTheDoor);
  EXPECT_NE(statusRow.find(c.statusRow), std::string::npos) << statusRow;
  // After ALT-H the door is gone before the look 1 ms later.
  if (!c.endsTheDoor) {
    EXPECT_EQ(minutesAfter - minutesBefore, c.minutesGiven);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Page, PageKeyDuringAWait,
    ::testing::Values(WaitKeyCase{"AltHHangsUp", kScanAltH, true, true, "", 0},
                      WaitKeyCase{"UpGivesAMinute", kScanUp, false, true, "", 1},
                      WaitKeyCase{"F2ShowsStatusPage2", kScanF2, false, false, "Voice#:", 0}),
    [](const auto& test) { return std::string(test.param.name); });

// The caller's key during a frame's wait stays on the line until the frame is over; then it
// gives the page up before the next frame.
TEST_F(PageAnimationTest, TheCallersKeyWaitsOnTheLineUntilTheFrameIsOver) {
  Configure({.emergency = 'N', .frameDelayMs = 1000});
  std::size_t unreadDuringTheWait = 0;
  sim.clock.When([this] { return Shows(FrameMarker(10, 3)); },
                 [&, this] {
                   const std::uint64_t now = sim.clock.ElapsedMilliseconds();
                   sim.clock.At(now + 5, [this] { sim.line.Type("x"); });
                   sim.clock.At(now + 500, [&, this] { unreadDuringTheWait = sim.line.Unread(); });
                 });
  EXPECT_EQ(RunPage({kReason, kWaveKey}), 0);
  EXPECT_EQ(unreadDuringTheWait, 1u);
  EXPECT_EQ(Tones().size(), 3u);
  EXPECT_EQ(sim.line.sent.find(FrameMarker(10, 4)), std::string::npos);
  EXPECT_EQ(PagerLogAfterHeader().back(), "uSER aBORTED pAGE");
}

// ---- a deep door directory ----

TEST(PageDeepDoorDirectory, PlaysEveryFrame) {
  PageFixture run;
  run.Configure({.emergency = 'N'});
  const std::string deep = "DOORS/ZOMBREL-PAGER/INSTALLED-FOR-THE-MAIN-BOARD/NODE-SETS/ANIMATED/";
  // Prepare comes first because its results are then changed: the environment and the files move
  // to the deep directory, and a new Door and Pager replace the prepared ones. The new Door must
  // come after SetEnv to see that directory.
  run.Prepare();
  run.sim.keyboard.keys.clear();
  run.sim.os.SetEnv("NIMB_DOORDIR", run.sim.os.Root() + "/" + deep);
  run.sim.os.WriteFile(deep + "DIE_ZOMB.CFG", *run.board.dieZombCfg);
  WritePageScreens([&](const std::string& name, const std::string& bytes) {
    run.sim.os.WriteFile(deep + "ANSIS/" + name, bytes);
  });
  run.sim.os.randomScript = {15};
  run.door = std::make_unique<Door>(run.sim.platform);
  run.pager = std::make_unique<zombrel::Pager>(*run.door);
  run.Script({kReason, kWaveKey}, 0);
  // Without a long directory in the door itself, the checks below would pass and prove nothing
  // about deep paths.
  ASSERT_GT(run.door->Bbs.DoorDir.size(), 60u);
  EXPECT_EQ(run.RunPrepared(), 0);
  EXPECT_EQ(run.Tones().size(), static_cast<std::size_t>(kPageStoredFrames));
  EXPECT_NE(run.sim.line.sent.find(FrameMarker(15, 40)), std::string::npos);
  EXPECT_TRUE(
      run.sim.os.ReadFile(deep + "ZOMB.LOG").ends_with("sYSOP wAS pAGED bUT dID nOT rEPLY\r\n"));
}

// ---- the framework's ends during the page ----

struct FrameworkEndCase {
  const char* name;
  int frameDelayMs;
  std::uint16_t timeLeft;
  std::string dropAt;  // the carrier goes once this shows; empty: it stays
  std::string logged;  // the board's log after the reason
  bool inWave;         // the page had run out into the wave
};

class PageFrameworkEnd : public ::testing::TestWithParam<FrameworkEndCase>,
                         protected PageFixture {};

TEST_P(PageFrameworkEnd, EndsThroughTheShutDownWithoutTheCredits) {
  const FrameworkEndCase& c = GetParam();
  Configure({.emergency = 'N', .frameDelayMs = c.frameDelayMs});
  board.exitInfo.TimeLeftMinutes = c.timeLeft;
  // No key for the wave follows, so the run has to be ended by the lost carrier or the time limit.
  std::vector<Step> steps = {kReason};
  sim.os.randomScript = {16};
  if (!c.dropAt.empty()) {
    sim.clock.When([this, at = c.dropAt] { return Shows(at); }, [this] { sim.line.DropCarrier(); });
  }
  EXPECT_EQ(RunPage(steps), 0);
  const std::vector<std::string> log = SystemLogAfterBanner();
  ASSERT_FALSE(log.empty());
  // In the time limit cases the last line is still the one with the reason, so nothing was logged
  // after it.
  EXPECT_EQ(log.back(), c.logged);
  EXPECT_EQ(sim.line.sent.find("vORNAX"), std::string::npos);
  EXPECT_EQ(WrittenRecord().PageReason.view(), "help me");
  // The 128 stored frames take 12.8 s at 100 ms each, so the carrier cases use up no whole minute
  // and keep their 60. A caller with one minute ends at 0.
  EXPECT_EQ(WrittenRecord().TimeLeftMinutes, c.timeLeft == 1 ? 0 : c.timeLeft);
  // The page had begun and was not over.
  EXPECT_NE(sim.line.sent.find(FrameMarker(10, 1)), std::string::npos);
  EXPECT_EQ(sim.line.sent.find("[NOTHERE]") != std::string::npos, c.inWave);
  EXPECT_EQ(sim.line.sent.find(kWave) != std::string::npos, c.inWave);
}

// At 1000 ms a frame, the stored sets need 128 s and the minute runs out among them. At 10 ms they
// need 1.28 s, so the limit is met in the wave.
INSTANTIATE_TEST_SUITE_P(
    Page, PageFrameworkEnd,
    ::testing::Values(
        FrameworkEndCase{"CarrierLostInSet5", 100, 60, FrameMarker(5, 3), "Carrier lost.", false},
        FrameworkEndCase{"CarrierLostInTheFinalSet", 100, 60, "[S16F2]", "Carrier lost.", false},
        FrameworkEndCase{"CarrierLostDuringTheWave", 100, 60, kWave, "Carrier lost.", true},
        // A minute of a slow page uses the caller's last minute.
        FrameworkEndCase{"TimeLimitDuringTheAnimation", 1000, 1, "",
                         "rEASON eNTERED fOR cHAT: help me", false},
        // A quick page runs out in seconds; the wave then waits until the minute is used.
        FrameworkEndCase{"TimeLimitDuringTheWave", 10, 1, "", "rEASON eNTERED fOR cHAT: help me",
                         true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
