// scripts/setup.sh on a machine made up of stand-ins: dpkg-query knows which packages are
// missing, id gives the user, and apt-get and sudo only note how they were called. Nothing is
// installed; what is checked is what the script would run and what it tells the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/temp_dir.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

void WriteScript(const fs::path& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all);
}

// Where this machine keeps a program that every Debian system has.
fs::path HostProgram(const char* name) {
  const fs::path inUsr = fs::path("/usr/bin") / name;
  return fs::exists(inUsr) ? inUsr : fs::path("/bin") / name;
}

struct Machine {
  bool root = true;
  bool sudo = true;
  bool dpkg = true;
  bool aptFails = false;
  const char* missing = "";  // the packages dpkg-query reports missing, blank-separated
};

struct SetupCase {
  const char* name;
  const char* argument;
  Machine machine;
  int code;
  // The calls the stand-ins noted, one a line ("sudo apt-get update -qq").
  std::string calls;
  const char* stdoutHas;  // "" for no output at all
  const char* stderrHas;  // "" for none
};

class SetupScript : public ::testing::TestWithParam<SetupCase> {
 protected:
  // The stand-ins and the few real programs the script uses, alone on its PATH.
  void MakeMachine(const Machine& machine) {
    fs::create_directories(bin_);
    for (const char* real : {"bash", "grep", "env"})
      fs::create_symlink(HostProgram(real), bin_ / real);
    WriteScript(bin_ / "id", machine.root ? "echo 0\n" : "echo 1000\n");
    const std::string log = (dir_ / "calls").string();
    if (machine.dpkg) {
      // The last argument is the package; "install ok installed" unless it is missing.
      WriteScript(bin_ / "dpkg-query", "for p; do :; done\ncase \" " +
                                           std::string(machine.missing) +
                                           " \" in *\" $p \"*) exit 1;; esac\n"
                                           "printf 'install ok installed'\n");
      WriteScript(bin_ / "apt-get", "echo \"apt-get $*\" >> " + log + "\nexit " +
                                        (machine.aptFails ? "100" : "0") + "\n");
    }
    if (machine.sudo) WriteScript(bin_ / "sudo", "printf 'sudo ' >> " + log + "\nexec \"$@\"\n");
  }

  ProcessResult Run(const char* argument) {
    std::vector<std::string> argv = {"/usr/bin/env", "PATH=" + bin_.string(), "bash",
                                     SOURCE_ROOT "/scripts/setup.sh"};
    if (*argument) argv.emplace_back(argument);
    return RunProcess(argv);
  }

  TempDir dir_{"zombrel-setup"};
  fs::path bin_ = dir_ / "bin";
};

TEST_P(SetupScript, InstallsWhatIsMissingTheWayTheUserCan) {
  const SetupCase& c = GetParam();
  MakeMachine(c.machine);
  const ProcessResult result = Run(c.argument);
  ASSERT_TRUE(result.exited) << result.err;
  EXPECT_EQ(result.code, c.code) << result.out << result.err;
  EXPECT_EQ(ReadFile(dir_ / "calls"), c.calls);
  if (*c.stdoutHas) {
    EXPECT_NE(result.out.find(c.stdoutHas), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(result.out, "");
  }
  if (*c.stderrHas) {
    EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << result.err;
  } else {
    EXPECT_EQ(result.err, "");
  }
}

const SetupCase kSetupCases[] = {
    {"NothingMissingIsQuiet", "", {.missing = ""}, 0, "", "", ""},
    {"RootInstallsTheMissingOnes",
     "",
     {.missing = "libvterm-dev cmake"},
     0,
     "apt-get update -qq\napt-get install -y -qq cmake libvterm-dev\n",
     "setup: installing: cmake libvterm-dev",
     ""},
    {"UserInstallsWithSudo",
     "",
     {.root = false, .missing = "cmake"},
     0,
     "sudo apt-get update -qq\nsudo apt-get install -y -qq cmake\n",
     "installing with sudo",
     ""},
    {"UserWithoutSudoIsToldTheLine",
     "",
     {.root = false, .sudo = false, .missing = "cmake tmux"},
     1,
     "",
     "",
     "  apt-get update && apt-get install -y cmake\n"},
    {"BuildLeavesTheTestPackagesOut", "build", {.missing = "tmux clang"}, 0, "", "", ""},
    {"TestInstallsTheTestPackagesToo",
     "test",
     {.missing = "tmux clang lintian"},
     0,
     "apt-get update -qq\napt-get install -y -qq clang tmux lintian\n",
     "setup: installing: clang tmux lintian",
     ""},
    {"PackageInstallsWhatMakingTheDebNeeds",
     "package",
     {.missing = "tmux dpkg-dev cmake"},
     0,
     "apt-get update -qq\napt-get install -y -qq cmake dpkg-dev\n",
     "setup: installing: cmake dpkg-dev",
     ""},
    {"FailedInstallationSaysSo",
     "",
     {.aptFails = true, .missing = "cmake"},
     1,
     "apt-get update -qq\n",
     "setup: installing: cmake",
     "setup: the installation failed"},
    {"WithoutDpkgNamesThePackages", "", {.dpkg = false, .missing = ""}, 0, "", "", "libvterm-dev"},
    {"UnknownArgumentIsAUsageError", "all", {}, 2, "", "", "usage: scripts/setup.sh"},
};

INSTANTIATE_TEST_SUITE_P(Machines, SetupScript, ::testing::ValuesIn(kSetupCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace nimb::test
