/*
 * Turns the text of the settings file into a DoorSettings, or throws a DoorSettingsError that says
 * where the trouble is. ReadDoorSettings parses the text, has SettingsReader refuse unknown names,
 * and then copies each value that is present over the defaults set by the DoorSettings
 * constructor. SettingsReader looks up nodes by dotted key and checks type, range and length; an
 * absent key is no error and leaves the default. The key tables serve both the check for unknown
 * names and the suggestions in its messages. The first problem met ends the reading, so no partly
 * filled settings reach the caller.
 */
#include "board/door_settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "board/toml_escape.h"
#include "support/cp437.h"
#include "support/text.h"

namespace nimb {

namespace {

// The position is the day's index in the paging arrays of DoorSettings, Sunday being 0, so the
// order must not change.
constexpr std::array<std::string_view, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                       "thursday", "friday", "saturday"};

// Must hold the section of each entry in kKeys: CheckKnownKeys tests the section first, and would
// refuse a key whose section is absent here.
constexpr std::string_view kSections[] = {"paging", "log",      "status_line",
                                          "chat",   "language", "files"};

// Every key the door knows, "section.key".
constexpr std::string_view kKeys[] = {"paging.sunday",
                                      "paging.monday",
                                      "paging.tuesday",
                                      "paging.wednesday",
                                      "paging.thursday",
                                      "paging.friday",
                                      "paging.saturday",
                                      "log.path",
                                      "log.format",
                                      "status_line.foreground",
                                      "status_line.background",
                                      "chat.title",
                                      "chat.external_command",
                                      "chat.macros",
                                      "language.file",
                                      "files.semaphore_dir"};

// For "log.path" this gives "log" and LeafOf gives "path". Without a dot both return the whole
// key, since npos + 1 wraps to 0.
std::string_view SectionOf(std::string_view key) {
  return key.substr(0, key.find('.'));
}
std::string_view LeafOf(std::string_view key) {
  return key.substr(key.find('.') + 1);
}

// Close enough to be a typing mistake: a few bytes apart, a third of the name at most (two for
// a short one).
bool Near(std::string_view typed, std::size_t distance) {
  // Names of up to 8 bytes allow a distance of 2; one of 9 allows 3.
  return distance <= std::max<std::size_t>(2, typed.size() / 3);
}

// "; did you mean log.format?" for a key the door does not know, from the known key nearest to
// it: one of its own section, or a key of that name in another section; else what its section
// takes.
std::string NearestKey(std::string_view section, std::string_view leaf) {
  std::string_view nearest;
  std::size_t best = std::string_view::npos;
  for (std::string_view known : kKeys) {
    // A key of another section costs one more, so a match in the typed section wins over an
    // equally close one elsewhere. "title" under [log] still finds chat.title, at 0 + 1.
    const std::size_t distance =
        TypingDistance(leaf, LeafOf(known)) + (SectionOf(known) == section ? 0 : 1);
    // The strict comparison keeps the earlier entry of kKeys on a tie.
    if (distance < best) {
      best = distance;
      nearest = known;
    }
  }
  if (Near(leaf, best)) {
    return "; did you mean " + std::string(nearest) +
           (SectionOf(nearest) == section ? ""
                                          : " ([" + std::string(SectionOf(nearest)) + "] " +
                                                std::string(LeafOf(nearest)) + ")") +
           "?";
  }
  // CheckKnownKeys has accepted the section by now, so the list has at least one name. For [log]
  // it reads "path and format"; for [chat], "title, external_command and macros".
  std::vector<std::string_view> takes;
  for (std::string_view known : kKeys) {
    if (SectionOf(known) == section) takes.push_back(LeafOf(known));
  }
  std::string list;
  for (std::size_t i = 0; i < takes.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == takes.size() ? " and " : ", ") + std::string(takes[i]);
  }
  return "; [" + std::string(section) + "] takes " + list;
}

// The same for a section: the nearest section, or a key of that name ("title" for chat.title).
std::string NearestSection(std::string_view name) {
  std::string_view nearest;
  std::size_t best = std::string_view::npos;
  for (std::string_view known : kSections) {
    const std::size_t distance = TypingDistance(name, known);
    if (distance < best) {
      best = distance;
      nearest = known;
    }
  }
  // Sections are tried before key names, so a stray "file" is answered with [files], one letter
  // away, and not with language.file.
  if (Near(name, best)) return "; did you mean [" + std::string(nearest) + "]?";
  for (std::string_view known : kKeys) {
    if (LeafOf(known) == name) {
      return "; did you mean " + std::string(known) + " ([" + std::string(SectionOf(known)) + "] " +
             std::string(name) + ")?";
    }
  }
  std::string sections;
  for (std::string_view known : kSections) {
    sections += (sections.empty() ? "[" : ", [") + std::string(known) + "]";
  }
  return "; the sections are " + sections;
}

// Names the file, the line of `node` (when it has one) and the key.
class SettingsReader {
 public:
  SettingsReader(const toml::table& root, std::string name) : root_(root), name_(std::move(name)) {}

  // Never returns, which lets the callers use a pointer or an optional right after the check that
  // calls it, without an else.
  [[noreturn]] void Fail(const toml::node* node, std::string_view key,
                         std::string_view problem) const {
    throw SettingProblem(name_, LineOf(node), key, problem);
  }

  static int LineOf(const toml::node* node) {
    return node ? static_cast<int>(node->source().begin.line) : 0;
  }

  const toml::node* Find(std::string_view key) const { return root_.at_path(key).node(); }

  // Every key the file has is one the door knows: a misspelt key is not silently ignored.
  void CheckKnownKeys() const {
    // Walks the two levels of section and key. A dotted "log.path" at the top of the file parses
    // to the same table as a key under [log], so both spellings pass.
    for (const auto& [section, value] : root_) {
      const std::string_view name = section.str();
      bool known = false;
      for (std::string_view each : kSections) known = known || each == name;
      if (!known) {
        Fail(&value, name, "is not a section of the door's settings" + NearestSection(name));
      }
      // Must precede the loop below, which dereferences as_table(): for a value such as log = "x"
      // that pointer is null.
      if (!value.is_table()) Fail(&value, name, "must be a table ([" + std::string(name) + "])");
      for (const auto& [key, entry] : *value.as_table()) {
        const std::string full = std::string(name) + "." + std::string(key.str());
        if (!Known(full)) {
          Fail(&entry, full, "is not a key of the door's settings" + NearestKey(name, key.str()));
        }
      }
    }
  }

  // The string as the file has it, with neither conversion nor length limit; paths and plain ASCII
  // values are read this way.
  std::optional<std::string> Utf8(std::string_view key) const {
    const toml::node* node = Find(key);
    if (!node) return std::nullopt;
    const auto* text = node->as_string();
    if (!text) Fail(node, key, "must be a string");
    return text->get();
  }

  // A string for the door's CP437 screens and files.
  std::optional<std::string> Text(std::string_view key, std::size_t limit) const {
    const auto utf8 = Utf8(key);
    if (!utf8) return std::nullopt;
    auto cp437 = Utf8ToCp437(*utf8);
    if (!cp437) Fail(Find(key), key, "has a character that CP437 lacks");
    // Measured after the conversion, when a character is one byte: an accented letter that takes
    // two bytes in UTF-8 counts once.
    if (cp437->size() > limit) {
      Fail(Find(key), key, "is longer than " + std::to_string(limit) + " characters");
    }
    return cp437;
  }

  std::optional<int> Number(std::string_view key, int low, int high) const {
    const toml::node* node = Find(key);
    if (!node) return std::nullopt;
    const auto* number = node->as_integer();
    if (!number) Fail(node, key, "must be a whole number");
    const std::int64_t value = number->get();
    // Compared in 64 bits before the cast, so 4294967296 is refused and cannot wrap to a valid 0.
    if (value < low || value > high) {
      Fail(node, key, "must be from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<int>(value);
  }

  // Checks the container alone; the entries are left to the caller, which can name the index of a
  // bad one.
  const toml::array* Array(std::string_view key) const {
    const toml::node* node = Find(key);
    if (!node) return nullptr;
    if (!node->is_array()) Fail(node, key, "must be an array of strings");
    return node->as_array();
  }

 private:
  static bool Known(std::string_view key) {
    for (std::string_view each : kKeys) {
      if (key == each) return true;
    }
    return false;
  }

  // Held by reference: the parsed table must outlive the reader and the nodes Find returns.
  const toml::table& root_;
  std::string name_;
};

// "HH:MM" with an hour below 24 and a minute below 60.
bool IsTime(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The length is tested first, so the indexing that follows stays inside the text.
  if (text.size() != 5 || text[2] != ':' || !digit(text[0]) || !digit(text[1]) || !digit(text[3]) ||
      !digit(text[4])) {
    return false;
  }
  // "23:59" passes and "24:00" fails at 2 * 10 + 4. The minute needs only its first digit below 6,
  // as the second is known to be a digit.
  return (text[0] - '0') * 10 + (text[1] - '0') < 24 && text[3] < '6';
}

// Overwrites the defaults of the days the file names; the other days keep theirs.
void ReadPaging(const SettingsReader& in, DoorSettings& settings) {
  for (std::size_t day = 0; day < kWeekdays.size(); ++day) {
    const std::string key = "paging." + std::string(kWeekdays[day]);
    const auto hours = in.Utf8(key);
    if (!hours) continue;
    const std::string_view text = *hours;
    // Eleven characters are two times of five and the dash at index 5. The two times are not
    // compared, so "22:00-06:00" is stored as it stands.
    if (text.size() != 11 || text[5] != '-' || !IsTime(text.substr(0, 5)) ||
        !IsTime(text.substr(6))) {
      in.Fail(in.Find(key), key, "must be hours such as \"08:00-22:00\"");
    }
    settings.pagingStart[day] = std::string(text.substr(0, 5));
    settings.pagingEnd[day] = std::string(text.substr(6));
    // Cleared even for "00:00-23:59", which equals the default hours: the flag tells a day with
    // given hours from one with none.
    settings.pagingAllDay[day] = false;
  }
}

void ReadMacros(const SettingsReader& in, DoorSettings& settings) {
  const toml::array* macros = in.Array("chat.macros");
  if (!macros) return;
  // This bound keeps macros[i] below inside its array; the message spells the number out, so it
  // has to change along with the array's size.
  if (macros->size() > settings.macros.size()) {
    in.Fail(macros, "chat.macros", "has more than ten macros");
  }
  for (std::size_t i = 0; i < macros->size(); ++i) {
    const toml::node& entry = (*macros)[i];
    // The index counts from 0 as in the array, so the first macro is reported as chat.macros[0].
    const std::string key = "chat.macros[" + std::to_string(i) + "]";
    const auto* text = entry.as_string();
    if (!text) in.Fail(&entry, key, "must be a string");
    auto cp437 = Utf8ToCp437(text->get());
    if (!cp437) in.Fail(&entry, key, "has a character that CP437 lacks");
    if (cp437->size() > 60) in.Fail(&entry, key, "is longer than 60 characters");
    settings.macros[i] = *cp437;
  }
}

}  // namespace

DoorSettingsError SettingProblem(const std::string& name, int line, std::string_view key,
                                 std::string_view problem) {
  const std::string where = line > 0 ? name + " line " + std::to_string(line) : name;
  return DoorSettingsError(where + ": " + std::string(key) + " " + std::string(problem));
}

DoorSettings::DoorSettings() {
  pagingStart.fill("00:00");
  pagingEnd.fill("23:59");
  pagingAllDay.fill(true);
}

DoorSettings ReadDoorSettings(const std::string& text, const std::string& name) {
  toml::table root;
  // The parser sees the escaped text, so its description goes through AsWritten before it is shown
  // to the sysop.
  const EscapedToml escaped = EscapeUnclassifiableCodepoints(text);
  try {
    root = toml::parse(escaped.text, name);
  } catch (const toml::parse_error& error) {
    const std::size_t line = error.source().begin.line;
    throw DoorSettingsError(name + " line " + std::to_string(line) + ": " +
                            escaped.AsWritten(std::string(error.description()), line));
  }
  const SettingsReader in(root, name);
  // Runs before any value is read, so an unknown name is reported ahead of a wrong value elsewhere
  // in the file.
  in.CheckKnownKeys();
  DoorSettings settings;
  ReadPaging(in, settings);
  if (auto path = in.Utf8("log.path")) {
    settings.logPath = *path;
    // Kept as a number because the parsed table is gone once this function returns.
    settings.logPathLine = SettingsReader::LineOf(in.Find("log.path"));
  }
  if (auto format = in.Utf8("log.format")) {
    // The comparison is exact, so "Long" is refused.
    if (*format != "long" && *format != "short") {
      in.Fail(in.Find("log.format"), "log.format", "must be \"long\" or \"short\"");
    }
    settings.shortLogFormat = *format == "short";
  }
  // The condition tests whether the key was given, not the number, so colour 0 is stored too.
  if (auto colour = in.Number("status_line.foreground", 0, 15)) settings.statusForeground = *colour;
  if (auto colour = in.Number("status_line.background", 0, 7)) settings.statusBackground = *colour;
  if (auto title = in.Text("chat.title", 35)) settings.chatTitle = *title;
  if (auto command = in.Text("chat.external_command", 60)) settings.externalChat = *command;
  ReadMacros(in, settings);
  if (auto file = in.Utf8("language.file")) settings.languageFile = *file;
  if (auto dir = in.Utf8("files.semaphore_dir")) settings.semaphoreDir = *dir;
  return settings;
}

}  // namespace nimb
