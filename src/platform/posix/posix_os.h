// The real operating system: /proc/self/exe, the process environment, the real current
// directory, stderr, programs, and the termination signals.
#pragma once

#include <sys/types.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host_os.h"
#include "platform/posix/program_line.h"

namespace nimb {

class PosixOs final : public HostOs {
 public:
  PosixOs();
  std::string ProgramPath() override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::uint32_t Random(std::uint32_t range) override;
  long ProcessId() override;
  int PendingSignal() override;
  const volatile std::sig_atomic_t& PendingSignalFlag() const override;
  // A line to stderr; held while HoldDiagnostics says so, dropped when stderr is the caller's
  // line. Copied to the sysop's terminal when that is not stderr (CopyDiagnosticsTo).
  void WriteDiagnostic(std::string_view utf8Line) override;
  // posix_spawn with the argument vector and the door's environment. A program without the line
  // gets the program terminal on its standard streams (or /dev/null), one that keeps it the
  // door's standard streams and the line's descriptor; either way every other descriptor from
  // 3 up is closed in the program. The door ignores SIGINT and SIGQUIT while it waits (so that
  // Ctrl-C at the sysop's terminal reaches only the program), and the program starts with
  // default signal dispositions and an empty mask.
  int RunProgram(const std::vector<std::string>& argv, bool keepLine,
                 const ProgramEnvironment& environment) override;
  bool HasSysopTerminal() override { return programTerminal_ >= 0; }
  std::string StartDetached(const std::vector<std::string>& argv,
                            const ProgramEnvironment& environment) override;
  std::vector<DetachedEnd> ReapDetached() override;

  // How the caller's line is handed to a program that keeps it; without it a kept line is
  // simply not inherited.
  void ShareLineWithPrograms(ProgramLine* line) { line_ = line; }
  // The sysop's terminal, which programs without the line get as their standard streams; -1
  // (the start) when there is none. Not taken over.
  void SetProgramTerminal(int fd) { programTerminal_ = fd; }
  // While held, diagnostic lines are kept (up to kHeldDiagnostics of them) instead of written:
  // stderr is then the sysop's terminal, which the local screen is drawn on. Letting go writes
  // them out in order.
  void HoldDiagnostics(bool hold);
  static constexpr std::size_t kHeldDiagnostics = 200;
  // Stderr is the caller's line (a socket on 0, 1 and 2, as inetd gives): no diagnostic may go
  // there. The system log still gets those the door logs.
  void KeepDiagnosticsOffStderr() { stderrIsCallersLine_ = true; }
  // The sysop's terminal, when stderr is not it (stderr goes to the board's log, say): every
  // diagnostic line reaches the terminal too, those said so far at once, so that the sysop at
  // it reads why the door stopped. Not taken over; -1: no copies (no terminal, or stderr is it).
  void CopyDiagnosticsTo(int terminalFd);
  // While held (the local screen is drawn on that terminal), the copies wait; letting go writes
  // them out in order.
  void HoldTerminalCopies(bool hold);

  // Installs the handlers of SIGHUP, SIGTERM and SIGINT, which only note the signal, and
  // ignores SIGPIPE so that a vanished caller is seen as a lost carrier, not a killed door, and
  // SIGXFSZ so that a file at the size limit is a failed write. The end of the board that
  // started the door (its parent process) is noted as a SIGHUP. The program does this first of
  // all, before it reads a file; a second call does nothing.
  static void InstallSignalHandlers();

 protected:
  std::string HostCurrentDir() override;
  bool SetHostCurrentDir(const std::string& hostPath) override;

 private:
  int Spawn(const std::string& program, const std::vector<std::string>& argv, bool keepLine,
            const ProgramEnvironment& environment);
  // posix_spawn as Spawn sets it up; 0 and the child's id, or the error number.
  int SpawnChild(const std::string& program, const std::vector<std::string>& argv, bool keepLine,
                 bool detached, const ProgramEnvironment& environment, pid_t& child);

  struct Detached {
    pid_t pid;
    std::string program;
  };

  std::mt19937 random_;
  ProgramLine* line_ = nullptr;
  int programTerminal_ = -1;
  // Writes a copy to the sysop's terminal.
  void CopyToTerminal(const std::string& line);

  bool holdDiagnostics_ = false;
  bool stderrIsCallersLine_ = false;
  std::vector<std::string> heldDiagnostics_;
  // The copies for the sysop's terminal: where, whether they wait, and what was said before
  // the terminal was known (kept until then, up to kHeldDiagnostics lines).
  int copyTerminal_ = -1;
  bool copyTerminalKnown_ = false;
  bool holdCopies_ = false;
  std::vector<std::string> copies_;
  std::vector<Detached> detached_;
};

}  // namespace nimb
