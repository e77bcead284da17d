// The single-line editor: a field of fixed width on both screens, edited with insert and
// overwrite, cursor keys and word jumps, until a key of the given exit codes.
#pragma once

#include <bitset>
#include <cstdint>

#include "support/short_str.h"

namespace nimb {

class Door;

using CharSet = std::bitset<256>;

struct EditOptions {
  bool EditClearOnFirstKey = true;
  bool EditCursorAtEnd = true;
  bool EditInsertMode = true;
};

class LineEditor {
 public:
  explicit LineEditor(Door& door) : door_(door) {}

  EditOptions Options;

  // Edits `text` in place; returns the exit code that ended the editing.
  std::uint8_t EditLine(ShortStr& text, std::uint8_t maxLen, CharSet allowed,
                        const CharSet& exitCodes, char fill);

 private:
  Door& door_;
};

}  // namespace nimb
