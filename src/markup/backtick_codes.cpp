// The backtick codes: a letter and its arguments, carried out on both sides through the screen
// control operations.
#include <algorithm>

#include "door/door.h"
#include "markup/markup_codes.h"
#include "support/text.h"

namespace nimb {

namespace {

// One number of a code; relative when it is written with a sign.
struct Argument {
  std::int32_t value = 0;
  bool relative = false;
};

Argument ReadArgument(std::string_view text) {
  return {TextToNum(text), !text.empty() && (text.front() == '+' || text.front() == '-')};
}

std::uint8_t LowByte(std::int32_t n) {
  return static_cast<std::uint8_t>(n & 0xFF);
}

// A column or row: a relative argument counts from `current`; the result is at least 1 (and at
// most 255, which MoveCursor brings onto the screen).
std::uint8_t Place(Argument a, int current) {
  const std::int64_t place = a.relative ? std::int64_t{current} + a.value : a.value;
  return static_cast<std::uint8_t>(std::clamp<std::int64_t>(place, 1, 255));
}

// D and G take two arguments split at the first comma; without a comma the code does nothing.
bool ReadPair(std::string_view text, Argument& a, Argument& b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  a = ReadArgument(text.substr(0, comma));
  b = ReadArgument(text.substr(comma + 1));
  return true;
}

using CodeAction = void (*)(Door&, std::string_view arguments);
using Entry = CodeEntry<CodeAction>;

constexpr auto kBacktickCodes = CodeTable<CodeAction>({
    // A: the whole attribute, for callers whose terminal shows colour only.
    Entry{'A',
          [](Door& d, std::string_view arguments) {
            if (!d.Caller.AnsiEnabled && !d.Caller.AvatarEnabled) return;
            d.Console.TextAttr = LowByte(ReadArgument(arguments).value);
            d.Screen.SyncColour();
          }},
    Entry{'B',
          [](Door& d, std::string_view arguments) {
            d.Screen.SetBackground(LowByte(ReadArgument(arguments).value));
          }},
    // C: centring, done by the output device at the start of a write.
    Entry{'C', [](Door&, std::string_view) {}},
    Entry{'D',
          [](Door& d, std::string_view arguments) {
            Argument character, count;
            if (!ReadPair(arguments, character, count)) return;
            d.Screen.RepeatOut(static_cast<char>(LowByte(character.value)),
                               static_cast<std::uint8_t>(std::clamp(count.value, 0, 255)));
          }},
    Entry{'E', [](Door& d, std::string_view) { d.Screen.ClearToEol(); }},
    Entry{'F',
          [](Door& d, std::string_view arguments) {
            d.Screen.SetForeground(LowByte(ReadArgument(arguments).value));
          }},
    Entry{'G',
          [](Door& d, std::string_view arguments) {
            Argument column, row;
            if (!ReadPair(arguments, column, row)) return;
            d.Screen.MoveCursor(Place(column, d.Console.WhereX()), Place(row, d.Console.WhereY()));
          }},
    Entry{'H', [](Door& d, std::string_view) { d.Screen.SetBright(); }},
    Entry{'L', [](Door& d, std::string_view) { d.Screen.SetDim(); }},
    Entry{'S', [](Door& d, std::string_view) { d.Screen.ClearScreen(); }},
    Entry{'X',
          [](Door& d, std::string_view arguments) {
            d.Screen.MoveCursor(Place(ReadArgument(arguments), d.Console.WhereX()),
                                static_cast<std::uint8_t>(d.Console.WhereY()));
          }},
    Entry{'Y',
          [](Door& d, std::string_view arguments) {
            d.Screen.MoveCursor(static_cast<std::uint8_t>(d.Console.WhereX()),
                                Place(ReadArgument(arguments), d.Console.WhereY()));
          }},
});

}  // namespace

void RunBacktickCode(Door& door, std::string_view code) {
  if (code.empty()) return;
  const CodeAction action = kBacktickCodes[static_cast<unsigned char>(UpCaseChar(code.front()))];
  if (action) action(door, code.substr(1));
}

}  // namespace nimb
