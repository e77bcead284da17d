/*
 * Turns the text of a drop file into a DropFileCaller. ReadDropFile splits the text into numbered
 * lines with DropLines and hands them to the reader for the given kind. A reader first requires
 * its minimum line count, then fetches fields by fixed line number through Text and Number, and
 * checks last that the caller's name is not blank. Bad input leaves through DropFileError, so a
 * half-filled caller is never returned. Fields a format does not supply keep the defaults of
 * DropFileCaller.
 */
#include "board/drop_files.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/text.h"

namespace nimb {

namespace {

// The lines of a drop file, each without its line end and trailing blanks, numbered from 1.
class DropLines {
 public:
  // Blank lines in the middle are kept, since the readers address fields by position and a dropped
  // line would shift all later ones. A last line without a line end still counts: "A\r\nB" gives
  // the two lines "A" and "B".
  DropLines(std::string_view text, std::string name) : name_(std::move(name)) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
      }
      lines_.emplace_back(line);
    }
    // A board that ends the file with a Ctrl-Z or blank lines has not written more lines.
    while (!lines_.empty() && (lines_.back().empty() || lines_.back() == "\x1A")) lines_.pop_back();
  }

  std::size_t Count() const { return lines_.size(); }
  // The test for 1 comes before the cast, because a negative number cast to size_t would become
  // huge.
  bool Has(int number) const { return number >= 1 && static_cast<std::size_t>(number) <= Count(); }

  // The file must name at least `count` lines to say who the caller is.
  void Require(int count, std::string_view what) const {
    if (Has(count)) return;
    throw DropFileError(name_, 0,
                        "has " + std::to_string(Count()) + " lines, but " + std::to_string(count) +
                            " are needed (" + std::string(what) + ")");
  }

  // Leading blanks go here, trailing ones went in the constructor. A missing line and a blank one
  // both give an empty string; a caller that must tell them apart asks Has.
  std::string Text(int number) const {
    if (!Has(number)) return {};
    const std::string& line = lines_[static_cast<std::size_t>(number - 1)];
    const std::size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
  }

  // A whole number from `low` to `high`; a missing line gives `missing`.
  long Number(int number, long low, long high, std::string_view what, long missing = 0) const {
    // `missing` stands in only for a line past the end of the file and is not checked against the
    // range. A line that is there but blank is malformed.
    if (!Has(number)) return missing;
    const std::string text = Text(number);
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole line must be the number: "12x" parses as 12 but stops before the end, so it is
    // refused, as is a value that overflows a long.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low ||
        value > high) {
      Malformed(number, what, std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }

  // Being noreturn, it lets the readers use a value straight after the check that calls it, such
  // as *port after a failed ComPort.
  [[noreturn]] void Malformed(int number, std::string_view what, std::string_view wanted) const {
    throw DropFileError(
        name_, number,
        "\"" + Text(number) + "\" is not " + std::string(what) + " (" + std::string(wanted) + ")");
  }

 private:
  std::string name_;
  std::vector<std::string> lines_;
};

// Fits in 32 bits, so the casts of a checked rate to uint32_t lose nothing.
constexpr long kMaxBaud = 100'000'000;
constexpr long kMaxMinutes = 32767;

// The space is added only between two non-empty parts, so a lone first or last name gets no stray
// blank.
std::string Joined(std::string first, const std::string& last) {
  if (!last.empty()) first += (first.empty() ? "" : " ") + last;
  return first;
}

// "COM1", "COM1:" (DOOR.SYS) or "COM0" for a local caller.
std::optional<int> ComPort(const std::string& text) {
  if (text.size() < 4 || !EqualIgnoringCase(std::string_view(text).substr(0, 3), "COM")) {
    return std::nullopt;
  }
  std::string_view digits = std::string_view(text).substr(3);
  // The colon goes before parsing so that the digits must reach the end: "COM1:" leaves "1".
  // "COM:" passes the length test above but leaves nothing, which the empty check below refuses.
  if (!digits.empty() && digits.back() == ':') digits.remove_suffix(1);
  int port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
      port > 255) {
    return std::nullopt;
  }
  return port;
}

DropFileCaller ReadDoor32(const DropLines& in) {
  in.Require(10, "comm type to emulation");
  DropFileCaller caller;
  caller.kind = DropFileKind::Door32;
  switch (in.Number(1, 0, 2, "a comm type", 0)) {
    case 0:
      caller.connection = CallerConnection::Local;
      break;
    case 1:
      caller.connection = CallerConnection::Serial;
      break;
    // Number has already limited the type to 0 to 2, so this is 2.
    default:
      caller.connection = CallerConnection::Telnet;
  }
  caller.handle = static_cast<int>(in.Number(2, 0, 65535, "a comm or socket handle"));
  caller.baudRate = static_cast<std::uint32_t>(in.Number(3, 0, kMaxBaud, "a baud rate"));
  caller.bbsName = in.Text(4);
  // Read for its check alone: the value is dropped, but a line that is not a number in this range
  // still rejects the file.
  static_cast<void>(in.Number(5, -1, 2147483647, "a user record number"));
  caller.realName = in.Text(6);
  caller.alias = in.Text(7);
  caller.securityLevel = static_cast<std::uint16_t>(in.Number(8, 0, 65535, "a security level"));
  caller.minutesLeft = static_cast<int>(in.Number(9, 0, kMaxMinutes, "the minutes left"));
  // 3 (RIP) and 4 (full graphics) draw ANSI as well.
  switch (in.Number(10, 0, 4, "an emulation")) {
    case 0:
      caller.emulation = CallerEmulation::Plain;
      break;
    case 2:
      caller.emulation = CallerEmulation::Avatar;
      break;
    // Takes 1, 3 and 4.
    default:
      caller.emulation = CallerEmulation::Ansi;
  }
  caller.node = static_cast<int>(in.Number(11, 1, 255, "a node number", 1));
  if (caller.realName.empty()) in.Malformed(6, "a caller's name", "the real name");
  return caller;
}

DropFileCaller ReadDoorSys(const DropLines& in) {
  in.Require(21, "COM port to page length");
  DropFileCaller caller;
  caller.kind = DropFileKind::DoorSys;
  const auto port = ComPort(in.Text(1));
  if (!port) in.Malformed(1, "a COM port", "COM0: for a local caller, COM1: and up");
  caller.comPort = *port;
  caller.connection = *port == 0 ? CallerConnection::Local : CallerConnection::Serial;
  caller.baudRate = static_cast<std::uint32_t>(in.Number(2, 0, kMaxBaud, "a baud rate"));
  caller.node = static_cast<int>(in.Number(4, 1, 255, "a node number"));
  caller.realName = in.Text(10);
  caller.location = in.Text(11);
  caller.securityLevel = static_cast<std::uint16_t>(in.Number(15, 0, 65535, "a security level"));
  caller.minutesLeft = static_cast<int>(in.Number(19, 0, kMaxMinutes, "the minutes left"));
  const std::string graphics = UpperCase(in.Text(20)).str();
  if (graphics == "GR" || graphics == "RIP") {
    caller.emulation = CallerEmulation::Ansi;
  } else if (graphics == "NG") {
    caller.emulation = CallerEmulation::Plain;
  } else {
    in.Malformed(20, "a graphics mode", "GR, NG or RIP");
  }
  const long pageLength = in.Number(21, 0, 255, "a page length");
  // A page length of 0 keeps the default screen length of 24.
  if (pageLength > 0) caller.screenLength = static_cast<int>(pageLength);
  caller.alias = in.Text(36);
  if (caller.realName.empty()) in.Malformed(10, "a caller's name", "the full name");
  return caller;
}

DropFileCaller ReadDorInfo(const DropLines& in) {
  in.Require(12, "BBS name to minutes left");
  DropFileCaller caller;
  caller.kind = DropFileKind::DorInfo;
  caller.bbsName = in.Text(1);
  caller.sysopName = Joined(in.Text(2), in.Text(3));
  const auto port = ComPort(in.Text(4));
  if (!port) in.Malformed(4, "a COM port", "COM0 for a local caller, COM1 and up");
  caller.comPort = *port;
  caller.connection = *port == 0 ? CallerConnection::Local : CallerConnection::Serial;
  // "38400 BAUD,N,8,1": the rate leads.
  const std::string baud = in.Text(5);
  long rate = 0;
  const auto [end, error] = std::from_chars(baud.data(), baud.data() + baud.size(), rate);
  // Number would refuse the text behind the rate, so the line is parsed here: "38400" and "38400
  // BAUD,N,8,1" pass, "38400BAUD" does not. The end must be compared before *end is read.
  if (baud.empty() || error != std::errc{} || rate < 0 || rate > kMaxBaud ||
      (end != baud.data() + baud.size() && *end != ' ')) {
    in.Malformed(5, "a connection rate", "such as 38400 BAUD,N,8,1");
  }
  caller.baudRate = static_cast<std::uint32_t>(rate);
  caller.realName = Joined(in.Text(7), in.Text(8));
  caller.location = in.Text(9);
  switch (in.Number(10, -1, 2, "a graphics mode")) {
    case 1:
      caller.emulation = CallerEmulation::Ansi;
      break;
    case 2:
      caller.emulation = CallerEmulation::Avatar;
      break;
    // Both -1 and 0 come here.
    default:
      caller.emulation = CallerEmulation::Plain;
  }
  caller.securityLevel = static_cast<std::uint16_t>(in.Number(11, 0, 65535, "a security level"));
  caller.minutesLeft = static_cast<int>(in.Number(12, 0, kMaxMinutes, "the minutes left"));
  if (caller.realName.empty()) in.Malformed(7, "a caller's name", "the first name");
  return caller;
}

}  // namespace

std::string_view DropFileName(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::Door32:
      return "DOOR32.SYS";
    case DropFileKind::DoorSys:
      return "DOOR.SYS";
    case DropFileKind::DorInfo:
      break;
  }
  return "DORINFO1.DEF";
}

DropFileError::DropFileError(std::string file, int line, std::string problem)
    // The bad line it quotes is the board's: made visible, and no NUL cuts the message.
    : std::runtime_error(VisibleControls(
          file + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " + problem)),
      file_(std::move(file)),
      line_(line) {}

DropFileCaller ReadDropFile(DropFileKind kind, std::string_view text, const std::string& name) {
  // DropLines copies the text and the name, so nothing in the result refers back to `text`.
  const DropLines lines(text, name);
  switch (kind) {
    case DropFileKind::Door32:
      return ReadDoor32(lines);
    case DropFileKind::DoorSys:
      return ReadDoorSys(lines);
    case DropFileKind::DorInfo:
      break;
  }
  return ReadDorInfo(lines);
}

}  // namespace nimb
