// The language file mkboard gives a board: ENGLISH.RAL, the door's texts compiled from a
// listing, by default the sample listing that comes with these sources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace nimbtool {

// The name the default language list gives the file, and the file the door falls back to.
inline constexpr const char* kLanguageFileName = "ENGLISH.RAL";

// The sample listing of the door's texts among the templates (share/zombrel when installed).
std::filesystem::path DefaultLanguageListing();

// ENGLISH.RAL from the listing at `listing`; a listing that cannot be read or has a fault
// throws, and for the default listing the message says how to name another.
std::vector<std::uint8_t> LanguageFileFrom(const std::filesystem::path& listing, bool isDefault);

}  // namespace nimbtool
