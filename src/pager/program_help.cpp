#include "pager/program_help.h"

namespace zombrel {

namespace {

constexpr HelpOption kOptions[] = {
    {"-h, --help", "", "show this help, with every setting as it is now and where it comes from"},
    {"-V, --version", "", "show the version"},
    {"-D, --dropfile", "PATH",
     "the drop file the board wrote (also NIMB_DROPFILE); CONFIG.RA is then not looked for"},
    {"--line", "LINE",
     "the caller's line, in place of NIMB_COM<n> and of the handle in DOOR32.SYS: a device, "
     "fd:N (a telnet socket), fd:N:raw, stdio, or tcp:ADDR:PORT[:raw] to connect to a board "
     "that waits on a TCP port (a numeric address: tcp:127.0.0.1:5000, tcp:[::1]:5000)"},
    {"--charset", "SET",
     "cp437 (the default) or utf-8: the caller's terminal takes UTF-8 (also NIMB_CHARSET)"},
    {"-N", "NODE",
     "the node, as many doors take it: noted in the system log and ignored (the door reads the "
     "node from the board's files)"},
    {"-H", "HANDLE", "the caller's handle, as many doors take it: noted and ignored like -N"},
    {"ARGUMENT", "",
     "what a board's menu line passes (a node number, *N, the caller's name): noted in the "
     "system log and ignored; a DOOR32.SYS, DOOR.SYS or DORINFOn.DEF that is there is the drop "
     "file when no CONFIG.RA is found"},
};

constexpr HelpSetting kSettings[] = {
    {"RA", "none", "the board's system directory, where CONFIG.RA is looked for second"},
    {"NIMB_DROPFILE", "none: CONFIG.RA, else a drop file of the node's directory",
     "the drop file the board wrote (as --dropfile)"},
    {"NIMB_DOORDIR", "the program's own directory",
     "the door directory: DIE_ZOMB.CFG, ZOMB.LOG, ANSIS, nimb.toml (nimbtool newdoor makes one)"},
    {"NIMB_COM1", "/dev/ttyS0 (NIMB_COM<n>: /dev/ttyS<n-1>)",
     "the caller's line on COM n of DORINFO1.DEF or DOOR.SYS: a device, fd:N (an inherited "
     "telnet socket), fd:N:raw (one without telnet), stdio, or tcp:ADDR:PORT[:raw] (a board that "
     "waits for the door on a TCP port)"},
    {"NIMB_DRIVE_<X>", "none: the drive is not mapped",
     "the host directory of DOS drive X (NIMB_DRIVE_C=/srv/bbs)"},
    {"NIMB_TELNET", "1", "0: the socket DOOR32.SYS names carries the bytes as they are"},
    {"NIMB_CHARSET", "cp437", "utf-8: the caller's terminal takes UTF-8 (as --charset)"},
    {"NIMB_CONSOLE", "auto", "the sysop's screen: tty, none or auto"},
    {"NIMB_CONSOLE_SOCKET", "none: no socket",
     "the attachable console's socket (*N: the node), for nimbtool attach and web"},
    {"NIMB_CONSOLE_PROGRAMS", "0",
     "1: keys from an attached console may start the shell (ALT-J) and programs"},
    {"NIMB_SPEAKER", "auto", "the page tone: alsa, console, bell, wav:PATH, off or auto"},
    {"NIMB_SCROLLLOCK", "off", "1: Scroll Lock counts as on (a quiet page)"},
    {"NIMB_CALLER_DEL", "by the line: backspace on a socket or stdio, delete on a device",
     "what the caller's DEL (0x7F) is on every line: delete or backspace"},
    {"NIMB_PAGE_HOOK", "none",
     "a program started when a page starts and when it ends, the caller's data after --"},
    {"COMSPEC", "SHELL, else /bin/sh", "the command processor that *C names"},
    {"NimbChat", "ANS AVT EMSI", "the full-screen chats allowed"},
};

constexpr HelpExitCode kExitCodes[] = {
    {"0",
     "the door ran its course (every end of the door's own: the caller's, the sysop's, a lost "
     "carrier, the time limit, a signal); the caller's record went back"},
    {"1",
     "the start failed: no board found, CONFIG.RA older than RemoteAccess 2.00, DIE_ZOMB.CFG "
     "missing, EXITINFO.BBS that cannot be read, a drop file or nimb.toml that cannot be used, "
     "the sysop console's socket, the caller's line, no NIMB_DOORDIR for an installed program, "
     "or another door running on the node; the message says which, nothing is written back "
     "and no call is logged"},
    {"2", "a command line the door does not take; or run-time failure 2: a file not found"},
    {"3", "run-time failure: a path not found"},
    {"5", "run-time failure: access denied (also a caller's record that cannot be written back)"},
    {"100", "run-time failure: a read error"},
    {"101", "run-time failure: a write error (also a write or close of the record refused)"},
    {"106", "run-time failure: a malformed number in DIE_ZOMB.CFG"},
    {"203", "run-time failure: out of memory"},
    {"217", "run-time failure: any other internal failure"},
};

}  // namespace

std::span<const HelpOption> ProgramOptions() {
  return kOptions;
}

std::span<const HelpSetting> ProgramSettings() {
  return kSettings;
}

std::span<const HelpExitCode> ProgramExitCodes() {
  return kExitCodes;
}

}  // namespace zombrel
