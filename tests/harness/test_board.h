// A RemoteAccess board for tests, written into the simulated platform's drive C:
//   C:\RA\      the system directory (CONFIG.RA, MODEM.RA, EXITINFO.BBS, USERON.BBS, ...)
//   C:\NODE2\   a node's start directory, for multi-line boards
//   C:\DOOR\    the door (program ZOMBREL, DIE_ZOMB.CFG, ZOMB.LOG)
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "board/records.h"
#include "platform/sim/sim_os.h"

namespace nimb::test {

inline constexpr const char* kDieZombCfg =
    "10   reason column\r\n"
    "20   reason row\r\n"
    "14   reason colour\r\n"
    "30\r\n"
    "22\r\n"
    "100  frame delay\r\n"
    "800  tone\r\n"
    "40   input length\r\n"
    "\xFA\r\n"
    "N\r\n"
    "N\r\n";

struct TestBoard {
  TestBoard();

  SystemConfig config{};
  ModemConfig modem{};
  ExitInfoRecord exitInfo{};
  std::vector<UserOnRecord> userOn;
  // Files left out when empty / nullopt.
  bool writeConfig = true;
  bool writeModem = true;
  bool writeExitInfo = true;
  std::optional<std::string> dorInfo = "THE BOARD\r\nSYSOP\r\nNAME\r\nCOM1\r\n";
  std::optional<std::string> dieZombCfg = kDieZombCfg;
  // LANGUAGE.RA with one language whose .RAL file holds no texts unless `languageFile` has
  // some (every other text is then the built-in default); false leaves both out.
  bool writeLanguage = true;
  // The bytes of that .RAL file (see harness/ral_fixture.h).
  std::string languageFile = std::string(2, '\0');
  // Bytes appended to EXITINFO.BBS behind the record.
  std::string exitInfoTail;
  // Where the node's drop files go: "RA" (single line) or a node directory.
  std::string startDir = "RA";

  // Writes the files and points the platform at them (drive C:, program in C:\DOOR, start
  // directory).
  void WriteTo(SimOs& os) const;

  static UserOnRecord UserOnEntry(std::string_view name, std::uint8_t node);
};

template <typename Record>
std::string Bytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename Record>
Record FromBytes(const std::string& bytes) {
  Record record{};
  std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
  return record;
}

}  // namespace nimb::test
