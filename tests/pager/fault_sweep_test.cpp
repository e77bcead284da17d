// A whole call on the simulated platform (the reason, a page the sysop answers, a line chat with
// a capture log, the sign-off) and the same call with one fault at every point of it in turn:
// the carrier dropped, the time limit run out, the caller idle past the timeout, a hang-up or
// termination signal, a file that will not open and a write that fails. Whatever the fault and
// wherever it strikes, the door ends through its shut-down: the record the board reads back is
// the door's own and whole, every log line is whole, and the node's USERDOES file is gone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

constexpr const char* kBreakingIn = "Sysop breaking in for a chat:";
constexpr const char* kReasonLogged = "REASON ENTERED FOR CHAT: help me";

// The call: the caller's reason, the sysop's C at the third frame, the capture log opened in the
// line chat, a line from each side, the sysop's ESC; then the credits.
const std::vector<Step> kCall = {
    kReason,
    AtFrame(10, 3, Side::Sysop, "c"),
    {kBreakingIn, Side::Sysop, "\x01"},
    // Typed ahead: the name is taken up to its Enter, the rest is the chat's.
    {"Logfilename:", Side::Sysop, "CHAT.LOG\rhello caller\r"},
    {"hello caller", Side::Caller, "hi sysop\r"},
    {"hi sysop", Side::Sysop, "\x1B"},
};

// One run of the call, with a fault armed before it starts.
class Call : public PageFixture {
 public:
  Call() {
    sim.os.SetEnv("NIMBCHAT", "avt");  // the answered page opens the line chat
    board.config.SemaphoreDir = "C:\\RA\\";
    board.config.MultiLine = 1;  // so the node's USERDOES file is kept
    // The sysop's C, once typed: the page is answered from the next heartbeat on.
    sim.clock.When([this] { return Shows(FrameMarker(10, 3)); }, [this] { answerTyped = true; });
    board.exitInfo.WantsChat = 0;
    PageStatus(3);
    original = Bytes(board.exitInfo);
  }

  int Run(const std::function<void(Call&)>& arm = {}) {
    if (arm) arm(*this);
    // A door that never ends would run on in virtual time: a day of it is a hang.
    sim.clock.At(24ull * 3600 * 1000, [this] {
      hung = true;
      sim.line.DropCarrier();
      sim.os.RaiseSignal(SIGTERM);
    });
    code = RunPage(kCall);
    return code;
  }

  bool UserDoesLeft() const {
    for (const auto& entry : std::filesystem::directory_iterator(sim.os.Root() + "/RA")) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (name.starts_with("USERDOES.")) return true;
    }
    return false;
  }

  std::string original;
  int code = -1;
  bool hung = false;
  bool answerTyped = false;
  std::string failedWrite;
  std::string failedOperation;
};

// Every line of a log ends in CR LF, the file included, and none holds a control byte.
void ExpectWholeLines(const std::string& name, const std::string& text) {
  SCOPED_TRACE(name);
  if (text.empty()) return;
  EXPECT_TRUE(text.ends_with("\r\n")) << "the last line is cut off:\n" << text;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) break;
    for (std::size_t i = at; i < end; ++i) {
      EXPECT_GE(static_cast<unsigned char>(text[i]), 0x20) << "a control byte in: " << text;
    }
    at = end + 2;
  }
}

// What every end leaves, whatever the fault: the record on disk is the door's own at its end,
// with the reason and the chat wish as far as the call got, and only the fields the door
// changes differ from the board's; the logs are whole; USERDOES is gone.
void ExpectOrderlyEnd(Call& call, bool writeBackMayFail = false) {
  const std::string onDisk = call.ExitInfoBytes();
  ASSERT_EQ(onDisk.size(), sizeof(ExitInfoRecord)) << "the record is cut off or overlong";
  const bool untouched = onDisk == call.original;
  if (writeBackMayFail && untouched && call.door->Caller.ExitInfoLoaded) {
    // Not written back: the sysop is told where.
    bool told = false;
    for (const std::string& line : call.sim.os.Diagnostics()) {
      if (line.find("EXITINFO.BBS") != std::string::npos) told = true;
    }
    EXPECT_TRUE(told) << "the record was not written back and nobody was told";
  } else if (call.door->Caller.ExitInfoLoaded) {
    EXPECT_EQ(onDisk, Bytes(call.door->Record())) << "the record is not what the door held";
    const ExitInfoRecord record = call.WrittenRecord();
    const std::string pagerLog = call.DoorFile("ZOMB.LOG");
    const bool reasonGiven = pagerLog.find(kReasonLogged) != std::string::npos;
    EXPECT_EQ(record.PageReason.view(), reasonGiven ? "help me" : "");
    // The answered page's chat clears the wish; until the sysop answers it stands.
    // The C is the only key waiting until the door reads it: the next keys come after it.
    const auto& keys = call.sim.keyboard.keys;
    const bool answered = call.answerTyped && !(keys.size() == 1 && keys.front() == 'c');
    if (!answered) {
      EXPECT_EQ(record.WantsChat, reasonGiven ? 1 : 0);
    }
    if (call.sim.line.sent.find(kBreakingIn) != std::string::npos) {
      EXPECT_EQ(record.WantsChat, 0);
    }
    ExitInfoRecord expected = FromBytes<ExitInfoRecord>(call.original);
    expected.TimeOfCreation = record.TimeOfCreation;
    expected.StatusLineMode = record.StatusLineMode;
    expected.PageReason = record.PageReason;
    expected.WantsChat = record.WantsChat;
    expected.TimeLeftMinutes = record.TimeLeftMinutes;
    expected.MinutesUsedToday = record.MinutesUsedToday;
    EXPECT_EQ(Bytes(record), Bytes(expected)) << "a field the door does not change differs";
  } else {
    EXPECT_EQ(onDisk, call.original);
  }
  ExpectWholeLines("ZOMB.LOG", call.DoorFile("ZOMB.LOG"));
  ExpectWholeLines("the system log", call.SystemLog());
  for (const std::string& line : call.sim.os.Diagnostics()) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  // Only a failed delete of the file itself leaves it.
  if (call.failedOperation.find("UserDoes") == std::string::npos) {
    EXPECT_FALSE(call.UserDoesLeft());
  }
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The clean call, measured once: how many looks at the keyboard, file operations and writes it
// makes, and what it leaves.
struct CleanCall {
  std::uint64_t looks = 0;
  int fileOperations = 0;
  int writes = 0;
  std::string pagerLog;
  std::string systemLog;
  std::string capture;
  std::string record;
};

const CleanCall& Clean() {
  static const CleanCall clean = [] {
    Call call;
    CleanCall measured;
    call.sim.os.writeFails = [&measured](std::string_view) {
      ++measured.writes;

      return false;
    };
    EXPECT_EQ(call.Run(), 0);
    measured.looks = call.sim.keyboard.looks;
    measured.fileOperations = call.sim.os.FileOperations();
    measured.pagerLog = call.DoorFile("ZOMB.LOG");
    measured.systemLog = call.SystemLog();
    measured.capture = call.sim.os.ReadFile("RA/CHAT.LOG");
    measured.record = call.ExitInfoBytes();
    ExpectOrderlyEnd(call);
    return measured;
  }();
  return clean;
}

TEST(FaultSweep, TheCleanCallPagesChatsCapturesAndSignsOff) {
  const CleanCall& clean = Clean();
  EXPECT_NE(clean.pagerLog.find(kReasonLogged), std::string::npos) << clean.pagerLog;
  EXPECT_NE(clean.pagerLog.find("sYSOP cHATTED wiTH uSER"), std::string::npos) << clean.pagerLog;
  EXPECT_NE(clean.capture.find("hello caller\r\n"), std::string::npos) << clean.capture;
  EXPECT_NE(clean.capture.find("hi sysop\r\n"), std::string::npos) << clean.capture;
  EXPECT_EQ(Count(clean.systemLog, "Carrier lost."), 0u) << clean.systemLog;
  EXPECT_EQ(FromBytes<ExitInfoRecord>(clean.record).WantsChat, 0);
  // While it writes, the door looks at both sides once a run of output has gone out, not per
  // byte; a fault between two looks is seen at the next one, so the looks are the points where
  // the call can take a fault differently.
  EXPECT_GT(clean.looks, 50u);
  EXPECT_GT(clean.fileOperations, 10);
  EXPECT_GT(clean.writes, 10);
}

// ---- the sweeps ----

// How a faulted call ended.
struct Ending {
  bool completed;    // as the clean call: the same pager log and capture, exit code 0
  std::size_t lost;  // "Carrier lost." lines
};

std::string LastLine(const std::string& text) {
  const std::size_t end = text.rfind("\r\n");
  if (end == std::string::npos) return text;
  const std::size_t start = text.rfind("\r\n", end - 1);
  return text.substr(start == std::string::npos || end == 0 ? 0 : start + 2);
}

// The times in the logs follow the clock, which some faults move on: the call counts as done
// when both logs end as the clean call's do and the caller's line reached the capture.
Ending EndingOf(Call& call) {
  const CleanCall& clean = Clean();
  const std::string pagerLog = call.DoorFile("ZOMB.LOG");
  const std::string capture = call.sim.os.ReadFile("RA/CHAT.LOG");
  return {call.code == 0 && pagerLog.ends_with(LastLine(clean.pagerLog)) &&
              capture.ends_with(LastLine(clean.capture)) &&
              capture.find("hi sysop\r\n") != std::string::npos,
          Count(call.SystemLog(), "Carrier lost.")};
}

// Runs the call once for every point in `points`, the fault armed by `arm`, and checks each
// end with `check` beside the orderly end every run must have. Returns the runs made.
using Arm = std::function<void(Call&, std::uint64_t point)>;
using Check = std::function<void(Call&, const Ending&)>;

int Sweep(const std::vector<std::uint64_t>& points, const Arm& arm, const Check& check,
          bool writeBackMayFail = false) {
  int runs = 0;
  for (const std::uint64_t point : points) {
    SCOPED_TRACE("fault at point " + std::to_string(point));
    Call call;
    call.Run([&](Call& c) { arm(c, point); });
    ++runs;
    EXPECT_FALSE(call.hung) << "the door did not end within a day of virtual time";
    if (call.hung) break;
    ExpectOrderlyEnd(call, writeBackMayFail);
    check(call, EndingOf(call));
    if (::testing::Test::HasFailure()) break;  // one broken point is enough to read
  }
  return runs;
}

std::vector<std::uint64_t> Every(std::uint64_t count, std::uint64_t step = 1) {
  std::vector<std::uint64_t> points;
  for (std::uint64_t at = 1; at <= count; at += step) points.push_back(at);
  return points;
}

// The fault strikes at the given look at the keyboard, that is at a heartbeat of the door.
Arm AtLook(std::function<void(Call&)> fault) {
  return [fault](Call& call, std::uint64_t look) {
    call.sim.keyboard.onLook = [&call, look, fault](std::uint64_t n) {
      if (n == look) fault(call);
    };
  };
}

void Report(const char* what, int runs) {
  std::cout << "[ fault points ] " << what << ": " << runs << "\n";
}

TEST(FaultSweep, CarrierDroppedAtEveryHeartbeat) {
  const int runs = Sweep(Every(Clean().looks), AtLook([](Call& c) { c.sim.line.DropCarrier(); }),
                         [](Call& call, const Ending& end) {
                           EXPECT_EQ(call.code, 0);
                           EXPECT_LE(end.lost, 1u);
                           EXPECT_TRUE(end.completed || end.lost == 1) << call.SystemLog();
                         });
  Report("carrier dropped", runs);
}

TEST(FaultSweep, HangUpSignalAtEveryHeartbeat) {
  const int runs =
      Sweep(Every(Clean().looks), AtLook([](Call& c) { c.sim.os.RaiseSignal(SIGHUP); }),
            [](Call& call, const Ending& end) {
              EXPECT_EQ(call.code, 0);
              EXPECT_LE(end.lost, 1u);
              EXPECT_TRUE(end.completed || end.lost == 1) << call.SystemLog();
            });
  Report("SIGHUP", runs);
}

TEST(FaultSweep, TerminationSignalAtEveryHeartbeat) {
  const int runs =
      Sweep(Every(Clean().looks), AtLook([](Call& c) { c.sim.os.RaiseSignal(SIGTERM); }),
            [](Call& call, const Ending& end) {
              EXPECT_EQ(call.code, 0);
              // Not the caller's hang-up: the board ends the door.
              EXPECT_EQ(end.lost, 0u) << call.SystemLog();
            });
  Report("SIGTERM", runs);
}

TEST(FaultSweep, TimeLimitRunsOutAtEveryHeartbeat) {
  // A minute left, and that minute goes by at once; the chat holds the time still.
  const int runs =
      Sweep(Every(Clean().looks), AtLook([](Call& c) {
              if (c.door->State.DoorStarted) c.door->Record().TimeLeftMinutes = 1;
              c.sim.clock.Advance(61'000);
            }),
            [](Call& call, const Ending& end) {
              EXPECT_EQ(call.code, 0);
              EXPECT_EQ(end.lost, 0u) << call.SystemLog();
              const ExitInfoRecord record = call.WrittenRecord();
              if (!end.completed) {
                EXPECT_EQ(record.TimeLeftMinutes, 0);
                EXPECT_GT(record.MinutesUsedToday, call.board.exitInfo.MinutesUsedToday);
              }
            });
  Report("time limit", runs);
}

TEST(FaultSweep, InactivityTimeoutAtEveryHeartbeat) {
  // Five idle minutes pass between two heartbeats (the machine was busy, or asleep).
  const int runs =
      Sweep(Every(Clean().looks), AtLook([](Call& c) { c.sim.clock.Advance(300'000); }),
            [](Call& call, const Ending& end) {
              EXPECT_EQ(call.code, 0);
              const std::size_t timeouts =
                  Count(call.SystemLog(), "Keyboard inactivity timeout. User disconnected.");
              EXPECT_LE(timeouts, 1u);
              EXPECT_TRUE(end.completed || timeouts == 1) << call.SystemLog();
            });
  Report("inactivity timeout", runs);
}

// A file that will not open, or a write that fails: the door goes on without what it could
// not have, or ends with the DOS error as a run-time failure named in the system log, or, when
// it could not start, with the start's failure said on stderr; the record is the door's or,
// when it could not be written back or the start failed, the board's as it was.
void ExpectFailureReported(Call& call, const Ending&) {
  if (call.code == 0) return;
  if (call.code == kExitStartFailed) {
    EXPECT_FALSE(call.sim.os.Diagnostics().empty()) << "a start failed and said nothing";
    EXPECT_EQ(call.ExitInfoBytes(), call.original) << "a failed start wrote the record";
    return;
  }
  const std::string failure = "Runtime error " + std::to_string(call.code) + " at ";
  bool reported = call.SystemLog().find(failure) != std::string::npos;
  for (const std::string& line : call.sim.os.Diagnostics()) {
    if (line.find(failure) != std::string::npos) reported = true;
  }
  EXPECT_TRUE(reported) << "exit code " << call.code << " with no failure reported:\n"
                        << call.SystemLog();
}

TEST(FaultSweep, FileThatWillNotOpenAtEveryOperation) {
  const int runs = Sweep(
      Every(static_cast<std::uint64_t>(Clean().fileOperations)),
      [](Call& call, std::uint64_t operation) {
        call.sim.os.beforeFileOperation = [&call, operation](std::string_view path) {
          if (static_cast<std::uint64_t>(call.sim.os.FileOperations()) != operation) return 0;
          call.failedOperation = path;
          return static_cast<int>(kDosAccessDenied);
        };
      },
      [](Call& call, const Ending& end) {
        SCOPED_TRACE("the open of " + call.failedOperation);
        ExpectFailureReported(call, end);
        // The record was read, so this was its write-back: the board hears the open's error.
        if (call.failedOperation.find("EXITINFO") != std::string::npos &&
            call.door->Caller.ExitInfoLoaded) {
          EXPECT_EQ(call.code, kDosAccessDenied) << "a record not written back ended as a success";
        }
        EXPECT_EQ(end.lost, 0u) << "the caller never hung up:\n" << call.SystemLog();
      },
      true);
  Report("file that will not open", runs);
}

TEST(FaultSweep, WriteFailingAtEveryWrite) {
  const int runs = Sweep(
      Every(static_cast<std::uint64_t>(Clean().writes)),
      [](Call& call, std::uint64_t write) {
        auto writes = std::make_shared<std::uint64_t>(0);
        call.sim.os.writeFails = [&call, writes, write](std::string_view path) {
          if (++*writes != write) return false;
          call.failedWrite = path;
          return true;
        };
      },
      [](Call& call, const Ending& end) {
        SCOPED_TRACE("the write to " + call.failedWrite);
        ExpectFailureReported(call, end);
        // The system log and USERDOES are the board's to read, and the node's lock file holds
        // only the door's process id for the sysop: a line lost there is no failure of the
        // caller's. Every other file's failed write ends the door.
        const bool boardsOwn = call.failedWrite.ends_with("RA.LOG") ||
                               call.failedWrite.find("UserDoes") != std::string::npos ||
                               call.failedWrite.ends_with("NIMBNODE.LCK");
        if (!boardsOwn) {
          EXPECT_NE(call.code, 0) << "a failed write went unnoticed";
        }
      },
      true);
  Report("failing write", runs);
}

}  // namespace
}  // namespace nimb::test
