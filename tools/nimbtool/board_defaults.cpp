/*
 * Supplies the JSON values that stand in for what a board description leaves out, one function for
 * each kind of file, to be encoded later by the record codec. The records fit together: the caller
 * of the exit info is the one listed as online, and the security level has its own entry in the
 * limits. Paths are built from the system path and dropped when their field cannot hold them.
 */
#include "board_defaults.h"

#include "support/cp437.h"

namespace nimbtool {

namespace {

// Shared by the exit info and the limits, so that the default caller's level is one the limits
// list.
constexpr int kSecurityLevel = 100;
// Both the daily allowance in the limits and the time the caller has left.
constexpr int kMinutesPerDay = 60;
constexpr int kDownloadKb = 5000;
constexpr int kAnsiBit = 0x08;  // ExitInfoRecord::Attribute1 bit 3

// Text that does not fit leaves its key out of the object; a path cut short would name another
// place.
void AddIfFits(Json& object, const FileFormat& format, const char* field, const std::string& text) {
  if (FitsField(format, field, text)) object[field] = text;
}

}  // namespace

std::string HostDirToDos(const std::filesystem::path& dir) {
  std::string dos;
  // Normalizing first removes "." and ".." parts. A trailing slash leaves an empty last part,
  // which is skipped, so "/tmp/board/" and "/tmp/board" give the same result and "/" gives a
  // single backslash.
  for (const auto& part : std::filesystem::absolute(dir).lexically_normal().relative_path()) {
    if (!part.empty()) dos += "\\" + part.string();
  }
  return dos + "\\";
}

bool FitsField(const FileFormat& format, std::string_view field, const std::string& text) {
  const FieldInfo* info = FindField(format, field);
  // The length is measured after conversion, since the field holds code page 437: an accented
  // letter of two bytes in UTF-8 takes one there. An unknown field counts as not fitting.
  const auto cp437 = nimb::Utf8ToCp437(text);
  return info && cp437 && cp437->size() <= info->capacity();
}

Json DefaultConfig(const std::string& systemPath, bool withSystemPath) {
  const FileFormat& format = ConfigFormat();
  Json config = {
      {"Version", 0x0200},
      {"PagingStart", Json::array({"00:00", "00:00", "00:00", "00:00", "00:00", "00:00", "00:00"})},
      {"PagingEnd", Json::array({"23:59", "23:59", "23:59", "23:59", "23:59", "23:59", "23:59"})},
      {"ChatTitle", "Chatting with the sysop"},
      {"DirectVideo", 1},
      {"TextCommandsAllowed", 1},
      {"StatusLineForeground", 0},
      {"StatusLineBackground", 7},
      {"WantsChatForeground", 15},
      {"WantsChatBackground", 4},
  };
  if (withSystemPath) config["SystemPath"] = systemPath;
  for (const char* dir : {"TextFilesDir", "MessageBaseDir", "SemaphoreDir"}) {
    AddIfFits(config, format, dir, systemPath);
  }
  // The name is appended directly, so systemPath has to end with a backslash, as HostDirToDos
  // makes it.
  AddIfFits(config, format, "LogFileName", systemPath + "RA.LOG");
  return config;
}

Json DefaultModem() {
  return {{"BreakOnPurge", 0}, {"ErrorFreeSuffix", "/ARQ"}};
}

Json DefaultExitInfo() {
  return {
      {"BaudRate", 0},
      {"TotalSystemCalls", 100},
      {"LastCallerName", "Jane Roe"},
      {"UserName", "John Doe"},
      {"Location", "Anytown"},
      {"Handle", "Johnny"},
      {"VoicePhone", "555-0100"},
      {"LastCallTime", "12:00"},
      {"LastCallDate", "01-01-25"},
      {"Attribute1", kAnsiBit},
      {"SecurityLevel", kSecurityLevel},
      {"TimesCalled", 10},
      {"ScreenLength", 24},
      {"FirstCallDate", "01-01-24"},
      {"LanguageNumber", 1},
      {"DateFormat", 1},
      {"DefaultProtocol", "Z"},
      {"TimeLeftMinutes", kMinutesPerDay},
      {"DownloadLimitKb", kDownloadKb},
      {"TimeOfCreation", "12:00"},
  };
}

Json DefaultUserOn() {
  return Json::array({{
      {"OnName", "John Doe"},
      {"OnHandle", "Johnny"},
      {"OnLine", 1},
      {"OnCity", "Anytown"},
  }});
}

Json DefaultLimits() {
  Json downloads = Json::array();
  // The list takes its length from the format, so it follows if the field changes size.
  for (std::size_t i = 0; i < FindField(LimitsFormat(), "DownloadKb")->count; ++i) {
    downloads.push_back(kDownloadKb);
  }
  return Json::array({{
      {"Security", kSecurityLevel},
      {"DailyMinutes", kMinutesPerDay},
      {"DownloadKb", downloads},
  }});
}

Json DefaultLanguages(const std::optional<std::string>& systemPath) {
  // The bare file name stays when there is no system path or when the full path is too long.
  Json language = {{"LanguageName", "English"}, {"LanguageFile", "ENGLISH.RAL"}};
  if (systemPath) {
    AddIfFits(language, LanguageFormat(), "LanguageFile", *systemPath + "ENGLISH.RAL");
    AddIfFits(language, LanguageFormat(), "LanguageTextDir", *systemPath);
  }
  return Json::array({language});
}

}  // namespace nimbtool
