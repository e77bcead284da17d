// The markup filter: every byte the door writes passes here after the AVATAR collector. It
// carries out backtick codes (colour, cursor, screen) and the board's control codes (caller and
// system data, wait for Enter, show a file, run a command) and returns the text that stands in
// the byte's place, empty while a code is being collected.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class Door;

class MarkupFilter {
 public:
  explicit MarkupFilter(Door& door) : door_(door) {}

  ShortStr FilterChar(std::uint8_t byte);

  // True while a code is open: every byte must then come here one by one.
  bool Collecting() const;
  // True for the bytes that open a code or have an effect of their own (with the current
  // options); any other byte passes unchanged when nothing is being collected.
  bool Special(std::uint8_t byte) const;

  // Repaints the caller's screen from the local screen (rows 1 to 23) with backtick codes.
  void ReplayScreen();

 private:
  // What a control character does, and what a Ctrl-K or Ctrl-F code stands for; the tables are
  // indexed by the byte and hold null where the byte has no meaning.
  using ControlAction = void (*)(Door&);
  using DataCode = ShortStr (*)(Door&);
  static const std::array<ControlAction, 256>& ControlActions();
  static const std::array<DataCode, 256>& SystemDataCodes();
  static const std::array<DataCode, 256>& CallerDataCodes();

  ShortStr BacktickStep(char ch);
  ShortStr FlushBacktick();
  ShortStr ControlStep(char ch);
  void ShowNamedFile();

  Door& door_;
  ShortStr backtickBuffer_ = ShortStr::WithCapacity(10);
  bool ctrlKPending_ = false;
  bool ctrlFPending_ = false;
  ShortStr colourHexBuffer_ = ShortStr::WithCapacity(3);
  ShortStr textNumberBuffer_ = ShortStr::WithCapacity(4);
  ShortStr fileNameBuffer_ = ShortStr::WithCapacity(81);
  ShortStr commandBuffer_ = ShortStr::WithCapacity(81);
};

// A flag byte as eight "X" (set) and "-" (clear) characters, bit 0 first.
ShortStr FlagsText(std::uint8_t flags);

}  // namespace nimb
