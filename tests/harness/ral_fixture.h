// Language files for tests: the bytes of a .RAL file, laid out by hand or from a list of texts,
// LANGUAGE.RA records that point at them, the test board without its language files, and the
// messages of a language that cannot be used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "board/records.h"
#include "harness/test_board.h"

namespace nimb::test {

inline constexpr const char* kTryLanguage1 =
    "Unable to use requested .RAL file. Trying language 1.";
inline constexpr const char* kTryDefault = "Unable to use language 1. Trying ENGLISH.RAL";
inline constexpr const char* kNoRal =
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

// Writes the test board without its language files.
inline void WriteBoardWithoutLanguages(const TestBoard& board, SimOs& os) {
  board.WriteTo(os);
  std::filesystem::remove(os.Root() + "/RA/LANGUAGE.RA");
  std::filesystem::remove(os.Root() + "/RA/ENGLISH.RAL");
}

// One stored text: its colour byte and the bytes behind it.
struct RalEntry {
  std::uint8_t colour = 0;
  std::string bytes;
};

inline void AppendWord(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

// A .RAL file as written: the count, the index entries as given, then the body.
inline std::string RawRal(std::uint16_t count, const std::vector<std::uint16_t>& entries,
                          std::string_view body) {
  std::string out;
  AppendWord(out, count);
  for (std::uint16_t entry : entries) AppendWord(out, entry);
  out += body;
  return out;
}

// A .RAL file of texts 1 to texts.size(), one behind the other after the index. The index entry
// of a start s is s + (s - 1) div 255, whose s - s div 256 gives s back.
inline std::string RalFile(const std::vector<RalEntry>& texts) {
  std::vector<std::uint16_t> entries;
  std::string body;
  std::size_t start = 2 + 2 * texts.size();
  for (const RalEntry& text : texts) {
    entries.push_back(static_cast<std::uint16_t>(start + (start - 1) / 255));
    body += static_cast<char>(text.colour);
    body += text.bytes;
    start += 1 + text.bytes.size();
  }
  return RawRal(static_cast<std::uint16_t>(texts.size()), entries, body);
}

inline LanguageRecord LanguageEntry(std::string_view name, std::string_view file,
                                    std::string_view textDir = "") {
  LanguageRecord record{};
  record.LanguageName = name;
  record.LanguageFile = file;
  record.LanguageTextDir = textDir;
  return record;
}

// The bytes of LANGUAGE.RA: record k - 1 describes language k.
inline std::string LanguageList(const std::vector<LanguageRecord>& records) {
  std::string out;
  for (const LanguageRecord& record : records) {
    out.append(reinterpret_cast<const char*>(&record), sizeof record);
  }
  return out;
}

}  // namespace nimb::test
