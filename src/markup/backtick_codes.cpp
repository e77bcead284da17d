#include "markup/backtick_codes.h"

#include <algorithm>
#include <cstdint>

#include "board/caller_record.h"
#include "markup/markup_codes.h"
#include "support/text.h"
#include "terminal/console_emulator.h"
#include "terminal/screen_control.h"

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

using CodeAction = void (*)(const BacktickCodes::Parts&, std::string_view arguments);
using Entry = CodeEntry<CodeAction>;

constexpr auto kBacktickCodes = CodeTable<CodeAction>({
    // A: the whole attribute, for callers whose terminal shows colour only.
    Entry{'A',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            if (!d.caller.AnsiEnabled && !d.caller.AvatarEnabled) return;
            d.console.TextAttr = LowByte(ReadArgument(arguments).value);
            d.screen.SyncColour();
          }},
    Entry{'B',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            d.screen.SetBackground(LowByte(ReadArgument(arguments).value));
          }},
    // C: centring, done by the output device at the start of a write.
    Entry{'C', [](const BacktickCodes::Parts&, std::string_view) {}},
    Entry{'D',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            Argument character, count;
            if (!ReadPair(arguments, character, count)) return;
            d.screen.RepeatOut(static_cast<char>(LowByte(character.value)),
                               static_cast<std::uint8_t>(std::clamp(count.value, 0, 255)));
          }},
    Entry{'E', [](const BacktickCodes::Parts& d, std::string_view) { d.screen.ClearToEol(); }},
    Entry{'F',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            d.screen.SetForeground(LowByte(ReadArgument(arguments).value));
          }},
    Entry{'G',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            Argument column, row;
            if (!ReadPair(arguments, column, row)) return;
            d.screen.MoveCursor(Place(column, d.console.WhereX()), Place(row, d.console.WhereY()));
          }},
    Entry{'H', [](const BacktickCodes::Parts& d, std::string_view) { d.screen.SetBright(); }},
    Entry{'L', [](const BacktickCodes::Parts& d, std::string_view) { d.screen.SetDim(); }},
    Entry{'S', [](const BacktickCodes::Parts& d, std::string_view) { d.screen.ClearScreen(); }},
    Entry{'X',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            d.screen.MoveCursor(Place(ReadArgument(arguments), d.console.WhereX()),
                                static_cast<std::uint8_t>(d.console.WhereY()));
          }},
    Entry{'Y',
          [](const BacktickCodes::Parts& d, std::string_view arguments) {
            d.screen.MoveCursor(static_cast<std::uint8_t>(d.console.WhereX()),
                                Place(ReadArgument(arguments), d.console.WhereY()));
          }},
});

}  // namespace

void BacktickCodes::Run(std::string_view code) {
  if (code.empty()) return;
  const CodeAction action = kBacktickCodes[static_cast<unsigned char>(UpCaseChar(code.front()))];
  if (action) action(parts_, code.substr(1));
}

}  // namespace nimb
