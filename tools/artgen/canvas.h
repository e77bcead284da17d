// A text screen being drawn: CP437 characters in the 16 PC colours, on the 79 columns by 22 rows
// that the pager's screens and frames use (column 80 is never written: the PC console wraps
// there at once; rows 23 to 25 belong to the door).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace artgen {

inline constexpr int kColumns = 79;
inline constexpr int kRows = 22;

// The PC colour numbers; backgrounds take only 0 to 7.
enum Colour : std::uint8_t {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kGrey,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

// The CP437 block and line characters the art is made of.
namespace glyph {
inline constexpr std::uint8_t kFull = 0xDB;
inline constexpr std::uint8_t kLowerHalf = 0xDC;
inline constexpr std::uint8_t kUpperHalf = 0xDF;
inline constexpr std::uint8_t kLeftHalf = 0xDD;
inline constexpr std::uint8_t kRightHalf = 0xDE;
inline constexpr std::uint8_t kLightShade = 0xB0;
inline constexpr std::uint8_t kMediumShade = 0xB1;
inline constexpr std::uint8_t kDarkShade = 0xB2;
inline constexpr std::uint8_t kSquare = 0xFE;
inline constexpr std::uint8_t kDot = 0xFA;
inline constexpr std::uint8_t kLine = 0xC4;
inline constexpr std::uint8_t kBar = 0xB3;
inline constexpr std::uint8_t kDoubleLine = 0xCD;
inline constexpr std::uint8_t kDoubleBar = 0xBA;
}  // namespace glyph

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = kGrey;
  std::uint8_t bg = kBlack;

  // A blank cell shows nothing but the black background, so its foreground does not matter.
  bool Blank() const { return ch == ' ' && bg == kBlack; }
  bool operator==(const Cell&) const = default;
};

class Canvas {
 public:
  // Columns and rows are 1-based, as the screen counts them; places off the canvas are left out.
  void Put(int column, int row, std::uint8_t ch, std::uint8_t fg, std::uint8_t bg = kBlack);
  void Text(int column, int row, std::string_view text, std::uint8_t fg, std::uint8_t bg = kBlack);
  // Text centred on the 79 columns.
  void Centred(int row, std::string_view text, std::uint8_t fg, std::uint8_t bg = kBlack);
  void Fill(int left, int top, int right, int bottom, Cell cell);
  void Clear(int left, int top, int right, int bottom) { Fill(left, top, right, bottom, Cell{}); }

  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  static bool OnCanvas(int column, int row) {
    return column >= 1 && column <= kColumns && row >= 1 && row <= kRows;
  }

 private:
  static int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }

  std::array<Cell, kColumns * kRows> cells_{};
};

// Box outlines with the line characters, corners included.
void DoubleBox(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fg);
void SingleBox(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t fg);

}  // namespace artgen
