// The drop files of today's boards and nimb.toml, read from arbitrary text: a file that cannot
// be used is a DropFileError or DoorSettingsError, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/door_settings.h"
#include "board/drop_files.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  const std::uint8_t which = input.Byte() % 4;
  const std::string text(input.Rest());
  if (which == 3) {
    try {
      nimb::ReadDoorSettings(text, "nimb.toml");
    } catch (const nimb::DoorSettingsError&) {
    }
    return 0;
  }
  const auto kind = static_cast<nimb::DropFileKind>(which);
  try {
    const nimb::DropFileCaller caller =
        nimb::ReadDropFile(kind, text, std::string(nimb::DropFileName(kind)));
    nimb::fuzz::Require(caller.node >= 0, "a negative node");
  } catch (const nimb::DropFileError&) {
  }
  return 0;
}
