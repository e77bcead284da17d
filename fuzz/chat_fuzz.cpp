// The chat windows fed keys of both sides: the chat form the caller's terminal gets (the line
// chat, the split screen, an IEMSI terminal's), the sysop's extended keys switching forms and
// sending macros; the sysop's Esc after the last key ends it.
#include <cstddef>
#include <cstdint>

#include "chat/chat.h"
#include "door_rig.h"
#include "fuzz_input.h"
#include "keys_of_both_sides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig(nimb::fuzz::CallerModeFrom(input.Byte()));
  rig.board.exitInfo.ScreenLength = 24;
  rig.board.exitInfo.StatusLineMode = 1;
  rig.board.config.ChatTitle = "Sysop's Chat";
  const std::uint64_t end = nimb::fuzz::ScheduleKeys(input, rig.sim, 1000);
  // The sysop ends the chat; should a key have opened another one, the Esc ends that too. The
  // capture log's name prompt reads the sysop's keyboard alone, until Enter (by design: the
  // sysop is typing), so Enter comes first.
  for (int k = 1; k <= 4; ++k) {
    rig.sim.clock.At(end + 200 * k, [&rig] { rig.sim.keyboard.Type("\r\x1B"); });
  }
  rig.Run([&](nimb::Door& door) {
    nimb::Chat chat(door);
    chat.StartChat();
  });
  return 0;
}
