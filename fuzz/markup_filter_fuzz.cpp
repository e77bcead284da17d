// The markup filter alone: arbitrary bytes one by one through FilterChar, a code left open
// dropped now and then, and every data code measured.
#include <cstddef>
#include <cstdint>

#include "door_rig.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig(nimb::fuzz::TerminalFrom(input.Byte()));
  rig.Run([&](nimb::Door& door) {
    rig.sim.line.Type("\r\r\r\r");
    const std::uint8_t control = input.Flag() ? 6 : 11;
    door.Markup.DataText(control, static_cast<char>(input.Byte()));
    while (!input.Empty()) {
      for (const char c : input.Piece()) {
        const auto byte = static_cast<std::uint8_t>(c);
        door.Markup.Special(byte);
        door.Markup.FilterChar(byte);
      }
      if (input.Byte() == 0xFF) door.Markup.DropUnfinished();
    }
  });
  return 0;
}
