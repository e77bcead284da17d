// zombrel: a sysop pager door for RemoteAccess 2.x boards. The board starts it on a node, in
// the node's directory, with no arguments.
#include <cstdio>
#include <cstring>

#include "door/door.h"
#include "pager/pager.h"
#include "platform/posix/posix_platform.h"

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
      "NIMB_COM<n>, NIMB_DRIVE_<X>, NIMB_CONSOLE, NIMB_SPEAKER, NIMB_SCROLLLOCK,\n"
      "NIMB_CALLER_DEL. See the README for their meaning.\n\n"
      "NIMB_CALLER_DEL=backspace takes the caller's DEL (0x7F) as Backspace, as most telnet\n"
      "and SSH clients mean it; the default, delete, keeps it the Delete key.\n");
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
  nimb::PosixPlatform machine;
  nimb::Door door(machine.platform());
  zombrel::Pager pager(door);
  return door.Run([&] { pager.PagerMain(); });
}
