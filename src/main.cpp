// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory, with no arguments.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "door/door.h"
#include "pager/pager.h"
#include "platform/posix/headless.h"
#include "platform/posix/line_selection.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_os.h"
#include "platform/posix/speaker_choice.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_presenter.h"

namespace {

void PrintHelp() {
  std::printf(
      "zombrel " ZOMBREL_VERSION " - sysop pager door for RemoteAccess 2.x (nimb " NIMB_VERSION
      ")\n\n"
      "The board starts zombrel on a node, in the node's directory, with no arguments.\n"
      "The door reads CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS, keeps\n"
      "DIE_ZOMB.CFG, NOPAGE.DAT, ZOMB.LOG and the ANSIS screens in its own directory, and\n"
      "writes the caller's record back when it ends.\n\n"
      "Settings come from the environment: RA, COMSPEC, NimbChat, NIMB_DOORDIR,\n"
      "NIMB_COM<n>, NIMB_DRIVE_<X>, NIMB_CONSOLE, NIMB_SPEAKER, NIMB_SCROLLLOCK.\n"
      "See the README for their meaning.\n");
}

// True when a COM port's line is the door's own stdin/stdout: the local screen must then never
// be written there.
bool CallerOnStdio(nimb::Os& os) {
  for (int port = 0; port < 8; ++port) {
    const auto setting = os.GetEnv(nimb::LineVariable(port));
    if (setting && *setting == "stdio") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (std::strcmp(argv[1], "--version") == 0) {
      std::printf("zombrel " ZOMBREL_VERSION " (nimb " NIMB_VERSION ")\n");
      return 0;
    }
    PrintHelp();
    return std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  nimb::PosixOs::InstallSignalHandlers();
  nimb::PosixOs os;
  nimb::PosixClock clock;
  const auto console = os.GetEnv("NIMB_CONSOLE").value_or("auto");
  const bool callerOnStdio = CallerOnStdio(os);
  const auto screen = nimb::MakeLocalScreen(console, callerOnStdio);
  // The bell of a speakerless machine rings on the sysop's terminal, never on the caller's.
  const int sysopTerminal =
      !callerOnStdio && console != "none" && isatty(STDOUT_FILENO) ? STDOUT_FILENO : -1;
  const auto speaker =
      nimb::MakeSpeaker(os.GetEnv("NIMB_SPEAKER").value_or("auto"), clock, sysopTerminal);
  const auto scrollLockSetting = os.GetEnv("NIMB_SCROLLLOCK");
  const bool scrollLock = scrollLockSetting && *scrollLockSetting == "1";
  std::unique_ptr<nimb::Keyboard> keyboard =
      std::make_unique<nimb::NoKeyboard>(scrollLock ? nimb::kScrollLock : 0);
  if (dynamic_cast<nimb::TerminalPresenter*>(screen.get())) {
    // The sysop types on the terminal the local screen is drawn on. The presenter takes the
    // terminal first, so it is the one that gives it back as it was found.
    screen->Present(nimb::VideoBuffer{}, true);
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && isatty(STDIN_FILENO)) fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
      keyboard = std::make_unique<nimb::TerminalKeyboard>(fd, scrollLock);
      clock.WatchDescriptor(keyboard->WaitDescriptor());
    }
  }
  nimb::PosixSerialDriver line([&os](std::string_view name) { return os.GetEnv(name); },
                               [&os] { return os.PendingSignal() != 0; });
  // A program run with the line kept (*H) inherits the caller's socket or device.
  os.ShareLineWithPrograms([&line](bool shared) { line.ShareWithProgram(shared); });
  nimb::Platform platform{os, clock, *screen, *keyboard, *speaker, line};
  nimb::Door door(platform);
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
