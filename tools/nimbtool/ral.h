// ral: a language file (.RAL) built from a listing, and shown as one.
//
// The listing has one text a line:
//
//   # a comment; blank lines are skipped too
//   count 700
//   68 11 keys "YN= Continue? [Yes/no/=]"
//   117 0 "ON "
//
// A text line is NUMBER COLOUR [keys] "TEXT". NUMBER is 1 to 65535, each at most once, in any
// order; COLOUR is 0 to 255 (0: none). `keys` marks a prompt whose first word is its list of
// answer keys: the text is stored with a trailing 0xFF, and the door puts its colour code after
// that word. TEXT is UTF-8 between double quotes, stored as code page 437; \" \\ and \xNN (one
// byte as it stands) are its escapes. A # after the text starts a comment. `count N` makes the
// file's count higher than its highest text; numbers without a text are stored empty, so the
// door's defaults stand in for them.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record_codec.h"

namespace nimbtool {

struct RalListing {
  struct Text {
    std::uint8_t colour = 0;
    bool keys = false;
    std::string cp437;  // without the 0xFF of `keys`
    friend bool operator==(const Text&, const Text&) = default;
  };
  std::uint16_t count = 0;  // at least the highest number
  std::map<std::uint16_t, Text> texts;
};

// Reads a listing; a fault throws DescriptionError "NAME:LINE: what is wrong".
RalListing ParseRalListing(std::string_view listing, const std::string& name);

// The file's bytes; throws DescriptionError when the texts do not fit the 16-bit index.
std::vector<std::uint8_t> BuildRal(const RalListing& listing);

// The file's bytes from the text of a listing; every fault starts with `name`.
std::vector<std::uint8_t> CompileRalListing(std::string_view listing, const std::string& name);

struct RalContents {
  RalListing listing;
  std::vector<std::string> notes;  // texts the door cannot read, and why
};

// The texts as the door reads them: padding dropped, at most 255 characters; a text that lies
// outside the file is left out with a note.
RalContents ReadRal(std::span<const std::uint8_t> bytes);

// The listing that BuildRal turns back into the same texts.
std::string RalListingText(const RalListing& listing);

// {"count": N, "texts": [{"number", "colour", "keys", "text"}, ...]}, the texts in UTF-8.
Json RalListingJson(const RalListing& listing);

}  // namespace nimbtool
