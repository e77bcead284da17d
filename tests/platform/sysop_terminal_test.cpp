// Which terminal is the sysop's for each NIMB_CONSOLE setting, decided in a child of a session of
// its own, so that it can have (or lack) a controlling terminal: a real pty for the terminal.
#include "platform/posix/sysop_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

namespace nimb {
namespace {

// Each case forks a child that starts a new session, opens a pty with or without making it the
// controlling terminal, sets up standard input and output, and lets SysopTerminal::Choose decide.
// The child sends its verdict and the notes it was told back through a pipe, and the parent
// compares that text whole with the expected answer. Forking keeps the session and descriptor
// changes out of the test process. Pty owns the master side and must outlive the child's use of
// the terminal; it is passed by reference, as a copy would close the master twice.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    std::array<char, 128> path{};
    // The other side can be opened only after grantpt and unlockpt. If any step fails the name
    // stays empty, which the test checks before it forks.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
        ptsname_r(master, path.data(), path.size()) == 0) {
      name = path.data();
    }
  }
  ~Pty() { close(master); }
  int master = -1;
  std::string name;
};

// kPipes really puts /dev/null on standard input and output; what matters is that it is no
// terminal.
enum class Io { kTerminal, kPipes };

// These notes are compared word for word, so a change of wording in Choose has to be made here
// too.
constexpr const char* kCallersLine =
    "NIMB_CONSOLE=tty: the controlling terminal is the caller's line; nothing is drawn and no "
    "keys are read.";
constexpr const char* kStdioUsed =
    "NIMB_CONSOLE=tty: no controlling terminal; the terminal on standard input and output is "
    "used.";
constexpr const char* kNothing =
    "NIMB_CONSOLE=tty: no controlling terminal; nothing is drawn and no keys are read.";
constexpr const char* kUnknown =
    "NIMB_CONSOLE=speakers: unknown value (known: tty, none, auto); the door goes on as with auto "
    "(the terminal on standard input and output, unless the caller's line is there).";

// What a child made of the setting: "terminal" (the pty, seen through Is), "none", or
// "other", then what it was told, each on a line.
std::string ChoiceInAChild(const Pty& pty, bool controlling, Io stdio, const char* setting,
                           bool callerOnStdio) {
  int report[2];
  if (pipe(report) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    // A forked child leads no process group, so this succeeds and leaves it without the
    // controlling terminal the test run may have had.
    setsid();
    // The session's first terminal opened without O_NOCTTY becomes its controlling terminal.
    const int terminal = open(pty.name.c_str(), controlling ? O_RDWR : O_RDWR | O_NOCTTY);
    const int nothing = open("/dev/null", O_RDWR);
    const int stream = stdio == Io::kTerminal ? terminal : nothing;
    dup2(stream, STDIN_FILENO);
    dup2(stream, STDOUT_FILENO);
    std::string said;
    const SysopTerminal chosen = SysopTerminal::Choose(
        setting, callerOnStdio, [&](std::string_view line) { (said += line) += '\n'; });
    std::string answer = !chosen.Present() ? "none" : chosen.Is(terminal) ? "terminal" : "other";
    // Another descriptor of it has an open file description of its own.
    const int another = chosen.OpenAnother();
    if (chosen.Present()) {
      // O_NONBLOCK belongs to the open file description, so a mere dup would make it show on the
      // chosen descriptor as well. Either suffix added below makes the answer differ from every
      // expected one.
      fcntl(another, F_SETFL, fcntl(another, F_GETFL) | O_NONBLOCK);
      if (fcntl(chosen.Descriptor(), F_GETFL) & O_NONBLOCK) answer += " shared";
      if (!chosen.Is(another)) answer += " elsewhere";
    }
    answer += "\n" + said;
    [[maybe_unused]] const ssize_t n = write(report[1], answer.data(), answer.size());
    // Leaves without running the exit handlers or flushing the stdio buffers copied from the
    // parent by fork.
    _exit(0);
  }
  // While the parent held this write end open, the read loop below would never see end of file.
  close(report[1]);
  std::string answer;
  char bytes[512];
  for (ssize_t n; (n = read(report[0], bytes, sizeof bytes)) > 0;) {
    answer.append(bytes, static_cast<std::size_t>(n));
  }
  close(report[0]);
  // Reaped only after the pipe is read to its end, so a child with a long answer could not block
  // on a full pipe while the parent waits.
  waitpid(child, nullptr, 0);
  return answer;
}

TEST(SysopTerminal, EachSettingChoosesWhereTheSysopSits) {
  const struct {
    const char* name;
    bool controlling;
    Io stdio;
    const char* setting;
    bool callerOnStdio;
    std::string answer;
  } cases[] = {
      {"auto on a terminal", true, Io::kTerminal, "auto", false, "terminal\n"},
      {"unset means auto", true, Io::kTerminal, "", false, "terminal\n"},
      {"unknown means auto, said", false, Io::kTerminal, "speakers", false,
       std::string("terminal\n") + kUnknown + "\n"},
      {"AUTO in capitals says nothing", true, Io::kTerminal, "AUTO", false, "terminal\n"},
      {"auto with the caller on stdio", true, Io::kTerminal, "auto", true, "none\n"},
      {"auto without a terminal on stdio", true, Io::kPipes, "auto", false, "none\n"},
      {"none", true, Io::kTerminal, "NONE", false, "none\n"},
      {"tty", true, Io::kPipes, "tty", false, "terminal\n"},
      {"tty beside a caller on pipes", true, Io::kPipes, "TTY", true, "terminal\n"},
      {"tty that is the caller's line", true, Io::kTerminal, "tty", true,
       std::string("none\n") + kCallersLine + "\n"},
      {"tty without a controlling terminal takes stdio's", false, Io::kTerminal, "tty", false,
       std::string("terminal\n") + kStdioUsed + "\n"},
      {"tty without a controlling terminal beside a caller on stdio", false, Io::kTerminal, "tty",
       true, std::string("none\n") + kNothing + "\n"},
      {"tty with no terminal at all", false, Io::kPipes, "tty", false,
       std::string("none\n") + kNothing + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pty for each case, since a terminal can be the controlling one of only one session at
    // a time.
    Pty pty;
    ASSERT_FALSE(pty.name.empty());
    EXPECT_EQ(ChoiceInAChild(pty, c.controlling, c.stdio, c.setting, c.callerOnStdio), c.answer);
  }
}

}  // namespace
}  // namespace nimb
