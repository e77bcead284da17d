/*
 * Shows record files and DORINFO1.DEF as readable lines or as JSON for a description. SplitRecords
 * comes first: it cuts the bytes into images of exactly recordSize, filled up with zeros, so that
 * DumpText and DumpJson can read the fields at their table offsets even when the file was short.
 * The two DORINFO functions start from lines that are already split and convert them from code
 * page 437.
 */
#include "dump.h"

#include <algorithm>
#include <cstdio>

#include "dorinfo.h"
#include "support/cp437.h"

namespace nimbtool {

namespace {

// Quoted as read, with control codes as \xNN so the line stays one line.
std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Made unsigned first, because where char is signed the bytes of a multi-byte UTF-8 character
    // are negative and would pass for control codes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      // Room for the backslash, the x, two digits and the closing NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ShowValue(const Json& value) {
  // Strings bypass Json's own dump, which has different escapes for control codes.
  return value.is_string() ? Quote(value.get<std::string>()) : value.dump();
}

void AppendRecord(const FileFormat& format, std::span<const std::uint8_t> record,
                  std::string& out) {
  for (const FieldInfo& field : format.fields) {
    if (!field.named()) continue;
    const Json value = ReadField(field, record);
    const std::string name(field.name);
    if (!field.isArray) {
      out += name + " = " + ShowValue(value) + "\n";
      continue;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      out += name + "[" + std::to_string(i) + "] = " + ShowValue(value[i]) + "\n";
    }
  }
}

std::string ShortNote(std::size_t have, std::size_t want, std::string_view what) {
  return std::string(what) + " has " + std::to_string(have) + " of its " + std::to_string(want) +
         " bytes; the missing bytes read as zero";
}

}  // namespace

RecordImages SplitRecords(const FileFormat& format, std::span<const std::uint8_t> bytes) {
  RecordImages images;
  const std::size_t size = format.recordSize;
  // Rounds up, so a partial record at the end still counts: 25 bytes of 10-byte records give (25 +
  // 9) / 10 = 3. An empty file gives 0 records.
  std::size_t count = (bytes.size() + size - 1) / size;
  // A single-record format gets exactly one image, even from an empty file, which then reads as
  // all zeros with a note.
  if (!format.multiRecord) {
    count = 1;
    if (bytes.size() > size) {
      images.notes.push_back(std::to_string(bytes.size() - size) +
                             " bytes past the record are ignored");
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = i * size;
    // What the file still holds for this record, at most one record's worth: in the 25-byte
    // example the third starts at 20 and has 5. The inner min keeps the unsigned subtraction from
    // wrapping.
    const std::size_t have = std::min(size, bytes.size() - std::min(bytes.size(), start));
    std::vector<std::uint8_t> record(size, 0);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), have, record.begin());
    if (have < size) {
      const std::string what =
          format.multiRecord ? "record " + std::to_string(i + 1) : std::string("the file");
      images.notes.push_back(ShortNote(have, size, what));
    }
    images.records.push_back(std::move(record));
  }
  return images;
}

std::string DumpText(const FileFormat& format, const RecordImages& images) {
  std::string out;
  for (std::size_t i = 0; i < images.records.size(); ++i) {
    if (format.multiRecord) {
      out += (i == 0 ? "" : "\n") + std::string("[record ") + std::to_string(i + 1) + "]\n";
    }
    AppendRecord(format, images.records[i], out);
  }
  return out;
}

Json DumpJson(const FileFormat& format, const RecordImages& images) {
  Json records = Json::array();
  for (const auto& record : images.records) records.push_back(RecordToJson(format, record));
  Json description = Json::object();
  // at(0) relies on SplitRecords having made one image for a single-record format; it throws on an
  // empty list.
  description[std::string(format.key)] = format.multiRecord ? records : records.at(0);
  return description;
}

std::string DumpDorinfoText(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines past the known names are numbered from 1, so the thirteenth line shows as "Line13".
    const std::string name = i < kDorinfoLineNames.size() ? std::string(kDorinfoLineNames[i])
                                                          : "Line" + std::to_string(i + 1);
    out += name + " = " + Quote(nimb::Cp437ToUtf8(lines[i])) + "\n";
  }
  return out;
}

Json DumpDorinfoJson(const std::vector<std::string>& lines) {
  Json utf8 = Json::array();
  for (const std::string& line : lines) utf8.push_back(nimb::Cp437ToUtf8(line));
  return {{"dorinfo", {{"lines", utf8}}}};
}

}  // namespace nimbtool
