// EditLine fed keys of both sides: fields of any length and fill, edited one after the other
// until the keys run out; the text never outgrows its field. The sysop's extended keys reach the
// editor as keys (no hotkey is bound), and the heartbeat's time-keeping ends a wait the keys
// never end.
#include <cstddef>
#include <cstdint>

#include "fuzz_call.h"
#include "fuzz_input.h"
#include "harness/console_rig.h"
#include "keys_of_both_sides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::test::ConsoleRig rig(nimb::fuzz::CallerModeFrom(input.Byte()));
  nimb::fuzz::PrepareCall(rig.board, rig.sim);
  const auto maxLen = static_cast<std::uint8_t>(input.Byte() % 82);
  const char fill = static_cast<char>(input.Byte());
  const bool clearFirst = input.Flag();
  const std::uint64_t end = nimb::fuzz::ScheduleKeys(input, rig.sim, 1000);
  // The sysop's Esc ends a field that the keys left open.
  for (int k = 1; k <= 4; ++k) {
    rig.sim.clock.At(end + 20 * k, [&rig] { rig.sim.keyboard.Type("\x1B"); });
  }
  rig.RunCall([&](nimb::test::ConsoleRig& call) {
    nimb::CharSet allowed;
    allowed.set();
    nimb::CharSet exits;
    exits.set('\r');
    exits.set(27);
    call.Editor.Options.EditClearOnFirstKey = clearFirst;
    nimb::ShortStr text = nimb::ShortStr::WithCapacity(255);
    // Each field ends with Enter; once the keys are spent, one more Enter ends the last.
    while (rig.sim.clock.ElapsedMilliseconds() <= end + 100) {
      const std::uint64_t before = rig.sim.clock.ElapsedMilliseconds();
      if (before > end) rig.sim.line.Type("\r");
      call.Editor.EditLine(text, maxLen, allowed, exits, fill);
      nimb::fuzz::Require(text.size() <= maxLen || maxLen == 0, "the text outgrew its field");
      // A field that returns at once with no time gone by (one of length 0, which takes
      // nothing, or one already full) would do so again: editing it over would never end.
      if (rig.sim.clock.ElapsedMilliseconds() == before) break;
    }
  });
  return 0;
}
