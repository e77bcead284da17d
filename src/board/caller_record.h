// The caller's record and the drop files: EXITINFO.BBS read and written back, the port from
// DORINFO1.DEF, the node and the caller's entry from USERON.BBS.
#pragma once

#include <cstdint>

#include "board/records.h"

namespace nimb {

class BoardConfig;
struct DropFileCaller;
class Clock;
class Os;
class SysopNotes;
class TextOutput;

class CallerRecord {
 public:
  CallerRecord(Os& os, Clock& clock, const BoardConfig& board, TextOutput& out, SysopNotes& notes)
      : os_(os), clock_(clock), board_(board), out_(out), notes_(notes) {}

  ExitInfoRecord Record{};
  bool ExitInfoLoaded = false;
  // Made from a drop file: no EXITINFO.BBS is read or written back.
  bool Synthesized = false;
  bool ExitInfoWrittenBack = false;
  bool AnsiEnabled = false;
  bool AvatarEnabled = false;
  // The caller's terminal takes no AVATAR (a UTF-8 caller): an AVATAR caller is taken as ANSI.
  // The record keeps what the board wrote.
  bool AvatarAsAnsi = false;

  std::uint8_t ComPortNumber = 0;
  bool DorInfoLoaded = false;
  std::uint8_t NodeNumber = 1;
  UserOnRecord UserOnEntry{};
  std::int32_t CallerSlot = 0;
  bool CallerSlotFound = false;

  // Fills the record from EXITINFO.BBS; ends the door when the file cannot be opened.
  void ReadExitInfo();
  // Writes the record back; ends the door when none was loaded, and with a run-time failure
  // when the file will not open (its DOS error) or will not take the record (101).
  void WriteExitInfo();
  // The port from DORINFO1.DEF and the node from USERON.BBS; never fails towards its caller.
  void ReadDoorInfo();
  // Rewrites the caller's USERON.BBS entry with the current names and city.
  void WriteUserOnEntry();
  // The record as a drop file describes the caller; nothing of it goes back to the board.
  void TakeDropFile(const DropFileCaller& drop);

  // Clears the record image to zeros (start-up).
  void Clear() { Record = ExitInfoRecord{}; }
  // The caller's terminal modes as the record gives them (AVATAR wins over ANSI, unless taken
  // as ANSI).
  void TakeTerminalModes();
  bool LocalCaller() const { return Record.BaudRate == 0; }

 private:
  void ReadDorInfoFile();
  void ScanUserOn();

  Os& os_;
  Clock& clock_;
  const BoardConfig& board_;
  TextOutput& out_;
  SysopNotes& notes_;
};

}  // namespace nimb
