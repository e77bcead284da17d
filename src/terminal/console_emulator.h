// The local console: a teletype on the video buffer that writes at the cursor in TextAttr
// inside a window, with bell, backspace, CR, LF and scrolling.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/source_place.h"
#include "support/video_buffer.h"

namespace nimb {

class LocalScreen;

class ConsoleEmulator {
 public:
  ConsoleEmulator(VideoBuffer& video, LocalScreen& screen) : video_(video), screen_(screen) {}

  std::uint8_t TextAttr = 0x07;

  void Write(std::string_view text);
  void WriteChar(char c);
  // A byte that is no console control (bell, backspace, CR, LF): its cell at the cursor, which
  // moves on (to the next line at the window's right edge).
  void WritePrintable(char c) {
    const int column = video_.CursorColumn();
    const int row = video_.CursorRow();
    video_.At(column, row) = Cell{static_cast<std::uint8_t>(c), TextAttr};
    video_.Touch();
    if (column + 1 > right_ - 1) {
      video_.SetCursor(left_ - 1, row);
      LineFeed();
    } else {
      video_.SetCursor(column + 1, row);
    }
  }

  // The window, 1-based inclusive screen coordinates; the cursor goes to its top left.
  void SetWindow(int left, int top, int right, int bottom);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }

  // Cursor inside the window, 1-based; a place outside the window is ignored.
  void GotoXY(int column, int row);
  int WhereX() const { return video_.CursorColumn() - (left_ - 1) + 1; }
  int WhereY() const { return video_.CursorRow() - (top_ - 1) + 1; }

  VideoBuffer& Video() { return video_; }
  const VideoBuffer& Video() const { return video_; }

  // Puts s straight into the video buffer at a 0-based cell in TextAttr, without moving the
  // cursor or sending anything to the caller; never past the end of the row. A row below the
  // screen is run-time failure 255.
  void WriteAt(std::uint8_t column, std::uint8_t row, std::string_view s,
               SourcePlace where = SourcePlace::Here());

  void ClearWindow();
  void ClearToEndOfLine();
  void InsertLine();
  void DeleteLine();

 private:
  void LineFeed();

  VideoBuffer& video_;
  LocalScreen& screen_;
  int left_ = 1;
  int top_ = 1;
  int right_ = kScreenColumns;
  int bottom_ = kScreenRows;
};

}  // namespace nimb
