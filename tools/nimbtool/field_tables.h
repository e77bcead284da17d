// One table per record type: every member of the record image in order, with its name, offset and
// kind, taken from door/records.h. Both mkboard and dump work from these tables only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "board/records.h"

namespace nimbtool {

enum class FieldKind { U8, Char, U16, I16, U32, I32, PString, Reserved };

struct FieldInfo {
  std::string_view name;
  std::size_t offset;
  FieldKind kind;
  std::size_t elementSize;  // bytes of one element; a PString's capacity is elementSize - 1
  std::size_t count;        // elements of an array member, 1 otherwise
  bool isArray;

  std::size_t size() const { return elementSize * count; }
  std::size_t capacity() const { return elementSize - 1; }
  bool named() const { return kind != FieldKind::Reserved; }
};

// A file made of one record (CONFIG.RA) or of a run of records (USERON.BBS).
struct FileFormat {
  std::string_view key;       // the file's key in a board description: "config"
  std::string_view fileName;  // "CONFIG.RA"
  std::size_t recordSize;
  bool multiRecord;
  std::span<const FieldInfo> fields;
};

namespace detail {

template <typename T>
struct KindOf;
template <>
struct KindOf<std::uint8_t> : std::integral_constant<FieldKind, FieldKind::U8> {};
template <>
struct KindOf<char> : std::integral_constant<FieldKind, FieldKind::Char> {};
template <>
struct KindOf<nimb::U16Le> : std::integral_constant<FieldKind, FieldKind::U16> {};
template <>
struct KindOf<nimb::I16Le> : std::integral_constant<FieldKind, FieldKind::I16> {};
template <>
struct KindOf<nimb::U32Le> : std::integral_constant<FieldKind, FieldKind::U32> {};
template <>
struct KindOf<nimb::I32Le> : std::integral_constant<FieldKind, FieldKind::I32> {};
template <std::size_t N>
struct KindOf<nimb::PString<N>> : std::integral_constant<FieldKind, FieldKind::PString> {};
template <std::size_t N>
struct KindOf<nimb::Reserved<N>> : std::integral_constant<FieldKind, FieldKind::Reserved> {};

template <typename Member>
struct Elements {
  using Element = Member;
  static constexpr std::size_t count = 1;
  static constexpr bool isArray = false;
};
template <typename Element_, std::size_t N>
struct Elements<Element_[N]> {
  using Element = Element_;
  static constexpr std::size_t count = N;
  static constexpr bool isArray = true;
};

template <typename Member>
constexpr FieldInfo MakeField(std::string_view name, std::size_t offset) {
  using E = Elements<Member>;
  return {name,     offset,    KindOf<typename E::Element>::value, sizeof(typename E::Element),
          E::count, E::isArray};
}

}  // namespace detail

#define NIMBTOOL_FIELD(Record, Name) \
  ::nimbtool::detail::MakeField<decltype(Record::Name)>(#Name, offsetof(Record, Name))

// All formats, in the order mkboard writes them.
std::span<const FileFormat> AllFormats();
// By description key ("limits") or by file name ("limits.ra"), letter case ignored.
const FileFormat* FindFormatByKey(std::string_view key);
const FileFormat* FindFormatByFileName(std::string_view fileName);
const FieldInfo* FindField(const FileFormat& format, std::string_view name);

const FileFormat& ConfigFormat();
const FileFormat& ModemFormat();
const FileFormat& ExitInfoFormat();
const FileFormat& UserOnFormat();
const FileFormat& LimitsFormat();
const FileFormat& LanguageFormat();

}  // namespace nimbtool
