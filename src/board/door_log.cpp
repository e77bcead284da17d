#include "board/door_log.h"

#include "board/board_config.h"
#include "board/caller_record.h"
#include "board/date_texts.h"
#include "platform/os.h"
#include "support/text.h"

namespace nimb {

ShortStr DoorLog::LogPath() const {
  // Spelled as the board's configuration or nimb.toml spells it: that is the file's own letter
  // case, which tells it from another that differs only in letter case.
  ShortStr path = board_.SystemLogPath.empty() ? ShortStr(board_.Config.LogFileName.view())
                                               : board_.SystemLogPath;
  if (path.empty()) path = board_.DoorDir + "NIMB.LOG";
  const auto marker = UpperCase(path.view()).view().find("*N");
  if (marker == std::string_view::npos) return path;
  const std::string before(path.view().substr(0, marker));
  const std::string after(path.view().substr(marker + 2));
  return ShortStr(before) + NumToText(caller_.NodeNumber) + after;
}

bool DoorLog::BoardLogKnown() const {
  return board_.ConfigLoaded;
}

std::string DoorLog::FormatLine(std::string_view message) const {
  const bool shortFormat = board_.Config.ShortLogFormat != 0;
  std::string line = "> ";
  if (!shortFormat) {
    ShortStr date = dates_.FormatDate(dates_.TodayText().view(), 4);
    date.cut(6);
    line += date.view();
    line += ' ';
  }
  line += dates_.TimeText(true).view();
  line += ' ';
  if (shortFormat) {
    line += ' ';
  } else {
    line += "RA";
    line += PadLeft(NumToText(caller_.NodeNumber).view(), 2, '0').view();
    line += ' ';
  }
  // What a message quotes from outside never acts on the reader of the log.
  line += VisibleControls(message).substr(0, ShortStr::kMaxLength);
  return line;
}

void DoorLog::WriteDoorLog(std::string_view message) {
  // Up to 255 characters of message after a prefix of up to 23: longer than a ShortStr.
  std::string line = FormatLine(message);
  line += "\r\n";
  // DenyNone lets other programs keep the same log open; text and line end go out in one Write.
  OpenResult opened = os_.Open(LogPath().view(), FileAccess::Write, ShareMode::DenyNone,
                               Disposition::CreateOrAppend);
  if (!opened) return;
  opened.file->Write(line.data(), line.size());
}

}  // namespace nimb
