// The drop files of today's boards, which hand a door its caller without CONFIG.RA or
// EXITINFO.BBS: DOOR32.SYS, DOOR.SYS (the common 52-line form) and DORINFO1.DEF alone. Each is
// read tolerantly (CR LF or LF, trailing blanks, a missing optional tail); a line that is there
// but malformed, or a file too short to name the caller, is a DropFileError naming the file and
// the line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nimb {

enum class DropFileKind { Door32, DoorSys, DorInfo };

// The name the board writes it under, in capitals.
std::string_view DropFileName(DropFileKind kind);

// How the caller is connected, as the drop file says.
enum class CallerConnection { Local, Serial, Telnet };

enum class CallerEmulation { Plain, Ansi, Avatar };

struct DropFileCaller {
  DropFileKind kind = DropFileKind::Door32;
  CallerConnection connection = CallerConnection::Local;
  // DOOR32.SYS: the line's descriptor (a socket, a tty, a pipe); -1 otherwise.
  int handle = -1;
  // DOOR.SYS and DORINFO1.DEF: the COM port, 0 for a local caller.
  int comPort = 0;
  std::uint32_t baudRate = 0;
  std::string bbsName;
  std::string sysopName;
  std::string realName;
  std::string alias;
  std::string location;
  std::uint16_t securityLevel = 0;
  int minutesLeft = 0;
  CallerEmulation emulation = CallerEmulation::Ansi;
  int node = 1;
  int screenLength = 24;
};

class DropFileError : public std::runtime_error {
 public:
  DropFileError(std::string file, int line, std::string problem);
  const std::string& file() const { return file_; }
  int line() const { return line_; }  // 0 for the file as a whole

 private:
  std::string file_;
  int line_;
};

// Parses the text of a drop file; `name` is what errors call the file.
DropFileCaller ReadDropFile(DropFileKind kind, std::string_view text, const std::string& name);

}  // namespace nimb
