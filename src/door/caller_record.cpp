/*
 * Moves the caller's data between the board's files and Record. ReadExitInfo fills Record;
 * ReadDoorInfo then adds the port and, by matching Record.UserName, the node and the slot in
 * UserOn.BBS, so the name must be loaded first. WriteUserOnEntry later seeks to that slot. An
 * EXITINFO.BBS that cannot be opened ends the door, while DorInfo1.Def and UserOn.BBS are passed
 * over in that case.
 */
#include "door/caller_record.h"

#include "door/door.h"
#include "platform/text_reader.h"
#include "support/cp437.h"
#include "support/text.h"

namespace nimb {

namespace {

constexpr std::size_t kDorInfoLineLength = 80;

}  // namespace

void CallerRecord::ReadExitInfo() {
  // On a board of another kind the file is read only after WriteExitInfo has written it.
  if (door_.BbsDetectState != kBoardRemoteAccess && !ExitInfoWrittenBack) return;
  OpenResult opened = door_.platform.os.Open(door_.ExitInfoPath.view(), FileAccess::Read,
                                             ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    door_.Out.WriteLine("\xFE Error opening EXITINFO.BBS! (READ)");
    door_.Exit(0);
  }
  // A shorter file leaves the bytes behind its end as they were.
  if (opened.file->Read(RecordBytes(Record), sizeof Record) < 0) {
    throw RuntimeFailure(kDosReadError);
  }
  opened.file.reset();
  // TimeKeeping takes 0 as used up, so a caller arriving with 0 gets one minute, and the first
  // charge ends the door.
  if (Record.TimeLeftMinutes == 0) Record.TimeLeftMinutes = 1;
  AnsiEnabled = (Record.Attribute1 & 0x08) != 0;
  AvatarEnabled = (Record.Attribute2 & 0x02) != 0;
  ExitInfoLoaded = true;
}

void CallerRecord::WriteExitInfo() {
  // Without a loaded record, the write would replace the board's data with fields never read from
  // the file.
  if (!ExitInfoLoaded) throw DoorExit{0, true};
  OpenResult opened = door_.platform.os.Open(door_.ExitInfoPath.view(), FileAccess::ReadWrite,
                                             ShareMode::DenyAll, Disposition::OpenExisting);
  if (!opened) {
    const ShortStr message = "Error while opening: " + door_.ExitInfoPath + " (Write)";
    door_.Out.WriteLine(message.view());
    door_.Out.WriteLine("Please check this out and run again.");
    door_.Out.Write("\a\a\a");
    // The caller's record is lost for the board: the sysop's log reader hears of it too.
    if (door_.Out.Installed()) door_.platform.os.WriteDiagnostic(Cp437ToUtf8(message.view()));
    door_.Exit(0);
  }
  Record.TimeOfCreation = door_.TimeText(false).view();
  if (!opened.file->Seek(0) || !opened.file->Write(RecordBytes(Record), sizeof Record)) {
    throw RuntimeFailure(kDosWriteError);
  }
  opened.file.reset();
  // Reached only after a complete write, since a failed one throws; from here ReadExitInfo reads
  // on any board.
  ExitInfoWrittenBack = true;
}

void CallerRecord::ReadDoorInfo() {
  ReadDorInfoFile();
  ScanUserOn();
}

void CallerRecord::ReadDorInfoFile() {
  const ShortStr& dir = door_.Config.MultiLine ? door_.StartDir : door_.SystemDir;
  OpenResult opened = door_.platform.os.Open((dir + "DorInfo1.Def").view(), FileAccess::Read,
                                             ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) return;
  TextReader reader(*opened.file);
  ShortStr line;
  // Only the fourth line survives the loop; COM2 there gives 50 - 48, port 2.
  for (int i = 0; i < 4; ++i) line = reader.ReadLine(kDorInfoLineLength);
  if (reader.Failed()) throw RuntimeFailure(kDosReadError);
  // "COMn": the fourth character less the digit 0. A shorter line names no port.
  ComPortNumber = line.size() >= 4 ? static_cast<std::uint8_t>(line.byte(3) - '0') : 0;
  DorInfoLoaded = true;
}

void CallerRecord::ScanUserOn() {
  OpenResult opened =
      door_.platform.os.Open((door_.SystemDir + "UserOn.BBS").view(), FileAccess::Read,
                             ShareMode::DenyNone, Disposition::OpenExisting);
  if (!opened) return;
  UserOnRecord entry{};
  // A read error ends the scan as if the file had ended; so does a part-record at the end.
  for (std::int32_t slot = 0; opened.file->Read(RecordBytes(entry), sizeof entry) == sizeof entry;
       ++slot) {
    // The scan runs on after a match, so with duplicate names the last slot wins; with no match
    // NodeNumber keeps its value.
    if (entry.OnName.view() == Record.UserName.view()) {
      NodeNumber = entry.OnLine;
      CallerSlot = slot;
      UserOnEntry = entry;
      CallerSlotFound = true;
    }
  }
}

void CallerRecord::WriteUserOnEntry() {
  UserOnEntry.OnName = Record.UserName.view();
  UserOnEntry.OnHandle = Record.Handle.view();
  UserOnEntry.OnCity = Record.Location.view();
  // The entry in memory is brought up to date even without a slot; only the file write depends on
  // one.
  if (!CallerSlotFound) return;
  OpenResult opened =
      door_.platform.os.Open((door_.SystemDir + "UserOn.BBS").view(), FileAccess::ReadWrite,
                             ShareMode::DenyNone, Disposition::OpenExisting);
  if (!opened) return;
  // Slots count from 0, so slot 3 starts behind three whole records.
  const auto position = static_cast<std::uint64_t>(CallerSlot) * sizeof(UserOnRecord);
  if (!opened.file->Seek(position) ||
      !opened.file->Write(RecordBytes(UserOnEntry), sizeof UserOnEntry)) {
    throw RuntimeFailure(kDosWriteError);
  }
}

}  // namespace nimb
