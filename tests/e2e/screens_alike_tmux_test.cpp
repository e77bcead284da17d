// Both screens alike in the built program: the sysop's terminal a tmux pane, the caller on a pty
// with libvterm, for an ANSI caller and one whose terminal takes UTF-8. A main screen of our own
// that ends inside an escape sequence, or holds sequences the local screen does not carry out,
// leaves the reason field, the cursor and the echo of what the caller types where the caller's
// terminal has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "harness/caller_line.h"
#include "harness/ci.h"
#include "harness/door_site.h"
#include "harness/test_board.h"
#include "harness/tmux_session.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// The rows output uses while the status line is shown (rows 24 and 25 are the sysop's).
constexpr int kOutputRows = 23;

// One call: the board, the door with `mainScreen` as its ZOMBAIN.ANS in the sysop's pane, and
// the caller, whose terminal takes `charset`.
class Call {
 public:
  // `prepare` changes the installed door's files before the door starts; an empty `mainScreen`
  // keeps the installed one.
  Call(const std::string& mainScreen, const std::string& charset,
       const std::function<void(const fs::path& door)>& prepare = {}) {
    site_.InstallDoor();
    if (prepare) prepare(site_.Door());
    site_.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Jane Caller", "BaudRate": 19200, "Attribute1": 8,
                   "StatusLineMode": 1},
      "dorinfo": {"ComPort": 1}
    })");
    if (!mainScreen.empty()) WriteFile(site_.Door() / "ANSIS" / "ZOMBAIN.ANS", mainScreen);
    std::map<std::string, std::string> env{{"NIMB_COM1", caller_.DoorSetting()}};
    if (charset == "UTF-8") {
      caller_.TakeUtf8();
      env["NIMB_CHARSET"] = charset;
    }
    site_.StartDoorIn(sysop_, env);
  }

  DoorSite& Site() { return site_; }
  CallerLine& Caller() { return caller_; }
  TmuxSession& Sysop() { return sysop_; }

  // Waits until the sysop's rows 1 to 23 and cursor are the caller's; the message says where
  // they differ when they never were.
  ::testing::AssertionResult SysopSeesWhatTheCallerSees() {
    ScreenRows callers;
    ScreenRows sysops;
    std::pair<int, int> callerCursor;
    std::pair<int, int> sysopCursor;
    const bool alike = Eventually([&] {
      caller_.WaitForScreen([&](const CallerScreen& screen) {
        callers = Trimmed(screen.Rows(), kOutputRows);
        callerCursor = {screen.CursorColumn(), screen.CursorRow()};
        return true;
      });
      sysops = Trimmed(sysop_.Rows(), kOutputRows);
      sysopCursor = sysop_.Cursor();
      return callers == sysops && callerCursor == sysopCursor;
    });
    if (alike) return ::testing::AssertionSuccess();
    std::string where;
    for (int row = 0; row < kOutputRows; ++row) {
      if (callers[row] == sysops[row]) continue;
      where += "\n  row " + std::to_string(row + 1) + " caller [" + callers[row] + "]\n" +
               "         sysop  [" + sysops[row] + "]";
    }
    return ::testing::AssertionFailure()
           << "cursor: caller " << callerCursor.first + 1 << "," << callerCursor.second + 1
           << ", sysop " << sysopCursor.first + 1 << "," << sysopCursor.second + 1 << where;
  }

  // The caller's screen shows the reason field ready, and the sysop's is alike.
  void ExpectTheFieldOnBoth(const InputField& field = kInstalledReasonField) {
    ASSERT_TRUE(WaitForField(caller_, field)) << "no reason field on the caller's screen";
    ASSERT_TRUE(SysopSeesWhatTheCallerSees());
  }

  // The caller types; both screens show `shown` in the field, the cursor behind it.
  void TypeIntoTheField(const std::string& typed, const std::string& shown,
                        const InputField& field = kInstalledReasonField) {
    caller_.Type(typed);
    ASSERT_TRUE(caller_.WaitForScreen([&](const CallerScreen& screen) {
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const int column = field.column - 1 + static_cast<int>(i);
        if (screen.At(column, field.row - 1).character != static_cast<char32_t>(shown[i])) {
          return false;
        }
      }
      return screen.CursorColumn() == field.column - 1 + static_cast<int>(shown.size());
    })) << caller_.Rows()[field.row - 1];
    EXPECT_TRUE(SysopSeesWhatTheCallerSees());
    const auto [column, row] = sysop_.Cursor();
    EXPECT_EQ(column, field.column - 1 + static_cast<int>(shown.size()));
    EXPECT_EQ(row, field.row - 1);
  }
  void TypeIntoTheField(const std::string& reason) { TypeIntoTheField(reason, reason); }

 private:
  DoorSite site_;
  CallerLine caller_;
  TmuxSession sysop_;
};

class ScreensAlikeTmux : public ::testing::Test {
 protected:
  void SetUp() override { NIMB_REQUIRE_OR_SKIP(TmuxSession::Installed(), "tmux is not installed"); }
};

const char* const kCharsets[] = {"CP437", "UTF-8"};

// An artwork that stops inside an escape sequence, as one cut before its SAUCE record does: the
// caller's terminal ends the sequence at the ESC of the door's cursor move to the field, and so
// does the local screen, so the sysop's field holds its 56 dots from column 12 too.
TEST_F(ScreensAlikeTmux, AMainScreenEndingInsideASequenceLeavesTheFieldWhereTheCallerHasIt) {
  const struct {
    const char* name;
    const char* ending;
  } endings[] = {{"ESC", "\x1B"}, {"ESC [", "\x1B["}, {"ESC [1;", "\x1B[1;"}};
  for (const auto& ending : endings) {
    for (const char* charset : kCharsets) {
      SCOPED_TRACE(std::string(ending.name) + " for a " + charset + " caller");
      Call call(
          std::string("\x1B[0m\x1B[2J\x1B[HA screen of our own\r\n\x1B[1;37mABC") + ending.ending,
          charset);
      ASSERT_NO_FATAL_FAILURE(call.ExpectTheFieldOnBoth());
      ASSERT_NO_FATAL_FAILURE(call.TypeIntoTheField("hello there"));
    }
  }
}

// Sequences the local screen does not carry out (private markers, intermediate bytes) are
// taken whole there, as the caller's terminal takes them: nothing of them shows on either
// screen.
TEST_F(ScreensAlikeTmux, SequencesTheLocalScreenDoesNotCarryOutShowNothing) {
  for (const char* charset : kCharsets) {
    SCOPED_TRACE(std::string("a ") + charset + " caller");
    Call call(
        "\x1B[0m\x1B[2J\x1B[H\x1B[?33hA\x1B[?12;25hB\x1B[=5hC\x1B[0 qD\x1B[>1;2mE\r\n"
        "\x1B[1;36mmodes of a terminal\x1B[?1h\x1B[?1l and its cursor\x1B[2 q\r\n",
        charset);
    ASSERT_NO_FATAL_FAILURE(call.ExpectTheFieldOnBoth());
    const ScreenRows rows = call.Sysop().Rows();
    EXPECT_EQ(rows.at(0), "ABCDE");
    EXPECT_EQ(rows.at(1), "modes of a terminal and its cursor");
    ASSERT_NO_FATAL_FAILURE(call.TypeIntoTheField("why"));
  }
}

// A reason field longer than its row (DIE_ZOMB.CFG: column 20, length 100) is held to the row:
// 60 dots from column 20 to 79 on both screens, the cursor at its start, typing stops at its
// end, and the reason logged is the 60 characters the field took.
TEST_F(ScreensAlikeTmux, AReasonFieldLongerThanItsRowIsHeldToIt) {
  const InputField field{20, 18, 60, U'.'};
  std::string typed;
  for (int i = 0; i < 7; ++i) typed += "abcdefghij";
  for (const char* charset : kCharsets) {
    SCOPED_TRACE(std::string("a ") + charset + " caller");
    Call call("", charset, [](const fs::path& door) {
      std::string config = ReadFile(door / "DIE_ZOMB.CFG");
      ASSERT_TRUE(config.starts_with("12 ")) << config;
      config.replace(0, 2, "20");
      const std::size_t line8 = config.find("\n56 ");
      ASSERT_NE(line8, std::string::npos) << config;
      config.replace(line8 + 1, 3, "100");
      WriteFile(door / "DIE_ZOMB.CFG", config);
    });
    ASSERT_NO_FATAL_FAILURE(call.ExpectTheFieldOnBoth(field));
    const auto [column, row] = call.Sysop().Cursor();
    EXPECT_EQ(column, field.column - 1);
    EXPECT_EQ(row, field.row - 1);
    ASSERT_NO_FATAL_FAILURE(call.TypeIntoTheField(typed, typed.substr(0, 60), field));
    EXPECT_EQ(call.Caller().Rows().at(field.row), call.Sysop().Rows().at(field.row))
        << "the row below the field";
    call.Caller().Type("\r");
    EXPECT_TRUE(Eventually([&] {
      return call.Site()
                 .DoorFile("ZOMB.LOG")
                 .find("REASON ENTERED FOR CHAT: " + typed.substr(0, 60) + "\r\n") !=
             std::string::npos;
    })) << call.Site().DoorFile("ZOMB.LOG");
  }
}

}  // namespace
}  // namespace nimb::test
