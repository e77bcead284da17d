// Writes the board's disk does not take, through the built program with the caller on a pty:
// the caller's record at the write-back (a directory in its place, a read-only file, the file
// gone, the file size limit reached) and a line of ZOMB.LOG or of the board's system log when
// the disk fills up or the file reaches the size limit. Each strikes while the door waits for
// the reason. The door never hangs, writes the record back whenever it can, ends with the exit
// code the failure has (its DOS error, 101 for a write; a system log line lost is no failure),
// says why on stderr and in the system log but never to the caller's line, and leaves no torn
// line in either log. A full tmpfs needs root (CI is root): without it those rows are skipped.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "board/records.h"
#include "e2e/log_lines.h"
#include "e2e/record_checks.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/private_mounts.h"
#include "harness/test_board.h"
#include "harness/unprivileged.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// Where the fault strikes, and so what the door cannot keep.
enum class Target { Record, PagerLog, SystemLog };

// Which of the door's directories lies on a small disk of its own.
enum class Disk { None, Board, Door };

class FailedWrites;

struct FailedWrite {
  const char* name;
  Target target;
  Disk disk;
  // What goes wrong, done while the door waits for the reason; answers why it cannot be done
  // here, or nothing.
  std::function<std::string(FailedWrites&)> strike;
  int code;
};

class FailedWrites : public ::testing::TestWithParam<FailedWrite> {
 public:
  fs::path RecordPath() const { return site.Board() / "EXITINFO.BBS"; }
  fs::path PagerLog() const { return site.Door() / "ZOMB.LOG"; }
  fs::path SystemLog() const { return site.Board() / "RA.LOG"; }
  fs::path TargetFile() const {
    switch (GetParam().target) {
      case Target::Record:
        return RecordPath();
      case Target::PagerLog:
        return PagerLog();
      case Target::SystemLog:
        return SystemLog();
    }
    return {};
  }

  // The door may write its files up to `bytes` bytes from their start, and no further.
  std::string LimitFileSize(std::uintmax_t bytes) {
    const rlimit limit{bytes, bytes};
    if (prlimit(door->Pid(), RLIMIT_FSIZE, &limit, nullptr) != 0) return "prlimit failed";
    return {};
  }
  // ... up to a few bytes beyond the target file's end.
  std::string LimitTargetsSize() { return LimitFileSize(fs::file_size(TargetFile()) + kRoom); }

  // The target file grown by a line of padding so that its last block has a few bytes left,
  // then the disk filled: the next line fits only in part.
  std::string FillTheDisk() {
    const std::size_t block = SmallDisk::BlockSize();
    const std::size_t size = fs::file_size(TargetFile());
    std::size_t pad = (2 * block - kRoom - size % block) % block;
    if (pad < 2) pad += block;
    AppendTo(TargetFile(), std::string(pad - 2, '.') + "\r\n");
    disk->Fill();
    return {};
  }

  static void AppendTo(const fs::path& file, const std::string& bytes) {
    WriteFile(file, ReadFile(file) + bytes);
  }

  // A few bytes of a line fit where the disk ends.
  static constexpr std::size_t kRoom = 10;

  DoorSite site;
  // Made after the site and gone before it, so that the site's directory can go.
  std::optional<SmallDisk> disk;
  std::optional<ReadOnlyFile> readOnly;
  std::unique_ptr<ChildProcess> door;
};

TEST_P(FailedWrites, NothingHangsNothingTornAndTheBoardHearsTheFailure) {
  const FailedWrite& fault = GetParam();
  // The door sees the test's mounts only when it starts in the test's own namespace.
  const std::string noMounts = MountsUnavailable();
  if (fault.disk != Disk::None) {
    disk.emplace(fault.disk == Disk::Board ? site.Board() : site.Door(), 2 << 20);
    if (!disk->Problem().empty()) GTEST_SKIP() << disk->Problem();
  }
  site.InstallDoor();
  site.MakeBoard(kRemoteCallerBoard);
  // The sysop cannot be paged and there is no emergency offer: a reason leads to the wave.
  std::string config = ReadFile(site.Door() / "DIE_ZOMB.CFG");
  config.replace(config.find("Y      Offer"), 1, "N");
  WriteFile(site.Door() / "DIE_ZOMB.CFG", config);
  WriteFile(site.Board() / "PAGESTAT.RA", "2\r\n");
  // Logs as a busy board has them, with room below the size limit for what the door writes
  // before it reaches the log that fails.
  const std::string earlier(60, '-');
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += earlier + "\r\n";
  if (fault.target != Target::Record) WriteFile(TargetFile(), lines);
  const std::string recordBefore = site.BoardFile("EXITINFO.BBS");

  CallerLine caller;
  door = site.StartDoor(caller);
  ASSERT_TRUE(WaitForReasonField(caller)) << "no reason field";
  const std::string problem = fault.strike(*this);
  if (!problem.empty()) {
    door->Signal(SIGKILL);
    GTEST_SKIP() << problem;
  }
  const std::string pagerLogBefore = ReadFile(PagerLog());
  const std::string systemLogBefore = ReadFile(SystemLog());
  const std::string reason = fault.target == Target::Record ? "" : "help";
  caller.Type(reason + "\r");
  // Only a system log that fails lets the door go on to the wave, as a lost line is no failure.
  if (fault.target == Target::SystemLog) {
    ASSERT_TRUE(caller.WaitForText("PReSS eNTeR")) << "no wave";
    caller.Type("\r");
  }
  const ProcessResult result = door->Wait();
  readOnly.reset();
  ASSERT_FALSE(result.timedOut) << "the door hung";
  ASSERT_TRUE(result.exited) << "killed by signal " << result.code;
  EXPECT_EQ(result.code, fault.code) << result.err;

  const std::string failure = "Runtime error " + std::to_string(fault.code) + " at ";
  const std::string systemLog = ReadFile(SystemLog());
  const std::string pagerLog = ReadFile(PagerLog());
  for (const std::string* log : {&systemLog, &pagerLog}) {
    EXPECT_TRUE(log->ends_with("\r\n")) << "a torn line:\n" << *log;
  }
  EXPECT_EQ(systemLog.find("Carrier lost."), std::string::npos) << systemLog;
  if (fault.code != 0) {
    const std::string file = TargetFile().filename().string() + " in ";
    EXPECT_NE(result.err.find(failure), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(file), std::string::npos) << result.err;
    EXPECT_NE(systemLog.find(failure), std::string::npos) << systemLog;
    EXPECT_EQ(caller.Received().find("Error while opening"), std::string::npos);
    EXPECT_EQ(caller.Received().find("Please check this out"), std::string::npos);
  }
  switch (fault.target) {
    case Target::Record:
      if (fs::is_regular_file(RecordPath()) && fault.code == kDosAccessDenied) {
        EXPECT_TRUE(site.BoardFile("EXITINFO.BBS") == recordBefore) << "the board's copy changed";
      }
      break;
    case Target::PagerLog:
      EXPECT_EQ(pagerLog, pagerLogBefore) << "the line that did not fit was not cut back";
      // The reason never reached the record: the failure came first, and the record went back.
      ExpectOnlyTheRunsFieldsDiffer(recordBefore, site.BoardFile("EXITINFO.BBS"));
      break;
    case Target::SystemLog: {
      EXPECT_EQ(systemLog, systemLogBefore) << "the line that did not fit was not cut back";
      EXPECT_NE(pagerLog.find("REASON ENTERED FOR CHAT: help\r\n"), std::string::npos) << pagerLog;
      const auto record = FromBytes<ExitInfoRecord>(site.BoardFile("EXITINFO.BBS"));
      EXPECT_EQ(record.PageReason.view(), "help");
      EXPECT_EQ(record.WantsChat, 1);
      break;
    }
  }
}

std::string ReplaceByADirectory(FailedWrites& test) {
  fs::remove(test.RecordPath());
  fs::create_directory(test.RecordPath());
  return {};
}

// Root writes to a file of any mode: for root the file is made read-only as a disk is.
std::string MakeReadOnly(FailedWrites& test) {
  if (RunningAsRoot()) {
    test.readOnly.emplace(test.RecordPath());
    return test.readOnly->Problem();
  }
  fs::permissions(test.RecordPath(), fs::perms::owner_read | fs::perms::group_read);
  return {};
}

std::string Remove(FailedWrites& test) {
  fs::remove(test.RecordPath());
  return {};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedWrites,
    ::testing::Values(
        FailedWrite{"RecordReplacedByADirectory", Target::Record, Disk::None, ReplaceByADirectory,
                    kDosAccessDenied},
        FailedWrite{"RecordReadOnly", Target::Record, Disk::None, MakeReadOnly, kDosAccessDenied},
        FailedWrite{"RecordGone", Target::Record, Disk::None, Remove, kDosFileNotFound},
        // The record is 2363 bytes: the limit stops its write-back part way.
        FailedWrite{"RecordAtTheFileSizeLimit", Target::Record, Disk::None,
                    [](FailedWrites& test) { return test.LimitFileSize(2000); }, kDosWriteError},
        FailedWrite{"PagerLogAtTheFileSizeLimit", Target::PagerLog, Disk::None,
                    [](FailedWrites& test) { return test.LimitTargetsSize(); }, kDosWriteError},
        FailedWrite{"SystemLogAtTheFileSizeLimit", Target::SystemLog, Disk::None,
                    [](FailedWrites& test) { return test.LimitTargetsSize(); }, 0},
        FailedWrite{"PagerLogOnAFullDisk", Target::PagerLog, Disk::Door,
                    [](FailedWrites& test) { return test.FillTheDisk(); }, kDosWriteError},
        FailedWrite{"SystemLogOnAFullDisk", Target::SystemLog, Disk::Board,
                    [](FailedWrites& test) { return test.FillTheDisk(); }, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
