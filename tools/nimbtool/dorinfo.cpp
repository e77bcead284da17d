/*
 * Makes the bytes of DORINFO1.DEF from a description and the caller's record, and splits such
 * bytes into lines again. MakeDorinfo checks the keys first, then takes the lines as given or
 * derives them from the caller, and ends each with CR LF. Faults are thrown as DescriptionError
 * with the place in the description in front.
 */
#include "dorinfo.h"

#include <string>

#include "errors.h"
#include "support/cp437.h"

namespace nimbtool {

namespace {

constexpr int kMaxComPort = 99;

[[noreturn]] void Fail(std::string_view place, const std::string& what) {
  throw DescriptionError(std::string(place) + ": " + what);
}

// AVATAR is tested first, so a caller with both bits set gets 2 and not 1.
int Graphics(const nimb::ExitInfoRecord& caller) {
  if (caller.Attribute2 & 0x02) return 2;  // AVATAR
  if (caller.Attribute1 & 0x08) return 1;  // ANSI
  return 0;
}

std::vector<std::string> LinesFor(const nimb::ExitInfoRecord& caller, int comPort) {
  const std::string name(caller.UserName.view());
  // The name is split at its first space: "Mary Ann Lee" gives "Mary" and "Ann Lee". A name of one
  // word leaves an empty last name, which is still written as a line so that those after it keep
  // their places.
  const std::size_t space = name.find(' ');
  const std::string first = name.substr(0, space);
  const std::string last = space == std::string::npos ? "" : name.substr(space + 1);
  return {"Zombrel Test Board",
          "Sam",
          "Sysop",
          "COM" + std::to_string(comPort),
          std::to_string(caller.BaudRate) + " BAUD,N,8,1",
          "0",
          first,
          last,
          std::string(caller.Location.view()),
          std::to_string(Graphics(caller)),
          std::to_string(caller.SecurityLevel),
          std::to_string(caller.TimeLeftMinutes)};
}

std::vector<std::string> GivenLines(const Json& lines, std::string_view place) {
  if (!lines.is_array()) Fail(place, "expected an array of lines, got " + lines.dump());
  std::vector<std::string> out;
  for (const Json& line : lines) {
    // A value that is no string and a string that code page 437 cannot hold both end as nullopt
    // and share one message.
    const auto text = line.is_string() ? nimb::Utf8ToCp437(line.get<std::string>()) : std::nullopt;
    if (!text) Fail(place, line.dump() + " is not a line of code page 437 text");
    // A break inside a line would split it in the file and shift every line after it.
    if (text->find_first_of("\r\n") != std::string::npos) {
      Fail(place, line.dump() + " holds a line break");
    }
    out.push_back(*text);
  }
  return out;
}

int ComPort(const Json& description, const nimb::ExitInfoRecord& caller, std::string_view place) {
  // Without a given port, a baud rate of 0 makes COM0 and any other COM1.
  if (!description.contains("ComPort")) return caller.BaudRate == 0 ? 0 : 1;
  const Json& port = description["ComPort"];
  // The value is compared as 64 bits before it is narrowed to int: 4294967297 is refused here,
  // where an int could have turned it into 1.
  if (!port.is_number_integer() || port.get<std::int64_t>() < 0 ||
      port.get<std::int64_t>() > kMaxComPort) {
    Fail(std::string(place) + ".ComPort",
         "expected a port number 0.." + std::to_string(kMaxComPort));
  }
  return port.get<int>();
}

// Must run before the description is searched for keys, as it makes sure of an object. Unknown
// keys are refused so that a misspelt one does not quietly give the default.
void CheckKeys(const Json& description, std::string_view place) {
  if (!description.is_object())
    Fail(place, "expected an object or null, got " + description.dump());
  for (const auto& [key, value] : description.items()) {
    if (key != "lines" && key != "ComPort") {
      Fail(std::string(place) + "." + key, "unknown key; DORINFO1.DEF takes lines or ComPort");
    }
  }
  if (description.contains("lines") && description.contains("ComPort")) {
    Fail(place, "give either lines (the whole file) or ComPort, not both");
  }
}

}  // namespace

std::vector<std::uint8_t> MakeDorinfo(const Json& description, const nimb::ExitInfoRecord& caller,
                                      std::string_view place) {
  CheckKeys(description, place);
  const std::vector<std::string> lines =
      description.contains("lines")
          ? GivenLines(description["lines"], std::string(place) + ".lines")
          : LinesFor(caller, ComPort(description, caller, place));
  // The last line gets its CR LF too, and an empty array of lines makes an empty file.
  std::vector<std::uint8_t> file;
  for (const std::string& line : lines) {
    file.insert(file.end(), line.begin(), line.end());
    file.push_back('\r');
    file.push_back('\n');
  }
  return file;
}

// Accepts LF as well as CR LF, and a last line without either. "A\r\n\r\nB" gives "A", "" and "B";
// a break at the very end adds no empty line, so the output of MakeDorinfo gives back the same
// lines.
std::vector<std::string> DorinfoLines(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> lines;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace nimbtool
