/*
 * Starts a program with chosen descriptors, directory, environment and signal state, and collects
 * its output and exit status. The constructor spawns it and then starts a collector thread, which
 * reads both pipes, reaps the program and publishes the result under `mutex_`. Wait and Ended look
 * at that result; Wait kills the program when the deadline passes and still returns what it had
 * written. Signals after the start go through a pidfd, which stays open until the object is
 * destroyed.
 */
#include "harness/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace nimb::test {

namespace {

// A descriptor that turns readable when the process has ended, and signals that can never
// reach another process that took over its id.
int OpenPidFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int SendSignal(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// Appends what can be read now; false at the end of the stream.
bool ReadAvailable(int fd, std::string& into) {
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      into.append(buffer.data(), static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An empty pipe (EAGAIN) means more may come; end of stream and any other error both return
    // false. The descriptor must be non-blocking, or the loop would hang in read.
    return n < 0 && errno == EAGAIN;
  }
}

// Frees both objects on every way out of the constructor, including the throws.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

// The pointers lead into `texts`, which must stay alive and unchanged until posix_spawn returns.
// The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int out[2];
  int err[2];
  // Close-on-exec keeps the pipe ends themselves out of the program; the copies dup2 makes as 1
  // and 2 do not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    throw std::runtime_error("pipe");
  }
  SpawnSetup setup;
  if (options.standardInput >= 0) {
    posix_spawn_file_actions_adddup2(&setup.actions, options.standardInput, 0);
  } else {
    // The program reads end of file at once instead of taking the test's own input.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  }
  // When the test supplies its own descriptor, nothing reaches the pipe and the result's `out`
  // stays empty; the same goes for standard error.
  posix_spawn_file_actions_adddup2(
      &setup.actions, options.standardOutput >= 0 ? options.standardOutput : out[1], 1);
  posix_spawn_file_actions_adddup2(&setup.actions,
                                   options.standardError >= 0 ? options.standardError : err[1], 2);
  if (!options.directory.empty()) {
    // The directory changes before the program is executed, so a relative argv[0] is looked up
    // from the new directory.
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.directory.c_str());
  }
  sigset_t mask;
  sigemptyset(&mask);
  // The program starts with this signal blocked, so the one sent right after the spawn stays
  // pending until the program unblocks it, instead of killing it during start-up.
  if (options.signal) sigaddset(&mask, *options.signal);
  posix_spawnattr_setsigmask(&setup.attributes, &mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec; without the reset the program would inherit
  // whatever the test's process ignores.
  for (int s : {SIGHUP, SIGTERM, SIGINT, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The test's own environment is not passed on, only these two and the options' variables.
  std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "HOME=/tmp"};
  for (const auto& [name, value] : options.env) envText.push_back(name + "=" + value);
  std::vector<std::string> args = argv;
  const std::vector<char*> env = Pointers(envText);
  const std::vector<char*> argp = Pointers(args);
  const int spawned =
      posix_spawn(&pid_, argp[0], &setup.actions, &setup.attributes, argp.data(), env.data());
  // The parent must drop its write ends, or the pipes would never report end of stream.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  if (spawned != 0) {
    close(out_);
    close(err_);
    throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(spawned));
  }
  // Nobody has reaped the child yet, so its id still belongs to it even if it has already ended.
  pidfd_ = OpenPidFd(pid_);
  if (pidfd_ < 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(out_);
    close(err_);
    throw std::runtime_error("pidfd_open: " + std::string(std::strerror(errno)));
  }
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
  if (options.signal) {
    Signal(*options.signal);
    if (options.signalDelayMicroseconds) {
      // The second signal lands at a chosen moment of the start-up, not after a settling time.
      std::this_thread::sleep_for(std::chrono::microseconds(*options.signalDelayMicroseconds));
      Signal(*options.signal);
    }
  }
  // Started last, because Collect uses the descriptors set above.
  collector_ = std::thread([this] { Collect(); });
}

ChildProcess::~ChildProcess() {
  // After a Wait the thread is already joined and the program reaped, so there is nothing to kill.
  // The descriptors are closed only after the join, as Collect polls them until then.
  if (collector_.joinable()) {
    SendSignal(pidfd_, SIGKILL);
    collector_.join();
  }
  close(pidfd_);
  close(out_);
  close(err_);
}

// Reads both streams until the program has ended, then what it left in them, then reaps it.
void ChildProcess::Collect() {
  std::string out;
  std::string err;
  bool outOpen = true;
  bool errOpen = true;
  for (;;) {
    // poll skips negative descriptors. A stream at its end would otherwise be reported over and
    // over and keep the loop spinning.
    std::array<pollfd, 3> fds = {pollfd{pidfd_, POLLIN, 0}, pollfd{outOpen ? out_ : -1, POLLIN, 0},
                                 pollfd{errOpen ? err_ : -1, POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) outOpen = ReadAvailable(out_, out);
    if (fds[2].revents != 0) errOpen = ReadAvailable(err_, err);
    // The program's end stops the loop, not the end of the streams: a process it left behind may
    // hold the pipes open for long.
    if (fds[0].revents != 0) break;
  }
  // Picks up output written between the last read and the exit, without waiting for more.
  if (outOpen) ReadAvailable(out_, out);
  if (errOpen) ReadAvailable(err_, err);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  result_.out = std::move(out);
  result_.err = std::move(err);
  result_.exited = WIFEXITED(status);
  // Read `code` together with `exited`: a program killed by SIGKILL gives false and 9, one that
  // returned 9 gives true and 9.
  result_.code = result_.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  done_ = true;
  ended_.notify_all();
}

void ChildProcess::Signal(int signal) {
  SendSignal(pidfd_, signal);  // fails harmlessly once the program has been reaped
}

bool ChildProcess::Ended() {
  std::lock_guard lock(mutex_);
  return done_;
}

ProcessResult ChildProcess::Wait(const Deadline& deadline) {
  bool timedOut = false;
  {
    std::unique_lock lock(mutex_);
    if (!ended_.wait_until(lock, deadline.When(), [this] { return done_; })) {
      timedOut = true;
      // The collector notices the end and finishes as usual, so the result also holds the output
      // up to the kill.
      SendSignal(pidfd_, SIGKILL);
    }
  }
  // The lock must be free here, because Collect takes it to publish. A second Wait finds nothing
  // to join and returns the stored result.
  if (collector_.joinable()) collector_.join();
  std::lock_guard lock(mutex_);
  result_.timedOut = result_.timedOut || timedOut;
  return result_;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options,
                         const Deadline& deadline) {
  return ChildProcess(argv, options).Wait(deadline);
}

}  // namespace nimb::test
