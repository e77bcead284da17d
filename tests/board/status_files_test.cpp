// The board's status files: the paging hours by weekday, PAGESTAT.RA read and written, the
// limits of LIMITS.RA for a new security level, and the node's USERDOES file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/board_rig.h"

namespace nimb::test {
namespace {

// Fixture that is both the gtest fixture and the simulated board, so a test body and the BoardRig&
// handed to its checks are the same object. A test sets up board.config and the files, passes its
// checks to WhileStarted and compares the exit code that comes back. The virtual clock, the
// simulated files and the caller's record last for a whole test, so table-driven tests put back
// what an earlier row left before they try the next one.
class StatusFilesTest : public ::testing::Test, public BoardRig {
 protected:
  // Reads the board as a door does at its start, runs the checks and returns the exit code.
  int WhileStarted(const std::function<void(BoardRig&)>& checks) {
    // The checks run inside EndCode, so a board call that ends the door leaves the lambda at that
    // point and its exit code is what comes back. An expected 0 therefore also rules out a
    // run-time failure inside the checks.
    return EndCode([&] {
      ReadBoard();
      checks(*this);
    });
  }

  // Moves the virtual clock forward to hh:mm, `days` after the first day (a Monday).
  void MoveClockTo(int days, int hour, int minute) {
    // Both times are milliseconds since midnight of the first day. With a start at 14:05:00 and
    // nothing elapsed, from is 50,700,000; noon of day 1 gives a to of 86,400,000 + 43,200,000 =
    // 129,600,000, so the clock advances by 78,900,000.
    const DateTime start = SimClock::DefaultStart();
    const std::uint64_t from =
        static_cast<std::uint64_t>((start.hour * 60 + start.minute) * 60 + start.second) * 1000 +
        sim.clock.ElapsedMilliseconds();
    // The cast comes before the multiplication so that the product is made in 64 bits; as an int
    // it would overflow from day 25 on.
    const std::uint64_t to = static_cast<std::uint64_t>(days) * 86400000 +
                             static_cast<std::uint64_t>(hour * 60 + minute) * 60000;
    // The difference below is unsigned, so a target in the past would wrap to a huge advance. The
    // assertion returns from this function before that, but it does not stop the calling test.
    ASSERT_GE(to, from) << "the clock only moves forward";
    sim.clock.Advance(to - from);
  }
};

// ---- paging hours ----

struct Moment {
  // Days after the first Monday: 0 is that Monday, 6 the Sunday, 7 the Monday after.
  int days;
  int hour;
  int minute;
  bool available;
};

struct HoursCase {
  // Also becomes the suffix of the test's name, so it must be unique in the table and hold
  // letters, digits or underscores alone.
  const char* name;
  const char* start;
  const char* end;
  std::vector<Moment> moments;  // in the order of time
};

// StatusFilesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StatusFilesHours : public StatusFilesTest, public ::testing::WithParamInterface<HoursCase> {};

// Both ends are outside the hours: with 08:00 to 22:00 the sysop is away at 08:00, there at 08:01
// and 21:59, and away again at 22:00. A start later than the end spans midnight, and 00:00 to
// 00:00 means the whole day but for the minute 00:00 itself.
TEST_P(StatusFilesHours, SysopIsAvailableStrictlyWithinTheHours) {
  // The same hours go into all seven weekday slots, so the result does not hang on which slot is
  // picked, also where the moments run over midnight into the next day.
  for (int day = 0; day < 7; ++day) {
    board.config.PagingStart[day] = GetParam().start;
    board.config.PagingEnd[day] = GetParam().end;
  }
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const Moment& m : GetParam().moments) {
                MoveClockTo(m.days, m.hour, m.minute);
                EXPECT_EQ(d.Board.SysopAvailable(), m.available)
                    << "day " << m.days << " " << m.hour << ":" << m.minute;
              }
            }),
            0);
}

// The clock starts on Monday at 14:05 and cannot go back, so the morning moments lie on later
// days: day 7 for the daytime hours, days 1 and 2 for the others.
INSTANTIATE_TEST_SUITE_P(Tables, StatusFilesHours,
                         ::testing::Values(HoursCase{"Daytime",
                                                     "08:00",
                                                     "22:00",
                                                     {{7, 0, 0, false},
                                                      {7, 8, 0, false},
                                                      {7, 8, 1, true},
                                                      {7, 21, 59, true},
                                                      {7, 22, 0, false},
                                                      {7, 23, 59, false}}},
                                           HoursCase{"PastMidnight",
                                                     "22:00",
                                                     "06:00",
                                                     {{1, 12, 0, false},
                                                      {1, 22, 0, false},
                                                      {1, 22, 1, true},
                                                      {1, 23, 30, true},
                                                      {2, 0, 0, true},
                                                      {2, 5, 0, true},
                                                      {2, 5, 59, true},
                                                      {2, 6, 0, false}}},
                                           HoursCase{"StartEqualsEnd",
                                                     "00:00",
                                                     "00:00",
                                                     {{1, 0, 0, false},
                                                      {1, 0, 1, true},
                                                      {1, 12, 0, true},
                                                      {1, 23, 59, true},
                                                      {2, 0, 0, false}}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(StatusFilesTest, PagingHoursAreThoseOfTodaysWeekday) {
  for (int day = 0; day < 7; ++day) {
    // One minute after midnight on the days not set below: noon falls outside it, so a true at
    // noon cannot come from one of these slots.
    board.config.PagingStart[day] = "00:00";
    board.config.PagingEnd[day] = "00:01";
  }
  board.config.PagingStart[0] = "11:00";  // Sunday
  board.config.PagingEnd[0] = "13:00";
  board.config.PagingStart[1] = "08:00";  // Monday
  board.config.PagingEnd[1] = "22:00";
  // Chosen so that a wrong slot shows. Noon on Tuesday is inside both Monday's and Sunday's hours,
  // yet must be false; 14:00 on Sunday is inside Monday's hours but past Sunday's 13:00; 15:00 on
  // Monday is inside Monday's hours alone.
  const Moment moments[] = {
      {0, 15, 0, true},                     // Monday
      {1, 12, 0, false},                    // Tuesday
      {5, 12, 0, false},                    // Saturday
      {6, 12, 0, true},                     // Sunday
      {6, 14, 0, false}, {7, 12, 0, true},  // Monday again
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const Moment& m : moments) {
                MoveClockTo(m.days, m.hour, m.minute);
                EXPECT_EQ(d.Board.SysopAvailable(), m.available) << "day " << m.days;
              }
            }),
            0);
}

// ---- PAGESTAT.RA ----

struct PageStatCase {
  const char* name;
  std::optional<std::string> content;  // nullopt: no file
  // What PageStatus() must return: 1 follows the paging hours, 2 is off, 3 is available at any
  // hour.
  std::uint8_t status;
  bool withinHours;   // available while the paging hours are open
  bool outsideHours;  // available while they are closed
};

// The number in the first line is cut to a byte before it is judged: 258 - 256 = 2 and -253 + 256
// = 3. A result other than 2 or 3, text that is no number, and an empty or missing file all come
// out as 1.
TEST_F(StatusFilesTest, PagingStatusFileDecidesBeforeTheHours) {
  const PageStatCase cases[] = {
      {"hours", "1\r\n", 1, true, false},
      {"off", "2\r\n", 2, false, false},
      {"any hour", "3\r\n", 3, true, true},
      {"unknown value counts as hours", "7\r\n", 1, true, false},
      {"zero counts as hours", "0\r\n", 1, true, false},
      {"garbage counts as hours", "on\r\n", 1, true, false},
      {"missing", std::nullopt, 1, true, false},
      {"empty", "", 1, true, false},
      {"no line end", "3", 3, true, true},
      {"first line only", "2\r\n3\r\n", 2, false, false},
      {"taken as a byte", "258\r\n", 2, false, false},
      {"negative taken as a byte", "-253\r\n", 3, true, true},
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                // Takes away the file of the row before, without which the "missing" row would
                // read the old content. Removing a file that is not there is no error.
                std::filesystem::remove(sim.os.Root() + "/RA/PAGESTAT.RA");
                if (c.content) sim.os.WriteFile("RA/PAGESTAT.RA", *c.content);
                EXPECT_EQ(d.Board.PageStatus(), c.status);
                // The board has been read by now, so the loaded configuration is changed here and
                // not board.config. The clock stands still in this test, so slot 1 is the one in
                // use; the first pair of hours takes in 14:05 and the second does not.
                d.Bbs.Config.PagingStart[1] = "00:00";  // Monday, 14:05
                d.Bbs.Config.PagingEnd[1] = "23:59";
                EXPECT_EQ(d.Board.SysopAvailable(), c.withinHours);
                d.Bbs.Config.PagingStart[1] = "08:00";
                d.Bbs.Config.PagingEnd[1] = "09:00";
                EXPECT_EQ(d.Board.SysopAvailable(), c.outsideHours);
              }
            }),
            0);
}

TEST_F(StatusFilesTest, PagingStatusFileThatWillNotOpenCountsAsHours) {
  sim.os.WriteFile("RA/PAGESTAT.RA", "2\r\n");
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              // The hook gets the path as the door spells it, PageStat.RA, though the file on the
              // disk is PAGESTAT.RA. A value other than 0 makes the operation fail with that DOS
              // error; 0 lets it go on.
              sim.os.beforeFileOperation = [](std::string_view path) {
                return path.ends_with("PageStat.RA") ? kDosAccessDenied : 0;
              };
              // The file says 2, so a 1 shows that the failed open fell back to the paging hours
              // and did not end the door.
              EXPECT_EQ(d.Board.PageStatus(), 1);
              EXPECT_TRUE(d.Board.SysopAvailable());
              sim.os.beforeFileOperation = nullptr;
            }),
            0);
}

// The page asks at every frame: a file that stays as it is is read once, and a change is read
// at the next look, also one of the same size, or one that kept the old modification time.
TEST_F(StatusFilesTest, AnUnchangedStatusFileIsReadOnceAndAChangeAtTheNextLook) {
  const std::filesystem::path file = sim.os.Root() + "/RA/PAGESTAT.RA";
  // An old modification time is what lets the first read be kept: a file changed just now is read
  // again at each look, as the last part of this test shows.
  const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  sim.os.WriteFile("RA/PAGESTAT.RA", "3\r\n");
  std::filesystem::last_write_time(file, anHourAgo);
  int reads = 0;
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              // Set after the board was read, so the count starts with the first look below. Looks
              // that find the file unchanged do not pass through this hook.
              sim.os.beforeFileOperation = [&reads](std::string_view path) {
                reads += path.ends_with("PageStat.RA") ? 1 : 0;
                return 0;
              };
              for (int look = 0; look < 10; ++look) EXPECT_EQ(d.Board.PageStatus(), 3);
              EXPECT_EQ(reads, 1);
              // Rewritten in the same size with the modification time put back: the change is
              // seen all the same.
              sim.os.WriteFile("RA/PAGESTAT.RA", "1\r\n");
              // Size and modification time are now the same as before, so a check that compared
              // those two alone would go on returning 3.
              std::filesystem::last_write_time(file, anHourAgo);
              EXPECT_EQ(d.Board.PageStatus(), 1);
              EXPECT_EQ(d.Board.PageStatus(), 1);
              // Two looks but one more read: the new content is kept as soon as it has been seen.
              EXPECT_EQ(reads, 2);
              // The board writes another status: read at once, and at every look while the
              // change is too recent to tell from a second one.
              sim.os.WriteFile("RA/PAGESTAT.RA", "2\r\n");
              EXPECT_EQ(d.Board.PageStatus(), 2);
              EXPECT_EQ(d.Board.PageStatus(), 2);
              // This time the modification time is left fresh, so both looks read the file and the
              // count goes from 2 to 4.
              EXPECT_EQ(reads, 4);
              sim.os.beforeFileOperation = nullptr;
            }),
            0);
}

TEST_F(StatusFilesTest, WrittenStatusIsOneLineThatTheNextCallReads) {
  board.config.PagingStart[1] = "00:00";
  board.config.PagingEnd[1] = "23:59";
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              // With no file the status is 1 and the hours set above are open, so the sysop starts
              // out available, and the false after the write can come from the written 2 alone.
              ASSERT_FALSE(sim.os.Exists("RA/PageStat.RA"));
              EXPECT_TRUE(d.Board.SysopAvailable());
              d.Board.WritePageStatus(2);
              EXPECT_EQ(sim.os.ReadFile("RA/PageStat.RA"), "2\r\n");
              EXPECT_FALSE(d.Board.SysopAvailable());
              // 23:00 is still inside 00:00 to 23:59, so the status and not the hour keeps the
              // sysop away.
              MoveClockTo(0, 23, 0);
              EXPECT_FALSE(d.Board.SysopAvailable());
              d.Board.WritePageStatus(3);
              EXPECT_EQ(sim.os.ReadFile("RA/PageStat.RA"), "3\r\n");
              EXPECT_TRUE(d.Board.SysopAvailable());
              d.Board.WritePageStatus(1);
              EXPECT_EQ(sim.os.ReadFile("RA/PageStat.RA"), "1\r\n");
              EXPECT_EQ(d.Board.PageStatus(), 1);
            }),
            0);
}

// The door's spelling of the name differs from the board's in case. The write must land in the
// existing PAGESTAT.RA and not make a second file beside it.
TEST_F(StatusFilesTest, WritingReplacesTheBoardsOwnFile) {
  sim.os.WriteFile("RA/PAGESTAT.RA", "1\r\n");
  EXPECT_EQ(WhileStarted([&](BoardRig& d) { d.Board.WritePageStatus(2); }), 0);
  EXPECT_EQ(sim.os.ReadFile("RA/PAGESTAT.RA"), "2\r\n");
  EXPECT_FALSE(sim.os.Exists("RA/PageStat.RA"));
}

// Unlike a failed read, which counts as status 1, a failed write ends the door with the DOS error
// as its exit code. WritePageStatus does not come back, so returned stays false.
TEST_F(StatusFilesTest, StatusThatCannotBeWrittenIsARunTimeFailure) {
  bool returned = false;
  const int code = WhileStarted([&](BoardRig& d) {
    sim.os.beforeFileOperation = [](std::string_view path) {
      return path.ends_with("PageStat.RA") ? kDosAccessDenied : 0;
    };
    d.Board.WritePageStatus(2);
    returned = true;
  });
  EXPECT_EQ(code, kDosAccessDenied);
  EXPECT_FALSE(returned);
}

// ---- LIMITS.RA ----

// A record whose download limits tell the record and the field apart: security x 100 + field.
LimitsRecord Limits(std::uint16_t security, std::uint16_t minutes) {
  // Zeroes the fields that are not set here, so the bytes written to the file are the same on each
  // run.
  LimitsRecord record{};
  record.Security = security;
  record.DailyMinutes = minutes;
  for (std::uint16_t field = 0; field < 12; ++field) {
    // Security 20 gives 2000 to 2011. The field is 16 bits wide, so the pattern holds up to
    // security 655; 656 x 100 = 65600 would wrap.
    record.DownloadKb[field] = static_cast<std::uint16_t>(security * 100 + field);
  }
  return record;
}

// The file is the bare records one after the other, with no header or count; an empty list gives
// an empty file.
std::string LimitsFile(const std::vector<LimitsRecord>& records) {
  std::string bytes;
  for (const auto& record : records) bytes += Bytes(record);
  return bytes;
}

struct LimitsCase {
  const char* name;
  std::vector<LimitsRecord> records;
  std::uint16_t level;
  std::uint16_t minutesLeft;
  std::uint16_t downloadKb;  // a local caller's field
};

// The record with the greatest security not above the level wins, and the first of equal ones.
// Level 30 among 10, 20 and 50 takes 20: 60 minutes, and 20 x 100 + 11 = 2011 for a local caller.
// When no record applies the level is still set, with 1 minute left and a download limit of 0.
TEST_F(StatusFilesTest, HighestRecordNotAboveTheLevelApplies) {
  const std::vector<LimitsRecord> three = {Limits(10, 30), Limits(20, 60), Limits(50, 90)};
  const LimitsCase cases[] = {
      {"between two records", three, 30, 60, 2011},
      {"below every record", three, 5, 1, 0},
      {"exactly a record", three, 20, 60, 2011},
      {"the highest", three, 50, 90, 5011},
      {"above all", three, 65535, 90, 5011},
      {"the lowest", three, 10, 30, 1011},
      {"order in the file does not matter",
       {Limits(50, 90), Limits(10, 30), Limits(20, 60)},
       30,
       60,
       2011},
      {"first of equal ones", {Limits(20, 60), Limits(20, 45)}, 25, 60, 2011},
      {"security 0 never applies", {Limits(0, 200)}, 10, 1, 0},
      {"empty file", {}, 10, 1, 0},
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                sim.os.WriteFile("RA/LIMITS.RA", LimitsFile(c.records));
                // With nothing used today the time left equals the record's daily minutes, which
                // shows the record that was picked.
                d.Record().MinutesUsedToday = 0;
                d.Board.ApplySecurity(c.level);
                EXPECT_EQ(d.Record().SecurityLevel, c.level);
                EXPECT_EQ(d.Record().TimeLeftMinutes, c.minutesLeft);
                EXPECT_EQ(d.Record().DownloadLimitKb, c.downloadKb);
              }
            }),
            0);
}

TEST_F(StatusFilesTest, TimeLeftIsTheDailyLimitLessTheMinutesUsedToday) {
  struct Case {
    std::uint16_t daily;
    std::int16_t used;
    std::uint16_t left;
  };
  // The time left does not fall below 1: 40 - 45 = -5 and 45 - 45 = 0 both become 1. Negative used
  // minutes add time, so 60 - (-10) = 70.
  const Case cases[] = {{60, 45, 15}, {40, 45, 1}, {45, 45, 1}, {60, -10, 70}, {60, 0, 60}};
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const auto& c : cases) {
                sim.os.WriteFile("RA/LIMITS.RA", LimitsFile({Limits(20, c.daily)}));
                d.Record().MinutesUsedToday = c.used;
                d.Board.ApplySecurity(20);
                EXPECT_EQ(d.Record().TimeLeftMinutes, c.left)
                    << c.daily << " a day, " << c.used << " used";
                // Applying a level reads the used minutes but must not change them, or a second
                // change of level would work from a wrong count.
                EXPECT_EQ(d.Record().MinutesUsedToday, c.used);
              }
            }),
            0);
}

TEST_F(StatusFilesTest, DownloadLimitIsTheOneForTheCallersRate) {
  // Pairs of the caller's rate and the index of the download field. 28800 and 57600 share field 10
  // with 38400, and rate 0, a local caller, takes field 11.
  const std::pair<std::uint16_t, std::uint16_t> cases[] = {
      {300, 0},   {1200, 1},  {2400, 2},  {4800, 3},   {7200, 4},   {9600, 5},   {12000, 6},
      {14400, 7}, {16800, 8}, {19200, 9}, {38400, 10}, {28800, 10}, {57600, 10}, {0, 11},
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              sim.os.WriteFile("RA/LIMITS.RA", LimitsFile({Limits(20, 60)}));
              for (const auto& [rate, field] : cases) {
                d.Record().BaudRate = rate;
                d.Board.ApplySecurity(20);
                EXPECT_EQ(d.Record().DownloadLimitKb, 2000 + field) << rate << " bit/s";
              }
            }),
            0);
}

TEST_F(StatusFilesTest, LimitsComeFromTheStartDirectoryFirst) {
  board.startDir = "NODE2";
  struct Case {
    const char* name;
    bool inStartDir;
    bool inSystemDir;
    std::uint16_t minutesLeft;
  };
  const Case cases[] = {
      {"both", true, true, 45},
      {"system directory only", false, true, 90},
      {"neither: time and limit stay", false, false, 77},
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                std::filesystem::remove(sim.os.Root() + "/NODE2/LIMITS.RA");
                std::filesystem::remove(sim.os.Root() + "/RA/LIMITS.RA");
                // Both files hold a record for security 20 and so the same download limits; the
                // minutes, 45 here and 90 in the system directory, tell which file was read.
                if (c.inStartDir) sim.os.WriteFile("NODE2/LIMITS.RA", LimitsFile({Limits(20, 45)}));
                if (c.inSystemDir) sim.os.WriteFile("RA/LIMITS.RA", LimitsFile({Limits(20, 90)}));
                d.Record().MinutesUsedToday = 0;
                // Values that neither file would give, so a field left alone can be told from one
                // that was set. The level starts at 1 to show that it becomes 20 even when there
                // is no file.
                d.Record().TimeLeftMinutes = 77;
                d.Record().DownloadLimitKb = 777;
                d.Record().SecurityLevel = 1;
                d.Board.ApplySecurity(20);
                EXPECT_EQ(d.Record().SecurityLevel, 20);
                EXPECT_EQ(d.Record().TimeLeftMinutes, c.minutesLeft);
                // Testing inSystemDir is enough, since the row with a file in the start directory
                // has one in the system directory too. A row with the start directory's file alone
                // would need another condition.
                EXPECT_EQ(d.Record().DownloadLimitKb, c.inSystemDir ? 2011 : 777);
              }
            }),
            0);
}

// A record is 80 bytes. Level 40 would reach the cut-off record 30 and its 90 minutes, so 60 shows
// that record 20, the last whole one, was used. A file of 79 bytes holds no record at all and
// leaves 1 minute.
TEST_F(StatusFilesTest, TrailingPartOfARecordIsIgnored) {
  const struct {
    const char* name;
    std::string bytes;
    std::uint16_t minutesLeft;
  } cases[] = {
      {"two records and half of a third",
       LimitsFile({Limits(10, 30), Limits(20, 60)}) + Bytes(Limits(30, 90)).substr(0, 40), 60},
      {"less than one record", Bytes(Limits(10, 30)).substr(0, 79), 1},
  };
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              for (const auto& c : cases) {
                SCOPED_TRACE(c.name);
                sim.os.WriteFile("RA/LIMITS.RA", c.bytes);
                d.Record().MinutesUsedToday = 0;
                d.Board.ApplySecurity(40);
                EXPECT_EQ(d.Record().TimeLeftMinutes, c.minutesLeft);
                EXPECT_EQ(d.Record().SecurityLevel, 40);
              }
            }),
            0);
}

// ---- USERDOES.n ----

TEST_F(StatusFilesTest, UserDoesIsOneLineOfAtMost70Characters) {
  // UserDoes files are written on a multi-line board alone. The extension is the node number,
  // which is 3 in this rig unless a test changes it.
  board.config.MultiLine = 1;
  const std::string long80(80, 'x');
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              d.Board.SetUserDoes("Paging the sysop");
              EXPECT_EQ(sim.os.ReadFile("RA/UserDoes.3"), "Paging the sysop\r\n");
              d.Board.SetUserDoes(long80);
              // The second text replaces the first, and the 70 characters do not count the CR LF.
              EXPECT_EQ(sim.os.ReadFile("RA/UserDoes.3"), long80.substr(0, 70) + "\r\n");
              d.Board.ClearUserDoes();
              EXPECT_FALSE(sim.os.Exists("RA/UserDoes.3"));
            }),
            0);
}

TEST_F(StatusFilesTest, UserDoesGoesToTheSemaphoreDirectoryUnderTheNodeNumber) {
  board.config.MultiLine = 1;
  board.config.SemaphoreDir = "C:\\SEM";
  std::filesystem::create_directories(sim.os.Root() + "/SEM");
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              // Set after the start: the file's name is built from the node number that holds at
              // the time of the call.
              d.Caller.NodeNumber = 12;
              d.Board.SetUserDoes("In a door");
              EXPECT_EQ(sim.os.ReadFile("SEM/UserDoes.12"), "In a door\r\n");
              EXPECT_FALSE(sim.os.Exists("RA/UserDoes.12"));
              d.Board.ClearUserDoes();
              EXPECT_FALSE(sim.os.Exists("SEM/UserDoes.12"));
            }),
            0);
}

TEST_F(StatusFilesTest, SingleLineBoardWritesNoUserDoesButStillDeletesOne) {
  // Switches off the writing but not the deleting, so a file that the board itself left for this
  // node still goes away.
  board.config.MultiLine = 0;
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              d.Board.SetUserDoes("Paging the sysop");
              EXPECT_FALSE(sim.os.Exists("RA/UserDoes.3"));
              sim.os.WriteFile("RA/UserDoes.3", "left by the board\r\n");
              d.Board.ClearUserDoes();
              EXPECT_FALSE(sim.os.Exists("RA/UserDoes.3"));
            }),
            0);
}

TEST_F(StatusFilesTest, UserDoesFailuresNeverReachTheCaller) {
  board.config.MultiLine = 1;
  bool returned = false;
  EXPECT_EQ(WhileStarted([&](BoardRig& d) {
              d.Board.ClearUserDoes();
              d.Board.ClearUserDoes();  // nothing left to delete
              sim.os.beforeFileOperation = [](std::string_view path) {
                // Looks for the name anywhere in the path, since the node number follows it and a
                // test of the path's end would have to know that number.
                return path.find("UserDoes") != std::string_view::npos ? kDosAccessDenied : 0;
              };
              d.Board.SetUserDoes("Paging the sysop");
              d.Board.ClearUserDoes();
              EXPECT_FALSE(sim.os.Exists("RA/UserDoes.3"));
              returned = true;
            }),
            0);
  // The exit code alone does not show that the checks ran to their end, as a door can also end
  // early with 0; the flag shows that each call came back.
  EXPECT_TRUE(returned);
}

}  // namespace
}  // namespace nimb::test
