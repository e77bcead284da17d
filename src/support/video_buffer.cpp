/*
 * Fills, writes and scrolls the screen's cells. Rows are found through rowAt_, so a scroll over
 * the full width only reorders that table, while a narrower one copies cells. Both then blank the
 * freed row with Fill, whose Touch counts the scroll as one change. Coordinates are not checked
 * here.
 */
#include "support/video_buffer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimb {

namespace {

// The 16-byte stores below count on this: each covers exactly eight cells.
static_assert(sizeof(Cell) == 2, "cells are stored as pairs of bytes");

// n cells of the same character and attribute.
void FillCells(Cell* cells, std::size_t n, Cell cell) {
  std::size_t i = 0;
#if defined(__SSE2__)
  std::uint16_t pair = 0;
  // Copying the bytes keeps character before attribute in memory, as in Cell.
  std::memcpy(&pair, &cell, sizeof pair);
  const __m128i eight = _mm_set1_epi16(static_cast<short>(pair));
  for (; i + 8 <= n; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), eight);
#endif
  // Sets the cells left after the blocks of eight, or all of them without SSE2.
  std::fill(cells + i, cells + n, cell);
}

}  // namespace

// The characters of `text` in one attribute, 16 cells at a time where the machine can.
void VideoBuffer::PutWide(Cell* cells, std::string_view text, std::uint8_t attribute) {
  const char* chars = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  for (; i + 16 <= n; i += 16) {
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
    // Interleaving puts the attribute after each character: "AB" in 0x07 becomes 41 07 42 07.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi8(sixteen, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i + 8),
                     _mm_unpackhi_epi8(sixteen, attributes));
  }
  // At most one block of eight remains: 29 characters go as 16, 8 and 5 single ones.
  if (i + 8 <= n) {
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(chars + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), _mm_unpacklo_epi8(eight, attributes));
    i += 8;
  }
#endif
  for (; i < n; ++i) cells[i] = Cell{static_cast<std::uint8_t>(chars[i]), attribute};
}

VideoBuffer::VideoBuffer() {
  // Must precede Fill, which looks rows up here. Scrolls only permute the entries, so no two
  // screen rows ever share cells.
  std::iota(rowAt_.begin(), rowAt_.end(), std::uint8_t{0});
  Fill(0, 0, kScreenColumns - 1, kScreenRows - 1, Cell{});
}

void VideoBuffer::Fill(int left, int top, int right, int bottom, Cell cell) {
  for (int row = top; row <= bottom; ++row) {
    FillCells(&At(left, row), static_cast<std::size_t>(right - left + 1), cell);
  }
  Touch();
}

void VideoBuffer::ScrollUp(int left, int top, int right, int bottom, std::uint8_t attribute) {
  const std::size_t width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenColumns && bottom > top) {
    // Whole rows: the top one becomes the bottom one, to be blanked.
    std::rotate(rowAt_.begin() + top, rowAt_.begin() + top + 1, rowAt_.begin() + bottom + 1);
  } else {
    // Top to bottom, so each row is copied before it is overwritten.
    for (int row = top; row < bottom; ++row) {
      std::memmove(&At(left, row), &At(left, row + 1), sizeof(Cell) * width);
    }
  }
  // After a rotation this row still holds the old top row's cells.
  Fill(left, bottom, right, bottom, Cell{' ', attribute});
}

void VideoBuffer::ScrollDown(int left, int top, int right, int bottom, std::uint8_t attribute) {
  const std::size_t width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenColumns && bottom > top) {
    // The last entry comes first: rows 0 1 2 become 2 0 1.
    std::rotate(rowAt_.begin() + top, rowAt_.begin() + bottom, rowAt_.begin() + bottom + 1);
  } else {
    // Bottom to top, for otherwise the top row would be repeated all the way down.
    for (int row = bottom; row > top; --row) {
      std::memmove(&At(left, row), &At(left, row - 1), sizeof(Cell) * width);
    }
  }
  Fill(left, top, right, top, Cell{' ', attribute});
}

}  // namespace nimb
