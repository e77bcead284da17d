// The output device as a whole: arbitrary text written (AVATAR, ANSI, backtick and control
// codes, pattern repeats) in pieces, to a caller of each terminal kind, the caller's Enter
// waiting on the line for the codes that wait for it. The local cursor stays on the screen.
#include <cstddef>
#include <cstdint>

#include "fuzz_call.h"
#include "fuzz_input.h"
#include "harness/console_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::test::ConsoleRig rig(nimb::fuzz::CallerModeFrom(input.Byte()));
  nimb::fuzz::PrepareCall(rig.board, rig.sim);
  rig.RunCall([&](nimb::test::ConsoleRig& call) {
    rig.sim.line.Type("\r\r\r\r");
    while (!input.Empty()) {
      call.Out.Write(input.Piece());
      const nimb::VideoBuffer& video = call.Video;
      nimb::fuzz::Require(video.CursorColumn() >= 0 && video.CursorColumn() < nimb::kScreenColumns,
                          "cursor column off the screen");
      nimb::fuzz::Require(video.CursorRow() >= 0 && video.CursorRow() < nimb::kScreenRows,
                          "cursor row off the screen");
    }
  });
  return 0;
}
