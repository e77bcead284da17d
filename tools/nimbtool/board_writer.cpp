/*
 * Turns a JSON board description into the bytes of the board's files and puts them into a
 * directory. BuildBoard does the first half in memory: it checks the keys, settles SystemPath,
 * lays defaults and given values into zeroed records, then adds the files that have no record
 * format. Throughout, a section left out means defaults and a null section means no such file,
 * which is passed on as a BoardFile without bytes. WriteBoard writes the files that have bytes and
 * deletes the others, so a mistake in the description throws before the directory is touched.
 */
#include "board_writer.h"

#include <cstring>

#include "board_defaults.h"
#include "dorinfo.h"
#include "errors.h"
#include "file_io.h"
#include "language_file.h"

namespace nimbtool {

namespace {

constexpr const char* kDorinfoKey = "dorinfo";
constexpr const char* kDorinfoName = "DORINFO1.DEF";
// PAGESTAT.RA, the board's paging status: 1 the paging hours decide, 2 off, 3 at any hour. The
// default is 3, as no paging hours take in every minute of a day (the door's comparison with
// the start and the end is strict, so 00:00-23:59 leaves out 00:00 and 23:59).
constexpr const char* kPageStatusKey = "pagestat";
constexpr const char* kPageStatusName = "PAGESTAT.RA";
constexpr int kPageAtAnyHour = 3;

using Bytes = std::vector<std::uint8_t>;

void CheckTopLevel(const Json& description) {
  if (!description.is_object()) {
    throw DescriptionError("a board description is a JSON object, got " + description.dump());
  }
  for (const auto& [key, value] : description.items()) {
    // The drop file and the paging status have no FileFormat, so they are let through by name.
    // Refusing other keys keeps a misspelt section from being passed over while its defaults are
    // written.
    if (key != kDorinfoKey && key != kPageStatusKey && !FindFormatByKey(key)) {
      throw DescriptionError(key +
                             ": unknown file; a board description holds config, modem, exitinfo, "
                             "dorinfo, useron, limits, languages and pagestat");
    }
  }
}

// The board's SystemPath: the description's, or the board directory in DOS form if it fits.
class SystemPathChoice {
 public:
  SystemPathChoice(const std::filesystem::path& dir, const Json& description) {
    const Json* config = description.contains("config") ? &description["config"] : nullptr;
    if (config && config->is_object() && config->contains("SystemPath") &&
        (*config)["SystemPath"].is_string()) {
      path_ = (*config)["SystemPath"].get<std::string>();
      given_ = true;
    } else if (const std::string dos = HostDirToDos(dir);
               FitsField(ConfigFormat(), "SystemPath", dos)) {
      path_ = dos;
    } else {
      // The problem is kept, not thrown, because the path may never be needed: with "config" null
      // no CONFIG.RA is built and Require is not called, so a long directory name does no harm.
      const std::size_t capacity = FindField(ConfigFormat(), "SystemPath")->capacity();
      problem_ = "the board directory as a DOS path, " + dos + ", does not fit the " +
                 std::to_string(capacity) +
                 " characters of SystemPath: give config.SystemPath, e.g. \"C:\\\\\" with "
                 "NIMB_DRIVE_C set to the board directory";
    }
  }

  const std::optional<std::string>& path() const { return path_; }
  bool given() const { return given_; }
  const std::string& Require() const {
    if (!path_) throw DescriptionError(problem_);
    return *path_;
  }

 private:
  std::optional<std::string> path_;
  std::string problem_;
  bool given_ = false;
};

Json DefaultsFor(const FileFormat& format, const SystemPathChoice& systemPath) {
  // Formats are told apart by address, so AllFormats must yield the very objects these functions
  // return, not copies. Whatever matches none of them gets the language defaults: a new format
  // needs its own line here.
  if (&format == &ConfigFormat()) return DefaultConfig(systemPath.Require(), !systemPath.given());
  if (&format == &ModemFormat()) return DefaultModem();
  if (&format == &ExitInfoFormat()) return DefaultExitInfo();
  if (&format == &UserOnFormat()) return DefaultUserOn();
  if (&format == &LimitsFormat()) return DefaultLimits();
  return DefaultLanguages(systemPath.path());
}

Bytes SingleRecord(const FileFormat& format, const Json* given, const Json& defaults) {
  Bytes record(format.recordSize, 0);
  const std::string place(format.key);
  // Defaults go in first and the given values over them, so a field the description names replaces
  // its default and the rest keep theirs.
  ApplyJson(format, defaults, record, place);
  if (given) ApplyJson(format, *given, record, place);
  return record;
}

// Each given entry starts from zero bytes; the defaults stand only for a list left out.
Bytes RecordList(const FileFormat& format, const Json* given, const Json& defaults) {
  const Json& entries = given ? *given : defaults;
  const std::string place(format.key);
  if (!entries.is_array()) {
    throw DescriptionError(place + ": expected an array of records or null, got " + entries.dump());
  }
  // Records follow one another with nothing between them. An empty array therefore gives a file of
  // zero bytes, unlike null, which gives no file.
  Bytes file;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Bytes record(format.recordSize, 0);
    // The index goes into the place, so an error in the third entry is reported under the format's
    // key with [2].
    ApplyJson(format, entries[i], record, place + "[" + std::to_string(i) + "]");
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

// A null pointer means the key is absent; a pointer to a JSON null means the file is not wanted.
// Callers must keep the two apart. The pointer leads into the description and is good only as long
// as that lives.
const Json* Section(const Json& description, std::string_view key) {
  const std::string name(key);
  return description.contains(name) ? &description[name] : nullptr;
}

// The first line of PAGESTAT.RA: the description's 1, 2 or 3, else 3.
Bytes PageStatusFile(const Json* given) {
  int status = kPageAtAnyHour;
  if (given) {
    // The type is tested before the value is read, so a string or a fraction ends in the error. A
    // JSON null does not get here, as BuildBoard leaves the file out first.
    if (!given->is_number_integer() || given->get<int>() < 1 || given->get<int>() > 3) {
      throw DescriptionError(std::string(kPageStatusKey) +
                             ": expected 1 (the paging hours decide), 2 (off), 3 (at any hour) "
                             "or null (no PAGESTAT.RA), got " +
                             given->dump());
    }
    status = given->get<int>();
  }
  const std::string line = std::to_string(status) + "\r\n";
  return Bytes(line.begin(), line.end());
}

// Starts from the default caller, so DORINFO1.DEF can be made even when the description drops
// EXITINFO.BBS. When that file was built, its bytes replace the defaults and both files name the
// same caller.
nimb::ExitInfoRecord CallerOf(const std::vector<BoardFile>& files) {
  nimb::ExitInfoRecord caller;
  Bytes image(sizeof caller, 0);
  ApplyJson(ExitInfoFormat(), DefaultExitInfo(), image, "exitinfo");
  for (const BoardFile& file : files) {
    if (file.name == ExitInfoFormat().fileName && file.bytes) image = *file.bytes;
  }
  // Copies sizeof caller bytes whatever the image's length, so the record size of the EXITINFO.BBS
  // format must not be smaller than the struct.
  std::memcpy(nimb::RecordBytes(caller), image.data(), sizeof caller);
  return caller;
}

}  // namespace

std::vector<std::uint8_t> LanguageFileWithoutTexts() {
  return {0, 0};
}

std::vector<BoardFile> BuildBoard(const std::filesystem::path& dir, const Json& description,
                                  const LanguageFileSource& languageFile) {
  CheckTopLevel(description);
  const SystemPathChoice systemPath(dir, description);
  std::vector<BoardFile> files;
  for (const FileFormat& format : AllFormats()) {
    const Json* given = Section(description, format.key);
    BoardFile file{std::string(format.fileName), std::nullopt};
    if (!given || !given->is_null()) {
      // Built inside the test, so a missing SystemPath is an error only when CONFIG.RA is wanted.
      const Json defaults = DefaultsFor(format, systemPath);
      file.bytes = format.multiRecord ? RecordList(format, given, defaults)
                                      : SingleRecord(format, given, defaults);
    }
    files.push_back(std::move(file));
  }
  const Json* dorinfo = Section(description, kDorinfoKey);
  BoardFile dorinfoFile{kDorinfoName, std::nullopt};
  if (!dorinfo || !dorinfo->is_null()) {
    // Must come after the loop, since CallerOf looks for the finished EXITINFO.BBS in files. An
    // empty object stands for a section left out.
    dorinfoFile.bytes =
        MakeDorinfo(dorinfo ? *dorinfo : Json::object(), CallerOf(files), kDorinfoKey);
  }
  files.push_back(std::move(dorinfoFile));
  // A board without language files has no ENGLISH.RAL either; beside a list of the
  // description's own, it is the file the door falls back to.
  const Json* languages = Section(description, LanguageFormat().key);
  BoardFile english{kLanguageFileName, std::nullopt};
  // The source is called only when the file is wanted, so a null languages section does not need
  // one to be available.
  if (!languages || !languages->is_null()) english.bytes = languageFile();
  files.push_back(std::move(english));
  const Json* pageStatus = Section(description, kPageStatusKey);
  BoardFile pageStatusFile{kPageStatusName, std::nullopt};
  if (!pageStatus || !pageStatus->is_null()) pageStatusFile.bytes = PageStatusFile(pageStatus);
  files.push_back(std::move(pageStatusFile));
  return files;
}

void WriteBoard(const std::filesystem::path& dir, const std::vector<BoardFile>& files) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw FileError("cannot create " + dir.string() + ": " + error.message());
  for (const BoardFile& file : files) {
    // Looked up without regard to case, so a file already there in other capitals is the one
    // replaced or removed.
    const std::filesystem::path path = EntryIgnoringCase(dir, file.name);
    if (file.bytes) {
      WriteFileBytes(path, *file.bytes);
    } else if (std::filesystem::exists(path)) {
      // Takes away a file left from an earlier board, which the door would otherwise still find
      // although the description says there is none.
      RemoveFile(path);
    }
  }
}

}  // namespace nimbtool
