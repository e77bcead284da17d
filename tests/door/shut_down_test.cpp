// The shut-down: once at every end, the failure line in the door log, the record written back
// on every path, and a termination signal at any moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <vector>

#include "door/door.h"
#include "harness/sim_platform.h"
#include "harness/test_board.h"
#include "pager/pager.h"

namespace nimb::test {
namespace {

class ShutDownTest : public ::testing::Test {
 protected:
  void SetUp() override { board.WriteTo(sim.os); }

  int Run(const std::function<void(Door&)>& program) {
    door = std::make_unique<Door>(sim.platform);
    return door->Run([&] { program(*door); });
  }

  ExitInfoRecord OnDisk() { return FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")); }
  std::string SystemLog() { return sim.os.ReadFile("RA/RA.LOG"); }

  SimPlatform sim;
  TestBoard board;
  std::unique_ptr<Door> door;
};

TEST_F(ShutDownTest, RuntimeFailureIsLoggedAndTheRecordStillWrittenBack) {
  std::string place;
  const int code = Run([&](Door& d) {
    d.DoorStart();
    d.Record().WantsChat = 1;
    RuntimeFailure failure(kDosInvalidNumber);
    place = failure.place();
    throw failure;
  });
  EXPECT_EQ(code, 106);
  ASSERT_EQ(place.size(), 9u);
  EXPECT_EQ(place[4], ':');
  EXPECT_EQ(place.find_first_not_of("0123456789ABCDEF:"), std::string::npos);
  EXPECT_EQ(SystemLog(), "> 21-Dec 14:05:09 RA03 Runtime error 106 at " + place +
                             " within door, back to the BBS.\r\n");
  EXPECT_EQ(OnDisk().WantsChat, 1);
  // The sysop's log reader also learns where in the source it happened.
  ASSERT_FALSE(sim.os.Diagnostics().empty());
  EXPECT_NE(sim.os.Diagnostics().back().find("shut_down_test.cpp"), std::string::npos);
}

TEST_F(ShutDownTest, FailurePlacesNameTheModuleAndLine) {
  const RuntimeFailure here(kDosReadError);
  const RuntimeFailure nextLine(kDosReadError);
  EXPECT_EQ(here.segment(), nextLine.segment());
  EXPECT_EQ(here.offset() + 1, nextLine.offset());
  EXPECT_NE(ModuleSegment("door/door_start.cpp"), ModuleSegment("pager/pager_config.cpp"));
  // Where the tree was built does not change the number.
  EXPECT_EQ(ModuleSegment("/a/src/door/door.cpp"), ModuleSegment("/b/c/src/door/door.cpp"));
}

struct EscapeCase {
  const char* name;
  std::function<void()> raise;
  int code;
};

class EscapingExceptionTest : public ShutDownTest,
                              public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapingExceptionTest, BecomesARuntimeFailure) {
  const int code = Run([&](Door& d) {
    d.DoorStart();
    d.Record().TimeLeftMinutes = 7;
    GetParam().raise();
  });
  EXPECT_EQ(code, GetParam().code);
  EXPECT_NE(SystemLog().find("Runtime error " + std::to_string(GetParam().code) + " at "),
            std::string::npos);
  EXPECT_EQ(OnDisk().TimeLeftMinutes, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, EscapingExceptionTest,
    ::testing::Values(EscapeCase{"OutOfMemory", [] { throw std::bad_alloc(); }, 203},
                      EscapeCase{"Other", [] { throw std::runtime_error("x"); }, 217}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ShutDownTest, ExitFromAnywhereWritesBackAndReturnsTheCode) {
  const int code = Run([](Door& d) {
    d.DoorStart();
    d.Record().SecurityLevel = 5;
    d.Exit(0);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(OnDisk().SecurityLevel, 5);
  EXPECT_EQ(SystemLog(), "");
}

TEST_F(ShutDownTest, BeforeStartNothingIsWrittenButTheDirectoryIsRestored) {
  const std::string before = sim.os.ReadFile("RA/EXITINFO.BBS");
  Run([&](Door& d) {
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
    d.Exit(0);
  });
  EXPECT_EQ(sim.os.ReadFile("RA/EXITINFO.BBS"), before);
  EXPECT_EQ(sim.os.CurrentDir(), "C:\\RA");
}

TEST_F(ShutDownTest, LeavesTheProcessInWorkDirEvenWhenTheWriteBackFails) {
  Run([&](Door& d) {
    d.DoorStart();
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
    sim.os.beforeFileOperation = [](std::string_view path) {
      return path.find("EXITINFO") != std::string_view::npos ? kDosAccessDenied : 0;
    };
  });
  EXPECT_EQ(sim.os.Diagnostics().at(0), "Error while opening: C:\\RA\\EXITINFO.BBS (Write)");
  EXPECT_EQ(sim.os.CurrentDir(), "C:\\RA");
}

// A write-back that fails on a full disk is a run-time failure: logged, and the board hears its
// number as the exit code; the later steps still run.
TEST_F(ShutDownTest, AFailedWriteBackIsTheExitCode) {
  const int code = Run([&](Door& d) {
    d.DoorStart();
    sim.os.writeFails = [](std::string_view path) {
      return path.find("EXITINFO") != std::string_view::npos;
    };
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
  });
  EXPECT_EQ(code, kDosWriteError);
  EXPECT_NE(SystemLog().find("Runtime error 101 at "), std::string::npos);
  EXPECT_EQ(sim.os.CurrentDir(), "C:\\RA");
}

// How the write-back goes wrong, armed once the record has been read: the file's place taken,
// the file or its directory gone, the board holding it, the disk refusing a write or the close.
struct WriteBackFault {
  const char* name;
  std::function<void(SimOs&, std::vector<OpenResult>& held)> arm;
  int code;
  bool openFails;  // the Part's open messages are shown
};

class WriteBackFailureTest : public ::testing::TestWithParam<WriteBackFault> {};

const std::string kNodeDir = "NODE2";
const std::string kRecord = kNodeDir + "/EXITINFO.BBS";

// Every way is a run-time failure with its number: the system log has the failure line, stderr
// the failure and the file's cause; what the door says goes to the sysop's screen and stderr,
// never to the line it has let go, and no lost carrier is made of it.
TEST_P(WriteBackFailureTest, IsARunTimeFailureToldTheSysopAlone) {
  const WriteBackFault& fault = GetParam();
  SimPlatform sim;
  TestBoard board;
  board.exitInfo.BaudRate = 19200;  // a remote caller, on a line the shut-down releases
  board.config.MultiLine = 1;
  board.startDir = kNodeDir;
  board.WriteTo(sim.os);
  Door door(sim.platform);
  std::vector<OpenResult> held;
  const int code = door.Run([&] {
    door.DoorStart();
    door.Record().WantsChat = 1;
    fault.arm(sim.os, held);
  });
  EXPECT_EQ(code, fault.code);
  const std::string log = sim.os.ReadFile("RA/RA.LOG");
  EXPECT_NE(log.find("Runtime error " + std::to_string(fault.code) + " at "), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Carrier lost."), std::string::npos) << log;
  const std::vector<std::string>& said = sim.os.Diagnostics();
  const auto saidLine = [&said](const std::string& part) {
    return std::any_of(said.begin(), said.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  };
  EXPECT_TRUE(saidLine("Runtime error " + std::to_string(fault.code) + " at "));
  EXPECT_TRUE(saidLine("EXITINFO.BBS in " + sim.os.Root() + "/" + kNodeDir + ": "));
  EXPECT_TRUE(saidLine("the caller's record could not be written back"));
  EXPECT_EQ(sim.line.sent.find("Error while opening"), std::string::npos) << "sent to the line";
  EXPECT_EQ(sim.line.sent.find("Please check this out"), std::string::npos) << "sent to the line";
  const std::string alert = "Error while opening: C:\\" + kNodeDir + "\\EXITINFO.BBS (Write)";
  EXPECT_EQ(saidLine(alert), fault.openFails);
  std::string screen;
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenColumns; ++x)
      screen += static_cast<char>(door.Video.At(x, y).character);
  }
  EXPECT_EQ(screen.find(alert) != std::string::npos, fault.openFails) << "the sysop's screen";
  EXPECT_EQ(screen.find("Please check this out and run again.") != std::string::npos,
            fault.openFails);
}

void Replace(SimOs& os, const std::string& relative, bool withDirectory) {
  std::filesystem::remove(os.Root() + "/" + relative);
  if (withDirectory) std::filesystem::create_directory(os.Root() + "/" + relative);
}

bool IsTheRecord(std::string_view dosPath) {
  return dosPath.find("EXITINFO") != std::string_view::npos;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteBackFailureTest,
    ::testing::Values(
        WriteBackFault{"DirectoryInItsPlace", [](SimOs& os, auto&) { Replace(os, kRecord, true); },
                       kDosAccessDenied, true},
        WriteBackFault{"Gone", [](SimOs& os, auto&) { Replace(os, kRecord, false); },
                       kDosFileNotFound, true},
        WriteBackFault{
            "ItsDirectoryGone",
            [](SimOs& os, auto&) { std::filesystem::remove_all(os.Root() + "/" + kNodeDir); },
            kDosPathNotFound, true},
        WriteBackFault{"HeldByTheBoard",
                       [](SimOs& os, std::vector<OpenResult>& held) {
                         held.push_back(os.Open("C:\\" + kNodeDir + "\\EXITINFO.BBS",
                                                FileAccess::Read, ShareMode::DenyWrite,
                                                Disposition::OpenExisting));
                       },
                       kDosAccessDenied, true},
        WriteBackFault{"WriteRefused", [](SimOs& os, auto&) { os.writeFails = IsTheRecord; },
                       kDosWriteError, false},
        WriteBackFault{"CloseRefused", [](SimOs& os, auto&) { os.closeFails = IsTheRecord; },
                       kDosWriteError, false}),
    [](const auto& test) { return std::string(test.param.name); });

// Out of memory inside a step (here the speaker's) does not escape the shut-down: it is logged,
// its number is the exit code, and the steps after it run.
TEST_F(ShutDownTest, AnyFailureInsideAStepLeavesTheRestToRun) {
  struct ExhaustedSpeaker final : Speaker {
    void ToneOn(unsigned) override {}
    void ToneOff() override { throw std::bad_alloc(); }
  } speaker;
  Platform platform{sim.os, sim.clock, sim.screen, sim.keyboard, speaker, sim.line};
  Door d(platform);
  const int code = d.Run([&] {
    d.DoorStart();
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
  });
  EXPECT_EQ(code, kFailureOutOfMemory);
  EXPECT_NE(SystemLog().find("Runtime error 203 at "), std::string::npos);
  EXPECT_EQ(OnDisk().TimeOfCreation.view(), "14:05");
  EXPECT_EQ(sim.os.CurrentDir(), "C:\\RA");
}

TEST_F(ShutDownTest, NoRecordLoadedStopsTheShutDownBeforeTheLaterSteps) {
  board.config.Version = 0x0200;
  Run([&](Door& d) {
    d.DoorStart();
    d.Caller.ExitInfoLoaded = false;
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
  });
  // WriteExitInfo ended the door at once: the later steps, the change of directory among them,
  // did not run.
  EXPECT_EQ(sim.os.CurrentDir(), "C:\\DOOR");
}

TEST_F(ShutDownTest, HangUpSignalLogsCarrierLost) {
  const int code = Run([&](Door& d) {
    d.DoorStart();
    sim.os.RaiseSignal(SIGHUP);
    d.Idle(10);
    ADD_FAILURE() << "the idle point did not end the door";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(SystemLog(), "> 21-Dec 14:05:09 RA03 Carrier lost.\r\n");
  EXPECT_EQ(OnDisk().TimeOfCreation.view(), "14:05");
}

// A signal seen by a time-keeping pass outside the heartbeat (a minute given by the sysop) ends
// the door as a signal: a remote caller's line then shows no carrier, which is no lost carrier,
// and a hang-up is logged once.
TEST_F(ShutDownTest, ASignalOutsideTheHeartbeatIsNoLostCarrier) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SimPlatform run;
    TestBoard remote;
    remote.exitInfo.BaudRate = 19200;
    remote.WriteTo(run.os);
    Door d(run.platform);
    const int code = d.Run([&] {
      d.DoorStart();
      run.os.RaiseSignal(signal);
      d.Time.AdjustTime(1);
      ADD_FAILURE() << "the time-keeping did not end the door";
    });
    EXPECT_EQ(code, 0);
    const std::string log = run.os.ReadFile("RA/RA.LOG");
    const std::size_t lost = log.find("Carrier lost.");
    if (signal == SIGTERM) {
      EXPECT_EQ(lost, std::string::npos) << log;
    } else {
      ASSERT_NE(lost, std::string::npos);
      EXPECT_EQ(log.find("Carrier lost.", lost + 1), std::string::npos) << log;
    }
  }
}

// A termination signal arriving at any file operation of a whole pager run: the run ends
// through the shut-down, the record is written back whole once it was read, and a hang-up is
// logged once.
TEST_F(ShutDownTest, SignalAtAnyMomentStillWritesTheRecordBack) {
  int operations = 0;
  int beforeShutDown = 0;
  {
    SimPlatform probe;
    board.WriteTo(probe.os);
    probe.keyboard.Type("\r");
    Door d(probe.platform);
    zombrel::Pager pager(d);
    d.Run([&] {
      try {
        pager.PagerMain();
      } catch (...) {
        beforeShutDown = probe.os.FileOperations();
        throw;
      }
    });
    operations = probe.os.FileOperations();
  }
  ASSERT_GT(operations, 5);
  for (int signal : {SIGTERM, SIGHUP}) {
    for (int at = 1; at <= operations; ++at) {
      SimPlatform run;
      board.WriteTo(run.os);
      run.os.beforeFileOperation = [&run, at, signal](std::string_view) {
        if (run.os.FileOperations() == at) run.os.RaiseSignal(signal);
        return 0;
      };
      run.keyboard.Type("\r");  // no reason: the run ends after the prompt
      Door d(run.platform);
      zombrel::Pager pager(d);
      const int code = d.Run([&] { pager.PagerMain(); });
      SCOPED_TRACE("signal " + std::to_string(signal) + " at operation " + std::to_string(at));
      EXPECT_EQ(code, 0);
      const std::string record = run.os.ReadFile("RA/EXITINFO.BBS");
      ASSERT_EQ(record.size(), sizeof(ExitInfoRecord));
      if (d.Caller.ExitInfoLoaded) {
        EXPECT_EQ(FromBytes<ExitInfoRecord>(record).TimeOfCreation.view(), "14:05");
      }
      const std::string log = run.os.ReadFile("RA/RA.LOG");
      const auto lost = log.find("Carrier lost.");
      // A hang-up during the shut-down itself is not reported: the door is ending anyway.
      if (signal == SIGHUP && d.State.DoorStarted && at <= beforeShutDown) {
        EXPECT_NE(lost, std::string::npos);
        EXPECT_EQ(log.find("Carrier lost.", lost + 1), std::string::npos);
      } else if (signal == SIGTERM) {
        EXPECT_EQ(lost, std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace nimb::test
