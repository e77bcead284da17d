// The built program with one of the files it opens damaged as a file system damages it: a FIFO
// with nobody at its other end, /dev/zero through a symbolic link, the file's bytes followed by
// zeros to a terabyte (a sparse giant), a directory. The caller is on a pty. Whatever the damage,
// the door never hangs and never spins: it either ends by itself the way the file's rules say (as
// with the file missing, or with a run-time failure whose line is in the board's log), or it
// goes on to where the caller can act, and then SIGTERM ends it at once. The caller's record is
// written back whenever the door read it, and the damaged file is left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/records.h"
#include "harness/caller_line.h"
#include "harness/door_site.h"
#include "harness/process.h"
#include "harness/wait.h"
#include "pager/page_fixture.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

enum class Damage { kFifo, kEndlessDevice, kSparseGiant, kDirectory };

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::kFifo:
      return "fifo";
    case Damage::kEndlessDevice:
      return "/dev/zero";
    case Damage::kSparseGiant:
      return "sparse giant";
    case Damage::kDirectory:
      return "directory";
  }
  return "?";
}

// How the door may end with the file damaged.
enum class End {
  kGoesOn,          // it reaches the point where the caller acts; SIGTERM ends it there
  kAsMissing,       // it ends by itself, as it does with the file missing
  kRunTimeFailure,  // it ends by itself with a run-time failure, the record written back
  kSendsIt,         // it sends the whole long screen; SIGTERM ends it meanwhile
};

struct DamagedFile {
  const char* name;
  const char* path;  // below the site's directory
  // The texts of which one shows once the door has read the file, after the reason is given;
  // none: the reason field itself.
  std::vector<std::string> shownAfterTheReason;
  End refused;  // a FIFO or a directory
  End endless;  // /dev/zero
  End giant;    // the file's bytes, then zeros to a terabyte
};

const std::vector<std::string> kPageOrNotNow = {"[S10F1]", "[NOTNOW]"};

const DamagedFile kFiles[] = {
    {"ExitInfo", "board/EXITINFO.BBS", {}, End::kAsMissing, End::kAsMissing, End::kGoesOn},
    {"DorInfo", "board/DORINFO1.DEF", {}, End::kAsMissing, End::kAsMissing, End::kGoesOn},
    {"ConfigRa", "board/CONFIG.RA", {}, End::kAsMissing, End::kAsMissing, End::kGoesOn},
    {"UserOn", "board/USERON.BBS", {}, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"ModemRa", "board/MODEM.RA", {}, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"LanguageRa", "board/LANGUAGE.RA", {}, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"Ral", "board/ENGLISH.RAL", {}, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"SystemLog", "board/RA.LOG", {}, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"PageStat", "board/PAGESTAT.RA", kPageOrNotNow, End::kGoesOn, End::kGoesOn, End::kGoesOn},
    {"DieZombCfg", "door/DIE_ZOMB.CFG", {}, End::kAsMissing, End::kAsMissing, End::kGoesOn},
    {"PagerLog", "door/ZOMB.LOG", {}, End::kRunTimeFailure, End::kGoesOn, End::kGoesOn},
    {"NoPage", "door/NOPAGE.DAT", {}, End::kRunTimeFailure, End::kRunTimeFailure, End::kGoesOn},
    {"MainScreen", "door/ANSIS/ZOMBAIN.ANS", {}, End::kGoesOn, End::kGoesOn, End::kSendsIt},
    {"Frame",
     "door/ANSIS/9ANIM1.ANS",
     {"[S9F1]"},
     End::kRunTimeFailure,
     End::kRunTimeFailure,
     End::kGoesOn},
};

End EndFor(const DamagedFile& file, Damage damage) {
  switch (damage) {
    case Damage::kEndlessDevice:
      return file.endless;
    case Damage::kSparseGiant:
      return file.giant;
    case Damage::kFifo:
    case Damage::kDirectory:
      break;
  }
  return file.refused;
}

// Long enough for a door slowed by the sanitizers on a loaded machine, far from a hang; the
// door's own goal is a tenth of a second.
constexpr std::chrono::milliseconds kSignalPatience{10000};
constexpr std::uint64_t kGiant = std::uint64_t{1} << 40;

// The first `n` bytes of a file (a giant is never read whole).
std::string Head(const fs::path& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void DamageFile(const fs::path& path, Damage damage) {
  switch (damage) {
    case Damage::kFifo:
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
      break;
    case Damage::kEndlessDevice:
      fs::remove(path);
      fs::create_symlink("/dev/zero", path);
      break;
    case Damage::kSparseGiant:
      if (!fs::exists(path)) WriteFile(path, "");
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kGiant)), 0);
      break;
    case Damage::kDirectory:
      fs::remove(path);
      fs::create_directory(path);
      break;
  }
}

bool ReasonFieldShown(CallerLine& caller) {
  return caller.WaitForScreen(
      [](const CallerScreen& screen) { return FieldReady(screen, kPageReasonField); },
      Deadline(std::chrono::milliseconds(0)));
}

// How a run came to rest: the door ended by itself (with its result), or it waits where the
// caller acts (or, with a long screen, is sending it).
struct Rest {
  bool ended = false;
  ProcessResult result;
  std::string firstError;  // the first line on stderr
  bool recordWrittenBack = false;
};

class DamagedFileEndToEnd : public ::testing::TestWithParam<DamagedFile> {
 protected:
  // A board of one remote ANSI caller that pages at any hour, and the page's own screens.
  void MakeSite(DoorSite& site) {
    site.InstallDoor();
    site.InstallPageScreens();
    site.MakeBoard(R"({
      "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG"},
      "exitinfo": {"UserName": "Jane Caller", "Handle": "JC", "BaudRate": 19200,
                   "Attribute1": 8},
      "dorinfo": {"ComPort": 1},
      "useron": [{"OnName": "Jane Caller", "OnLine": 2}]
    })");
    WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({.frameDelayMs = 20}));
    WriteFile(site.Board() / "PAGESTAT.RA", "3\r\n");
  }

  // Starts the door and waits until it ends by itself or comes to rest; a door that does
  // neither within the patience of the harness hangs or spins.
  Rest RunToRest(DoorSite& site, CallerLine& caller, std::unique_ptr<ChildProcess>& door,
                 End expected) {
    const DamagedFile& file = GetParam();
    door = site.StartDoor(caller);
    Rest rest;
    const auto atRest = [&] {
      if (door->Ended()) return true;
      if (expected == End::kSendsIt) return caller.Received().size() > (1u << 20);
      return ReasonFieldShown(caller);
    };
    if (!Eventually(atRest)) {
      ADD_FAILURE() << "the door neither ended nor came to rest";
      return rest;
    }
    if (!door->Ended() && expected != End::kSendsIt && !file.shownAfterTheReason.empty()) {
      caller.Type("help\r");
      const bool shown = Eventually([&] {
        if (door->Ended()) return true;
        const std::string received = caller.Received();
        for (const std::string& text : file.shownAfterTheReason) {
          if (received.find(text) != std::string::npos) return true;
        }
        return false;
      });
      if (!shown) ADD_FAILURE() << "the door neither ended nor went on after the reason";
    }
    rest.ended = door->Ended();
    if (rest.ended) {
      rest.result = door->Wait();
      rest.firstError = rest.result.err.substr(0, rest.result.err.find('\n'));
    }
    return rest;
  }

  // The run with the file missing, which a damaged file that counts as missing must match.
  Rest RunWithTheFileMissing() {
    DoorSite site;
    MakeSite(site);
    fs::remove(site.Board().parent_path() / GetParam().path);
    CallerLine caller;
    std::unique_ptr<ChildProcess> door;
    Rest rest = RunToRest(site, caller, door, End::kGoesOn);
    if (!rest.ended) ExpectSigtermEnds(site, *door);
    rest.recordWrittenBack = WrittenBack(site);
    return rest;
  }

  // The caller's record holds the time of the run: the door wrote it back.
  static bool WrittenBack(const DoorSite& site) {
    const fs::path path = site.Board() / "EXITINFO.BBS";
    if (!fs::is_regular_file(path)) return false;  // the damaged record itself
    const std::string bytes = Head(path, sizeof(ExitInfoRecord));
    if (bytes.size() != sizeof(ExitInfoRecord)) return false;
    const auto record = FromBytes<ExitInfoRecord>(bytes);
    return record.UserName.view() == "Jane Caller" && record.TimeOfCreation.size() == 5;
  }

  // The door at rest ends on SIGTERM at once, through its shut-down, the record written back.
  static void ExpectSigtermEnds(const DoorSite& site, ChildProcess& door) {
    door.Signal(SIGTERM);
    const ProcessResult result = door.Wait(Deadline(kSignalPatience));
    ASSERT_FALSE(result.timedOut) << "SIGTERM was not acted on";
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(WrittenBack(site)) << "the record did not go back";
  }
};

TEST_P(DamagedFileEndToEnd, NeverHangsAndEndsAsTheFilesRulesSay) {
  const DamagedFile& file = GetParam();
  const Rest missing = RunWithTheFileMissing();
  for (const Damage damage :
       {Damage::kFifo, Damage::kEndlessDevice, Damage::kSparseGiant, Damage::kDirectory}) {
    SCOPED_TRACE(DamageName(damage));
    const End expected = EndFor(file, damage);
    DoorSite site;
    MakeSite(site);
    const fs::path damaged = site.Board().parent_path() / file.path;
    ASSERT_NO_FATAL_FAILURE(DamageFile(damaged, damage));
    CallerLine caller;
    std::unique_ptr<ChildProcess> door;
    const Rest rest = RunToRest(site, caller, door, expected);
    switch (expected) {
      case End::kAsMissing:
        ASSERT_EQ(rest.ended, missing.ended) << rest.result.err;
        if (rest.ended) {
          EXPECT_EQ(rest.result.exited, missing.result.exited);
          EXPECT_EQ(rest.result.code, missing.result.code) << rest.result.err;
          EXPECT_EQ(rest.firstError, missing.firstError);
          EXPECT_EQ(WrittenBack(site), missing.recordWrittenBack);
        } else {
          ExpectSigtermEnds(site, *door);
        }
        break;
      case End::kRunTimeFailure: {
        ASSERT_TRUE(rest.ended) << "the door went on";
        EXPECT_TRUE(rest.result.exited);
        EXPECT_GE(rest.result.code, 2) << rest.result.err;
        const std::string log = site.BoardFile("RA.LOG");
        EXPECT_NE(log.find("Runtime error " + std::to_string(rest.result.code) + " at "),
                  std::string::npos)
            << log;
        EXPECT_TRUE(WrittenBack(site)) << "the record did not go back";
        break;
      }
      case End::kGoesOn:
      case End::kSendsIt:
        ASSERT_FALSE(rest.ended) << "ended with " << rest.result.code << ": " << rest.result.err;
        ExpectSigtermEnds(site, *door);
        break;
    }
    // The damage is as it was: the door replaced nothing.
    switch (damage) {
      case Damage::kFifo:
        EXPECT_TRUE(fs::is_fifo(damaged));
        break;
      case Damage::kEndlessDevice:
        EXPECT_EQ(fs::read_symlink(damaged), "/dev/zero");
        break;
      case Damage::kSparseGiant:
        EXPECT_GE(fs::file_size(damaged), kGiant);
        break;
      case Damage::kDirectory:
        EXPECT_TRUE(fs::is_directory(damaged));
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFile, DamagedFileEndToEnd, ::testing::ValuesIn(kFiles),
                         [](const ::testing::TestParamInfo<DamagedFile>& file) {
                           return std::string(file.param.name);
                         });

// A board of today's kind (DOOR.SYS alone) whose nimb.toml names the system log and the
// language file. A log that cannot take a line (a FIFO, a directory) fails the start, naming
// log.path and what the file is; a log it can append to (a device, a giant file) and a damaged
// language (the built-in texts stand in) let the door go on, and SIGTERM ends it at once. Such
// a board gets no record back.
TEST(DamagedSettingsFileEndToEnd, TheLogAndTheLanguageNimbTomlNamesNeverHoldTheDoor) {
  for (const char* named : {"node.log", "LANG.RAL"}) {
    for (const Damage damage :
         {Damage::kFifo, Damage::kEndlessDevice, Damage::kSparseGiant, Damage::kDirectory}) {
      SCOPED_TRACE(std::string(named) + " " + DamageName(damage));
      DoorSite site;
      site.InstallDoor();
      site.InstallPageScreens();
      site.MakeDropFileBoard("--doorsys", R"({"caller": {
          "name": "Dora Door", "alias": "DD", "security": 42, "minutes": 37,
          "connection": "serial", "port": 1, "node": 2}})");
      WriteFile(site.Door() / "DIE_ZOMB.CFG", PageConfig({.frameDelayMs = 20}));
      site.BuildLanguage(fs::path(SOURCE_ROOT) / "share" / "ENGLISH.TXT", "LANG.RAL");
      fs::rename(site.Board() / "LANG.RAL", site.Door() / "LANG.RAL");
      WriteFile(site.Door() / "nimb.toml",
                "[log]\npath = \"" + (site.Door() / "node.log").string() +
                    "\"\n[language]\nfile = \"" + (site.Door() / "LANG.RAL").string() + "\"\n");
      ASSERT_NO_FATAL_FAILURE(DamageFile(site.Door() / named, damage));
      CallerLine caller;
      auto door = site.StartDoor(caller);
      ASSERT_TRUE(Eventually([&] { return door->Ended() || ReasonFieldShown(caller); }))
          << "the door neither ended nor came to rest";
      const bool logRefused = std::string(named) == "node.log" &&
                              (damage == Damage::kFifo || damage == Damage::kDirectory);
      if (logRefused) {
        const ProcessResult result = door->Wait(Deadline(kSignalPatience));
        EXPECT_EQ(result.code, 1) << result.err;
        EXPECT_NE(
            result.err.find("log.path \"" + (site.Door() / "node.log").string() +
                            "\" cannot be written: " +
                            (damage == Damage::kFifo ? "a FIFO" : "a directory") + ", not a file"),
            std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(site.Board() / "EXITINFO.BBS"));
        continue;
      }
      ASSERT_FALSE(door->Ended()) << door->Wait().err;
      door->Signal(SIGTERM);
      const ProcessResult result = door->Wait(Deadline(kSignalPatience));
      ASSERT_FALSE(result.timedOut) << "SIGTERM was not acted on";
      EXPECT_TRUE(result.exited);
      EXPECT_EQ(result.code, 0) << result.err;
      EXPECT_FALSE(fs::exists(site.Board() / "EXITINFO.BBS"));
    }
  }
}

}  // namespace
}  // namespace nimb::test
