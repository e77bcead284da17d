// The .RAL reader: arbitrary bytes as the caller's language file, every text number read
// through each way the door reads texts. The board's side alone reads it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_call.h"
#include "fuzz_input.h"
#include "harness/board_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::test::BoardRig rig;
  rig.board.languageFile = std::string(input.Rest());
  nimb::test::EndCode([&] {
    rig.ReadBoard();
    const std::uint16_t count = rig.Language.LanguageTextCount();
    for (std::uint32_t n = 0; n <= count + 2u && n <= 0xFFFF; ++n) {
      const auto number = static_cast<nimb::TextNumber>(n);
      rig.Language.LanguageText(number);
      rig.Language.PlainLanguageText(number);
      rig.Language.StoredText(number);
    }
  });
  return 0;
}
