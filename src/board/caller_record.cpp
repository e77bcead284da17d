#include "board/caller_record.h"

#include <algorithm>

#include "board/board_config.h"
#include "board/drop_files.h"
#include "board/sysop_notes.h"
#include "platform/clock.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "platform/text_reader.h"
#include "support/dates.h"
#include "support/failures.h"
#include "support/text.h"
#include "support/text_output.h"

namespace nimb {

namespace {

constexpr std::size_t kDorInfoLineLength = 80;
constexpr const char* kNotWrittenBack =
    "; the caller's record could not be written back for the board.";

}  // namespace

void CallerRecord::ReadExitInfo() {
  if (Synthesized) return;
  if (board_.BbsDetectState != kBoardRemoteAccess && !ExitInfoWrittenBack) return;
  OpenResult opened = os_.Open(board_.ExitInfoPath.view(), FileAccess::Read, ShareMode::DenyWrite,
                               Disposition::OpenExisting);
  if (!opened) {
    out_.WriteLine("\xFE Error opening EXITINFO.BBS! (READ)");
    notes_.Explain(FileProblem(os_, board_.ExitInfoPath.view(), opened) +
                   "; the board writes the caller's record there before it starts a door.");
    // At the start the door has no caller yet; read again after a program, the record the door
    // holds still goes back.
    if (!ExitInfoLoaded) FailStart();
    EndDoor(0);
  }
  // A shorter file leaves the bytes behind its end as they were.
  if (opened.file->Read(RecordBytes(Record), sizeof Record) < 0) {
    FailOnFile(os_, board_.ExitInfoPath.view(), kDosReadError);
  }
  opened.file.reset();
  if (Record.TimeLeftMinutes == 0) Record.TimeLeftMinutes = 1;
  TakeTerminalModes();
  ExitInfoLoaded = true;
}

void CallerRecord::WriteExitInfo() {
  if (Synthesized) return;
  if (!ExitInfoLoaded) throw DoorExit{0, true};
  const std::string_view path = board_.ExitInfoPath.view();
  OpenResult opened =
      os_.Open(path, FileAccess::ReadWrite, ShareMode::DenyAll, Disposition::OpenExisting);
  if (!opened) {
    // The caller's record is lost for the board: the sysop hears it, and the board by the exit
    // code, the open's DOS error.
    out_.WriteAlert("Error while opening: " + VisibleControls(path) + " (Write)");
    out_.WriteLine("Please check this out and run again.");
    out_.Write("\a\a\a");
    throw RuntimeFailure(opened.error, FileProblem(os_, path, opened.error) + kNotWrittenBack);
  }
  Record.TimeOfCreation = TimeText(clock_.Now(), false, false).view();
  // A write the disk cannot take may show only when the file is closed.
  if (!opened.file->Seek(0) || !opened.file->Write(RecordBytes(Record), sizeof Record) ||
      !opened.file->Close()) {
    throw RuntimeFailure(kDosWriteError, FileProblem(os_, path, kDosWriteError) + kNotWrittenBack);
  }
  ExitInfoWrittenBack = true;
}

void CallerRecord::ReadDoorInfo() {
  ReadDorInfoFile();
  ScanUserOn();
}

void CallerRecord::ReadDorInfoFile() {
  const ShortStr& dir = board_.Config.MultiLine ? board_.StartDir : board_.SystemDir;
  const ShortStr path = dir + "DorInfo1.Def";
  OpenResult opened =
      os_.Open(path.view(), FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) return;
  TextReader reader(*opened.file);
  ShortStr line;
  for (int i = 0; i < 4; ++i) line = reader.ReadLine(kDorInfoLineLength);
  if (reader.Failed()) FailOnFile(os_, path.view(), kDosReadError);
  notes_.ExplainBound(path.view(), reader.Bounded());
  // "COMn": the fourth character less the digit 0. A shorter line names no port.
  ComPortNumber = line.size() >= 4 ? static_cast<std::uint8_t>(line.byte(3) - '0') : 0;
  DorInfoLoaded = true;
}

void CallerRecord::ScanUserOn() {
  const ShortStr path = board_.SystemDir + "UserOn.BBS";
  OpenResult opened =
      os_.Open(path.view(), FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
  if (!opened) return;
  UserOnRecord entry{};
  constexpr auto kSlots = static_cast<std::int32_t>(kTextFileBound / sizeof entry);
  // A read error ends the scan as if the file had ended; so does a part-record at the end.
  for (std::int32_t slot = 0; opened.file->Read(RecordBytes(entry), sizeof entry) == sizeof entry;
       ++slot) {
    if (slot == kSlots) {
      notes_.ExplainBound(path.view(), ReadBound::kFileSize);
      break;
    }
    if (entry.OnName.view() == Record.UserName.view()) {
      NodeNumber = entry.OnLine;
      CallerSlot = slot;
      UserOnEntry = entry;
      CallerSlotFound = true;
    }
  }
}

void CallerRecord::TakeDropFile(const DropFileCaller& drop) {
  Synthesized = true;
  // Marks the record as filled for code that tests this flag, though no EXITINFO.BBS was read.
  ExitInfoLoaded = true;
  Record.UserName = drop.realName;
  Record.Handle = drop.alias;
  Record.Location = drop.location;
  Record.SecurityLevel = drop.securityLevel;
  // Zero or negative minutes become 1.
  Record.TimeLeftMinutes = static_cast<std::uint16_t>(std::max(drop.minutesLeft, 1));
  Record.ScreenLength = static_cast<std::uint16_t>(drop.screenLength);
  // The connection, not the rate, says whether the caller is local; a remote caller whose
  // board gives no rate (a telnet node often says 0) is taken as a fast one.
  constexpr std::uint32_t kUnknownRemoteRate = 38400;
  const std::uint32_t rate = drop.connection == CallerConnection::Local ? 0
                             : drop.baudRate == 0                       ? kUnknownRemoteRate
                                                                        : drop.baudRate;
  // The field has 16 bits, so 115200 is held at 65535. A bare cast would turn 65536 into 0, which
  // LocalCaller takes for a local caller.
  Record.BaudRate = static_cast<std::uint16_t>(std::min<std::uint32_t>(rate, 65535));
  // These are the bits TakeTerminalModes tests. Both bytes are assigned whole, so their other
  // flags are cleared.
  Record.Attribute1 = drop.emulation == CallerEmulation::Ansi ? 0x08 : 0;
  Record.Attribute2 = drop.emulation == CallerEmulation::Avatar ? 0x02 : 0;
  NodeNumber = static_cast<std::uint8_t>(drop.node);
  // DOOR32.SYS names the line by its handle; the others by a COM port.
  ComPortNumber = drop.kind == DropFileKind::Door32 ? 1 : static_cast<std::uint8_t>(drop.comPort);
  TakeTerminalModes();
}

void CallerRecord::WriteUserOnEntry() {
  // The entry in memory is brought up to date even when there is no slot in the file to write it
  // to.
  UserOnEntry.OnName = Record.UserName.view();
  UserOnEntry.OnHandle = Record.Handle.view();
  UserOnEntry.OnCity = Record.Location.view();
  if (!CallerSlotFound) return;
  OpenResult opened = os_.Open((board_.SystemDir + "UserOn.BBS").view(), FileAccess::ReadWrite,
                               ShareMode::DenyNone, Disposition::OpenExisting);
  if (!opened) return;
  // Slots count from 0, so slot 3 starts behind three whole entries. The cast makes the
  // multiplication 64 bits wide.
  const auto position = static_cast<std::uint64_t>(CallerSlot) * sizeof(UserOnRecord);
  if (!opened.file->Seek(position) ||
      !opened.file->Write(RecordBytes(UserOnEntry), sizeof UserOnEntry)) {
    FailOnFile(os_, (board_.SystemDir + "UserOn.BBS").view(), kDosWriteError);
  }
}

void CallerRecord::TakeTerminalModes() {
  AnsiEnabled = (Record.Attribute1 & 0x08) != 0;
  AvatarEnabled = (Record.Attribute2 & 0x02) != 0;
  // AVATAR turns into ANSI here even if the record's ANSI bit is clear. A later change of
  // AvatarAsAnsi has no effect until this runs again.
  if (AvatarEnabled && AvatarAsAnsi) {
    AvatarEnabled = false;
    AnsiEnabled = true;
  }
}

}  // namespace nimb
