// The output device as a whole: arbitrary text written by the door (AVATAR, ANSI, backtick and
// control codes, pattern repeats) in pieces, to a caller of each terminal kind, the caller's
// Enter waiting on the line for the codes that wait for it. The local cursor stays on the
// screen.
#include <cstddef>
#include <cstdint>

#include "door_rig.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig(nimb::fuzz::TerminalFrom(input.Byte()));
  rig.Run([&](nimb::Door& door) {
    rig.sim.line.Type("\r\r\r\r");
    while (!input.Empty()) {
      door.Out.Write(input.Piece());
      const nimb::VideoBuffer& video = door.Video;
      nimb::fuzz::Require(video.CursorColumn() >= 0 && video.CursorColumn() < nimb::kScreenColumns,
                          "cursor column off the screen");
      nimb::fuzz::Require(video.CursorRow() >= 0 && video.CursorRow() < nimb::kScreenRows,
                          "cursor row off the screen");
    }
  });
  return 0;
}
