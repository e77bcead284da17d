/*
 * Converts between the bytes of one record and JSON, driven by a table of FieldInfo entries that
 * give each field's kind, offset and element size. Reading goes from RecordToJson through
 * ReadField to ReadElement; writing goes from ApplyJson through WriteField to WriteElement, with
 * WriteRaw last. Integers are little-endian and text is code page 437 in the record, UTF-8 in
 * JSON. Each value is checked just before it is stored, so a DescriptionError leaves the values
 * before it in the record.
 */
#include "record_codec.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <optional>

#include "errors.h"
#include "support/cp437.h"

namespace nimbtool {

namespace {

// Both ends are inclusive. 64 bits hold the negative end of I32 and the top of U32 in one type.
struct Range {
  std::int64_t min;
  std::int64_t max;
};

Range RangeOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::I16:
      return {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()};
    case FieldKind::U16:
      return {0, std::numeric_limits<std::uint16_t>::max()};
    case FieldKind::I32:
      return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case FieldKind::U32:
      return {0, std::numeric_limits<std::uint32_t>::max()};
    // The kinds not listed above take 0..255, which IntegerValue also uses as its sign that true
    // and false are allowed.
    default:
      return {0, std::numeric_limits<std::uint8_t>::max()};
  }
}

bool IsSigned(FieldKind kind) {
  return kind == FieldKind::I16 || kind == FieldKind::I32;
}

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

void WriteLittleEndian(std::uint8_t* bytes, std::size_t size, std::uint64_t value) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Widens a value of elementSize bytes to 64 bits. For signed kinds, flipping the sign bit and
// subtracting it extends the sign: the I16 bytes FE FF read as 65534, the flip gives 32766, and
// less 32768 that is -2.
std::int64_t ReadInteger(const FieldInfo& field, const std::uint8_t* bytes) {
  const std::uint64_t raw = ReadLittleEndian(bytes, field.elementSize);
  if (!IsSigned(field.kind)) return static_cast<std::int64_t>(raw);
  const std::uint64_t signBit = std::uint64_t{1} << (8 * field.elementSize - 1);
  return static_cast<std::int64_t>(raw ^ signBit) - static_cast<std::int64_t>(signBit);
}

std::string CountedText(const FieldInfo& field, const std::uint8_t* bytes) {
  // The first byte is the length, but a record may hold any value there; the cap keeps the read
  // inside the field. A length of 200 with a capacity of 8 gives 8 characters.
  const std::size_t length = std::min<std::size_t>(bytes[0], field.capacity());
  return std::string(reinterpret_cast<const char*>(bytes + 1), length);
}

Json ReadElement(const FieldInfo& field, const std::uint8_t* bytes) {
  switch (field.kind) {
    case FieldKind::PString:
      return nimb::Cp437ToUtf8(CountedText(field, bytes));
    case FieldKind::Char:
      // A zero byte becomes an empty string, which WriteElement turns back into zero.
      return bytes[0] == 0 ? std::string()
                           : nimb::Cp437ToUtf8(std::string(1, static_cast<char>(bytes[0])));
    default:
      return ReadInteger(field, bytes);
  }
}

[[noreturn]] void Fail(std::string_view place, const std::string& what) {
  throw DescriptionError(std::string(place) + ": " + what);
}

// The one gate for numbers: a fraction or a string is refused, and so is a boolean unless the
// range ends at 255, where true is 1 and false 0.
std::int64_t IntegerValue(const Json& value, Range range, std::string_view place) {
  if (value.is_boolean() && range.max == std::numeric_limits<std::uint8_t>::max()) {
    return value.get<bool>() ? 1 : 0;
  }
  if (!value.is_number_integer()) Fail(place, "expected a whole number, got " + value.dump());
  // Compared as unsigned first, because get<std::int64_t>() would wrap a huge value:
  // 18446744073709551615 would turn into -1 and pass as an I16.
  const bool tooBig = value.is_number_unsigned() &&
                      value.get<std::uint64_t>() > static_cast<std::uint64_t>(range.max);
  if (tooBig || value.get<std::int64_t>() < range.min || value.get<std::int64_t>() > range.max) {
    Fail(place, value.dump() + " is out of range " + std::to_string(range.min) + ".." +
                    std::to_string(range.max));
  }
  return value.get<std::int64_t>();
}

std::string Cp437Value(const Json& value, std::size_t capacity, std::string_view place) {
  if (!value.is_string()) Fail(place, "expected a string, got " + value.dump());
  const auto text = nimb::Utf8ToCp437(value.get<std::string>());
  if (!text) Fail(place, value.dump() + " has characters that code page 437 does not have");
  // Measured after conversion, when each character is one byte: "é" takes two bytes in UTF-8 but
  // counts as one here.
  if (text->size() > capacity) {
    Fail(place, value.dump() + " is " + std::to_string(text->size()) +
                    " characters long; the field holds " + std::to_string(capacity));
  }
  return *text;
}

void WriteElement(const FieldInfo& field, const Json& value, std::uint8_t* bytes,
                  std::string_view place) {
  if (field.kind == FieldKind::PString) {
    const std::string text = Cp437Value(value, field.capacity(), place);
    // Clears the whole element first, so that no tail of a longer old text stays behind the new
    // one: "Hi" is stored as 2, 'H', 'i' and then zeros.
    std::memset(bytes, 0, field.elementSize);
    bytes[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(bytes + 1, text.data(), text.size());
  } else if (field.kind == FieldKind::Char && value.is_string()) {
    const std::string text = Cp437Value(value, 1, place);
    bytes[0] = text.empty() ? 0 : static_cast<std::uint8_t>(text[0]);
  } else {
    const std::int64_t number = IntegerValue(value, RangeOf(field.kind), place);
    // The cast keeps the two's complement bits, so -2 in a two-byte field is written as FE FF.
    WriteLittleEndian(bytes, field.elementSize, static_cast<std::uint64_t>(number));
  }
}

// The record must reach past the field's last element; only the JSON array's length is checked
// here.
void WriteField(const FieldInfo& field, const Json& value, std::span<std::uint8_t> record,
                const std::string& place) {
  std::uint8_t* bytes = record.data() + field.offset;
  if (!field.isArray) return WriteElement(field, value, bytes, place);
  if (!value.is_array()) Fail(place, "expected an array, got " + value.dump());
  if (value.size() > field.count) {
    Fail(place, "has " + std::to_string(value.size()) + " elements; the field holds " +
                    std::to_string(field.count));
  }
  for (std::size_t i = 0; i < value.size(); ++i) {
    WriteElement(field, value[i], bytes + i * field.elementSize,
                 place + "[" + std::to_string(i) + "]");
  }
}

std::size_t RawOffset(const std::string& key, std::size_t recordSize, const std::string& place) {
  std::size_t offset = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), offset);
  // The end test refuses keys with trailing characters, such as "12x"; an empty key, a sign or an
  // overflow already fails in from_chars or at this test.
  if (error != std::errc() || end != key.data() + key.size() || offset >= recordSize) {
    Fail(place, "raw offsets are decimal numbers below " + std::to_string(recordSize));
  }
  return offset;
}

void WriteRaw(const Json& raw, std::span<std::uint8_t> record, const std::string& place) {
  if (!raw.is_object()) Fail(place, "expected an object of offsets, got " + raw.dump());
  for (const auto& [key, value] : raw.items()) {
    const std::string at = place + "." + key;
    const std::size_t offset = RawOffset(key, record.size(), at);
    // A single number counts as a run of one, so "4": 7 sets byte 4, and "4": [7, 8] sets bytes 4
    // and 5.
    const Json bytes = value.is_array() ? value : Json::array({value});
    if (offset + bytes.size() > record.size()) Fail(at, "runs past the end of the record");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      record[offset + i] =
          static_cast<std::uint8_t>(IntegerValue(bytes[i], RangeOf(FieldKind::U8), at));
    }
  }
}

// Called once FindField has found nothing, to choose the message: a key that matches an unnamed
// table entry is pointed to "raw" instead of being called unknown.
[[noreturn]] void UnknownField(const FileFormat& format, const std::string& key,
                               const std::string& place) {
  const bool reserved = std::ranges::any_of(
      format.fields, [&](const FieldInfo& f) { return !f.named() && f.name == key; });
  if (reserved) Fail(place, "reserved bytes: set them with \"raw\" by offset");
  Fail(place, "unknown field of " + std::string(format.fileName));
}

}  // namespace

Json ReadField(const FieldInfo& field, std::span<const std::uint8_t> record) {
  const std::uint8_t* bytes = record.data() + field.offset;
  if (!field.isArray) return ReadElement(field, bytes);
  Json values = Json::array();
  for (std::size_t i = 0; i < field.count; ++i) {
    values.push_back(ReadElement(field, bytes + i * field.elementSize));
  }
  return values;
}

Json RecordToJson(const FileFormat& format, std::span<const std::uint8_t> record) {
  Json object = Json::object();
  for (const FieldInfo& field : format.fields) {
    // Reserved entries are left out, so their bytes do not show in the JSON.
    if (field.named()) object[std::string(field.name)] = ReadField(field, record);
  }
  return object;
}

void ApplyJson(const FileFormat& format, const Json& object, std::span<std::uint8_t> record,
               std::string_view place) {
  if (!object.is_object()) Fail(place, "expected an object of fields, got " + object.dump());
  for (const auto& [key, value] : object.items()) {
    // Held back until the named fields are stored, wherever it stands in the object, so raw bytes
    // win where both set the same byte.
    if (key == "raw") continue;
    const std::string at = std::string(place) + "." + key;
    const FieldInfo* field = FindField(format, key);
    if (!field) UnknownField(format, key, at);
    WriteField(*field, value, record, at);
  }
  if (object.contains("raw")) WriteRaw(object["raw"], record, std::string(place) + ".raw");
}

}  // namespace nimbtool
