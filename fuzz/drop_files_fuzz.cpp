// The drop files of today's boards and nimb.toml, read from arbitrary text: a file that cannot
// be used is a DropFileError or DoorSettingsError, nothing else.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/door_settings.h"
#include "board/drop_files.h"
#include "board/toml_escape.h"
#include "fuzz_input.h"
#include "support/cp437.h"

// What reaches toml++ holds no code point it cannot classify, and its lines are the file's.
void RequireNothingTomlCannotClassify(const std::string& text) {
  const std::string escaped = nimb::EscapeUnclassifiableCodepoints(text).text;
  for (std::size_t pos = 0; pos < escaped.size();) {
    const auto codePoint = nimb::DecodeUtf8(escaped, pos);
    nimb::fuzz::Require(!codePoint || !nimb::TomlCannotClassify(*codePoint),
                        "a code point toml++ cannot classify got through");
  }
  nimb::fuzz::Require(std::count(escaped.begin(), escaped.end(), '\n') ==
                          std::count(text.begin(), text.end(), '\n'),
                      "the lines moved");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  const std::uint8_t which = input.Byte() % 4;
  const std::string text(input.Rest());
  if (which == 3) {
    RequireNothingTomlCannotClassify(text);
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
