// What the door knows of the board it runs on: where things are (the door's own directory, the
// start directory, the board's system directory, the caller's drop file) and the board's
// configuration from CONFIG.RA and MODEM.RA. Every path is in DOS form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/records.h"
#include "support/short_str.h"

namespace nimb {

class Os;
class SysopNotes;
class TextOutput;

inline constexpr std::uint8_t kBoardRemoteAccess = 0;
inline constexpr std::uint8_t kBoardNone = 2;

class BoardConfig {
 public:
  BoardConfig(Os& os, TextOutput& out, SysopNotes& notes) : os_(os), out_(out), notes_(notes) {}

  ShortStr DoorDir = ShortStr::WithCapacity(255);
  ShortStr WorkDir = ShortStr::WithCapacity(80);
  ShortStr StartDir = ShortStr::WithCapacity(80);
  ShortStr SystemDir = ShortStr::WithCapacity(255);
  ShortStr ExitInfoPath = ShortStr::WithCapacity(255);

  std::uint8_t BbsDetectState = kBoardNone;
  bool ConfigLoaded = false;
  bool ModemLoaded = false;
  SystemConfig Config{};
  ModemConfig Modem{};

  // DoorDir (NIMB_DOORDIR, else the program's directory), WorkDir and StartDir (the current
  // directory, without and with a trailing backslash).
  void FindDirectories();
  // The configuration as before any board was found: zeros, the presets CONFIG.RA's defaults
  // stand for, the door's own log, EXITINFO.BBS in the start directory.
  void Reset();
  // Finds CONFIG.RA (the current directory, else the directory in RA) and reads it with
  // MODEM.RA; ends the door with its message when no usable board is found.
  void DetectBoard();

 private:
  void LoadConfiguration();
  // Reads a record image from the first path that opens; false when neither does, and then
  // `problem` says why for each.
  bool ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                 std::size_t size, std::string& problem);
  // The sysop's line for a board that was not found or cannot be used.
  void ExplainNoBoard();

  Os& os_;
  TextOutput& out_;
  SysopNotes& notes_;
};

}  // namespace nimb
