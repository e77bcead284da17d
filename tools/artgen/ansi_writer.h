// Writes canvas rows as ANSI text with the fewest bytes: a row is erased first and then only its
// visible cells are written, runs of blanks skipped with a cursor move where that is shorter,
// and each colour change takes the shortest SGR sequence from the colour the terminal shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "canvas.h"

namespace artgen {

struct Attribute {
  std::uint8_t fg = kGrey;
  std::uint8_t bg = kBlack;
  bool operator==(const Attribute&) const = default;
};

// What a cell asks of the colour: a blank with a background needs no foreground, a full block
// no background.
struct ColourNeed {
  std::optional<std::uint8_t> fg;
  std::optional<std::uint8_t> bg;
};

class AnsiWriter {
 public:
  // ESC[row;columnH: places the cursor, whatever it was doing before.
  static std::string MoveTo(int column, int row);

  // One canvas row, written from column 1 where the cursor stands. The colour shown before the
  // first row is unknown (a frame follows whatever was drawn), so the first change is a reset.
  std::string Row(const Canvas& canvas, int row);
  // Back to grey on black, so what the door writes next starts from there.
  std::string Default() { return ChangeTo({kGrey, kBlack}); }

 private:
  std::string ChangeTo(ColourNeed need);
  std::string SkipBlanks(int count);

  std::optional<Attribute> shown_;
};

}  // namespace artgen
