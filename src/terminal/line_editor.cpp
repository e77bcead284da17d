#include "terminal/line_editor.h"

#include "door/door.h"

namespace nimb {

namespace {

constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kIns = 82;
constexpr std::uint8_t kDel = 83;
constexpr std::uint8_t kCtrlLeft = 115;
constexpr std::uint8_t kCtrlRight = 116;

// One editing session: the field on both screens and the text in it.
class Session {
 public:
  Session(Door& door, ShortStr& text, std::uint8_t maxLen, char fill)
      : door_(door), text_(text), maxLen_(maxLen), fill_(fill) {}

  std::size_t pos = 0;
  bool insert = true;

  void Show(bool cursorAtEnd) {
    text_.cut(maxLen_);
    door_.Out.Write(text_.view());
    door_.Screen.RepeatOut(fill_, static_cast<std::uint8_t>(maxLen_ - text_.size()));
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
    MoveTo(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
      door_.Out.Write(std::string{'\b', fill_, '\b'});
    }
    text_.clear();
    pos = 0;
  }

  // Writes the text from `from` to its end and one fill character, then puts the cursor back.
  void RedrawTail(std::size_t from) {
    door_.Out.Write(text_.view().substr(from));
    door_.Out.Write(std::string_view(&fill_, 1));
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
    door_.Out.Write("\b");
    RedrawTail(pos);
  }

  void WordLeft() {
    if (pos == 0) return;
    std::size_t p = pos - 1;
    while (p > 0 && text_[p] == ' ') --p;
    while (p > 0 && text_[p - 1] != ' ') --p;
    MoveTo(p);
  }

  void WordRight() {
    if (pos >= text_.size()) return;
    std::size_t p = pos + 1;
    while (p < text_.size() && text_[p] != ' ') ++p;
    while (p < text_.size() && text_[p] == ' ') ++p;
    MoveTo(std::min(p, text_.size()));
  }

  void Type(char c) {
    if (insert) {
      text_ =
          text_.view().substr(0, pos) + std::string(1, c) + std::string(text_.view().substr(pos));
      door_.Out.Write(text_.view().substr(pos));
      const std::size_t written = text_.size() - pos;
      ++pos;
      Back(written - 1);
    } else {
      if (pos < text_.size()) {
        text_[pos] = c;
      } else {
        text_.push_back(c);
      }
      door_.Out.Write(std::string_view(&c, 1));
      ++pos;
    }
  }

  std::size_t Length() const { return text_.size(); }

 private:
  void MoveBy(int columns) {
    if (columns == 0) return;
    const int column = std::clamp(door_.Console.WhereX() + columns, 1, 80);
    door_.Screen.MoveCursor(static_cast<std::uint8_t>(column),
                            static_cast<std::uint8_t>(door_.Console.WhereY()));
  }

  Door& door_;
  ShortStr& text_;
  std::uint8_t maxLen_;
  char fill_;
};

}  // namespace

std::uint8_t LineEditor::EditLine(ShortStr& text, std::uint8_t maxLen, CharSet allowed,
                                  const CharSet& exitCodes, char fill) {
  if (door_.Options.BacktickCodesOn) allowed.reset('`');
  Session field(door_, text, maxLen, fill);
  field.Show(Options.EditCursorAtEnd);
  field.insert = Options.EditInsertMode;
  bool clearOnFirstKey = Options.EditClearOnFirstKey;
  for (;;) {
    std::uint8_t code = door_.Keys.ReadKey();
    if (code == 0) {
      code = 0;
      switch (door_.Keys.ReadKey()) {
        case kHome:
          field.MoveTo(0);
          break;
        case kEnd:
          field.MoveTo(field.Length());
          break;
        case kLeft:
          if (field.pos > 0) {
            field.MoveTo(field.pos - 1);
          } else {
            code = 4;
          }
          break;
        case kRight:
          if (field.pos < field.Length()) {
            field.MoveTo(field.pos + 1);
          } else {
            code = 5;
          }
          break;
        case kUp:
          code = 1;
          break;
        case kDown:
          code = 2;
          break;
        case kShiftTab:
          code = 3;
          break;
        case kIns:
          field.insert = !field.insert;
          break;
        case kDel:
          field.Delete();
          break;
        case kCtrlLeft:
          field.WordLeft();
          break;
        case kCtrlRight:
          field.WordRight();
          break;
        default:
          break;
      }
    } else if (code == 25) {
      field.Erase();
    } else if (code == 22) {
      field.insert = !field.insert;
    } else if (code == 8) {
      field.Backspace();
    } else {
      const bool room = (field.Length() < maxLen || !field.insert) && field.pos < maxLen;
      if (allowed.test(code) && (clearOnFirstKey || room)) {
        if (clearOnFirstKey) field.Erase();
        field.Type(static_cast<char>(code));
        if (field.pos == maxLen) code = 6;
      } else if (!exitCodes.test(code)) {
        door_.Out.Write("\a");
      }
    }
    clearOnFirstKey = false;
    if (exitCodes.test(code)) return code;
  }
}

}  // namespace nimb
