// The markup filter alone: arbitrary bytes one by one through FilterChar, a code left open
// dropped now and then, and every data code measured. The filter is built with its code sets
// and what they act on (the screens, the keys of both sides that Ctrl-A and Ctrl-W wait on, the
// board's files the data codes read), without a door.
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
    nimb::MarkupFilter& filter = call.Markup;
    const std::uint8_t control = input.Flag() ? 6 : 11;
    filter.DataText(control, static_cast<char>(input.Byte()));
    while (!input.Empty()) {
      for (const char c : input.Piece()) {
        const auto byte = static_cast<std::uint8_t>(c);
        filter.Special(byte);
        filter.FilterChar(byte);
      }
      if (input.Byte() == 0xFF) filter.DropUnfinished();
    }
  });
  return 0;
}
