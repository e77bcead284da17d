// A board as the tests of a board's faults need it: it owns the caller's line, leaves
// descriptors of its own open for the door as a careless board does, and starts the door as its
// child, which it waits for. The tmux tests run it in the sysop's pane and kill it mid-call.
//   board_stand_in DIR pty|pty-thread -- DOOR [ARGUMENT...]
//   board_stand_in DIR telnet|raw PORT -- DOOR [ARGUMENT...]
// pty: a pty whose master this process holds, reading and dropping what the door sends; the
//   door opens the slave, which NIMB_COM1 names. pty-thread starts the door from a thread of
//   the board's, as a board that serves each node from a thread, and that thread ends while the
//   board goes on once DIR/end-thread (a FIFO this makes) is written to; DIR/thread-ended
//   follows once the thread is gone.
// telnet, raw: a connection to 127.0.0.1:PORT handed to the door as descriptor 3 (NIMB_COM1 is
//   fd:3 or fd:3:raw); this process keeps that copy open as well, as a board does.
// Left open for the door (not close-on-exec): DIR/left-5 on descriptor 5, DIR/left-9 on 9 and
// one end of a socket pair on 7. DIR/board.pid and DIR/door.pid name the two processes once the
// door runs. The exit code is the door's (128 + the signal that ended it), 2 on a bad command
// line, 1 when the line or the door could not be set up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

namespace {

// Puts `fd` on `wanted`, inherited by the door.
bool Place(int fd, int wanted) {
  if (fd < 0) return false;
  if (fd == wanted) return fcntl(fd, F_SETFD, 0) == 0;
  const bool placed = dup2(fd, wanted) == wanted;
  close(fd);
  return placed;
}

bool LeaveOpen(const std::string& path, int wanted) {
  return Place(open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600), wanted);
}

bool LeaveASocketOpen(int wanted) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  // The other end stays with the board alone, so the door's copy never reads an end.
  return Place(pair[0], wanted);
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// Written whole or not at all, so that a reader never sees half a number.
void WritePid(const std::string& path, pid_t pid) {
  const std::string part = path + ".part";
  if (FILE* out = std::fopen(part.c_str(), "w")) {
    std::fprintf(out, "%d", static_cast<int>(pid));
    std::fclose(out);
    std::rename(part.c_str(), path.c_str());
  }
}

// Reads and drops what the door sends until the door has ended.
void DrainUntilTheEnd(int master, pid_t door) {
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, door, 0));
  if (ended < 0) return;
  std::array<char, 4096> buffer{};
  for (;;) {
    std::array<pollfd, 2> fds = {pollfd{master, POLLIN, 0}, pollfd{ended, POLLIN, 0}};
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    if (fds[1].revents != 0) break;
    if (fds[0].revents & POLLIN) {
      [[maybe_unused]] const ssize_t n = read(master, buffer.data(), buffer.size());
    }
  }
  close(ended);
}

// The door started from a thread that ends once DIR/end-thread (a FIFO) is written to; then,
// with the thread gone from the process, DIR/thread-ended is made.
bool StartFromAThread(const std::string& dir, const std::function<void()>& start, pid_t& door,
                      int master) {
  const std::string endThread = dir + "/end-thread";
  if (mkfifo(endThread.c_str(), 0600) != 0) return false;
  std::promise<pid_t> thread;
  std::promise<void> started;
  std::thread starter([&] {
    thread.set_value(static_cast<pid_t>(syscall(SYS_gettid)));
    start();
    started.set_value();
    const int fifo = open(endThread.c_str(), O_RDONLY | O_CLOEXEC);
    char byte = 0;
    if (fifo >= 0 && read(fifo, &byte, 1) >= 0) close(fifo);
  });
  const std::string task = "/proc/self/task/" + std::to_string(thread.get_future().get());
  started.get_future().wait();
  if (door < 0) {
    starter.join();
    return false;
  }
  WritePid(dir + "/board.pid", getpid());
  WritePid(dir + "/door.pid", door);
  std::thread drain([&] { DrainUntilTheEnd(master, door); });
  starter.join();
  // A joined thread may not be quite gone: the door hears of its end only as it goes.
  while (access(task.c_str(), F_OK) == 0) usleep(1000);
  WritePid(dir + "/thread-ended", 0);
  drain.join();
  return true;
}

int Code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string dir = argv[1];
  const std::string kind = argv[2];
  const bool fromAThread = kind == "pty-thread";
  const bool onPty = kind == "pty" || fromAThread;
  const int doorAt = onPty ? 4 : 5;
  if ((!onPty && kind != "telnet" && kind != "raw") || argc <= doorAt ||
      std::strcmp(argv[doorAt - 1], "--") != 0) {
    return 2;
  }

  int master = -1;
  std::string line;
  if (onPty) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
    line = ptsname(master);
    // Held open here as well, so that the master never reads a hang-up before the door has
    // opened its end.
    if (open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC) < 0) return 1;
  } else {
    if (!Place(Connect(std::atoi(argv[3])), 3)) return 1;
    line = kind == "raw" ? "fd:3:raw" : "fd:3";
  }
  if (!LeaveOpen(dir + "/left-5", 5) || !LeaveOpen(dir + "/left-9", 9) || !LeaveASocketOpen(7)) {
    return 1;
  }
  setenv("NIMB_COM1", line.c_str(), 1);

  pid_t door = -1;
  auto start = [&] {
    door = fork();
    if (door == 0) {
      execv(argv[doorAt], argv + doorAt);
      _exit(127);
    }
  };
  if (!fromAThread) {
    start();
    if (door < 0) return 1;
    WritePid(dir + "/board.pid", getpid());
    WritePid(dir + "/door.pid", door);
    if (master >= 0) DrainUntilTheEnd(master, door);
  } else if (!StartFromAThread(dir, start, door, master)) {
    return 1;
  }
  int status = 0;
  while (waitpid(door, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return Code(status);
}
