// mkboard: a whole board's files from a board description, every value left out taking its
// default. A file whose description is null is left out of the board.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "record_codec.h"

namespace nimbtool {

struct BoardFile {
  std::string name;                                // "CONFIG.RA"
  std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: the board has no such file
};

// Builds every file in memory first, so a bad description leaves the board untouched.
std::vector<BoardFile> BuildBoard(const std::filesystem::path& dir, const Json& description);

// Creates `dir` when missing, replaces the files and deletes those left out.
void WriteBoard(const std::filesystem::path& dir, const std::vector<BoardFile>& files);

inline void MakeBoard(const std::filesystem::path& dir, const Json& description) {
  WriteBoard(dir, BuildBoard(dir, description));
}

}  // namespace nimbtool
