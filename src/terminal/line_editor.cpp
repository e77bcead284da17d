/*
 * Edits one field in place on both screens: EditLine reads a key, lets a Session change the text
 * and redraw what changed, then tests whether the resulting code ends the edit. The Session's pos
 * is the index in the text where the cursor stands, from 0 to the text's length, and each step
 * must leave pos and the screen cursor in agreement. Keys that would leave the field are turned
 * into EditResult codes, which end the edit only if the caller listed them in exitCodes.
 */
#include "terminal/line_editor.h"

#include <algorithm>
#include <string>

#include "board/door_options.h"
#include "support/scan_codes.h"
#include "support/text_output.h"
#include "terminal/console_emulator.h"
#include "terminal/key_input.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

constexpr std::uint8_t kCtrlY = 25;  // erase the field
constexpr std::uint8_t kCtrlV = 22;  // insert mode on and off
constexpr std::uint8_t kBackspace = 8;

// One editing session: the field on both screens and the text in it.
class Session {
 public:
  // Holds the caller's text by reference, so each edit is in the caller's string at once, and
  // leaving the field does not undo it.
  Session(const LineEditor::Parts& parts, ShortStr& text, std::uint8_t maxLen, char fill)
      : parts_(parts), text_(text), maxLen_(maxLen), fill_(fill) {}

  std::size_t pos = 0;
  bool insert = true;

  void Show(bool cursorAtEnd) {
    // The text is cut first so that the fill count cannot go below 0. With maxLen 10 and "ABC", 7
    // fills follow; the cursor then goes back 7 columns to the end of the text, or 10 to its
    // start.
    text_.cut(maxLen_);
    parts_.out.Write(text_.view());
    parts_.screen.RepeatOut(fill_, static_cast<std::uint8_t>(maxLen_ - text_.size()));
    pos = cursorAtEnd ? text_.size() : 0;
    Back(maxLen_ - pos);
  }

  // Moves the cursor n columns left or right of where it is, on both sides.
  void Back(std::size_t n) { MoveBy(-static_cast<int>(n)); }
  void Forward(std::size_t n) { MoveBy(static_cast<int>(n)); }

  void MoveTo(std::size_t target) {
    MoveBy(static_cast<int>(target) - static_cast<int>(pos));
    pos = target;
  }

  void Erase() {
    // The loop wipes leftwards from the end: each pass steps back, writes a fill over the
    // character and steps back again.
    MoveTo(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
      parts_.out.Write(std::string{'\b', fill_, '\b'});
    }
    text_.clear();
    pos = 0;
  }

  // Writes the text from `from` to its end and one fill character, then puts the cursor back.
  void RedrawTail(std::size_t from) {
    parts_.out.Write(text_.view().substr(from));
    parts_.out.Write(std::string_view(&fill_, 1));
    // The extra column is the fill that covers the old last character. Deleting the C of "ABCDE"
    // writes "DE" and a fill, 3 columns, and goes back 3.
    const std::size_t written = text_.size() - from + 1;
    Back(written - (pos - from));
  }

  void Delete() {
    if (pos >= text_.size()) return;
    text_ = text_.view().substr(0, pos) + std::string(text_.view().substr(pos + 1));
    RedrawTail(pos);
  }

  void Backspace() {
    if (pos == 0) return;
    text_ = text_.view().substr(0, pos - 1) + std::string(text_.view().substr(pos));
    --pos;
    // The screen cursor must step back before the redraw, to match the pos just lowered.
    parts_.out.Write("\b");
    RedrawTail(pos);
  }

  void WordLeft() {
    if (pos == 0) return;
    // Skips spaces to the left, then goes to the start of the word: in "ab cd", 5 goes to 3, and 3
    // goes to 0.
    std::size_t p = pos - 1;
    while (p > 0 && text_[p] == ' ') --p;
    while (p > 0 && text_[p - 1] != ' ') --p;
    MoveTo(p);
  }

  void WordRight() {
    if (pos >= text_.size()) return;
    // Leaves the current word, then the spaces after it: in "ab  cd", 0 goes to 4. After the last
    // word it stops at the end of the text.
    std::size_t p = pos + 1;
    while (p < text_.size() && text_[p] != ' ') ++p;
    while (p < text_.size() && text_[p] == ' ') ++p;
    MoveTo(std::min(p, text_.size()));
  }

  void Type(char c) {
    if (insert) {
      text_ =
          text_.view().substr(0, pos) + std::string(1, c) + std::string(text_.view().substr(pos));
      // The tail is written again because it has shifted: B typed between A and C writes "BC" and
      // goes back 1, to stand on the C.
      parts_.out.Write(text_.view().substr(pos));
      const std::size_t written = text_.size() - pos;
      ++pos;
      Back(written - 1);
    } else {
      if (pos < text_.size()) {
        text_[pos] = c;
      } else {
        text_.push_back(c);
      }
      parts_.out.Write(std::string_view(&c, 1));
      ++pos;
    }
  }

  std::size_t Length() const { return text_.size(); }

 private:
  void MoveBy(int columns) {
    if (columns == 0) return;
    // Counts from where the local console's cursor is now, so output must have reached the console
    // before a move. The row is kept: the field has to lie on one row.
    const int column = std::clamp(parts_.console.WhereX() + columns, 1, 80);
    parts_.screen.MoveCursor(static_cast<std::uint8_t>(column),
                             static_cast<std::uint8_t>(parts_.console.WhereY()));
  }

  const LineEditor::Parts& parts_;
  ShortStr& text_;
  std::uint8_t maxLen_;
  char fill_;
};

}  // namespace

EditResult LineEditor::EditLine(ShortStr& text, std::uint8_t maxLen, CharSet allowed,
                                const CharSet& exitCodes, char fill) {
  // While backtick codes are on, a typed grave accent would be taken as the start of a code when
  // the field is written. The set is a copy, so the caller's own stays whole.
  if (parts_.options.BacktickCodesOn) allowed.reset('`');
  Session field(parts_, text, maxLen, fill);
  field.Show(Options.EditCursorAtEnd);
  field.insert = Options.EditInsertMode;
  bool clearOnFirstKey = Options.EditClearOnFirstKey;
  for (;;) {
    std::uint8_t code = parts_.keys.ReadKey();
    // After an extended key that stays in the field, code is still 0, so a 0 in exitCodes would
    // end the edit on each of these.
    if (code == 0) {
      switch (parts_.keys.ReadKey()) {
        case kScanHome:
          field.MoveTo(0);
          break;
        case kScanEnd:
          field.MoveTo(field.Length());
          break;
        case kScanLeft:
          if (field.pos > 0) {
            field.MoveTo(field.pos - 1);
          } else {
            code = ExitCode(EditResult::LeftAtStart);
          }
          break;
        case kScanRight:
          if (field.pos < field.Length()) {
            field.MoveTo(field.pos + 1);
          } else {
            code = ExitCode(EditResult::RightAtEnd);
          }
          break;
        case kScanUp:
          code = ExitCode(EditResult::Up);
          break;
        case kScanDown:
          code = ExitCode(EditResult::Down);
          break;
        case kScanShiftTab:
          code = ExitCode(EditResult::BackTab);
          break;
        case kScanInsert:
          field.insert = !field.insert;
          break;
        case kScanDelete:
          field.Delete();
          break;
        case kScanCtrlLeft:
          field.WordLeft();
          break;
        case kScanCtrlRight:
          field.WordRight();
          break;
        default:
          break;
      }
    } else if (code == kCtrlY) {
      field.Erase();
    } else if (code == kCtrlV) {
      field.insert = !field.insert;
    } else if (code == kBackspace) {
      field.Backspace();
    } else {
      // Overwriting needs no free place in the text, only a cursor that is not past the last
      // column of the field.
      const bool room = (field.Length() < maxLen || !field.insert) && field.pos < maxLen;
      // A field of length 0 takes nothing, not even the key that clears it.
      if (allowed.test(code) && maxLen > 0 && (clearOnFirstKey || room)) {
        if (clearOnFirstKey) field.Erase();
        field.Type(static_cast<char>(code));
        // FieldFull takes the place of the typed key's code. A caller who did not list it stays in
        // the field, and further typing at its end gets the bell.
        if (field.pos == maxLen) code = ExitCode(EditResult::FieldFull);
      } else if (!exitCodes.test(code)) {
        parts_.out.Write("\a");
      }
    }
    // The first key of any kind uses this up: after an arrow key, typing adds to the old text.
    clearOnFirstKey = false;
    if (exitCodes.test(code)) return static_cast<EditResult>(code);
  }
}

}  // namespace nimb
