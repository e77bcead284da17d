#include "support/video_buffer.h"

namespace nimb {

void VideoBuffer::Fill(int left, int top, int right, int bottom, Cell cell) {
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) At(column, row) = cell;
  }
  Touch();
}

void VideoBuffer::ScrollUp(int left, int top, int right, int bottom, std::uint8_t attribute) {
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column <= right; ++column) At(column, row) = At(column, row + 1);
  }
  Fill(left, bottom, right, bottom, Cell{' ', attribute});
}

void VideoBuffer::ScrollDown(int left, int top, int right, int bottom, std::uint8_t attribute) {
  for (int row = bottom; row > top; --row) {
    for (int column = left; column <= right; ++column) At(column, row) = At(column, row - 1);
  }
  Fill(left, top, right, top, Cell{' ', attribute});
}

}  // namespace nimb
