// DOS path texts: full expansion as the board's software does it.
#pragma once

#include <string_view>

#include "support/short_str.h"

namespace nimb {

// Makes `path` absolute against `currentDir` (a DOS directory without trailing backslash, with
// or without a drive), resolves "." and "..", and turns a-z into capitals. A path that starts
// with a backslash and has no drive stays without one: on this platform it names a host path
// from the root.
ShortStr ExpandPath(std::string_view path, std::string_view currentDir);

// `path` cut after its last backslash (empty when it has none).
ShortStr DirectoryOf(std::string_view path);

}  // namespace nimb
