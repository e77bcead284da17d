// The operating system seen through the simulated and the POSIX platform: the environment,
// existence of files, the current directory in DOS form, and the simulation's injected faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_os.h"
#include "platform/sim/sim_os.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;

// Checks how SimOs and PosixOs look up environment variables, find files and show the current
// directory, and how SimOs makes a chosen file operation fail. Drives come from NIMB_DRIVE_
// variables, read anew as needed: changing one alters how the same directory is shown. The PosixOs
// tests change the real environment and working directory of the process, so their fixtures undo
// this in their destructors.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Letter case is ignored but the whole name must match: neither NIMBCHA, one letter short, nor
// NIMBCHATS, one too long, finds NimbChat.
TEST(SimOsEnv, NamesMatchWhateverTheirLetterCase) {
  SimOs os;
  os.SetEnv("NimbChat", "on");
  os.SetEnv("RA", "C:\\RA");
  const struct {
    const char* name;
    std::optional<std::string> value;
  } cases[] = {
      {"NimbChat", "on"},
      {"NIMBCHAT", "on"},
      {"nimbchat", "on"},
      {"ra", "C:\\RA"},
      {"RA", "C:\\RA"},
      {"NIMBCHA", std::nullopt},
      {"NIMBCHATS", std::nullopt},
      {"R", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os.GetEnv(c.name), c.value);
  }
  // Removed under one spelling and looked up under another, so no copy may remain under a
  // different case.
  os.UnsetEnv("NimbChat");
  EXPECT_EQ(os.GetEnv("NIMBCHAT"), std::nullopt);
}

// A variable of the real environment, named for this process alone, removed afterwards.
class PosixOsEnv : public ::testing::Test {
 protected:
  PosixOsEnv() : name_("Zombrel_Env_Test_" + std::to_string(getpid())) {
    // The mixed-case name differs from both its upper and lower forms, and the value has an "=" of
    // its own, so only the first one ends the name.
    setenv(name_.c_str(), "a=b c", 1);
  }
  ~PosixOsEnv() override { unsetenv(name_.c_str()); }

  static std::string Upper(std::string s) {
    // The inner cast matters: toupper is undefined for negative values other than EOF, which a
    // plain char above 127 can become.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  std::string name_;
  PosixOs os;
};

// The environment holds the text "name=a=b c". The last row asks for "NAME=a", which a search that
// merely compared the text before some "=" would wrongly find.
TEST_F(PosixOsEnv, NamesMatchWhateverTheirLetterCase) {
  const struct {
    std::string name;
    std::optional<std::string> value;
  } cases[] = {
      {name_, "a=b c"},
      {Upper(name_), "a=b c"},
      {Lower(name_), "a=b c"},
      {name_.substr(0, name_.size() - 1), std::nullopt},
      {name_ + "X", std::nullopt},
      {Upper(name_) + "=a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(os.GetEnv(c.name), c.value);
  }
}

class SimOsFiles : public ::testing::Test {
 protected:
  SimOsFiles() {
    os.WriteFile("RA/CONFIG.RA", "config");
    os.WriteFile("NODE2/DORINFO1.DEF", "dorinfo");
    fs::create_directories(fs::path(os.Root()) / "DOOR" / "ANSIS");
  }

  SimOs os;
};

TEST_F(SimOsFiles, FileExistsOnlyForFiles) {
  // Moves away from the root so that the two relative rows are resolved against NODE2.
  ASSERT_TRUE(os.ChangeDir("C:\\NODE2"));
  const struct {
    const char* path;
    bool exists;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", true},
      {"c:\\ra\\config.ra", true},
      {"DORINFO1.DEF", true},
      {"..\\RA\\CONFIG.RA", true},
      {"C:\\RA", false},
      {"C:\\DOOR\\ANSIS", false},
      {"C:\\", false},
      {"C:\\RA\\MISSING.RA", false},
      {"C:\\NODIR\\CONFIG.RA", false},
      {"Q:\\RA\\CONFIG.RA", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(os.FileExists(c.path), c.exists);
  }
}

TEST_F(SimOsFiles, FileExistsWhateverLocksOthersHold) {
  OpenResult held = os.Open("C:\\RA\\CONFIG.RA", FileAccess::ReadWrite, ShareMode::DenyAll,
                            Disposition::OpenExisting);
  ASSERT_TRUE(held);
  // The answer must not depend on winning a lock, which the deny-all holder would refuse.
  EXPECT_TRUE(os.FileExists("C:\\RA\\CONFIG.RA"));
}

TEST_F(SimOsFiles, CurrentDirIsInDosForm) {
  EXPECT_EQ(os.CurrentDir(), "C:\\");
  const struct {
    const char* change;
    std::string current;
  } steps[] = {
      {"C:\\ra", "C:\\RA"},  // the entry's own spelling
      {"..\\door\\ansis", "C:\\DOOR\\ANSIS"},
      {"C:\\NODE2\\", "C:\\NODE2"},
      {"..", "C:\\"},
      {"door", "C:\\DOOR"},
  };
  // Each step starts where the one before ended: "..\door\ansis" is taken from C:\RA, and ".."
  // from C:\NODE2.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.change);
    EXPECT_TRUE(os.ChangeDir(s.change));
    EXPECT_EQ(os.CurrentDir(), s.current);
  }
  // Outside every drive mapping: the host path with backslashes and no drive.
  os.UnsetEnv("NIMB_DRIVE_C");
  // The directory has not moved since the last step; only the mapping that gave it a drive is
  // gone.
  EXPECT_EQ(os.CurrentDir(), Backslashed(os.Root()) + "\\DOOR");
  os.SetEnv("NIMB_DRIVE_D", os.Root() + "/DOOR");
  // The mapped directory is the current one itself, so it shows as the root of D: with nothing
  // after it.
  EXPECT_EQ(os.CurrentDir(), "D:\\");
}

TEST_F(SimOsFiles, ChangeDirThatFailsLeavesTheCurrentDirAlone) {
  ASSERT_TRUE(os.ChangeDir("C:\\RA"));
  // Covers a missing directory, a plain file and an unmapped drive, in absolute and relative form
  // where both exist.
  for (const char* path : {"C:\\MISSING", "MISSING", "C:\\RA\\CONFIG.RA", "CONFIG.RA", "Q:\\"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(os.ChangeDir(path));
    EXPECT_EQ(os.CurrentDir(), "C:\\RA");
    // Shows that relative names are still resolved in RA, not just that the reported text is
    // unchanged.
    EXPECT_TRUE(os.FileExists("CONFIG.RA"));
  }
}

TEST_F(SimOsFiles, InjectedFaultFailsTheOperationBeforeItTouchesTheFile) {
  std::vector<std::string> seen;
  // The hook gets the DOS path before the operation runs; any result but kDosOk becomes that
  // operation's error.
  os.beforeFileOperation = [&seen](std::string_view path) {
    seen.emplace_back(path);
    if (path.find("LOCKED") != std::string_view::npos) return kDosAccessDenied;
    if (path.find("GONE") != std::string_view::npos) return kDosPathNotFound;
    return kDosOk;
  };
  // WriteFile, ReadFile and Exists go past the hook, so the test can prepare and inspect files
  // without adding to the list or the count.
  os.WriteFile("RA/LOCKED.DAT", "locked");
  const int before = os.FileOperations();

  OpenResult replaced = os.Open("C:\\RA\\LOCKED.DAT", FileAccess::Write, ShareMode::DenyNone,
                                Disposition::CreateTruncate);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(replaced.error, kDosAccessDenied);
  // The fault has to strike before the truncation, or the old contents would be lost.
  EXPECT_EQ(os.ReadFile("RA/LOCKED.DAT"), "locked");

  EXPECT_EQ(os.Delete("C:\\RA\\LOCKED.DAT"), kDosAccessDenied);
  EXPECT_TRUE(os.Exists("RA/LOCKED.DAT"));

  OpenResult created = os.Open("C:\\RA\\GONE.DAT", FileAccess::Write, ShareMode::DenyNone,
                               Disposition::CreateTruncate);
  EXPECT_EQ(created.error, kDosPathNotFound);
  EXPECT_FALSE(os.Exists("RA/GONE.DAT"));

  EXPECT_TRUE(os.Open("C:\\RA\\CONFIG.RA", FileAccess::Read, ShareMode::DenyWrite,
                      Disposition::OpenExisting));
  EXPECT_EQ(os.Delete("C:\\RA\\CONFIG.RA"), kDosOk);
  EXPECT_FALSE(os.Exists("RA/CONFIG.RA"));

  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\RA\\LOCKED.DAT", "C:\\RA\\LOCKED.DAT",
                                            "C:\\RA\\GONE.DAT", "C:\\RA\\CONFIG.RA",
                                            "C:\\RA\\CONFIG.RA"}));
  // Three openings and two deletions; the ones that were made to fail count as well.
  EXPECT_EQ(os.FileOperations() - before, 5);

  // The hook refers to a local list that ends before the fixture's os does, so it is taken out
  // here. The same deletion then succeeds, which shows the fault came from the hook.
  os.beforeFileOperation = nullptr;
  EXPECT_EQ(os.Delete("C:\\RA\\LOCKED.DAT"), kDosOk);
}

// The real current directory, put back after each test.
class PosixOsDirs : public ::testing::Test {
 protected:
  PosixOsDirs() : saved_(fs::current_path()) {
    fs::create_directories(fs::path(scratch_.Root()) / "RA");
    // getcwd gives the directory without symbolic links; so must the mapping.
    setenv(drive_.c_str(), fs::canonical(scratch_.Root()).c_str(), 1);
  }
  ~PosixOsDirs() override {
    unsetenv(drive_.c_str());
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time scratch_ goes.
    fs::current_path(saved_);
  }

  fs::path saved_;
  SimOs scratch_;  // only for its temporary directory
  // Initialized before the constructor body runs, which already needs it for setenv.
  const std::string drive_ = "NIMB_DRIVE_Y";
  PosixOs os;
};

TEST_F(PosixOsDirs, ChangeDirMovesTheProcessAndCurrentDirShowsItInDosForm) {
  ASSERT_TRUE(os.ChangeDir("Y:\\ra"));
  // Compares the directories themselves and not their spelling, so a symbolic link in the
  // temporary path does no harm.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), fs::path(scratch_.Root()) / "RA"));
  EXPECT_EQ(os.CurrentDir(), "Y:\\RA");
  ASSERT_TRUE(os.ChangeDir(".."));
  EXPECT_EQ(os.CurrentDir(), "Y:\\");
}

TEST_F(PosixOsDirs, ChangeDirThatFailsLeavesTheCurrentDirAlone) {
  ASSERT_TRUE(os.ChangeDir("Y:\\RA"));
  const std::string before = os.CurrentDir();
  for (const char* path : {"Y:\\MISSING", "MISSING", "Q:\\"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(os.ChangeDir(path));
    // PosixOs moves the whole process, so a failed change must not leave it somewhere else.
    EXPECT_EQ(os.CurrentDir(), before);
  }
}

}  // namespace
}  // namespace nimb
