// Between one record image and its JSON object of named fields: the values dump shows and the
// values a board description gives.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "field_tables.h"

namespace nimbtool {

using Json = nlohmann::ordered_json;

// The value of one named field: a number, a string in UTF-8, or an array of them.
Json ReadField(const FieldInfo& field, std::span<const std::uint8_t> record);

// Every named field of a record, in record order.
Json RecordToJson(const FileFormat& format, std::span<const std::uint8_t> record);

// Stores the fields of `object` (named fields, then "raw" bytes by offset) into `record`. A
// shorter array sets its first elements only. `place` starts every error message ("useron[1]").
void ApplyJson(const FileFormat& format, const Json& object, std::span<std::uint8_t> record,
               std::string_view place);

}  // namespace nimbtool
