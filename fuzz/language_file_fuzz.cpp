// The .RAL reader: arbitrary bytes as the caller's language file, every text number read
// through each way the door reads texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_rig.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::fuzz::DoorRig rig;
  rig.board.languageFile = std::string(input.Rest());
  rig.Run([&](nimb::Door& door) {
    const std::uint16_t count = door.Language.LanguageTextCount();
    for (std::uint32_t n = 0; n <= count + 2u && n <= 0xFFFF; ++n) {
      const auto number = static_cast<nimb::TextNumber>(n);
      door.Language.LanguageText(number);
      door.Language.PlainLanguageText(number);
      door.Language.StoredText(number);
    }
  });
  return 0;
}
