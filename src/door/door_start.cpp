// DoorStart: board detection, the board's configuration, the caller's record and drop files,
// the language, the caller's line, the status line.
#include "door/door.h"
#include "support/cp437.h"
#include "terminal/caller_line.h"

namespace nimb {

// Runs in a fixed order: detection sets the paths that LockNode takes its directory from, and the
// lock is held before the caller's record is read. LocalCaller, the language and the status line
// are consulted only after that record or drop file has been taken in.
void Door::DoorStart() {
  // A second call returns before anything is reset: the caller's record stays as it is.
  if (State.DoorStarted) return;
  Bbs.Reset();
  Caller.ExitInfoLoaded = false;
  Caller.DorInfoLoaded = false;
  Caller.Clear();
  Caller.AnsiEnabled = true;
  Caller.AvatarAsAnsi = Options.Charset == CallerCharset::kUtf8;

  Bbs.DetectBoard();
  LockNode();
  // Set only once the node is held, so a door turned away by LockNode never counts as started;
  // from here on Input's polls and waits run full heartbeats.
  State.DoorStarted = true;

  Console.TextAttr = 0x07;
  Console.ClearWindow();
  if (Bbs.BbsDetectState == kBoardRemoteAccess) {
    Caller.ReadExitInfo();
    Caller.ReadDoorInfo();
  } else if (Bbs.Drop) {
    TakeDropFileBoard();
  }
  OpenAttachableConsole();
  Language.LoadLanguage();
  Language.TakeStartTexts();
  Port.LocalMode = Caller.LocalCaller();
  Port.SendBreak = Bbs.Modem.BreakOnPurge != 0;
  OpenCallerLine({Port, Caller, Bbs, platform.clock, platform.os, Out, Log}, LineOpening::kAtStart);
  Out.Install(Device);
  Time.TimerTick();
  Status.SetStatusLine(Record().StatusLineMode, StatusRedraw::Forced);
  InstallNotices();
  Board.SetUserDoes("Using a door created with NIMB v" NIMB_VERSION);
  Caller.TakeTerminalModes();
  LogIgnoredArguments();
  Screen.ClearScreen();
}

// Only the first argument equal to the drop file is left out: with "a b a" and drop file "a", the
// log names "b a". When no drop file argument was taken, the flag starts true and nothing is
// skipped.
void Door::LogIgnoredArguments() {
  std::string ignored;
  bool dropFileLeftOut = Bbs.DropFileArgumentTaken.empty();
  for (const std::string& argument : Options.IgnoredArguments) {
    if (!dropFileLeftOut && argument == Bbs.DropFileArgumentTaken) {
      dropFileLeftOut = true;
      continue;
    }
    ignored += (ignored.empty() ? "" : " ") + argument;
  }
  if (!ignored.empty()) WriteDoorLog("Command line arguments ignored: " + ignored);
}

void Door::TakeDropFileBoard() {
  Caller.TakeDropFile(*Bbs.Drop);
  const std::string& language = Bbs.Settings.languageFile;
  Options.ShowLanguageWarnings = !language.empty();
  // Without a configured language the default file name stays and its warnings are turned off.
  if (!language.empty()) Options.DefaultLanguageFile = platform.os.DosForm(language);
  WriteDoorLog("Caller from " + platform.os.HostPath(Bbs.DropFilePath.view()));
  if (!Bbs.FallbackNote.empty()) Notes.Explain(Bbs.FallbackNote);
}

void Door::LockNode() {
  const std::string_view nodeFile =
      Bbs.BbsDetectState == kBoardRemoteAccess ? Bbs.ExitInfoPath.view() : Bbs.DropFilePath.view();
  // Keeps the trailing backslash: "C:\NODE1\X.SYS" gives "C:\NODE1\". With no backslash, npos + 1
  // wraps to 0 and the directory is empty.
  const std::string_view dir = nodeFile.substr(0, nodeFile.find_last_of('\\') + 1);
  switch (Node.Take(dir)) {
    case NodeLock::Outcome::kHeld:
      return;
    // A lock that cannot guard the node is only noted, and the start goes on.
    case NodeLock::Outcome::kUnguarded:
      Notes.Explain(Node.Problem());
      return;
    case NodeLock::Outcome::kHeldElsewhere:
      // Not a line in the system log, nor the other door's record read or written.
      Out.WriteLine("\xFE Another door runs on this node!");
      platform.os.WriteDiagnostic(Node.Problem());
      EndDoor(1);
  }
}

void Door::OpenAttachableConsole() {
  const std::string problem = platform.console.Open(Caller.NodeNumber);
  if (problem.empty()) {
    platform.console.SetActivity("in the door");
    // The record is read anew at each call, so the name and minutes follow later changes.
    platform.console.WatchCaller([this] {
      const ExitInfoRecord& record = Record();
      return console_wire::CallerInfo{Cp437ToUtf8(record.UserName.view()),
                                      static_cast<std::uint16_t>(record.TimeLeftMinutes)};
    });
    return;
  }
  Out.WriteLine("\xFE Error opening the sysop console!");
  Notes.Explain(problem);
  FailStart();
}

}  // namespace nimb
