// dump: a record file shown field by field, as text for people or as a board description.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record_codec.h"

namespace nimbtool {

struct RecordImages {
  std::vector<std::vector<std::uint8_t>> records;
  std::vector<std::string> notes;  // how the file differs from whole records
};

// Cuts a file into records; missing bytes of a short file read as zero, and a note says so.
RecordImages SplitRecords(const FileFormat& format, std::span<const std::uint8_t> bytes);

// `Name = value` lines; arrays one element a line (`PagingStart[0] = "00:00"`).
std::string DumpText(const FileFormat& format, const RecordImages& images);

// The part of a board description for this file: {"exitinfo": {...}} or {"useron": [...]}.
Json DumpJson(const FileFormat& format, const RecordImages& images);

// DORINFO1.DEF's lines (code page 437) as `Name = "text"` lines, named as the format names them.
std::string DumpDorinfoText(const std::vector<std::string>& lines);
// {"dorinfo": {"lines": [...]}} in UTF-8, which mkboard --from takes back.
Json DumpDorinfoJson(const std::vector<std::string>& lines);

}  // namespace nimbtool
