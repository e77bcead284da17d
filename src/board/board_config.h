// What the door knows of the board it runs on: where things are (the door's own directory, the
// start directory, the board's system directory, the caller's drop file) and the board's
// configuration from CONFIG.RA and MODEM.RA. Every path is in DOS form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_search.h"
#include "board/door_settings.h"
#include "board/drop_files.h"
#include "board/records.h"
#include "support/short_str.h"

namespace nimb {

class Os;
struct OpenResult;
class SysopNotes;
class TextOutput;

inline constexpr std::uint8_t kBoardRemoteAccess = 0;
// A board that gives only a drop file: the caller's record and the board's configuration are
// made from it and from nimb.toml.
inline constexpr std::uint8_t kBoardDropFile = 1;
inline constexpr std::uint8_t kBoardNone = 2;

class BoardConfig {
 public:
  BoardConfig(Os& os, TextOutput& out, SysopNotes& notes) : os_(os), out_(out), notes_(notes) {}

  ShortStr DoorDir = ShortStr::WithCapacity(255);
  ShortStr WorkDir = ShortStr::WithCapacity(80);
  ShortStr StartDir = ShortStr::WithCapacity(80);
  ShortStr SystemDir = ShortStr::WithCapacity(255);
  ShortStr ExitInfoPath = ShortStr::WithCapacity(255);
  // NIMB_DOORDIR named DoorDir (else it is the program's own directory).
  bool DoorDirFromSetting = false;

  std::uint8_t BbsDetectState = kBoardNone;
  bool ConfigLoaded = false;
  bool ModemLoaded = false;
  SystemConfig Config{};
  ModemConfig Modem{};
  // The days (Sunday first) the sysop may be paged at every minute whatever the paging hours
  // say: on a drop-file board, the days nimb.toml gives no hours for. None on RemoteAccess.
  std::array<bool, 7> PagingAllDay{};

  // The drop file to use in place of the search (--dropfile, NIMB_DROPFILE): a host path.
  std::string DropFileSetting;
  // The command line's arguments that name a drop file (host paths): the first that is there is
  // the board when there is no CONFIG.RA; DropFileArgumentTaken is then that argument.
  std::vector<std::string> DropFileArguments;
  std::string DropFileArgumentTaken;
  // On a drop-file board: the file (DOS form), the caller it names, and the door's settings.
  ShortStr DropFilePath = ShortStr::WithCapacity(255);
  std::optional<DropFileCaller> Drop;
  DoorSettings Settings;
  // The system log's path when nimb.toml names one (DOS form, longer than the record allows).
  ShortStr SystemLogPath = ShortStr::WithCapacity(255);
  // Why a drop file found in the start directory was taken where there are signs of a
  // RemoteAccess node (an EXITINFO.BBS beside it, RA set), for the sysop; empty otherwise.
  std::string FallbackNote;

  // DoorDir (NIMB_DOORDIR, else the program's directory), WorkDir and StartDir (the current
  // directory, without and with a trailing backslash).
  void FindDirectories();
  // The configuration as before any board was found: zeros, the presets CONFIG.RA's defaults
  // stand for, the door's own log, EXITINFO.BBS in the start directory.
  void Reset();
  // Finds CONFIG.RA (the current directory, else the directory in RA) and reads it with
  // MODEM.RA; without it, a drop file in the start directory (DOOR32.SYS, DOOR.SYS, then
  // DORINFO1.DEF) or the one DropFileSetting names, with nimb.toml. Ends the door with its
  // message when no usable board is found.
  void DetectBoard();
  // An installed program's own directory is the system's bin/, which is no door directory:
  // without NIMB_DOORDIR the door stops and says how to make one.
  void RequireDoorDirectory();

 private:
  void LoadConfiguration();
  // Reads a record image from the first path that opens; false when neither does, and then
  // `problem` says why for each.
  bool ReadImage(std::string_view first, std::string_view second, std::uint8_t* image,
                 std::size_t size, std::string& problem);
  // The sysop's line for a board that was not found or cannot be used.
  void ExplainNoBoard();
  // The same for a drop file named by the setting that is not there or cannot be read.
  void ExplainDropFileSetting();
  // CONFIG.RA in a directory, opened as a look whether it can be had there.
  OpenResult LookForConfigRa(std::string_view dosDir);
  // Where the door looks for CONFIG.RA: "A (the current directory) and in B (the RA
  // directory)", with `conjunction` between the two; `withCauses` adds to a place why CONFIG.RA
  // could not be had there when it is not simply absent ("the RA directory: no such
  // directory").
  std::string ConfigRaPlaces(std::string_view conjunction, bool withCauses);
  // The places CONFIG.RA could not be looked for in and why ("CONFIG.RA in /srv/ra: permission
  // denied: ..."), joined; empty when each was looked in and holds none.
  std::string ConfigRaRefusals();
  // FallbackNote for a drop file found by the search.
  std::string WhyDropFileTaken(const BoardPlace& place);
  // Reads the drop file and nimb.toml and makes the board's configuration from them; a file
  // that cannot be used ends the door with exit code 1 and its message.
  void LoadDropFileBoard(DropFileKind kind, const ShortStr& path);
  // The whole of a file the door reads at start-up, or why it did not open.
  StartFile ReadWhole(std::string_view dosPath);
  // nimb.toml's log.path can be written; a DoorSettingsError that names the key, the path and
  // why when not.
  void CheckSystemLogPlace(std::uint8_t node, const std::string& settingsName);
  void SynthesizeConfig();

  Os& os_;
  TextOutput& out_;
  SysopNotes& notes_;
  // CONFIG.RA was found but would not open: its message has said why.
  bool configUnreadable_ = false;
};

}  // namespace nimb
