// External commands: the metacharacters, the argument vector a program receives (an inserted
// value never adds an argument and never meets a shell of its own), the steps around the
// program (caller record out and back in, the line released and opened again, the directory,
// the frozen time), the markup's command code and the DOS shell; and the real program runner.
#include "console/command_expander.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "harness/commands_rig.h"
#include "platform/posix/posix_os.h"

namespace nimb::test {
namespace {

using Argv = std::vector<std::string>;

// Tests prepare `board` and `sim` first and then call RunCall, which runs the body inside a door's
// call; what must survive the door (program runs, log, files) is read from `sim` afterwards. Some
// tests change the record or the environment inside the body instead, because the change has to
// come after the door has started.
class ExternalCommandTest : public ::testing::Test, public CommandsRig {
 protected:
  // The record number 42 is what *R is expected to give. COMSPEC makes *C a DOS command processor,
  // so a test that wants a POSIX shell has to unset or empty it first.
  ExternalCommandTest() {
    board.exitInfo.UserRecordNumber = 42;
    sim.os.SetEnv("COMSPEC", "C:\\COMMAND.COM");
  }

  // The caller record as the program finds it in EXITINFO.BBS, and as it leaves it.
  ExitInfoRecord ExitInfoFile() const {
    return FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS"));
  }
  void WriteExitInfoFile(const ExitInfoRecord& record) const {
    sim.os.WriteFile("RA/EXITINFO.BBS", Bytes(record));
  }

  // The list grows with every program run of the test, over several RunCall calls too. Tests that
  // run more than one command therefore compare with the size taken before, or look at the last
  // entry.
  const std::vector<SimOs::ProgramRun>& Runs() const { return sim.os.ProgramRuns(); }
};

struct ExpansionCase {
  const char* command;
  Argv argv;
};

// A code is replaced where it stands, without a break in the argument: "*N*T" joins 3 and 60 to
// "360". A star with no known code after it stays as written, so "**N" gives "*3" and a lone "*"
// survives. Codes that insert nothing leave no empty argument behind: a long row of them before
// "x" yields just "x", and "*H" alone yields an empty vector.
TEST_F(ExternalCommandTest, MetacharactersInsertFactsOfTheCall) {
  // John Doe, 19200 bit/s, ANSI, COM1, node 3 (his USERON.BBS entry), record 42, 60 minutes.
  const std::vector<ExpansionCase> cases = {
      {"PROG *B", {"PROG", "19200"}},
      {"PROG *C", {"PROG", "C:\\COMMAND.COM"}},
      {"PROG *F *f", {"PROG", "John", "John"}},
      {"PROG *L *l", {"PROG", "Doe", "Doe"}},
      {"PROG *G", {"PROG", "1"}},
      {"PROG *N", {"PROG", "3"}},
      {"PROG *P", {"PROG", "1"}},
      {"PROG *R", {"PROG", "42"}},
      {"PROG *T", {"PROG", "60"}},
      {"PROG *N*T", {"PROG", "360"}},
      {"PROG **N", {"PROG", "*3"}},
      {"PROG *X *x", {"PROG", "*X", "*x"}},
      {"PROG *N *", {"PROG", "3", "*"}},
      {"PROG a*Hb", {"PROG", "ab"}},
      {"PROG *H *M *! *0 *1 *A *D *h *m *a *d *# x", {"PROG", "x"}},
      {"   PROG   a  b", {"PROG", "a", "b"}},
      {"*F", {"John"}},
      {"*H", {}},
      {"", {}},
  };
  RunCall([&](CommandsRig& d) {
    for (const auto& c : cases) {
      EXPECT_EQ(d.Expander.ExpandCommand(c.command).argv, c.argv) << c.command;
    }
  });
}

// Here the codes act through flags beside the argument vector. *H in either case keeps the port
// open for the program, and *# drops the chat wish; *M serves as the control that leaves both
// flags at their defaults.
TEST_F(ExternalCommandTest, CodesThatSetFlags) {
  RunCall([&](CommandsRig& d) {
    const auto plain = d.Expander.ExpandCommand("PROG *M");
    EXPECT_FALSE(plain.KeepPort);
    EXPECT_TRUE(plain.KeepWantsChat);
    for (const char* command : {"PROG *H", "PROG *h"}) {
      EXPECT_TRUE(d.Expander.ExpandCommand(command).KeepPort) << command;
    }
    EXPECT_FALSE(d.Expander.ExpandCommand("PROG *#").KeepWantsChat);
  });
}

// `change` is applied to the door's live record inside the call, so each case tests the value as
// it is when the command is expanded, not as it was when the door started.
struct RecordCase {
  const char* name;
  std::function<void(ExitInfoRecord&)> change;
  const char* command;
  Argv argv;
};

// The name is split at its first blank: "Mary Ann Smith" gives "Ann Smith" for *L, still one
// argument. A name without a blank serves as both first and last name. A record number below zero
// comes out as "0", so -5 and 0 look the same to the program.
TEST_F(ExternalCommandTest, ValuesFromTheRecordAtTheirEdges) {
  const std::vector<RecordCase> cases = {
      {"one-word name",
       [](ExitInfoRecord& r) { r.UserName = "Sysop"; },
       "P *F *L",
       {"P", "Sysop", "Sysop"}},
      {"name of three words",
       [](ExitInfoRecord& r) { r.UserName = "Mary Ann Smith"; },
       "P *L",
       {"P", "Ann Smith"}},
      {"negative record number",
       [](ExitInfoRecord& r) { r.UserRecordNumber = -5; },
       "P *R",
       {"P", "0"}},
      {"record number 0", [](ExitInfoRecord& r) { r.UserRecordNumber = 0; }, "P *R", {"P", "0"}},
      {"local call", [](ExitInfoRecord& r) { r.BaudRate = 0; }, "P *B", {"P", "0"}},
  };
  RunCall([&](CommandsRig& d) {
    // This is a copy, not a reference: the cases overwrite the live record, and it is put back
    // after each one. Without that, the name or number set by one case would still be there in the
    // next.
    const ExitInfoRecord original = d.Record();
    for (const auto& c : cases) {
      c.change(d.Record());
      EXPECT_EQ(d.Expander.ExpandCommand(c.command).argv, c.argv) << c.name;
      d.Record() = original;
    }
  });
}

TEST_F(ExternalCommandTest, NameWithBlanksQuotesAndShellCharactersStaysInItsArgument) {
  // One name holds blanks, both kinds of quote, shell syntax and a metacharacter. *L takes all
  // that follows the first blank, which is the whole of this string, so the expected argument can
  // be compared with `last` itself.
  const std::string last = "\"Q\" O'Hara; $(id) | & `x` *N";
  board.exitInfo.UserName = ("Ann " + last).c_str();
  // The node number behind *N comes from this entry, which carries the same name as the record.
  // Tests that change the caller's name and use *N change both.
  board.userOn[1] = TestBoard::UserOnEntry(("Ann " + last).c_str(), 3);
  RunCall([&](CommandsRig& d) { d.Commands.RunCommand("C:\\DOOR\\GREET.EXE *L --node *N *F"); });
  ASSERT_EQ(Runs().size(), 1u);
  // Started directly: no command processor, and the inserted "*N" was not expanded again.
  EXPECT_EQ(Runs()[0].argv, (Argv{"C:\\DOOR\\GREET.EXE", last, "--node", "3", "Ann"}));
}

// An empty optional means that the variable is unset, which is a different case from a variable
// set to an empty string.
struct ProcessorCase {
  const char* name;
  std::optional<std::string> comspec;
  std::optional<std::string> shell;
  Argv argv;
};

// The processor is chosen in this order: COMSPEC if it is set and not empty, then SHELL, then
// /bin/sh. The choice also decides how the value travels: node 2 is written straight into the DOS
// arguments, while a POSIX shell gets a reference to NIMB_ARG1 in its script and the "2" in the
// environment.
TEST_F(ExternalCommandTest, CommandProcessorWithSlashCOnNodeTwo) {
  board.userOn[1] = TestBoard::UserOnEntry("John Doe", 2);
  const std::vector<ProcessorCase> cases = {
      // A DOS command processor takes "/C" and the rest as they are.
      {"COMSPEC", "C:\\COMMAND.COM", "/bin/bash", {"C:\\COMMAND.COM", "/C", "DIR", "2"}},
      // A POSIX shell gets "-c" and one script, the inserted value as a variable in it.
      {"SHELL", std::nullopt, "/bin/bash", {"/bin/bash", "-c", "DIR \"${NIMB_ARG1}\""}},
      {"neither", std::nullopt, std::nullopt, {"/bin/sh", "-c", "DIR \"${NIMB_ARG1}\""}},
      {"empty COMSPEC", "", "/bin/dash", {"/bin/dash", "-c", "DIR \"${NIMB_ARG1}\""}},
  };
  RunCall([&](CommandsRig& d) {
    for (const auto& c : cases) {
      // Both variables are set or unset in each round, since the simulated environment keeps what
      // the round before left in it.
      if (c.comspec)
        sim.os.SetEnv("COMSPEC", *c.comspec);
      else
        sim.os.UnsetEnv("COMSPEC");
      if (c.shell)
        sim.os.SetEnv("SHELL", *c.shell);
      else
        sim.os.UnsetEnv("SHELL");
      const std::size_t before = Runs().size();
      d.Commands.RunCommand("*C /C DIR *N");
      ASSERT_EQ(Runs().size(), before + 1) << c.name;
      EXPECT_EQ(Runs().back().argv, c.argv) << c.name;
      // The second argument tells the two forms apart: with "/C" no variable is expected, and with
      // "-c" exactly the one that the script refers to.
      const ProgramEnvironment values =
          c.argv[1] == "/C" ? ProgramEnvironment{} : ProgramEnvironment{{"NIMB_ARG1", "2"}};
      EXPECT_EQ(Runs().back().environment, values) << c.name;
    }
  });
}

// What the sysop typed stays shell syntax: the ">" still redirects and the ";" still separates two
// commands. The values become numbered variables in the order they appear, *L as NIMB_ARG1 and *N
// as NIMB_ARG2, each in its own double quotes, so the ".txt" right after the second one is not
// read as part of its name. The small "/c" counts as the switch just like "/C".
TEST_F(ExternalCommandTest, ShellScriptKeepsTheCommandsSyntaxAndQuotesInsertedValues) {
  board.exitInfo.UserName = "Bob O'Brien;ls";
  board.userOn[1] = TestBoard::UserOnEntry("Bob O'Brien;ls", 3);
  sim.os.UnsetEnv("COMSPEC");
  RunCall([&](CommandsRig& d) {
    const ExpandedCommand expanded = d.Expander.ExpandCommand("*C /c echo *L>*N.txt; echo ok");
    EXPECT_EQ(expanded.argv,
              (Argv{"/bin/sh", "-c", "echo \"${NIMB_ARG1}\">\"${NIMB_ARG2}\".txt; echo ok"}));
    EXPECT_EQ(expanded.environment,
              (ProgramEnvironment{{"NIMB_ARG1", "O'Brien;ls"}, {"NIMB_ARG2", "3"}}));
    // "/C" that an inserted value wrote is no switch.
    d.Record().UserName = "/C rm";
    EXPECT_EQ(d.Expander.ExpandCommand("*C *F DIR").argv, (Argv{"/bin/sh", "/C", "DIR"}));
  });
}

// The length is 3 + 32 + 6 = 41, one more than the limit, so exactly the final "M" is lost and the
// program name ends in "A.CO". The command is still run with the shortened name.
TEST_F(ExternalCommandTest, ReplacementLongerThanFortyIsCut) {
  const std::string comspec = "C:\\" + std::string(32, 'D') + "\\A.COM";  // 41 characters
  ASSERT_EQ(comspec.size(), 41u);
  sim.os.SetEnv("COMSPEC", comspec);
  RunCall([&](CommandsRig& d) { d.Commands.RunCommand("*C /C DIR"); });
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].argv[0], comspec.substr(0, 40));
}

TEST_F(ExternalCommandTest, ProgramSeesTheCurrentRecordAndItsChangesAreTakenOver) {
  // This hook runs at the moment the simulated program would, between the writing and the reading
  // back of the record. It plays the program's part: it reads the file, checks it and changes it.
  sim.os.onProgram = [&](const SimOs::ProgramRun&) {
    ExitInfoRecord record = ExitInfoFile();
    EXPECT_EQ(record.TimeLeftMinutes, 33);  // written out before the program
    record.TimeLeftMinutes = 5;
    WriteExitInfoFile(record);
  };
  RunCall([&](CommandsRig& d) {
    d.Record().TimeLeftMinutes = 33;
    d.Commands.RunCommand("C:\\DOOR\\TIMEBANK.EXE");
    EXPECT_EQ(d.Record().TimeLeftMinutes, 5);
  });
  // After the door has ended the file still holds 5. The door's own last state of the record must
  // include the program's change, or the 33 from before the program would be back in the file.
  EXPECT_EQ(ExitInfoFile().TimeLeftMinutes, 5);
}

TEST_F(ExternalCommandTest, HashClearsTheChatWishWhateverTheProgramDid) {
  sim.os.onProgram = [&](const SimOs::ProgramRun&) {
    ExitInfoRecord record = ExitInfoFile();
    record.WantsChat = 1;
    WriteExitInfoFile(record);
  };
  RunCall([&](CommandsRig& d) {
    d.Record().WantsChat = 1;
    d.Commands.RunCommand("CHAT.EXE *#");
    EXPECT_EQ(d.Record().WantsChat, 0);
    d.Commands.RunCommand("CHAT.EXE");
    EXPECT_EQ(d.Record().WantsChat, 1);
  });
}

TEST_F(ExternalCommandTest, TimeFrozenWhileTheProgramRunsAndRestoredAfter) {
  bool frozenDuringProgram = false;
  RunCall([&](CommandsRig& d) {
    sim.os.onProgram = [&](const SimOs::ProgramRun&) { frozenDuringProgram = d.State.TimeFrozen; };
    // The two counters get different values that are not zero, so that a reset of just one of them
    // would show. Both must be 0 after the program, so that the time it ran does not count as the
    // caller being idle.
    d.Time.IdleTicks = 500;
    d.Time.IdleTicksChecked = 400;
    d.Commands.RunCommand("PROG");
    EXPECT_TRUE(frozenDuringProgram);
    EXPECT_FALSE(d.State.TimeFrozen);
    EXPECT_EQ(d.Time.IdleTicks, 0);
    EXPECT_EQ(d.Time.IdleTicksChecked, 0);
    // The second run starts with the time already frozen. The flag must come back as it was before
    // the command; simply clearing it afterwards would pass the first run and fail here, and would
    // start the clock again for a caller whose time someone else had stopped.
    d.State.TimeFrozen = true;
    d.Commands.RunCommand("PROG");
    EXPECT_TRUE(d.State.TimeFrozen);
  });
}

TEST_F(ExternalCommandTest, RunsInTheStartDirectoryAndReturnsToTheDoorsDirectory) {
  RunCall([&](CommandsRig& d) {
    // The door is moved away from its start directory first. If both were the same, the test could
    // not tell whether the program's directory was set and the door's directory restored.
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
    d.Commands.RunCommand("PROG");
    EXPECT_EQ(sim.os.CurrentDir(), "C:\\DOOR");
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].currentDir, d.Bbs.WorkDir.str());
    EXPECT_EQ(Runs()[0].currentDir, "C:\\RA");
  });
}

// `calls` lists what the line is expected to see from the command, in order, with the opening
// after the program as its last entry.
struct LineCase {
  const char* command;
  bool keepLine;
  std::vector<std::string> calls;
};

TEST_F(ExternalCommandTest, LineReleasedUnlessKeptAndOpenedAgain) {
  const std::vector<LineCase> cases = {
      {"PROG", false, {"deinit", "init 0"}},
      {"PROG *H", true, {"init 0"}},
  };
  RunCall([&](CommandsRig& d) {
    for (const auto& c : cases) {
      std::vector<std::string> callsAtProgram;
      // The list is copied when the program runs, which splits the calls into those before and
      // those after it. For "PROG" one of the two calls has been made by then (2 - 1), for "PROG
      // *H" none (1 - 1); the one still to come is "init 0".
      sim.os.onProgram = [&](const SimOs::ProgramRun&) { callsAtProgram = sim.line.calls; };
      // The door has already used the line when it started, so the list is emptied to leave just
      // the calls of this command.
      sim.line.calls.clear();
      d.Commands.RunCommand(c.command);
      EXPECT_EQ(Runs().back().keepLine, c.keepLine) << c.command;
      EXPECT_EQ(sim.line.calls, c.calls) << c.command;
      // The line is released before the program, opened again only after it.
      EXPECT_EQ(callsAtProgram.size(), c.calls.size() - 1) << c.command;
    }
  });
}

TEST_F(ExternalCommandTest, LocalCallOpensNoPortAfterwards) {
  board.exitInfo.BaudRate = 0;
  RunCall([&](CommandsRig& d) {
    sim.line.calls.clear();
    d.Commands.RunCommand("PROG");
    EXPECT_EQ(Runs().size(), 1u);
    // Searching backwards from position 0 can match at the very start only, so this is a test for
    // a prefix: no call may begin with "init", whatever port number follows.
    for (const auto& call : sim.line.calls) EXPECT_NE(call.rfind("init", 0), 0u) << call;
  });
}

TEST_F(ExternalCommandTest, ProgramThatCannotStartIsPassedOverAndTheStepsStillRun) {
  sim.os.missingPrograms = {"NOWHERE.EXE"};
  RunCall([&](CommandsRig& d) {
    ASSERT_TRUE(sim.os.ChangeDir("C:\\DOOR"));
    ExitInfoRecord changed = d.Record();
    // The time is set in the live record alone. To still be 20 afterwards it must have been
    // written to the file before the failed start and read back unchanged, or left untouched
    // throughout.
    d.Record().TimeLeftMinutes = 20;
    changed.TimeLeftMinutes = 20;
    sim.line.calls.clear();
    d.Commands.RunCommand("NOWHERE.EXE *#");
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(sim.os.CurrentDir(), "C:\\DOOR");
    EXPECT_EQ(sim.line.calls, (std::vector<std::string>{"deinit", "init 0"}));
    EXPECT_EQ(d.Record().TimeLeftMinutes, 20);
  });
}

// The driver's message and the reason reach stderr also now that the output device is in.
TEST_F(ExternalCommandTest, LineThatWillNotOpenAgainEndsTheDoorAndSaysWhy) {
  const std::string because = "NIMB_COM1=/dev/ttyUSB0: no such device; name the caller's ...";
  // The line starts to refuse while the program runs. The door's first opening has succeeded by
  // then, so it is the opening afterwards that fails.
  sim.os.onProgram = [&](const SimOs::ProgramRun&) {
    sim.line.initAnswer = 0;
    sim.line.initFailure = because;
  };
  // This stays false if RunCommand does not come back: the door ends from within the call, and
  // RunCall still delivers an exit code, here 0.
  bool returned = false;
  std::size_t before = 0;
  const int code = RunCall([&](CommandsRig& d) {
    // Messages from before the command are counted so that they can be skipped; the comparison
    // below then covers exactly what the failed opening added, in its order.
    before = sim.os.Diagnostics().size();
    d.Commands.RunCommand("PROG");
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(Runs().size(), 1u);
  const std::vector<std::string> messages(sim.os.Diagnostics().begin() + before,
                                          sim.os.Diagnostics().end());
  EXPECT_EQ(messages, (std::vector<std::string>{"Unable to initialize fossil driver!!", because}));
  // The door ends for the line, not for a lost carrier.
  const std::string log = sim.os.ReadFile("RA/RA.LOG");
  EXPECT_NE(log.find(because), std::string::npos) << log;
  EXPECT_EQ(log.find("Carrier lost."), std::string::npos) << log;
}

TEST_F(ExternalCommandTest, StartDirectoryThatIsGoneIsARuntimeFailure) {
  const int code = RunCall([&](CommandsRig& d) {
    // The directory is replaced after the door has started, so the start itself is not affected.
    // The failure comes before the program is launched, and its DOS error number becomes the
    // door's exit code.
    d.Bbs.WorkDir = "C:\\GONE";
    d.Commands.RunCommand("PROG");
  });
  EXPECT_EQ(code, kDosPathNotFound);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(ExternalCommandTest, MarkupCommandCodeRunsWhereTheBoardAllowsIt) {
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    board.config.TextCommandsAllowed = allowed ? 1 : 0;
    const std::size_t before = Runs().size();
    // The character 0x18 opens the command and "|" closes it, with A and B as ordinary text around
    // it. The hex escape ends at the "P" because that is no hex digit; a command starting with a
    // letter from A to F would be swallowed by the escape and need a split string. Where commands
    // are not allowed the text goes out as it stands.
    RunCall([&](CommandsRig& d) { d.Out.Write("A\x18PROG *N|B"); });
    if (allowed) {
      ASSERT_EQ(Runs().size(), before + 1);
      EXPECT_EQ(Runs().back().argv, (Argv{"PROG", "3"}));
      EXPECT_NE(Sent().find('B'), std::string::npos);
      EXPECT_EQ(Sent().find("PROG"), std::string::npos);
    } else {
      EXPECT_EQ(Runs().size(), before);
      EXPECT_NE(Sent().find("PROG *N|B"), std::string::npos);
    }
  }
}

TEST_F(ExternalCommandTest, ShellRunsTheCommandProcessorBetweenItsTexts) {
  sim.os.UnsetEnv("COMSPEC");
  sim.os.SetEnv("SHELL", "/bin/bash");
  std::string sentAtProgram;
  RunCall([&](CommandsRig& d) {
    d.Language.ShellLeaveText = "\r\nLEAVING\r\n";
    d.Language.ShellReturnText = "\r\nBACK\r\n";
    // A copy of what the caller has been sent by the time the shell starts. It separates the two
    // texts: the leaving text must be in it and the returning text must not.
    sim.os.onProgram = [&](const SimOs::ProgramRun&) { sentAtProgram = sim.line.sent; };
    d.DosShell.Run();
  });
  ASSERT_EQ(Runs().size(), 1u);
  EXPECT_EQ(Runs()[0].argv, (Argv{"/bin/bash"}));
  EXPECT_FALSE(Runs()[0].keepLine);
  EXPECT_NE(sentAtProgram.find("LEAVING"), std::string::npos);
  EXPECT_EQ(sentAtProgram.find("BACK"), std::string::npos);
  EXPECT_NE(Sent().find("BACK"), std::string::npos);
}

// The real runner: a program started with posix_spawn, no shell in between.
class RunProgramTest : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's in place, hence the writable buffer. If it fails,
  // `dir_` stays empty, and the tests that write files check for that first, as they would
  // otherwise write to paths directly under the root.
  RunProgramTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "nimb-run-XXXXXX").string();
    if (mkdtemp(pattern.data())) dir_ = pattern;
  }
  ~RunProgramTest() override {
    // The form with an error code does not throw when something cannot be removed, which matters
    // in a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A script that writes each argument it received on a line of its own, then exits 7.
  std::string WriteArgumentLister() {
    // The first argument is the output path and is shifted away before the listing. The brackets
    // make blanks at the edges and empty arguments visible: "" appears as "[]". The unusual exit
    // status 7 shows that the script's own result came back.
    const std::string script = dir_ + "/args.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"$1\"; shift\n"
                             "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n"
                             "exit 7\n";
    // The script is started by its path with no shell named, so it needs both the execute
    // permission and its "#!" line.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
  }

  // A file that does not exist reads as an empty string, so a script that wrote nothing shows up
  // as a failed comparison.
  std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A door on `sim` for a caller of that name with `shell` as the command processor: `body`
  // runs inside the door's run, once it has started.
  static void RunAsCaller(SimPlatform& sim, const std::string& name, const char* shell,
                          const std::function<void(CommandsRig&)>& body) {
    // The rig lives only for this function while `sim` belongs to the caller, so the log and the
    // recorded runs can still be read after the door is gone.
    CommandsRig door(sim);
    door.board.exitInfo.UserName = name;
    door.board.writeLanguage = false;
    sim.os.SetEnv("SHELL", shell);
    door.RunCall(body);
  }

  std::string dir_;
  PosixOs os_;
};

TEST_F(RunProgramTest, ArgumentsArriveAsTheyWereWithoutAShell) {
  ASSERT_FALSE(dir_.empty());
  const std::string script = WriteArgumentLister();
  const std::string out = dir_ + "/out.txt";
  const int code = os_.RunProgram(
      {script, out, "two words", "\"quoted\" 'single'", "; rm -rf x | & $HOME `id`", ""}, false,
      {});
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Read(out), "[two words]\n[\"quoted\" 'single']\n[; rm -rf x | & $HOME `id`]\n[]\n");
}

TEST_F(RunProgramTest, ShellScriptOfACommandPrintsTheInsertedNameLiterally) {
  ASSERT_FALSE(dir_.empty());
  // What "*C /C printf ... *L > file" becomes for a caller named Ann "Q" O'Hara; $(id).
  SimPlatform sim;
  RunAsCaller(sim, "Ann \"Q\" O'Hara; $(id)", "/bin/sh", [&](CommandsRig& door) {
    const auto expanded =
        door.Expander.ExpandCommand(("*C /C printf %s *L > " + dir_ + "/name.txt").c_str());
    ASSERT_EQ(expanded.argv.size(), 3u);
    // The command is expanded by the simulated door but run by the real runner. The environment
    // has to go with the arguments, since the script holds just a reference to the name.
    EXPECT_EQ(os_.RunProgram(expanded.argv, false, expanded.environment), 0);
  });
  EXPECT_EQ(Read(dir_ + "/name.txt"), "\"Q\" O'Hara; $(id)");
}

// A script's form around an inserted value that prints it into a file.
struct PrintingForm {
  const char* command;  // OUT stands for the output file
  const char* before;   // what the form writes around the value
  const char* after;
};

// Every quoting form a sysop may write around an inserted value, run by a real shell for callers
// whose names are shell syntax: the name arrives as written, and nothing of it runs.
TEST_F(RunProgramTest, InsertedValuesStayLiteralWhateverQuotesSurroundThem) {
  ASSERT_FALSE(dir_.empty());
  // The outermost quotes are the shell's and vanish from the output, while quotes inside them are
  // text and remain. For the value $HOME, the form "'*L'" must print '$HOME' with its single
  // quotes, and '*L' must print $HOME without any.
  const PrintingForm forms[] = {
      {"*C /C printf %s *L > OUT", "", ""},
      {"*C /C printf %s \"*L\" > OUT", "", ""},
      {"*C /C printf %s '*L' > OUT", "", ""},
      {"*C /C printf %s \"[*L]\" > OUT", "[", "]"},
      {"*C -c printf %s [*L] > OUT", "[", "]"},
      {"*C /C printf %s pre'*L'post > OUT", "pre", "post"},
      {"*C /C printf %s \"'*L'\" > OUT", "'", "'"},
      {"*C /C printf %s '\"*L\"' > OUT", "\"", "\""},
  };
  // The first letter and the blank are the caller's first name; the rest is the value that *L
  // inserts, recovered below by cutting two characters. Each touch would leave a file P if any
  // part of a name were run.
  const char* names[] = {"X $(touch P)", "X \"; touch P; \"", "X ' ; touch P ; '",
                         "X $HOME",      "X `touch P`",       "X \\\"$(touch P)"};
  // The names use the relative path P, so the process moves into the test's own directory, where
  // the check looks for it. The working directory belongs to the whole process and is put back at
  // the end for the tests that follow.
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  for (const char* name : names) {
    for (const PrintingForm& form : forms) {
      SCOPED_TRACE(std::string(name) + " in " + form.command);
      SimPlatform sim;
      std::string command = form.command;
      // The first "OUT" in the form is replaced, so a form must contain it and must not have those
      // letters earlier. Without it, find gives npos and replace throws.
      command.replace(command.find("OUT"), 3, dir_ + "/out.txt");
      // The output of the form before must go, or a command that wrote nothing could pass on an
      // old file.
      std::filesystem::remove(dir_ + "/out.txt");
      RunAsCaller(sim, name, "/bin/sh", [&](CommandsRig& door) {
        const auto expanded = door.Expander.ExpandCommand(command);
        // A failed ASSERT leaves the lambda only. The comparisons after RunAsCaller still run and
        // will then fail as well.
        ASSERT_EQ(expanded.refusal, "");
        ASSERT_EQ(expanded.argv.size(), 3u);
        EXPECT_EQ(os_.RunProgram(expanded.argv, false, expanded.environment), 0);
      });
      const std::string value = std::string(name).substr(2);
      EXPECT_EQ(Read(dir_ + "/out.txt"), form.before + value + form.after);
      EXPECT_FALSE(std::filesystem::exists(dir_ + "/P"));
    }
  }
  std::filesystem::current_path(here);
}

// Where the sysop's own text runs a value as code (a command substitution, backquotes, a
// here-document, eval), the command is not run, and the door log says so.
TEST_F(ExternalCommandTest, ACommandThatWouldRunAnInsertedValueIsRefused) {
  // Refusal goes by the place of the value, not by its content: the last form is refused although
  // *N inserts a plain number.
  const char* refused[] = {
      "*C /C printf %s $(printf %s *L)",
      "*C /C printf %s \"$(echo *L)\"",
      "*C /C printf %s `echo *L`",
      "*C /C eval printf %s *L",
      "*C /C cat <<END *L",
      "*C -c x=$((1 + *N))",
  };
  // The fixture's COMSPEC would give the DOS form, in which "/C" and the rest are passed as they
  // are and no shell script is built.
  sim.os.UnsetEnv("COMSPEC");
  RunCall([&](CommandsRig& d) {
    for (const char* command : refused) {
      // ExpandCommand reports the reason in `refusal`, and RunCommand acts on it by logging
      // instead of starting anything. Both are called, since the log and the empty list of runs
      // depend on the second.
      EXPECT_NE(d.Expander.ExpandCommand(command).refusal, "") << command;
      d.Commands.RunCommand(command);
    }
    // A substitution the sysop closed before the value is no danger.
    EXPECT_EQ(d.Expander.ExpandCommand("*C /C echo $(date) *L").refusal, "");
  });
  EXPECT_TRUE(Runs().empty());
  const std::string log = sim.os.ReadFile("RA/RA.LOG");
  EXPECT_NE(log.find("Command not run: an inserted value inside $(...)."), std::string::npos);
  EXPECT_NE(log.find("Command not run: an inserted value after eval."), std::string::npos);
}

// Every form of a script around an inserted value, for bash and for sh (dash) as the command
// processor and for callers whose names are shell syntax or bash arithmetic that runs a command
// (a[$(touch P)]): an allowed form runs and prints the name as it is, creating nothing; a form
// where the value would be run or evaluated is not run at all, and the door log says where the
// value stood.
TEST_F(RunProgramTest, EveryScriptFormRunsTheValueIntactOrIsRefusedUnderBashAndSh) {
  ASSERT_FALSE(dir_.empty());
  // Raw strings keep the quotes and backslashes as a sysop would type them. A backslash before *L
  // does not show in the output, inside double quotes or outside. A nested shell is allowed as
  // long as the value comes after its script as an argument: in sh -c 'printf %s "$1"' sh *L it
  // arrives as $1 and is not read as code. The same value inside the quoted script is in the
  // refused list.
  const PrintingForm allowed[] = {
      {R"(*C /C printf %s *L > OUT)", "", ""},
      {R"(*C /C printf %s "*L" > OUT)", "", ""},
      {R"(*C /C printf %s '*L' > OUT)", "", ""},
      {R"(*C /C printf %s pre'*L'post > OUT)", "pre", "post"},
      {R"(*C /C printf %s "[*L]" > OUT)", "[", "]"},
      {R"(*C -c printf %s [*L] > OUT)", "[", "]"},
      {R"(*C /C printf %s "'*L'" > OUT)", "'", "'"},
      {R"(*C /C printf %s '"*L"' > OUT)", "\"", "\""},
      {R"(*C /C printf %s \*L > OUT)", "", ""},
      {R"(*C /C printf %s "\*L" > OUT)", "", ""},
      {R"(*C /C printf %s "<\*L>" > OUT)", "<", ">"},
      {R"(*C /C x=*L; printf %s "$x" > OUT)", "", ""},
      {R"(*C /C export V=*L; printf %s "$V" > OUT)", "", ""},
      {R"(*C /C printf %s "${u:-*L}" > OUT)", "", ""},
      {R"(*C /C for w in *L; do printf %s "$w"; done > OUT)", "", ""},
      {R"(*C /C case *L in *) printf %s *L;; esac > OUT)", "", ""},
      {R"(*C /C [ "*L" = x ] || printf %s *L > OUT)", "", ""},
      {R"(*C /C test *L = x || printf %s *L 2> /dev/null > OUT)", "", ""},
      {R"(*C /C printf '%s\n' *L | tr -d '\n' > OUT)", "", ""},
      {R"(*C /C sh -c 'printf %s "$1"' sh *L > OUT)", "", ""},
      {R"(*C /C bash -c 'printf %s "$1"' bash *L > OUT)", "", ""},
      {R"(*C /C f() { printf %s "$1"; }; f *L > OUT)", "", ""},
      {R"(*C /C printf %s *L 2>&1 > OUT)", "", ""},
      {R"(*C /C printf %s *L >OUT 2>&1)", "", ""},
  };
  // `where` is the exact end of the message, and the same words are expected twice: in `refusal`
  // after "an inserted value ", and in the log after "Command not run: " with a full stop added.
  // New wording has to be changed here too.
  struct Refused {
    const char* command;
    const char* where;  // the door log's words for where the value stood
  };
  // Quoting does not help in these places. Bash evaluates array indexes, offsets and operands of
  // -eq as arithmetic, and an index such as a[$(touch P)] runs its command while being evaluated.
  // Others take the value as code, as a variable name or as the command itself. The eval split
  // over two lines is an ordinary string because it needs a real newline after the backslash; the
  // shell joins the halves to "eval" before it looks for a command.
  const Refused refused[] = {
      {R"(*C /C (( *L )))", "inside (( ))"},
      {R"(*C /C for ((i=*L; i<1; i++)); do :; done)", "inside (( ))"},
      {R"(*C /C echo $(( *L )))", "inside $(...)"},
      {R"(*C /C echo $[*L])", "inside $[ ]"},
      {R"(*C /C [[ *L -eq 1 ]])", "inside [[ ]]"},
      {R"(*C /C [[ 1 -eq 1 && *L == x ]])", "inside [[ ]]"},
      {R"(*C /C if [[ -v a[*L] ]]; then :; fi)", "inside [[ ]]"},
      {R"(*C /C let x=*L)", "after let"},
      {R"(*C /C declare -i z=*L)", "after declare"},
      {R"(*C /C typeset -i z="*L")", "after typeset"},
      {R"(*C /C f() { local -i z=*L; }; f)", "after local"},
      {R"(*C /C read *L < /dev/null)", "after read"},
      {R"(*C /C read "a[*L]" < /dev/null)", "in an array index [...]"},
      {R"(*C /C a=(1); unset "a[*L]")", "in an array index [...]"},
      {R"(*C /C printf -v 'a['*L']' x)", "in an array index [...]"},
      {R"(*C /C printf -v *L x)", "after printf -v"},
      {R"(*C /C test -v *L)", "after test -v"},
      {R"(*C /C [ -v *L ])", "after [ -v"},
      {R"(*C /C a[*L]=1)", "in an array index [...]"},
      {R"(*C /C a[1]=*L)", "as the name of a command"},
      {R"(*C /C a=([*L]=1))", "in an array index [...]"},
      {R"(*C /C echo "${b[*L]}")", "in an array index [...]"},
      {R"(*C /C echo ${#b[*L]})", "in an array index [...]"},
      {R"(*C /C y=abc; echo ${y:*L})", "in the offset or length of ${...:...}"},
      {R"(*C /C y=abc; echo "${y:"*L"}")", "in the offset or length of ${...:...}"},
      {R"(*C /C y=abc; echo ${y:1:*L})", "in the offset or length of ${...:...}"},
      {R"(*C /C sh -c "*L")", "in the script of a nested shell"},
      {R"(*C /C sh -c 'echo *L')", "in the script of a nested shell"},
      {R"(*C /C bash -c "[[ *L -eq 1 ]]")", "in the script of a nested shell"},
      {R"(*C /C /bin/sh -ec "echo *L")", "in the script of a nested shell"},
      {R"(*C /C env LC_ALL=C sh -c "echo *L")", "in the script of a nested shell"},
      {R"(*C /C su -c "echo *L" nobody)", "in the script of a nested shell"},
      {R"(*C /C su nobody --command="echo *L")", "in the script of a nested shell"},
      {R"(*C /C ssh localhost echo *L)", "in a command that ssh or watch hands to a shell"},
      {R"(*C /C watch echo *L)", "in a command that ssh or watch hands to a shell"},
      {R"(*C /C eval printf %s *L)", "after eval"},
      {R"(*C /C trap "echo *L" EXIT)", "after trap"},
      {R"(*C /C . *L)", "after ."},
      {R"(*C /C printf %s $(printf %s *L))", "inside $(...)"},
      {R"(*C /C printf %s `echo *L`)", "inside backquotes"},
      {R"(*C /C cat <<END *L)", "in a here-document"},
      {R"(*C /C echo $'\'' *L)", "after $'...', which bash and sh read differently"},
      {R"(*C /C su -c"echo *L" nobody)", "in the script of a nested shell"},
      {R"(*C /C "$SHELL" -c "echo *L")", "after $SHELL"},
      {R"(*C /C c=eval; $c printf %s *L)", "after $c"},
      {R"(*C /C printf -v*L x)", "after printf -v"},
      {R"(*C /C time -p eval printf %s *L)", "after eval"},
      {R"(*C /C eval printf %s x 2>&1 *L)", "after eval"},
      {R"(*C /C eval printf %s x >|/dev/null *L)", "after eval"},
      {"*C /C ev\\\nal printf %s *L", "after eval"},
      {R"(*C /C mapfile -C *L a < /dev/null)", "after mapfile"},
      {R"(*C /C compgen -W "*L")", "after compgen"},
      {R"(*C /C echo x >&*L)", "after >& or <&"},
      {R"(*C /C echo x >& 2*L)", "after >& or <&"},
      {R"(*C /C *L)", "as the name of a command"},
      {R"(*C /C /usr/bin/*L)", "as the name of a command"},
      {R"(*C /C x=1 *L)", "as the name of a command"},
      {R"(*C /C true && *L)", "as the name of a command"},
  };
  // Besides quotes and substitutions, the values include arithmetic with an index in it, a lone *
  // that would expand to file names if left unquoted, and one that begins with "-c" like an
  // option.
  const char* names[] = {"A a[$(touch P)]",   "A 1+a[$(touch P)]", "A x[$(touch P)]-1",
                         "X $(touch P)",      "X `touch P`",       "X \"; touch P; \"",
                         "X ' ; touch P ; '", "X \\\"$(touch P)",  "X $HOME *",
                         "A -c touch P"};
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  // Each allowed form is really run for each name under both shells, 24 x 10 x 2 = 480 runs. The
  // refusals must be the same under both, so the check cannot depend on which shell is set.
  for (const char* shell : {"/bin/bash", "/bin/sh"}) {
    for (const char* name : names) {
      SCOPED_TRACE(std::string(name) + " with " + shell);
      SimPlatform sim;
      const std::string value = std::string(name).substr(2);
      RunAsCaller(sim, name, shell, [&](CommandsRig& door) {
        for (const PrintingForm& form : allowed) {
          SCOPED_TRACE(form.command);
          std::string command = form.command;
          command.replace(command.find("OUT"), 3, dir_ + "/out.txt");
          std::filesystem::remove(dir_ + "/out.txt");
          const auto expanded = door.Expander.ExpandCommand(command);
          ASSERT_EQ(expanded.refusal, "");
          ASSERT_EQ(expanded.argv.size(), 3u);
          EXPECT_EQ(expanded.argv[0], shell);
          EXPECT_EQ(os_.RunProgram(expanded.argv, false, expanded.environment), 0);
          EXPECT_EQ(Read(dir_ + "/out.txt"), form.before + value + form.after);
          EXPECT_FALSE(std::filesystem::exists(dir_ + "/P"));
        }
        for (const Refused& form : refused) {
          SCOPED_TRACE(form.command);
          EXPECT_EQ(door.Expander.ExpandCommand(form.command).refusal,
                    std::string("an inserted value ") + form.where);
          door.Commands.RunCommand(form.command);
        }
      });
      // Allowed forms go through the real runner and do not appear in this list; the simulated one
      // is reached by RunCommand with the refused forms, so any entry means that a refusal was not
      // respected.
      EXPECT_TRUE(sim.os.ProgramRuns().empty()) << "a refused form was run";
      const std::string log = sim.os.ReadFile("RA/RA.LOG");
      for (const Refused& form : refused) {
        EXPECT_NE(log.find(std::string("Command not run: an inserted value ") + form.where + "."),
                  std::string::npos)
            << form.command;
      }
    }
  }
  std::filesystem::current_path(here);
}

struct ExitCase {
  const char* name;
  Argv argv;
  int code;
};

// A program ended by a signal reports 128 plus the signal number, as shells do: 128 + 15 = 143 for
// SIGTERM. A program that cannot be started and an empty argument vector both give -1, which no
// exit status from 0 to 255 can be mistaken for.
TEST_F(RunProgramTest, ExitCodes) {
  const std::vector<ExitCase> cases = {
      {"exit status", {"/bin/sh", "-c", "exit 3"}, 3},
      {"ended by a signal", {"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
      {"missing program", {"/nonexistent/program"}, -1},
      {"no program", {}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(os_.RunProgram(c.argv, false, {}), c.code) << c.name;
}

}  // namespace
}  // namespace nimb::test
