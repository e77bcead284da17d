// The record and drop-file readers as the door meets them: one of the board's files replaced
// by arbitrary bytes (a RemoteAccess board's records, or a drop-file board's DOOR32.SYS,
// DOOR.SYS or nimb.toml), the door started on it, every data code shown (which reads the
// message base, the user base and the group files) and the pager run to its end. A file that
// cannot be used is a message, a default or a run-time failure, never a crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_rig.h"
#include "fuzz_input.h"
#include "pager/pager.h"

namespace {

struct DamagedFile {
  const char* path;  // below the drive's root
  bool dropFileBoard;
};

// The files a RemoteAccess board gives the door, then those of a board of today's kind.
constexpr std::array<DamagedFile, 16> kFiles = {{
    {"RA/CONFIG.RA", false},
    {"RA/MODEM.RA", false},
    {"RA/EXITINFO.BBS", false},
    {"RA/DORINFO1.DEF", false},
    {"RA/USERON.BBS", false},
    {"RA/LIMITS.RA", false},
    {"RA/LANGUAGE.RA", false},
    {"RA/MSGINFO.BBS", false},
    {"RA/USERS.BBS", false},
    {"RA/FGROUPS.RA", false},
    {"RA/MGROUPS.RA", false},
    {"RA/PageStat.RA", false},
    {"RA/DOOR32.SYS", true},
    {"RA/DOOR.SYS", true},
    {"RA/DORINFO1.DEF", true},
    {"DOOR/nimb.toml", true},
}};

// Every Ctrl-K and Ctrl-F data code, so that the files behind them are read.
std::string EveryDataCode() {
  std::string text;
  for (int code = 0x21; code < 0x7F; ++code) {
    text += '\x0B';
    text += static_cast<char>(code);
    text += '\x06';
    text += static_cast<char>(code);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  const DamagedFile& damaged = kFiles[input.Byte() % kFiles.size()];
  const std::string bytes(input.Rest());
  nimb::fuzz::DoorRig rig;
  if (damaged.dropFileBoard) {
    rig.board.writeConfig = false;
    rig.board.writeExitInfo = false;
    rig.board.writeModem = false;
    rig.board.dorInfo.reset();
    rig.sim.os.UnsetEnv("RA");
  }
  rig.sim.keyboard.Type("\r");
  rig.sim.line.Type("\r\r\r\r");
  rig.Run(
      [&](nimb::Door& door) {
        door.Out.Write(EveryDataCode());
        zombrel::Pager(door).PagerMain();
      },
      [&] { rig.sim.os.WriteFile(damaged.path, bytes); });
  nimb::fuzz::Require(nimb::fuzz::RanNoProgram(rig.sim), "a board file started a program");
  return 0;
}
