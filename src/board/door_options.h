// The framework's settings that a door program may change before DoorStart.
#pragma once

#include <string>
#include <vector>

#include "platform/caller_charset.h"
#include "support/short_str.h"

namespace nimb {

// What the caller's byte 0x7F (DEL) stands for: Delete, as the PC's key table has it, or
// Backspace, which most telnet and SSH clients send it for; by default the line decides:
// Backspace on a socket or the standard streams, Delete on a serial or pty device.
enum class CallerDelKey { ByLine, Delete, Backspace };

struct DoorOptions {
  bool BacktickCodesOn = true;
  bool ControlCodesOn = true;
  ShortStr DefaultStopKeys = "sS";
  bool EmbeddedDisplayPause = true;
  bool ShowLanguageWarnings = true;
  bool LanguageColoursOn = true;
  ShortStr DefaultLanguageFile{"ENGLISH.RAL", 80};
  ShortStr StatusHelpLine1{
      "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS", 80};
  ShortStr StatusHelpLine2{
      "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats", 80};
  ShortStr SysopChatColour = "`a12:";
  ShortStr CallerChatColour = "`a3:";
  // What the board's command line passed beside the options; noted once in the system log, but
  // for the drop file the board was found through (BoardConfig::DropFileArgumentTaken).
  std::vector<std::string> IgnoredArguments;
  // NIMB_CALLER_DEL, read at the door's construction.
  CallerDelKey CallerDel = CallerDelKey::ByLine;
  // The character set of the caller's line, as the program set it up: a UTF-8 caller's
  // terminal knows no AVATAR, so an AVATAR caller is taken as ANSI.
  CallerCharset Charset = CallerCharset::kCp437;
};

}  // namespace nimb
