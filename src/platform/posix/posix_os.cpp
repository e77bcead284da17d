#include "platform/posix/posix_os.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include "platform/posix/descriptor_io.h"

extern char** environ;

#include "support/text.h"

namespace nimb {

namespace {

// How long a copy for the sysop's terminal may wait for a terminal that takes nothing.
constexpr int kCopyStallMs = 1000;

// The process-wide state, which the signal handlers touch: the first termination signal, and
// the board (the door's parent process) as the door found it, set before any handler runs.
volatile std::sig_atomic_t pendingSignal = 0;
pid_t board = 0;

extern "C" void NoteSignal(int signal) {
  if (pendingSignal == 0) pendingSignal = signal;
}

// The kernel sends this when the thread that started the door ends. Only the board's end is a
// hang-up: a thread of a board that goes on leaves the door the same parent process.
extern "C" void NoteBoardGone(int) {
  if (getppid() != board) NoteSignal(SIGHUP);
}

// Without SA_RESTART: a blocked wait returns and sees the signal. A board may start the door
// with the signal blocked; from here on it is only noted.
void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
  sigset_t caught;
  sigemptyset(&caught);
  sigaddset(&caught, signal);
  sigprocmask(SIG_UNBLOCK, &caught, nullptr);
}

// The board gone takes the call with it, even when the door still holds a socket to the caller
// that the board no longer does: the door ends as on a hang-up.
void WatchTheBoard() {
  board = getppid();
  const int boardGone = SIGRTMIN + 1;
  Catch(boardGone, NoteBoardGone);
  prctl(PR_SET_PDEATHSIG, boardGone);
  // Gone between the look and the watch.
  if (getppid() != board) NoteSignal(SIGHUP);
}

// What a program finds open: its standard streams and, when it keeps the line, the line's
// descriptor; everything else from 3 up (the board's leftovers, the door's own) is closed.
void ArrangeDescriptors(posix_spawn_file_actions_t& actions, int terminal, int keptLine,
                        bool keepLine) {
  if (!keepLine) {
    if (terminal >= 0) {
      for (int stream = 0; stream <= 2; ++stream) {
        posix_spawn_file_actions_adddup2(&actions, terminal, stream);
      }
    } else {
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
      posix_spawn_file_actions_adddup2(&actions, 0, 1);
      posix_spawn_file_actions_adddup2(&actions, 0, 2);
    }
  }
  if (keepLine && keptLine >= 3) {
    // A close of a descriptor that is not open is not an error for the spawn.
    for (int fd = 3; fd < keptLine; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawn_file_actions_addclosefrom_np(&actions, keptLine + 1);
  } else {
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  }
}

}  // namespace

PosixOs::PosixOs() : random_(std::random_device{}()) {}

void PosixOs::InstallSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal : {SIGHUP, SIGTERM, SIGINT}) Catch(signal, NoteSignal);
  std::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit the board set (ulimit -f) is a full disk: the write
  // fails and the door says so; the signal would kill it with the caller's record.
  std::signal(SIGXFSZ, SIG_IGN);
  WatchTheBoard();
}

std::string PosixOs::ProgramPath() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return DosForm(std::string(buffer, static_cast<std::size_t>(n)));
}

std::optional<std::string> PosixOs::GetEnv(std::string_view name) {
  if (const char* exact = getenv(std::string(name).c_str())) return std::string(exact);
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos && EqualIgnoringCase(text.substr(0, equals), name)) {
      return std::string(text.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::uint32_t PosixOs::Random(std::uint32_t range) {
  if (range == 0) return 0;
  return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(random_);
}

long PosixOs::ProcessId() {
  return static_cast<long>(getpid());
}

int PosixOs::PendingSignal() {
  return pendingSignal;
}

const volatile std::sig_atomic_t& PosixOs::PendingSignalFlag() const {
  return pendingSignal;
}

void PosixOs::WriteDiagnostic(std::string_view utf8Line) {
  if (!copyTerminalKnown_ || holdCopies_) {
    if (copies_.size() < kHeldDiagnostics) copies_.emplace_back(utf8Line);
  } else if (copyTerminal_ >= 0) {
    CopyToTerminal(std::string(utf8Line));
  }
  if (stderrIsCallersLine_) return;
  if (holdDiagnostics_) {
    if (heldDiagnostics_.size() < kHeldDiagnostics) heldDiagnostics_.emplace_back(utf8Line);
    return;
  }
  std::string line(utf8Line);
  line += '\n';
  posix_io::WriteAll(STDERR_FILENO, line.data(), line.size());
}

void PosixOs::CopyDiagnosticsTo(int terminalFd) {
  copyTerminal_ = terminalFd;
  copyTerminalKnown_ = true;
  HoldTerminalCopies(false);
}

void PosixOs::HoldTerminalCopies(bool hold) {
  holdCopies_ = hold;
  if (hold || !copyTerminalKnown_) return;
  for (const std::string& line : std::exchange(copies_, {})) {
    if (copyTerminal_ >= 0) CopyToTerminal(line);
  }
}

void PosixOs::CopyToTerminal(const std::string& line) {
  // The terminal's mode may be anything the board left: the line ends as a raw one would.
  const std::string bytes = line + "\r\n";
  posix_io::WritePatience patience;
  patience.stallMs = kCopyStallMs;
  posix_io::WriteAll(copyTerminal_, bytes.data(), bytes.size(), patience);
}

void PosixOs::HoldDiagnostics(bool hold) {
  holdDiagnostics_ = hold;
  if (hold) return;
  for (const std::string& line : std::exchange(heldDiagnostics_, {})) WriteDiagnostic(line);
}

int PosixOs::RunProgram(const std::vector<std::string>& argv, bool keepLine,
                        const ProgramEnvironment& environment) {
  if (argv.empty() || argv.front().empty()) return -1;
  // As system() does: the keys that interrupt the program must not end the door as well.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const bool share = keepLine && line_ != nullptr;
  if (share) line_->ShareWithProgram(true);
  const int code = Spawn(HostPath(argv.front()), argv, keepLine, environment);
  if (share) line_->ShareWithProgram(false);

  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return code;
}

int PosixOs::SpawnChild(const std::string& program, const std::vector<std::string>& argv,
                        bool keepLine, bool detached, const ProgramEnvironment& environment,
                        pid_t& child) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // The door's environment with the program's own variables, which replace any of their names.
  std::vector<std::string> added;
  for (const auto& [name, value] : environment) added.push_back(name + "=" + value);
  std::vector<char*> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](const auto& variable) { return variable.first == name; });
    if (!replaced) variables.push_back(*entry);
  }
  for (std::string& variable : added) variables.push_back(variable.data());
  variables.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return ENOMEM;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    sigaddset(&defaults, signal);
  }
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  // A notification is no part of the door's session: a hang-up of the caller's terminal
  // group does not reach it.
  if (detached) flags = static_cast<short>(flags | POSIX_SPAWN_SETSID);
  posix_spawnattr_setflags(&attributes, flags);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return ENOMEM;
  }
  const int keptLine = keepLine && line_ != nullptr ? line_->ProgramDescriptor() : -1;
  ArrangeDescriptors(actions, detached ? -1 : programTerminal_, keptLine, keepLine);
  const int error =
      posix_spawn(&child, program.c_str(), &actions, &attributes, args.data(), variables.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

int PosixOs::Spawn(const std::string& program, const std::vector<std::string>& argv, bool keepLine,
                   const ProgramEnvironment& environment) {
  pid_t child = 0;
  if (SpawnChild(program, argv, keepLine, false, environment, child) != 0) return -1;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

std::string PosixOs::StartDetached(const std::vector<std::string>& argv,
                                   const ProgramEnvironment& environment) {
  if (argv.empty() || argv.front().empty()) return "no program named";
  pid_t child = 0;
  const int error = SpawnChild(argv.front(), argv, false, true, environment, child);
  if (error != 0) return std::strerror(error);
  detached_.push_back({child, argv.front()});
  return {};
}

std::vector<Os::DetachedEnd> PosixOs::ReapDetached() {
  std::vector<DetachedEnd> ended;
  std::erase_if(detached_, [&ended](const Detached& program) {
    int status = 0;
    const pid_t waited = waitpid(program.pid, &status, WNOHANG);
    if (waited == 0 || (waited < 0 && errno == EINTR)) return false;
    // Gone without a status (reaped elsewhere): nothing more to learn of it.
    if (waited < 0) return true;
    const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    ended.push_back({program.program, code});
    return true;
  });
  return ended;
}

std::string PosixOs::HostCurrentDir() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return "/";
  return buffer;
}

bool PosixOs::SetHostCurrentDir(const std::string& hostPath) {
  return chdir(hostPath.c_str()) == 0;
}

}  // namespace nimb
