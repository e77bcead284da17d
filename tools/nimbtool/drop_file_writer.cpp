/*
 * Turns the "caller" object of a description into the text of one drop file, and can write that
 * text into a directory. ReadCaller lays the given values over the defaults in Caller and rejects
 * one of the wrong type, out of range or under an unknown key, so the three formatters work from
 * checked fields. Each formatter lists its lines in file order and Lines joins them. The whole
 * text is built before the disk is touched, so a bad description creates neither directory nor
 * file.
 */
#include "drop_file_writer.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "errors.h"
#include "file_io.h"
#include "support/cp437.h"

namespace nimbtool {

namespace {

// The strings hold code page 437 once ReadCaller has filled them; the defaults are plain ASCII,
// which reads the same in both encodings.
struct Caller {
  std::string name = "John Doe";
  std::string alias = "Johnny";
  std::string location = "Springfield";
  long security = 100;
  long minutes = 60;
  std::string emulation = "ansi";
  long node = 1;
  std::string connection = "local";
  long handle = 0;
  long port = 1;
  long baud = 38400;
  long screenLength = 24;
  std::string bbs = "nimbtool board";
  std::string sysop = "Sam Sysop";
};

// ReadCaller rejects a key that is not in this set, so a new value needs an entry here as well as
// a line there.
const std::set<std::string> kKeys = {
    "name",       "alias",  "location", "security", "minutes",       "emulation", "node",
    "connection", "handle", "port",     "baud",     "screen_length", "bbs",       "sysop"};

std::string Text(const Json& caller, const char* key, const std::string& fallback) {
  if (!caller.contains(key)) return fallback;
  const Json& value = caller[key];
  if (!value.is_string()) throw DescriptionError(std::string("caller.") + key + ": not a string");
  const auto cp437 = nimb::Utf8ToCp437(value.get<std::string>());
  if (!cp437) {
    throw DescriptionError(std::string("caller.") + key + ": a character code page 437 lacks");
  }
  // A drop file is read by line position, so a CR or LF inside one value would shift all the lines
  // after it.
  if (cp437->find_first_of("\r\n") != std::string::npos) {
    throw DescriptionError(std::string("caller.") + key + ": a line break in a line's value");
  }
  return *cp437;
}

long Number(const Json& caller, const char* key, long fallback, long low, long high) {
  if (!caller.contains(key)) return fallback;
  const Json& value = caller[key];
  // The type is tested before the range because get<long> would cut a fraction such as 1.5 down to
  // 1 without complaint. Both bounds are themselves allowed.
  if (!value.is_number_integer() || value.get<long>() < low || value.get<long>() > high) {
    throw DescriptionError(std::string("caller.") + key + ": not a whole number from " +
                           std::to_string(low) + " to " + std::to_string(high));
  }
  return value.get<long>();
}

std::string OneOf(const Json& caller, const char* key, const std::string& fallback,
                  const std::vector<std::string>& allowed) {
  // Text rejects a value that is not a string. The comparison is exact, so "ANSI" fails with "one
  // of ansi, avatar, plain".
  const std::string value = Text(caller, key, fallback);
  for (const std::string& each : allowed) {
    if (value == each) return value;
  }
  std::string list;
  for (const std::string& each : allowed) list += (list.empty() ? "" : ", ") + each;
  throw DescriptionError(std::string("caller.") + key + ": one of " + list);
}

Caller ReadCaller(const Json& description) {
  Caller c;
  if (!description.is_object()) throw DescriptionError("not an object");
  if (!description.contains("caller")) return c;
  const Json& caller = description["caller"];
  if (!caller.is_object()) throw DescriptionError("caller: not an object");
  // Without this check a misspelled key would go unnoticed and its value would silently stay at
  // the default.
  for (const auto& [key, value] : caller.items()) {
    if (!kKeys.contains(key)) throw DescriptionError("caller." + key + ": not a caller's value");
  }
  // Each field passes its own default as the fallback, so an absent key leaves it as it was.
  c.name = Text(caller, "name", c.name);
  c.alias = Text(caller, "alias", c.alias);
  c.location = Text(caller, "location", c.location);
  c.security = Number(caller, "security", c.security, 0, 65535);
  c.minutes = Number(caller, "minutes", c.minutes, 0, 32767);
  c.emulation = OneOf(caller, "emulation", c.emulation, {"ansi", "avatar", "plain"});
  c.node = Number(caller, "node", c.node, 1, 255);
  c.connection = OneOf(caller, "connection", c.connection, {"local", "serial", "telnet"});
  c.handle = Number(caller, "handle", c.handle, 0, 65535);
  c.port = Number(caller, "port", c.port, 1, 255);
  c.baud = Number(caller, "baud", c.baud, 0, 100000000);
  c.screenLength = Number(caller, "screen_length", c.screenLength, 0, 255);
  c.bbs = Text(caller, "bbs", c.bbs);
  c.sysop = Text(caller, "sysop", c.sysop);
  return c;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its CR LF too.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Door32(const Caller& c) {
  // OneOf has already limited both values to three words, so the last branch of each chain stands
  // for the one left: "2" is telnet here, and "1" is ansi below.
  const char* comm = c.connection == "local" ? "0" : c.connection == "serial" ? "1" : "2";
  const char* emulation = c.emulation == "plain" ? "0" : c.emulation == "avatar" ? "2" : "1";
  return Lines({comm, std::to_string(c.handle), std::to_string(c.baud), c.bbs, "1", c.name, c.alias,
                std::to_string(c.security), std::to_string(c.minutes), emulation,
                std::to_string(c.node)});
}

std::string DoorSys(const Caller& c) {
  const bool local = c.connection == "local";
  // Keyed by line number, counted from 1. A local caller gets "COM0:" and speed 0 whatever port
  // and baud say; a remote one on port 2 gets "COM2:".
  std::map<int, std::string> lines = {{1, "COM" + std::to_string(local ? 0 : c.port) + ":"},
                                      {2, std::to_string(local ? 0 : c.baud)},
                                      {3, "8"},
                                      {4, std::to_string(c.node)},
                                      {10, c.name},
                                      {11, c.location},
                                      {15, std::to_string(c.security)},
                                      {19, std::to_string(c.minutes)},
                                      {20, c.emulation == "plain" ? "NG" : "GR"},
                                      {21, std::to_string(c.screenLength)},
                                      {36, c.alias}};
  std::vector<std::string> text;
  // The lines without an entry are filled with "0", so the entries above keep their positions and
  // the file has its 52 lines.
  for (int n = 1; n <= 52; ++n) text.push_back(lines.contains(n) ? lines[n] : "0");
  return Lines(text);
}

std::string DorInfo(const Caller& c) {
  const bool local = c.connection == "local";
  // Splits at the first space only: "John Q Doe" gives "John" and "Q Doe". A name without a space
  // gets an empty last name, which still takes up a line so that the later ones stay in place.
  const auto space = [](const std::string& name) {
    const auto at = name.find(' ');
    return at == std::string::npos ? std::pair{name, std::string()}
                                   : std::pair{name.substr(0, at), name.substr(at + 1)};
  };
  const auto [sysopFirst, sysopLast] = space(c.sysop);
  const auto [first, last] = space(c.name);
  const char* graphics = c.emulation == "plain" ? "0" : c.emulation == "avatar" ? "2" : "1";
  return Lines({c.bbs, sysopFirst, sysopLast, "COM" + std::to_string(local ? 0 : c.port),
                std::to_string(local ? 0 : c.baud) + " BAUD,N,8,1", "0", first, last, c.location,
                graphics, std::to_string(c.security), std::to_string(c.minutes), "-1"});
}

const char* FileName(DropFileBoard kind) {
  // DorInfo leaves the switch for the return below it, so a kind added to the enum without a case
  // would also get that name; DropFileText is built the same way.
  switch (kind) {
    case DropFileBoard::Door32:
      return "DOOR32.SYS";
    case DropFileBoard::DoorSys:
      return "DOOR.SYS";
    case DropFileBoard::DorInfo:
      break;
  }
  return "DORINFO1.DEF";
}

}  // namespace

std::string DropFileText(DropFileBoard kind, const Json& description) {
  const Caller caller = ReadCaller(description);
  switch (kind) {
    case DropFileBoard::Door32:
      return Door32(caller);
    case DropFileBoard::DoorSys:
      return DoorSys(caller);
    case DropFileBoard::DorInfo:
      break;
  }
  return DorInfo(caller);
}

void MakeDropFileBoard(const std::filesystem::path& dir, DropFileBoard kind,
                       const Json& description) {
  const std::string text = DropFileText(kind, description);
  // The directory must exist before EntryIgnoringCase looks in it for a file of the same name in
  // other letter case.
  std::filesystem::create_directories(dir);
  WriteFileBytes(EntryIgnoringCase(dir, FileName(kind)),
                 std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace nimbtool
