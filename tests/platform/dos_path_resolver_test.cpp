#include "platform/dos_path_resolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "harness/temp_dir.h"
#include "harness/unprivileged.h"
#include "platform/posix/posix_os.h"
#include "platform/sim/sim_os.h"
#include "support/dos_path.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;

// A resolver over an environment of the test's own, with a scratch directory on the host (the
// simulated platform's temporary directory) for the entries that the matching looks at.
class DosPathResolverTest : public ::testing::Test {
 protected:
  void MakeFile(const std::string& relative) { scratch_.WriteFile(relative, "x"); }
  void MakeDir(const std::string& relative) { fs::create_directories(fs::path(root) / relative); }

  std::optional<std::string> ToHost(std::string_view dosPath) const {
    return resolver.ToHost(dosPath, root + "/CWD");
  }

  SimOs scratch_;
  const std::string root = scratch_.Root();
  std::map<std::string, std::string> env{{"NIMB_DRIVE_C", root}};
  DosPathResolver resolver{[this](std::string_view name) -> std::optional<std::string> {
    auto found = env.find(std::string(name));
    if (found == env.end()) return std::nullopt;
    return found->second;
  }};
};

// The host path with slashes turned into backslashes, as a rooted DOS path without a drive.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST_F(DosPathResolverTest, MapsDriveLettersThroughTheirVariables) {
  env["NIMB_DRIVE_D"] = root + "/ddrive";
  env["NIMB_DRIVE_E"] = root + "/edrive/";  // a trailing slash in the mapping
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\", root},
      {"C:", root},
      {"c:\\file.txt", root + "/file.txt"},
      {"C:FILE.TXT", root + "/FILE.TXT"},
      {"D:\\a\\b", root + "/ddrive/a/b"},
      {"d:\\a", root + "/ddrive/a"},
      {"E:\\x", root + "/edrive/x"},
      {"E:\\", root + "/edrive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(ToHost(c.dos), c.host);
  }
}

TEST_F(DosPathResolverTest, DriveWithoutMappingDoesNotExist) {
  env["NIMB_DRIVE_E"] = "";
  for (const char* dos : {"Q:\\FILE", "Q:", "q:file", "E:\\FILE"}) {
    SCOPED_TRACE(dos);
    EXPECT_EQ(ToHost(dos), std::nullopt);
  }
}

TEST_F(DosPathResolverTest, BackslashesAndSlashesSeparateComponents) {
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\a\\b\\c", root + "/a/b/c"},
      {"C:/a/b", root + "/a/b"},
      {"C:\\a/b\\c", root + "/a/b/c"},
      {"C:\\a\\\\b\\", root + "/a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(ToHost(c.dos), c.host);
  }
}

TEST_F(DosPathResolverTest, LeadingSeparatorWithoutDriveIsAHostPathFromTheRoot) {
  MakeFile("RA/CONFIG.RA");
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"\\", "/"},
      {Backslashed(root), root},
      {Backslashed(root) + "\\ra\\config.ra", root + "/RA/CONFIG.RA"},
      {root + "/RA", root + "/RA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(resolver.ToHost(c.dos, "/somewhere/else"), c.host);
  }
}

TEST_F(DosPathResolverTest, RelativePathsStartAtTheHostCurrentDir) {
  MakeFile("RA/CONFIG.RA");
  MakeFile("DOOR/ANSIS/ZOMBAIN.ANS");
  MakeDir("NODE2");
  const struct {
    std::string dos;
    std::string currentDir;
    std::string host;
  } cases[] = {
      {"config.ra", root + "/RA", root + "/RA/CONFIG.RA"},
      {"ra\\config.ra", root, root + "/RA/CONFIG.RA"},
      {"ansis\\zombain.ans", root + "/DOOR", root + "/DOOR/ANSIS/ZOMBAIN.ANS"},
      {"NEW.TXT", root + "/NODE2", root + "/NODE2/NEW.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(resolver.ToHost(c.dos, c.currentDir), c.host);
  }
  // ".." is left to the host, which takes it from the current directory.
  auto up = resolver.ToHost("..\\ra\\config.ra", root + "/NODE2");
  ASSERT_TRUE(up.has_value());
  EXPECT_TRUE(fs::equivalent(*up, root + "/RA/CONFIG.RA")) << *up;
}

TEST_F(DosPathResolverTest, MatchesEachComponentIgnoringLetterCase) {
  MakeFile("RA/CONFIG.RA");
  MakeFile("Ansis/Zombain.Ans");
  MakeFile("door/die_zomb.cfg");
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\ra\\config.ra", root + "/RA/CONFIG.RA"},
      {"C:\\Ra\\Config.Ra", root + "/RA/CONFIG.RA"},
      {"C:\\ANSIS\\ZOMBAIN.ANS", root + "/Ansis/Zombain.Ans"},
      {"C:\\DOOR\\DIE_ZOMB.CFG", root + "/door/die_zomb.cfg"},
      // A name that is only a part of an entry's name is not that entry.
      {"C:\\RA\\CONFIG", root + "/RA/CONFIG"},
      {"C:\\RA\\CONFIG.RAX", root + "/RA/CONFIG.RAX"},
      // New names keep the spelling given, in an existing directory or under a new one.
      {"C:\\ra\\NewFile.Txt", root + "/RA/NewFile.Txt"},
      {"C:\\NoDir\\Config.Ra", root + "/NoDir/Config.Ra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(ToHost(c.dos), c.host);
  }
}

TEST_F(DosPathResolverTest, PrefersTheExactNameWhenSeveralSpellingsExist) {
  MakeFile("RA/CONFIG.RA");
  MakeFile("RA/config.ra");
  MakeFile("ra/config.ra");
  const struct {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", root + "/RA/CONFIG.RA"},
      {"C:\\RA\\config.ra", root + "/RA/config.ra"},
      {"C:\\ra\\config.ra", root + "/ra/config.ra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(ToHost(c.dos), c.host);
  }
}

// The resolver keeps the directories it matched, so it need not read them again for every file;
// a directory renamed since, or a spelling that matches exactly and appeared since, is still
// what the next resolution finds.
TEST_F(DosPathResolverTest, ADirectoryMatchedBeforeIsLookedAtAgain) {
  MakeFile("Door/Ansis/FRAME.ANS");
  EXPECT_EQ(ToHost("C:\\DOOR\\ANSIS\\FRAME.ANS"), root + "/Door/Ansis/FRAME.ANS");
  fs::rename(fs::path(root) / "Door", fs::path(root) / "dOOR");
  EXPECT_EQ(ToHost("C:\\DOOR\\ANSIS\\FRAME.ANS"), root + "/dOOR/Ansis/FRAME.ANS");
  MakeFile("DOOR/ANSIS/FRAME.ANS");
  EXPECT_EQ(ToHost("C:\\DOOR\\ANSIS\\FRAME.ANS"), root + "/DOOR/ANSIS/FRAME.ANS");
  fs::remove_all(fs::path(root) / "DOOR");
  fs::remove_all(fs::path(root) / "dOOR");
  EXPECT_EQ(ToHost("C:\\DOOR\\ANSIS\\FRAME.ANS"), root + "/DOOR/ANSIS/FRAME.ANS");
}

// Two boards whose directories differ only in letter case, and a name the door asks for in
// capitals: a path the door was given decides which it means; without one, neither is used.
TEST_F(DosPathResolverTest, AGivenHostPathDecidesBetweenSpellingsThatDifferInLetterCase) {
  MakeFile("csA/door/DIE_ZOMB.CFG");
  MakeFile("csa/door/DIE_ZOMB.CFG");
  const std::string asked = "C:\\CSA\\DOOR\\DIE_ZOMB.CFG";
  std::optional<NameClash> clash;
  EXPECT_EQ(resolver.ToHost(asked, "/", &clash), root + "/CSA/DOOR/DIE_ZOMB.CFG");
  ASSERT_TRUE(clash.has_value());
  EXPECT_EQ(clash->dir, root);
  EXPECT_EQ(clash->name, "CSA");
  EXPECT_EQ(clash->entries, (std::vector<std::string>{"csA", "csa"}));
  EXPECT_FALSE(clash->last);
  EXPECT_EQ(clash->Describe(), "csA, csa in " + root +
                                   ": each is CSA letter case aside and none is spelled so; the "
                                   "door uses none of them");

  for (const std::string given : {"csa", "csA"}) {
    SCOPED_TRACE(given);
    DosPathResolver door{[this](std::string_view name) -> std::optional<std::string> {
      if (name == "NIMB_DRIVE_C") return root;
      return std::nullopt;
    }};
    door.ToDos(root + "/" + given + "/door");
    EXPECT_EQ(door.ToHost(asked, "/", &clash), root + "/" + given + "/door/DIE_ZOMB.CFG");
    EXPECT_FALSE(clash.has_value());
    // A name spelled otherwise than in capitals is taken as it is spelled.
    const std::string other = given == "csa" ? "csA" : "csa";
    EXPECT_EQ(door.ToHost("C:\\" + other + "\\door\\DIE_ZOMB.CFG", "/", &clash),
              root + "/" + other + "/door/DIE_ZOMB.CFG");
    EXPECT_FALSE(clash.has_value());
    // An entry spelled exactly in capitals does not take the given spelling's place.
    MakeFile("CSA/door/DIE_ZOMB.CFG");
    EXPECT_EQ(door.ToHost(asked, "/"), root + "/" + given + "/door/DIE_ZOMB.CFG");
    fs::remove_all(fs::path(root) / "CSA");
    // Both given: the capitals can stand for either, and are a clash again.
    door.ToDos(root + "/" + other + "/door");
    EXPECT_EQ(door.ToHost(asked, "/", &clash), root + "/CSA/DOOR/DIE_ZOMB.CFG");
    EXPECT_TRUE(clash.has_value());
  }
}

// A file whose name appears in two spellings, neither the one asked for: the name is as it was
// asked, and the clash names the file's own entries.
TEST_F(DosPathResolverTest, AFileThatAppearsInTwoOtherSpellingsIsAClash) {
  MakeFile("RA/ExitInfo.Bbs");
  MakeFile("RA/exitinfo.bbs");
  MakeFile("RA/Config.Ra");
  const struct {
    std::string dos;
    std::string host;
    std::vector<std::string> clashing;
  } cases[] = {
      {"C:\\RA\\EXITINFO.BBS", root + "/RA/EXITINFO.BBS", {"ExitInfo.Bbs", "exitinfo.bbs"}},
      {"C:\\RA\\exitinfo.bbs", root + "/RA/exitinfo.bbs", {}},
      {"C:\\RA\\CONFIG.RA", root + "/RA/Config.Ra", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    std::optional<NameClash> clash;
    EXPECT_EQ(resolver.ToHost(c.dos, "/", &clash), c.host);
    ASSERT_EQ(clash.has_value(), !c.clashing.empty());
    if (!clash) continue;
    EXPECT_EQ(clash->entries, c.clashing);
    EXPECT_EQ(clash->dir, root + "/RA");
    EXPECT_TRUE(clash->last);
  }
}

// Through the operating system: a clash cannot be opened, created, deleted or entered, with the
// DOS error of a file or a directory not there, and the sysop hears of each clash once.
TEST_F(DosPathResolverTest, AClashIsAFileThatCannotBeUsedAndIsToldOnce) {
  SimOs os;
  os.WriteFile("RA/Zomb.Log", "one");
  os.WriteFile("RA/zomb.log", "two");
  os.WriteFile("Door/x", "");
  os.WriteFile("door/x", "");
  const struct {
    const char* dos;
    int error;
  } cases[] = {{"C:\\RA\\ZOMB.LOG", kDosFileNotFound}, {"C:\\DOOR\\X", kDosPathNotFound}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    for (const Disposition disposition :
         {Disposition::OpenExisting, Disposition::CreateOrAppend, Disposition::CreateTruncate}) {
      EXPECT_EQ(os.Open(c.dos, FileAccess::Write, ShareMode::DenyNone, disposition).error, c.error);
    }
    EXPECT_EQ(os.Delete(c.dos), c.error);
    EXPECT_FALSE(os.FileExists(c.dos));
    EXPECT_FALSE(os.ChangeDir("C:\\DOOR"));
  }
  EXPECT_EQ(os.ReadFile("RA/Zomb.Log"), "one");
  EXPECT_EQ(os.ReadFile("RA/zomb.log"), "two");
  EXPECT_FALSE(os.Exists("RA/ZOMB.LOG"));
  EXPECT_FALSE(os.Exists("DOOR"));
  ASSERT_EQ(os.Diagnostics().size(), 2u);
  EXPECT_EQ(os.Diagnostics()[0], "Zomb.Log, zomb.log in " + os.Root() +
                                     "/RA: each is ZOMB.LOG letter case aside and none is "
                                     "spelled so; the door uses none of them");
  EXPECT_NE(os.Diagnostics()[1].find("Door, door in " + os.Root() + ": each is DOOR"),
            std::string::npos)
      << os.Diagnostics()[1];
}

TEST(DosPathResolverToDos, ShowsHostPathsThroughTheLongestMappingThatHoldsThem) {
  const std::map<std::string, std::string> env{
      {"NIMB_DRIVE_C", "/x"}, {"NIMB_DRIVE_D", "/x/y"}, {"NIMB_DRIVE_F", "/srv/bbs/"}};
  DosPathResolver resolver([&env](std::string_view name) -> std::optional<std::string> {
    auto found = env.find(std::string(name));
    if (found == env.end()) return std::nullopt;
    return found->second;
  });
  const struct {
    std::string host;
    std::string dos;
  } cases[] = {
      {"/x/y/z", "D:\\z"},
      {"/x/y", "D:\\"},
      {"/x/y/", "D:\\"},
      {"/x/q/Doors", "C:\\q\\Doors"},
      {"/x", "C:\\"},
      // Only whole components count: /x/yy is not under /x/y.
      {"/x/yy", "C:\\yy"},
      {"/srv/bbs/RA", "F:\\RA"},
      {"/srv/bbs", "F:\\"},
      // No mapping holds them: the host path with backslashes and no drive.
      {"/xx/a", "\\xx\\a"},
      {"/home/sysop/door", "\\home\\sysop\\door"},
      {"/srv/bbsx", "\\srv\\bbsx"},
      {"/", "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(resolver.ToDos(c.host), c.dos);
  }
}

TEST(DosPathResolverToDos, DriveMappedToTheHostRootHoldsEverythingElse) {
  DosPathResolver resolver([](std::string_view name) -> std::optional<std::string> {
    if (name == "NIMB_DRIVE_Z") return "/";
    if (name == "NIMB_DRIVE_C") return "/x";
    return std::nullopt;
  });
  const struct {
    std::string host;
    std::string dos;
  } cases[] = {
      {"/", "Z:\\"},
      {"/etc", "Z:\\etc"},
      {"/home/sysop", "Z:\\home\\sysop"},
      {"/x/RA", "C:\\RA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(resolver.ToDos(c.host), c.dos);
  }
}

TEST_F(DosPathResolverTest, DosFormOfAnExistingDirectoryLeadsBackToIt) {
  // Two directories that differ only in letter case: the DOS form must keep them apart.
  MakeDir("Doors/Zombrel");
  MakeDir("DOORS/zombrel");
  env["NIMB_DRIVE_D"] = root + "/Doors";
  for (const std::string& host :
       {root, root + "/Doors/Zombrel", root + "/DOORS/zombrel", root + "/DOORS", root + "/Doors"}) {
    SCOPED_TRACE(host);
    const std::string dos = resolver.ToDos(host);
    EXPECT_EQ(resolver.ToHost(dos, "/"), host) << dos;
  }
}

// A sysop's home of mode 711 on a shared host: the door's user may enter it, not list it. The
// checks run as a user whom that binds (see harness/unprivileged.h) and say what went wrong.
class DosPathResolverUnlisted : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"ZombRel/DIE_ZOMB.CFG", "CONFIG.RA", "node1/EXITINFO.BBS",
                             "BBS/MODEM.RA", "Mixed/Inner.Txt"}) {
      fs::create_directories((home_ / file).parent_path());
      test::WriteFile(home_ / file, "x");
    }
    unlisted_ = std::make_unique<test::UnlistedDirectory>(home_.Path());
    if (!unlisted_->Made()) GTEST_SKIP() << "the directory's mode cannot be set here";
  }

  // Runs the checks as the unprivileged user once the directory refuses to be listed there.
  void ExpectUnprivileged(const std::function<std::string()>& checks) {
    EXPECT_EQ(test::CheckUnprivileged([&]() -> std::string {
                if (std::string premise = unlisted_->RefusesListing(); !premise.empty()) {
                  return premise;
                }
                return checks();
              }),
              "");
  }

  static std::string Resolved(const std::optional<std::string>& host, const std::string& want) {
    if (host == want && fs::exists(want)) return {};
    return "resolved to " + host.value_or("nothing") + ", not " + want;
  }

  test::TempDir home_{"zombrel-unlisted"};
  const std::string home = home_.Path().string();
  std::unique_ptr<test::UnlistedDirectory> unlisted_;
};

TEST_F(DosPathResolverUnlisted, ExactNamesAndTheUsualLetterCasesAreFound) {
  ExpectUnprivileged([&]() -> std::string {
    DosPathResolver resolver([](std::string_view) { return std::nullopt; });
    const std::string dos = Backslashed(home);
    const struct {
      std::string dos;
      std::string host;
    } cases[] = {
        {dos + "\\ZombRel\\DIE_ZOMB.CFG", home + "/ZombRel/DIE_ZOMB.CFG"},
        {dos + "\\ZombRel\\die_zomb.cfg", home + "/ZombRel/DIE_ZOMB.CFG"},
        // The board's detection asks for Config.RA.
        {dos + "\\Config.RA", home + "/CONFIG.RA"},
        {dos + "\\config.ra", home + "/CONFIG.RA"},
        {dos + "\\NODE1\\EXITINFO.BBS", home + "/node1/EXITINFO.BBS"},
        {dos + "\\bbs\\modem.ra", home + "/BBS/MODEM.RA"},
    };
    for (const auto& c : cases) {
      if (std::string wrong = Resolved(resolver.ToHost(c.dos, "/"), c.host); !wrong.empty()) {
        return c.dos + ": " + wrong;
      }
    }
    // A spelling nobody gave the door cannot be found without the listing.
    if (resolver.ToHost(dos + "\\MIXED\\INNER.TXT", "/") != home + "/MIXED/INNER.TXT") {
      return "a mixed-case name was guessed";
    }
    return {};
  });
}

// The door's own directory comes from a host path and goes through DOS form, which the door
// upper-cases (\TMP\...\ZOMBREL\): the spelling it was given finds it again.
TEST_F(DosPathResolverUnlisted, AHostPathTheDoorWasGivenIsFoundInCapitals) {
  ExpectUnprivileged([&]() -> std::string {
    DosPathResolver resolver([](std::string_view) { return std::nullopt; });
    const std::string upper =
        ExpandPath(Backslashed(home) + "\\ZombRel\\DIE_ZOMB.CFG", "C:\\").str();
    if (resolver.ToHost(upper, "/") != home + "/ZOMBREL/DIE_ZOMB.CFG") {
      return "found before the spelling was given";
    }
    resolver.ToDos(home + "/ZombRel/");
    return Resolved(resolver.ToHost(upper, "/"), home + "/ZombRel/DIE_ZOMB.CFG");
  });
}

// Every path the door takes through the operating system: open, exists, change directory, the
// current directory and its DOS form, the board's detection in the current directory.
TEST_F(DosPathResolverUnlisted, TheDoorsOwnPathsWorkThroughTheOperatingSystem) {
  ExpectUnprivileged([&]() -> std::string {
    PosixOs os;
    const std::string doorDir = ExpandPath(os.DosForm(home + "/ZombRel"), os.CurrentDir()).str();
    if (doorDir != ExpandPath(Backslashed(home) + "\\ZOMBREL", "C:\\").str()) {
      return "door directory " + doorDir;
    }
    if (!os.FileExists(doorDir + "\\DIE_ZOMB.CFG")) return "DIE_ZOMB.CFG does not exist";
    if (!os.Open(doorDir + "\\DIE_ZOMB.CFG", FileAccess::Read, ShareMode::DenyWrite,
                 Disposition::OpenExisting)) {
      return "DIE_ZOMB.CFG does not open";
    }
    if (!os.ChangeDir(doorDir)) return "cannot change to " + doorDir;
    if (os.CurrentDir() != Backslashed(home) + "\\ZombRel") return "current " + os.CurrentDir();
    if (!os.ChangeDir(ExpandPath(Backslashed(home), "C:\\").view())) return "cannot change home";
    if (os.HostPath(os.CurrentDir()) != home) return "current " + os.HostPath(os.CurrentDir());
    if (!os.FileExists("Config.RA")) return "Config.RA not found in the current directory";
    if (!os.Open("Config.Ra", FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting)) {
      return "Config.Ra does not open";
    }
    if (os.HostPath("Node1\\ExitInfo.Bbs") != home + "/node1/EXITINFO.BBS") {
      return "drop file " + os.HostPath("Node1\\ExitInfo.Bbs");
    }
    return {};
  });
}

}  // namespace
}  // namespace nimb
