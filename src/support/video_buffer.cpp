#include "support/video_buffer.h"

#include <algorithm>
#include <cstring>

namespace nimb {

void VideoBuffer::Fill(int left, int top, int right, int bottom, Cell cell) {
  for (int row = top; row <= bottom; ++row) {
    std::fill(&At(left, row), &At(right, row) + 1, cell);
  }
  Touch();
}

void VideoBuffer::ScrollUp(int left, int top, int right, int bottom, std::uint8_t attribute) {
  const std::size_t width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenColumns && bottom > top) {
    // Whole rows lie next to each other: one move.
    std::memmove(&At(0, top), &At(0, top + 1),
                 sizeof(Cell) * kScreenColumns * static_cast<std::size_t>(bottom - top));
  } else {
    for (int row = top; row < bottom; ++row) {
      std::memmove(&At(left, row), &At(left, row + 1), sizeof(Cell) * width);
    }
  }
  Fill(left, bottom, right, bottom, Cell{' ', attribute});
}

void VideoBuffer::ScrollDown(int left, int top, int right, int bottom, std::uint8_t attribute) {
  const std::size_t width = static_cast<std::size_t>(right - left + 1);
  if (width == kScreenColumns && bottom > top) {
    std::memmove(&At(0, top + 1), &At(0, top),
                 sizeof(Cell) * kScreenColumns * static_cast<std::size_t>(bottom - top));
  } else {
    for (int row = bottom; row > top; --row) {
      std::memmove(&At(left, row), &At(left, row - 1), sizeof(Cell) * width);
    }
  }
  Fill(left, top, right, top, Cell{' ', attribute});
}

}  // namespace nimb
