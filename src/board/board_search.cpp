/*
 * Locates the board by testing which files exist, and reads small start-up files whole into
 * memory. FindBoard decides between the places and opens nothing; its result is a BoardPlace whose
 * path is then handed to ReadStartFile. FindBoardFromHere builds the start directory itself, so
 * the same decision can be had before a BoardConfig is filled. PeekDoor32 chains the three steps
 * of finding, reading and parsing, and turns a failure to open, read or parse into nullopt. No
 * state is kept between calls, so each call looks at the disk again.
 */
#include "board/board_search.h"

#include "platform/os.h"
#include "support/dos_path.h"
#include "support/text.h"

namespace nimb {

namespace {

// A drop file or the settings are a few hundred bytes.
constexpr std::size_t kLargestStartFile = 256 * 1024;

bool RemoteAccessBoardThere(Os& os) {
  if (os.FileExists("Config.RA")) return true;
  return os.FileExists((RaDirectory(os) + "Config.RA").view());
}

// The drop file the setting names; its kind is in its name, as the boards write it:
// DORINFOn.DEF for any node n.
BoardPlace NamedDropFile(Os& os, const std::string& dropFileSetting) {
  BoardPlace place;
  place.path = ExpandPath(os.DosForm(dropFileSetting), os.CurrentDir());
  // The path is already set here, so a caller that gets kNone can still say which file was
  // missing.
  if (!os.FileExists(place.path.view())) return place;
  const auto kind = DropFileKindNamed(place.path.view());
  place.found = kind ? BoardPlace::Found::kDropFile : BoardPlace::Found::kUnknownDropFile;
  if (kind) place.kind = *kind;
  return place;
}

}  // namespace

ShortStr RaDirectory(Os& os) {
  const std::string ra = os.GetEnv("RA").value_or("");
  // The test must come before front(), which is undefined on an empty string.
  if (ra.empty()) return {};
  return WithBackslash(ra.front() == '/' ? os.DosForm(ra) : ra);
}

std::optional<DropFileKind> DropFileKindNamed(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\:");
  const std::string file =
      UpperCase(name.substr(slash == std::string_view::npos ? 0 : slash + 1)).str();
  if (file == "DOOR32.SYS") return DropFileKind::Door32;
  if (file == "DOOR.SYS") return DropFileKind::DoorSys;
  // DORINFO is 7 characters and .DEF is 4, so a length of 12 leaves one for the node: DORINFO1.DEF
  // fits, DORINFO12.DEF with 13 does not.
  if (file.size() == 12 && file.starts_with("DORINFO") && file.ends_with(".DEF")) {
    return DropFileKind::DorInfo;
  }
  return std::nullopt;
}

BoardPlace FindBoard(Os& os, const ShortStr& startDir, const std::string& dropFileSetting,
                     const std::vector<std::string>& dropFileArguments) {
  // A drop file named on the command line is the board: CONFIG.RA is not looked for.
  if (!dropFileSetting.empty()) return NamedDropFile(os, dropFileSetting);
  BoardPlace place;
  if (RemoteAccessBoardThere(os)) {
    place.found = BoardPlace::Found::kRemoteAccess;
    return place;
  }
  // A path among the menu line's arguments that names a drop file which is there.
  for (const std::string& argument : dropFileArguments) {
    BoardPlace named = NamedDropFile(os, argument);
    // Arguments that are missing files or have an unknown name are passed over, so they cannot
    // stop the search as a bad setting does.
    if (named.found != BoardPlace::Found::kDropFile) continue;
    named.argument = argument;
    return named;
  }
  for (const DropFileKind kind :
       {DropFileKind::Door32, DropFileKind::DoorSys, DropFileKind::DorInfo}) {
    const ShortStr path = startDir + DropFileName(kind);
    if (os.FileExists(path.view())) {
      place.found = BoardPlace::Found::kDropFile;
      place.kind = kind;
      place.path = path;
      return place;
    }
  }
  return place;
}

StartFile ReadStartFile(Os& os, std::string_view dosPath) {
  StartFile file;
  OpenResult opened =
      os.Open(dosPath, FileAccess::Read, ShareMode::DenyWrite, Disposition::OpenExisting);
  if (!opened) {
    file.error = opened.error;
    file.cause = std::move(opened.cause);
    return file;
  }
  std::string text;
  char block[4096];
  for (long got; (got = opened.file->Read(block, sizeof block)) != 0;) {
    if (got < 0) {
      file.readFailed = true;
      return file;
    }
    text.append(block, static_cast<std::size_t>(got));
    // Tested after each block, so at most one block beyond the limit is held; a file of exactly
    // 262144 bytes still passes.
    if (text.size() > kLargestStartFile) {
      file.error = kDosReadError;
      return file;
    }
  }
  // Set only once the end was reached: an empty file gives an empty string, a failed or oversized
  // one leaves nullopt.
  file.text = std::move(text);
  return file;
}

BoardPlace FindBoardFromHere(Os& os, const std::string& dropFileSetting,
                             const std::vector<std::string>& dropFileArguments) {
  // The start directory as BoardConfig::FindDirectories makes it.
  ShortStr workDir = ShortStr::WithCapacity(80);
  // Both strings have the capacity of BoardConfig's WorkDir and StartDir, so the early search
  // works within the same lengths.
  workDir = os.CurrentDir();
  ShortStr startDir = ShortStr::WithCapacity(80);
  startDir = WithBackslash(workDir.view());
  return FindBoard(os, startDir, dropFileSetting, dropFileArguments);
}

std::optional<DropFileCaller> PeekDoor32(Os& os, const std::string& dropFileSetting,
                                         const std::vector<std::string>& dropFileArguments) {
  const BoardPlace place = FindBoardFromHere(os, dropFileSetting, dropFileArguments);
  if (place.found != BoardPlace::Found::kDropFile || place.kind != DropFileKind::Door32) {
    return std::nullopt;
  }
  const StartFile file = ReadStartFile(os, place.path.view());
  if (!file.text) return std::nullopt;
  try {
    return ReadDropFile(DropFileKind::Door32, *file.text, os.HostPath(place.path.view()));
  } catch (const DropFileError&) {
    return std::nullopt;
  }
}

}  // namespace nimb
