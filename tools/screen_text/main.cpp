// screen_text: what a caller's terminal of 80 x 25 shows once it has received the bytes of a
// file (what the door sent on the caller's line: CP437 text with ANSI sequences), printed as
// UTF-8 text. The terminal is libvterm; colours and the cursor are not shown.
//
//   screen_text [FILE]    (standard input without FILE, or with -)
//
// Each row loses its trailing blanks, and the blank rows below the last one that holds
// anything are left out.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "support/cp437.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// The terminal, fed with CP437 bytes; libvterm reads them as UTF-8.
class CallerTerminal {
 public:
  CallerTerminal() : vterm_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vterm_, 1);
    screen_ = vterm_obtain_screen(vterm_);
    vterm_screen_reset(screen_, 1);
  }
  ~CallerTerminal() { vterm_free(vterm_); }
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  void Feed(std::string_view cp437) {
    const std::string utf8 = nimb::Cp437ToUtf8(cp437);
    vterm_input_write(vterm_, utf8.data(), utf8.size());
  }

  std::string RowText(int row) const {
    std::string text;
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      nimb::AppendUtf8(text, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
};

constexpr const char* kUsage =
    "usage: screen_text [FILE]\n"
    "Prints as UTF-8 text the 80 x 25 screen of a caller's terminal that received FILE\n"
    "(CP437 with ANSI sequences; standard input without FILE or with -).\n";

std::string ReadAll(std::istream& in) {
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view name = argc > 1 ? argv[1] : "-";
  if (name == "--help" || name == "-h") {
    std::cout << kUsage;
    return 0;
  }
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  std::string bytes;
  if (name == "-") {
    bytes = ReadAll(std::cin);
  } else {
    std::ifstream file{std::string(name), std::ios::binary};
    if (!file) {
      std::cerr << "screen_text: cannot read " << name << "\n";
      return 1;
    }
    bytes = ReadAll(file);
  }
  CallerTerminal terminal;
  terminal.Feed(bytes);
  std::vector<std::string> rows;
  for (int row = 0; row < kRows; ++row) rows.push_back(terminal.RowText(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  for (const std::string& row : rows) std::cout << row << "\n";
  return 0;
}
