// mkboard: a whole board's files from a board description, every value left out taking its
// default. A file whose description is null is left out of the board. Beside LANGUAGE.RA the
// board gets ENGLISH.RAL, the file the default language list names and the door falls back to,
// and PAGESTAT.RA lets the sysop be paged at any hour unless the description says otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record_codec.h"

namespace nimbtool {

struct BoardFile {
  std::string name;                                // "CONFIG.RA"
  std::optional<std::vector<std::uint8_t>> bytes;  // nullopt: the board has no such file
};

// Gives the bytes of ENGLISH.RAL; asked only when the board gets one.
using LanguageFileSource = std::function<std::vector<std::uint8_t>()>;

// A language file of no texts: the door's built-in texts stand in for every one.
std::vector<std::uint8_t> LanguageFileWithoutTexts();

// Builds every file in memory first, so a bad description leaves the board untouched. ENGLISH.RAL
// comes from `languageFile`, unless the description's languages is null (no language files).
std::vector<BoardFile> BuildBoard(
    const std::filesystem::path& dir, const Json& description,
    const LanguageFileSource& languageFile = LanguageFileWithoutTexts);

// Creates `dir` when missing, replaces the files and deletes those left out.
void WriteBoard(const std::filesystem::path& dir, const std::vector<BoardFile>& files);

inline void MakeBoard(const std::filesystem::path& dir, const Json& description,
                      const LanguageFileSource& languageFile = LanguageFileWithoutTexts) {
  WriteBoard(dir, BuildBoard(dir, description, languageFile));
}

}  // namespace nimbtool
