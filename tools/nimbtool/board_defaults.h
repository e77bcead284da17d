// What mkboard writes for every value a board description leaves out: a local caller, John Doe,
// with an hour left, on a board that takes pages all day.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "record_codec.h"

namespace nimbtool {

// A host directory in the DOS form the board holds: "/tmp/board" gives "\tmp\board\".
std::string HostDirToDos(const std::filesystem::path& dir);

// True when the UTF-8 text is code page 437 and fits the named field of the format.
bool FitsField(const FileFormat& format, std::string_view field, const std::string& text);

// The defaults of CONFIG.RA around the given SystemPath (paths that would not fit are left
// out); `withSystemPath` false when the description gives SystemPath itself.
Json DefaultConfig(const std::string& systemPath, bool withSystemPath);
Json DefaultModem();
Json DefaultExitInfo();
Json DefaultUserOn();
Json DefaultLimits();
Json DefaultLanguages(const std::optional<std::string>& systemPath);

}  // namespace nimbtool
