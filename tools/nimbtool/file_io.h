// Whole-file reads and writes for nimbtool; failures throw FileError naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace nimbtool {

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
std::string ReadFileText(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void RemoveFile(const std::filesystem::path& path);

// The entry `name` of `dir`, letter case ignored, so a board's "config.ra" is replaced rather
// than joined by a second CONFIG.RA; `dir / name` when there is none.
std::filesystem::path EntryIgnoringCase(const std::filesystem::path& dir, const std::string& name);

}  // namespace nimbtool
