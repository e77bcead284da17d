/*
 * Converts between a text listing of numbered, coloured texts and the binary language file, with
 * RalListing as the form in between. CompileRalListing runs ParseRalListing and then BuildRal;
 * ReadRal goes the other way, and RalListingText or RalListingJson shows what it found. The binary
 * form is a count, an index with one two-byte entry per text, and then the texts. A fault in a
 * listing throws DescriptionError with its place, while ReadRal notes a damaged entry and carries
 * on with the next.
 */
#include "ral.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "board/language_texts.h"
#include "errors.h"
#include "support/cp437.h"

namespace nimbtool {

namespace {

constexpr std::string_view kBlanks = " \t";

// Two upper-case hexadecimal digits.
std::string HexByte(unsigned char byte) {
  // Two digits and the closing NUL.
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", byte);
  return digits;
}

// One line of a listing, read from left to right; every fault names the line.
class LineReader {
 public:
  // Only a view of the line is kept, so the listing must outlive the reader.
  LineReader(std::string_view line, std::string place) : rest_(line), place_(std::move(place)) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw DescriptionError(place_ + ": " + what);
  }

  void SkipBlanks() {
    const std::size_t start = rest_.find_first_not_of(kBlanks);
    // A line of nothing but blanks has no first non-blank, so all of it is dropped.
    rest_.remove_prefix(start == std::string_view::npos ? rest_.size() : start);
  }
  // Nothing but blanks and a comment is left.
  bool AtEnd() {
    SkipBlanks();
    // Asked only between the parts of a line, so a # inside a quoted text does not start a
    // comment.
    return rest_.empty() || rest_.front() == '#';
  }
  bool AtQuote() {
    SkipBlanks();
    return !rest_.empty() && rest_.front() == '"';
  }

  std::string_view Word() {
    SkipBlanks();
    // A word also ends at # or a quote, so the text may follow its colour without a blank. The
    // word is empty when one of these comes first or the line is used up.
    const std::size_t end = rest_.find_first_of(" \t#\"");
    const std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(word.size());
    return word;
  }

  unsigned Number(const char* what, unsigned low, unsigned high) {
    return Number(Word(), what, low, high);
  }
  unsigned Number(std::string_view word, const char* what, unsigned low, unsigned high) const {
    if (word.empty()) Fail(std::string("no ") + what);
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be digits: "12x" stops before its end and "-1" does not parse at all. A
    // number too large for unsigned comes back as an error, not wrapped.
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
      Fail(std::string(what) + " \"" + std::string(word) + "\" is not a number from " +
           std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }

  // The text between double quotes, in code page 437.
  std::string Quoted() {
    if (!AtQuote()) Fail("the text must be in double quotes");
    rest_.remove_prefix(1);
    std::string cp437;
    std::string run;  // UTF-8 not yet converted
    // Converts the plain characters collected so far. They are gathered first because a UTF-8
    // character can span several bytes, which cannot be converted one at a time.
    const auto flush = [&] {
      const auto converted = nimb::Utf8ToCp437(run);
      if (!converted) FailConversion(run);
      cp437 += *converted;
      run.clear();
    };
    while (true) {
      if (rest_.empty()) Fail("the text has no closing double quote");
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') break;
      if (c != '\\') {
        run += c;
        continue;
      }
      // An escape names a code page 437 byte directly, so it must not enter the UTF-8 run.
      // Flushing first also keeps the order: é followed by \x82 becomes 0x82 from the conversion
      // and then 0x82 from the escape.
      flush();
      cp437 += Escape();
    }
    flush();
    return cp437;
  }

 private:
  // Names the first character of `utf8` that has no code page 437 form.
  [[noreturn]] void FailConversion(std::string_view utf8) const {
    std::size_t at = 0;
    while (at < utf8.size()) {
      const auto lead = static_cast<unsigned char>(utf8[at]);
      // The length a character should have by its first byte. A stray continuation byte counts as
      // 2 here, but the test of the lead below keeps it from being quoted as a character.
      const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      const std::string_view character = utf8.substr(at, length);
      if (!nimb::Utf8ToCp437(character)) {
        // Tells a real character that the code page lacks from broken input. The euro sign, E2 82
        // AC, has a valid lead and all 3 bytes, so it is quoted; a lone C3 at the end is one byte
        // short and is reported as byte C3.
        const bool wellFormed = lead >= 0xC2 && lead <= 0xF4 && character.size() == length &&
                                std::ranges::all_of(character.substr(1), [](char c) {
                                  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                                });
        if (wellFormed) {
          Fail("the text has \"" + std::string(character) +
               "\", which code page 437 does not have");
        }
        Fail("the text is not UTF-8 (byte " + HexByte(lead) + ")");
      }
      at += length;
    }
    // Reached only if every piece converts by itself although the whole did not.
    Fail("the text is not UTF-8");
  }

  char Escape() {
    if (rest_.empty()) Fail("the text ends in a lone backslash");
    const char c = rest_.front();
    rest_.remove_prefix(1);
    if (c == '"' || c == '\\') return c;
    // An \x with fewer than two characters left on the line gets this message too.
    if (c != 'x' || rest_.size() < 2) Fail("unknown escape; use \\\", \\\\ or \\xNN");
    unsigned value = 0;
    // Exactly two characters are read, in either letter case, so the value fits a byte: \x1B gives
    // 27. Further digits belong to the text.
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + 2, value, 16);
    if (error != std::errc() || end != rest_.data() + 2) {
      Fail("\\x needs two hexadecimal digits");
    }
    rest_.remove_prefix(2);
    return static_cast<char>(value);
  }

  std::string_view rest_;
  std::string place_;
};

// The text in UTF-8 between double quotes; control codes, 0xFF, quotes and backslashes escaped.
std::string QuoteText(std::string_view cp437) {
  std::string out = "\"";
  for (const char c : cp437) {
    const auto byte = static_cast<unsigned char>(c);
    // These are the escapes Quoted understands. Other bytes are written as the UTF-8 character the
    // table holds for them.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F || byte == 0xFF) {
      out += "\\x" + HexByte(byte);
    } else {
      nimb::AppendUtf8(out, nimb::kCp437Text[byte]);
    }
  }
  return out + "\"";
}

std::uint16_t HighestNumber(const RalListing& listing) {
  // The map is sorted by number, so its last key is the highest; 0 stands for no texts.
  return listing.texts.empty() ? 0 : listing.texts.rbegin()->first;
}

}  // namespace

RalListing ParseRalListing(std::string_view listing, const std::string& name) {
  RalListing result;
  // The line each text came from, kept for the messages about a repeated text and a count that is
  // too low.
  std::map<std::uint16_t, std::size_t> lineOf;
  std::optional<std::size_t> countLine;
  std::size_t lineNumber = 0;
  while (!listing.empty()) {
    ++lineNumber;
    const std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    // The last line may lack its newline; then everything left is taken and the loop ends.
    listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineReader reader(line, name + ":" + std::to_string(lineNumber));
    if (reader.AtEnd()) continue;
    // Tested before Word, which would return an empty word at a quote and lead to a less helpful
    // message.
    if (reader.AtQuote()) reader.Fail("a text line starts with its number and colour");
    const std::string_view first = reader.Word();
    if (first == "count") {
      if (countLine)
        reader.Fail("a second count; the first is on line " + std::to_string(*countLine));
      // The count may stand before or after the texts, so it is compared with them only once the
      // whole listing is read.
      result.count = static_cast<std::uint16_t>(reader.Number("count", 0, 0xFFFF));
      countLine = lineNumber;
      if (!reader.AtEnd()) reader.Fail("only a comment may follow the count");
      continue;
    }
    // Numbers start at 1, as the index has no entry for a text 0.
    const auto number = static_cast<std::uint16_t>(reader.Number(first, "text number", 1, 0xFFFF));
    if (const auto seen = lineOf.find(number); seen != lineOf.end()) {
      reader.Fail("text " + std::to_string(number) + " again; it is first on line " +
                  std::to_string(seen->second));
    }
    RalListing::Text text;
    text.colour = static_cast<std::uint8_t>(reader.Number("colour", 0, 255));
    if (!reader.AtQuote()) {
      const std::string_view flag = reader.Word();
      if (flag != "keys") {
        reader.Fail("\"" + std::string(flag) + "\" where the text or keys should be");
      }
      text.keys = true;
    }
    text.cp437 = reader.Quoted();
    if (!reader.AtEnd()) reader.Fail("only a comment may follow the text");
    // BuildRal stores the keys marker as one more byte after the text, so a prompt has room for
    // one character less.
    const std::size_t room = nimb::kRalTextMaxLength - (text.keys ? 1 : 0);
    if (text.cp437.size() > room) {
      reader.Fail("text " + std::to_string(number) + " has " + std::to_string(text.cp437.size()) +
                  " characters; the door reads at most " + std::to_string(room) +
                  (text.keys ? " besides the keys marker" : ""));
    }
    if (!text.cp437.empty() && (text.cp437.back() == '\0' || text.cp437.back() == '\xFF')) {
      reader.Fail(
          "the text ends in \\x00 or \\xFF, which the door drops as padding; mark a "
          "prompt with keys");
    }
    lineOf[number] = lineNumber;
    result.texts[number] = std::move(text);
  }
  const std::uint16_t highest = HighestNumber(result);
  // With count 3 and a text 7 the listing contradicts itself. A count below the highest number
  // means there is at least one text, so lineOf has its line.
  if (countLine && result.count < highest) {
    throw DescriptionError(name + ":" + std::to_string(*countLine) + ": count " +
                           std::to_string(result.count) + " is below text " +
                           std::to_string(highest) + " on line " + std::to_string(lineOf[highest]));
  }
  if (!countLine) result.count = highest;
  return result;
}

std::vector<std::uint8_t> BuildRal(const RalListing& listing) {
  // ParseRalListing already ensures this; the max covers a listing made in another way, whose
  // highest text would otherwise be left out.
  const std::uint16_t count = std::max(listing.count, HighestNumber(listing));
  std::vector<std::uint8_t> index = {static_cast<std::uint8_t>(count & 0xFF),
                                     static_cast<std::uint8_t>(count >> 8)};
  std::vector<std::uint8_t> body;
  // The index takes 2 bytes for the count and 2 per text. With count 3 the texts start at byte 8;
  // a first text "Hi" takes 3 bytes with its colour, so the second starts at 11.
  const std::size_t textsStart = 2 + 2 * std::size_t{count};
  // Wider than the count on purpose: a 16-bit n could never pass 65535 and the loop would not end.
  for (std::uint32_t n = 1; n <= count; ++n) {
    const std::size_t start = textsStart + body.size();
    // Checked before the start is packed into its 16-bit entry. Only the start is limited, so the
    // last text may run past that point.
    if (start > nimb::kRalLastStart) {
      throw DescriptionError("text " + std::to_string(n) + " would start at byte " +
                             std::to_string(start) + "; an index entry reaches no further than " +
                             std::to_string(nimb::kRalLastStart));
    }
    const std::uint16_t entry = nimb::RalIndexEntry(static_cast<std::uint32_t>(start));
    index.push_back(static_cast<std::uint8_t>(entry & 0xFF));
    index.push_back(static_cast<std::uint8_t>(entry >> 8));
    const auto found = listing.texts.find(static_cast<std::uint16_t>(n));
    if (found == listing.texts.end()) {
      // A number without a text still needs its index entry, and gets a lone colour byte 0.
      // ReadRal drops such an entry again, so the gap stays a gap.
      body.push_back(0);
      continue;
    }
    const RalListing::Text& text = found->second;
    body.push_back(text.colour);
    body.insert(body.end(), text.cp437.begin(), text.cp437.end());
    if (text.keys) body.push_back(static_cast<std::uint8_t>(nimb::kRalKeyMarker));
  }
  index.insert(index.end(), body.begin(), body.end());
  return index;
}

std::vector<std::uint8_t> CompileRalListing(std::string_view listing, const std::string& name) {
  const RalListing texts = ParseRalListing(listing, name);
  // ParseRalListing puts the name in its own messages, so only those of BuildRal get it added
  // here.
  try {
    return BuildRal(texts);
  } catch (const DescriptionError& e) {
    throw DescriptionError(name + ": " + e.what());
  }
}

RalContents ReadRal(std::span<const std::uint8_t> bytes) {
  RalContents contents;
  // Low byte first, as BuildRal writes it. There is no bounds check, so callers make sure that
  // both bytes exist.
  const auto word = [&](std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  };
  if (bytes.size() < 2) {
    contents.notes.push_back("shorter than its count; the door finds no texts in it");
    return contents;
  }
  const std::uint16_t count = word(0);
  contents.listing.count = count;
  for (std::uint32_t n = 1; n <= count; ++n) {
    const std::string text = "text " + std::to_string(n) + ": ";
    const std::size_t entryAt = 2 * std::size_t{n};
    // A text ends where the next one starts, so all but the last need the following entry too.
    // With count 3, text 1 has its entry at byte 2 and needs 6 bytes of file; text 3, at byte 6,
    // needs 8.
    if (entryAt + (n < count ? 4 : 2) > bytes.size()) {
      contents.notes.push_back(text + "the index is cut short");
      continue;
    }
    const std::uint32_t start = nimb::RalTextStart(word(entryAt));
    // The last text has no next entry and runs to the end of the file.
    const std::uint64_t end = n < count ? nimb::RalTextStart(word(entryAt + 2)) : bytes.size();
    const auto span = nimb::RalTextSpan(start, end, bytes.size());
    if (!span) {
      contents.notes.push_back(text + "bytes " + std::to_string(start) + " to " +
                               std::to_string(end) + " do not lie in the file of " +
                               std::to_string(bytes.size()));
      continue;
    }
    const auto* at = reinterpret_cast<const char*>(bytes.data() + span->colourAt);
    // The first byte of the span is the colour, and the characters follow it.
    const nimb::RalText stored = nimb::DecodeRalText(static_cast<std::uint8_t>(at[0]),
                                                     std::string_view(at + 1, span->length));
    RalListing::Text entry;
    entry.colour = stored.colour;
    entry.cp437 = stored.text;
    // A 0xFF that stays in the text marks the prompt by itself.
    entry.keys = stored.heldKeyMarker && stored.text.find(nimb::kRalKeyMarker) == std::string::npos;
    // Colour 0 with no text and no marker is what BuildRal writes for a missing number, so it is
    // not listed. The count still covers it.
    if (entry.colour != 0 || entry.keys || !entry.cp437.empty()) {
      contents.listing.texts[static_cast<std::uint16_t>(n)] = std::move(entry);
    }
  }
  return contents;
}

std::string RalListingText(const RalListing& listing) {
  std::string out = "# NUMBER COLOUR [keys] \"TEXT\"\n";
  // Written only when numbers after the last text are empty: count 10 with a highest text 7 needs
  // the line, while a count of 7 is what ParseRalListing works out by itself.
  if (listing.count > HighestNumber(listing)) {
    out += "count " + std::to_string(listing.count) + "\n";
  }
  for (const auto& [number, text] : listing.texts) {
    out += std::to_string(number) + " " + std::to_string(text.colour) + " " +
           (text.keys ? "keys " : "") + QuoteText(text.cp437) + "\n";
  }
  return out;
}

Json RalListingJson(const RalListing& listing) {
  Json texts = Json::array();
  for (const auto& [number, text] : listing.texts) {
    // The JSON form has no \xNN escapes of its own; the text is converted whole to UTF-8, and the
    // keys marker appears only as the flag.
    texts.push_back({{"number", number},
                     {"colour", text.colour},
                     {"keys", text.keys},
                     {"text", nimb::Cp437ToUtf8(text.cp437)}});
  }
  return {{"count", listing.count}, {"texts", texts}};
}

}  // namespace nimbtool
