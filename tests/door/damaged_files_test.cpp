// Every file the door reads, damaged in every way a disk or a careless sysop damages it: empty,
// cut short at several points, overlong, random bytes, unreadable, a directory, a FIFO or
// /dev/zero in its place, its bytes followed by zeros to a terabyte (a sparse giant).
// Each row runs the door on the simulated platform through start-up, every data code (which
// reads the message base, the user base and the group files) and the pager to its end, and
// checks that the run ends with the outcome the file's rules give: the door goes on (the file
// skipped or its default taken), or it ends with a run-time failure whose line is in the
// system log and with the caller's record written back. Run under the sanitizers, a read past
// a buffer is a failure too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/records.h"
#include "harness/page_frames.h"
#include "harness/pager_fixture.h"

namespace nimb::test {
namespace {

enum class Damage {
  Empty,
  CutToOne,
  CutToHalf,
  CutByOne,
  Overlong,
  Random,
  Unreadable,
  Directory,
  Fifo,
  EndlessDevice,
  SparseGiant,
};

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::Empty:
      return "Empty";
    case Damage::CutToOne:
      return "CutToOne";
    case Damage::CutToHalf:
      return "CutToHalf";
    case Damage::CutByOne:
      return "CutByOne";
    case Damage::Overlong:
      return "Overlong";
    case Damage::Random:
      return "Random";
    case Damage::Unreadable:
      return "Unreadable";
    case Damage::Directory:
      return "Directory";
    case Damage::Fifo:
      return "Fifo";
    case Damage::EndlessDevice:
      return "EndlessDevice";
    case Damage::SparseGiant:
      return "SparseGiant";
  }
  return "?";
}

constexpr Damage kDamages[] = {Damage::Empty,         Damage::CutToOne,   Damage::CutToHalf,
                               Damage::CutByOne,      Damage::Overlong,   Damage::Random,
                               Damage::Unreadable,    Damage::Directory,  Damage::Fifo,
                               Damage::EndlessDevice, Damage::SparseGiant};

struct BoardFile {
  const char* name;      // for the case's name
  const char* hostPath;  // below the drive's root
  const char* dosPath;   // as the door opens it
  bool dropFileBoard;    // a board of today's kind: no CONFIG.RA, no EXITINFO.BBS
};

const BoardFile kBoardFiles[] = {
    {"ConfigRa", "RA/CONFIG.RA", "C:\\RA\\CONFIG.RA", false},
    {"ModemRa", "RA/MODEM.RA", "C:\\RA\\MODEM.RA", false},
    {"ExitInfo", "RA/EXITINFO.BBS", "C:\\RA\\EXITINFO.BBS", false},
    {"DorInfo", "RA/DORINFO1.DEF", "C:\\RA\\DORINFO1.DEF", false},
    {"UserOn", "RA/USERON.BBS", "C:\\RA\\USERON.BBS", false},
    {"Limits", "RA/LIMITS.RA", "C:\\RA\\LIMITS.RA", false},
    {"LanguageRa", "RA/LANGUAGE.RA", "C:\\RA\\LANGUAGE.RA", false},
    {"Ral", "RA/ENGLISH.RAL", "C:\\RA\\ENGLISH.RAL", false},
    {"DieZombCfg", "DOOR/DIE_ZOMB.CFG", "C:\\DOOR\\DIE_ZOMB.CFG", false},
    {"NoPage", "DOOR/NOPAGE.DAT", "C:\\DOOR\\NOPAGE.DAT", false},
    {"MsgInfo", "RA/MSGINFO.BBS", "C:\\RA\\MSGINFO.BBS", false},
    {"Users", "RA/USERS.BBS", "C:\\RA\\USERS.BBS", false},
    {"FileGroups", "RA/FGROUPS.RA", "C:\\RA\\FGROUPS.RA", false},
    {"MessageGroups", "RA/MGROUPS.RA", "C:\\RA\\MGROUPS.RA", false},
    {"PageStat", "RA/PageStat.RA", "C:\\RA\\PAGESTAT.RA", false},
    {"MainScreen", "DOOR/ANSIS/ZOMBAIN.ANS", "C:\\DOOR\\ANSIS\\ZOMBAIN.ANS", false},
    {"Door32", "RA/DOOR32.SYS", "C:\\RA\\DOOR32.SYS", true},
    {"DoorSys", "RA/DOOR.SYS", "C:\\RA\\DOOR.SYS", true},
    {"DorInfoAlone", "RA/DORINFO1.DEF", "C:\\RA\\DORINFO1.DEF", true},
    {"NimbToml", "DOOR/nimb.toml", "C:\\DOOR\\NIMB.TOML", true},
};

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 generator(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// The file's bytes as damaged; a file the board does not give is damaged from 64 bytes of its
// own (a record's worth of random bytes).
std::string Damaged(Damage damage, std::string intact, unsigned seed) {
  if (intact.empty()) intact = RandomBytes(64, seed + 1);
  switch (damage) {
    case Damage::Empty:
      return {};
    case Damage::CutToOne:
      return intact.substr(0, 1);
    case Damage::CutToHalf:
      return intact.substr(0, intact.size() / 2);
    case Damage::CutByOne:
      return intact.substr(0, intact.size() - 1);
    case Damage::Overlong:
      return intact + RandomBytes(70'000, seed);
    case Damage::Random:
      return RandomBytes(intact.size(), seed);
    case Damage::Unreadable:
    case Damage::Directory:
    case Damage::Fifo:
    case Damage::EndlessDevice:
    case Damage::SparseGiant:
      return intact;
  }
  return intact;
}

// Every Ctrl-K and Ctrl-F data code.
std::string EveryDataCode() {
  std::string text;
  for (int code = 0x21; code < 0x7F; ++code) {
    text += {'\x0B', static_cast<char>(code), '\x06', static_cast<char>(code)};
  }
  return text;
}

// One door run on a board with one file damaged.
class DamagedRun {
 public:
  // Runs the door with the file damaged; returns the exit code.
  int RunWith(const BoardFile& file, Damage damage, unsigned seed) {
    auto& sim = fixture.sim;
    auto& board = fixture.board;
    board.exitInfo.BaudRate = 19200;
    board.exitInfo.Attribute1 = 0x08;
    board.config.MessageBaseDir = "C:\\RA\\";
    if (file.dropFileBoard) {
      board.writeConfig = false;
      board.writeExitInfo = false;
      board.writeModem = false;
      board.dorInfo.reset();
      sim.os.UnsetEnv("RA");
    }
    board.WriteTo(sim.os);
    if (file.dropFileBoard && std::string(file.name) != "NimbToml") {
      // The drop file names a local caller, so no line is opened.
      sim.os.WriteFile(file.hostPath,
                       std::string(file.name) == "Door32"
                           ? "0\r\n0\r\n0\r\nX\r\n1\r\nJane Caller\r\nJC\r\n50\r\n42\r\n1\r\n1\r\n"
                           : std::string());
    }
    WritePageScreens([&](const std::string& name, const std::string& bytes) {
      sim.os.WriteFile("DOOR/ANSIS/" + name, bytes);
    });
    const std::string path = sim.os.Root() + "/" + file.hostPath;
    std::string intact = std::filesystem::exists(path) ? sim.os.ReadFile(file.hostPath) : "";
    if (damage == Damage::Directory) {
      std::filesystem::remove(path);
      std::filesystem::create_directories(path);
    } else if (damage == Damage::Fifo) {
      std::filesystem::remove(path);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (damage == Damage::EndlessDevice) {
      std::filesystem::remove(path);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::filesystem::create_symlink("/dev/zero", path);
    } else {
      sim.os.WriteFile(file.hostPath, Damaged(damage, intact, seed));
      if (damage == Damage::SparseGiant) {
        EXPECT_EQ(truncate(path.c_str(), 1LL << 40), 0);
      }
    }
    if (damage == Damage::Unreadable) {
      const std::string dosPath = file.dosPath;
      sim.os.beforeFileOperation = [dosPath](std::string_view opened) {
        return std::equal(opened.begin(), opened.end(), dosPath.begin(), dosPath.end(),
                          [](char a, char b) { return std::toupper(a) == std::toupper(b); })
                   ? 5  // access denied
                   : 0;
      };
    }
    sim.keyboard.Type("\r");
    sim.line.Type("\r\r\r\r");
    fixture.door = std::make_unique<Door>(sim.platform);
    fixture.pager = std::make_unique<zombrel::Pager>(*fixture.door);
    Door& door = *fixture.door;
    return door.Run([&] {
      door.DoorStart();
      door.Out.Write(EveryDataCode());
      fixture.pager->PagerMain();
    });
  }

  PagerFixture fixture;
};

// What a file's rules allow when it is damaged.
enum class Rule {
  // Optional, or read with defaults where it is short: the door goes on, never a run-time
  // failure.
  GoesOn,
  // The pager's own files and the board's records the door cannot do without: any end is
  // allowed, a run-time failure among them.
  MayFail,
};

Rule RuleOf(const BoardFile& file) {
  static const std::set<std::string> optional = {
      "ModemRa", "DorInfo",    "UserOn",        "Limits",   "LanguageRa", "Ral",      "MsgInfo",
      "Users",   "FileGroups", "MessageGroups", "PageStat", "MainScreen", "ExitInfo", "ConfigRa"};
  return optional.contains(file.name) ? Rule::GoesOn : Rule::MayFail;
}

bool IsRuntimeFailure(int code) {
  return code >= 2;
}

TEST(DamagedFileTest, EveryFileInEveryDamageEndsAsItsRulesSay) {
  unsigned seed = 17;
  for (const BoardFile& file : kBoardFiles) {
    for (const Damage damage : kDamages) {
      SCOPED_TRACE(std::string(file.name) + " " + DamageName(damage));
      DamagedRun row;
      const int code = row.RunWith(file, damage, ++seed);
      const std::string log = row.fixture.SystemLog();
      if (RuleOf(file) == Rule::GoesOn) {
        EXPECT_FALSE(IsRuntimeFailure(code)) << code;
      }
      if (IsRuntimeFailure(code)) {
        // The failure is named in the system log, and the record still goes back.
        EXPECT_NE(log.find("Runtime error " + std::to_string(code) + " at "), std::string::npos)
            << log;
        EXPECT_NE(log.find("within door, back to the BBS."), std::string::npos) << log;
        if (!file.dropFileBoard) {
          EXPECT_EQ(row.fixture.ExitInfoBytes().size(), sizeof(ExitInfoRecord));
        }
      } else {
        EXPECT_EQ(log.find("Runtime error"), std::string::npos) << log;
      }
    }
  }
}

// The rules that name a damage: a DIE_ZOMB.CFG that cannot be opened (a FIFO and /dev/zero
// included) is a missing one (a start-up failure, exit code 1, before the system log is
// written); a NOPAGE.DAT that cannot be read is an input/output error on the pager's own file, a
// run-time failure.
TEST(DamagedFileTest, ThePagersOwnFilesWhenTheyCannotBeOpened) {
  const BoardFile& config = kBoardFiles[8];
  const BoardFile& noPage = kBoardFiles[9];
  ASSERT_EQ(std::string(config.name), "DieZombCfg");
  ASSERT_EQ(std::string(noPage.name), "NoPage");
  for (const Damage damage :
       {Damage::Unreadable, Damage::Directory, Damage::Fifo, Damage::EndlessDevice}) {
    SCOPED_TRACE(DamageName(damage));
    DamagedRun missingConfig;
    EXPECT_EQ(missingConfig.RunWith(config, damage, 1), kExitStartFailed);
    EXPECT_EQ(missingConfig.fixture.SystemLog().find("Runtime error"), std::string::npos);
    DamagedRun unreadableList;
    EXPECT_TRUE(IsRuntimeFailure(unreadableList.RunWith(noPage, damage, 1)));
  }
}

}  // namespace
}  // namespace nimb::test
