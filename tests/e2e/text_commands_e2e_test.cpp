// The built program carrying out the text commands (Ctrl-X) of its main screen, with bash and
// with sh (dash) as the command processor, for callers whose names are shell syntax or bash
// arithmetic that runs a command. A command that would run or evaluate the inserted name is not
// run and the board's log says so; every other command runs with the name as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/caller_line.h"
#include "harness/door_site.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

// Each writes the caller's last name into its file in the board's directory.
const std::vector<std::string> kAllowed = {
    R"(*C /C printf %s *L > o1)",
    R"(*C /C printf %s \*L > o2)",
    R"(*C /C printf %s "\*L" > o3)",
    R"(*C /C x=*L; printf %s "$x" > o4)",
    R"(*C /C sh -c 'printf %s "$1"' sh *L > o5)",
    R"(*C /C printf %s "${u:-*L}" > o6)",
};

// Each would run the command substitution in the name, or the name itself, under bash or sh.
const std::vector<std::string> kRefused = {
    R"(*C /C (( *L )))",
    R"(*C /C [[ *L -eq 1 ]])",
    R"(*C /C let x=*L)",
    R"(*C /C declare -i z=*L)",
    R"(*C /C y=abc; echo ${y:*L})",
    R"(*C /C echo "${b[*L]}")",
    R"(*C /C a[*L]=1)",
    R"(*C /C read "a[*L]" < /dev/null)",
    R"(*C /C printf -v 'a['*L']' x)",
    R"(*C /C sh -c "*L")",
    R"(*C /C sh -c 'echo *L')",
    R"(*C /C bash -c "[[ *L -eq 1 ]]")",
    R"(*C /C eval echo *L)",
    R"(*C /C echo $(echo *L))",
    R"(*C /C *L)",
};

std::string InstalledMainScreen() {
  return ReadFile(fs::path(SOURCE_ROOT) / "share" / "ANSIS" / "ZOMBAIN.ANS");
}

TEST(TextCommandsEndToEnd, RunTheNameIntactOrNotAtAllUnderBashAndSh) {
  std::string screen;
  for (const auto& commands : {kAllowed, kRefused}) {
    for (const std::string& command : commands) {
      ASSERT_LE(command.size(), 80u) << command;
      screen += "\x18" + command + "|";
    }
  }
  screen += InstalledMainScreen();
  const struct {
    const char* name;
    const char* last;
  } callers[] = {{"Ann a[$(touch P5)]", "a[$(touch P5)]"}, {"Ann $(touch P5)", "$(touch P5)"}};
  for (const char* shell : {"/bin/bash", "/bin/sh"}) {
    for (const auto& caller : callers) {
      SCOPED_TRACE(std::string(caller.name) + " with " + shell);
      DoorSite site;
      site.InstallDoor();
      site.MakeBoard(std::string(R"({
        "config": {"SystemPath": "C:\\", "LogFileName": "C:\\RA.LOG", "TextCommandsAllowed": 1},
        "exitinfo": {"UserName": ")") +
                     caller.name + R"(", "Handle": "AN", "BaudRate": 19200, "Attribute1": 8},
        "dorinfo": {"ComPort": 1},
        "useron": [{"OnName": "Ann", "OnLine": 1}]
      })");
      WriteFile(site.Door() / "ANSIS" / "ZOMBAIN.ANS", screen);
      CallerLine line;
      ProcessOptions options;
      options.env["COMSPEC"] = shell;
      auto door = site.StartDoor(line, options);
      ASSERT_TRUE(WaitForReasonField(line)) << "no reason field";
      line.Type("\r");
      const ProcessResult result = door->Wait();
      EXPECT_EQ(result.code, 0) << result.err;

      for (std::size_t i = 1; i <= kAllowed.size(); ++i) {
        const fs::path out = site.Board() / ("o" + std::to_string(i));
        EXPECT_TRUE(fs::exists(out)) << kAllowed[i - 1] << " did not run";
        if (fs::exists(out)) {
          EXPECT_EQ(ReadFile(out), caller.last) << kAllowed[i - 1];
        }
      }
      EXPECT_FALSE(fs::exists(site.Board() / "P5")) << "the name ran";
      EXPECT_FALSE(fs::exists(site.Door() / "P5")) << "the name ran";
      const std::string log = site.BoardFile("RA.LOG");
      std::size_t refusals = 0;
      for (auto at = log.find("Command not run: an inserted value "); at != std::string::npos;
           at = log.find("Command not run: an inserted value ", at + 1)) {
        ++refusals;
      }
      EXPECT_EQ(refusals, kRefused.size()) << log;
    }
  }
}

}  // namespace
}  // namespace nimb::test
