/*
 * Drives a program inside a private tmux server by running the tmux command line once for each
 * action. Start opens the pane with the program wrapped in a small shell, keys go in through
 * send-keys, and captures are split into lines and then compared as text or parsed into coloured
 * cells. The waiting calls poll those captures until a condition holds or the deadline passes. The
 * exit status travels by a file in the session's temporary directory, and the destructor kills the
 * server.
 */
#include "harness/tmux_session.h"

#include <unistd.h>

#include <filesystem>

#include <sstream>
#include <stdexcept>

namespace nimb::test {

namespace {

constexpr const char* kSession = "door";

std::string TmuxPath() {
  // Only these fixed directories are searched, not PATH; an empty result means tmux was not found.
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    const std::string path = std::string(dir) + "/tmux";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line ends and adds no empty line after the last one: "a\n\nb\n" gives "a",
  // "" and "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The character of the UTF-8 sequence at `at`, which moves past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  // The count of continuation bytes also sets how many lead bits are kept. For E2 94 80 the length
  // is 2 and the mask 0x0F, so the code grows from 0x2 to 0x94 to 0x2500.
  const int length = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t code = length == 0 ? lead : lead & (0x3F >> length);
  for (int i = 0; i < length && at < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  return code;
}

// The colours of capture-pane -e: the SGR sequences tmux writes between the characters.
class SgrPen {
 public:
  void Apply(std::string_view parameters) {
    std::vector<int> values;
    std::istringstream in{std::string(parameters)};
    for (std::string value; std::getline(in, value, ';');) {
      // An empty parameter counts as 0, so ";1" resets the pen and then sets bold.
      values.push_back(value.empty() ? 0 : std::stoi(value));
    }
    // A sequence without parameters, ESC[m, is a reset.
    if (values.empty()) values.push_back(0);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const int v = values[i];
      if (v == 0) {
        *this = SgrPen();
      } else if (v == 1) {
        bold_ = true;
      } else if (v == 22) {
        bold_ = false;
      } else if (v == 5) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if (v >= 30 && v <= 37) {
        foreground_ = v - 30;
      } else if (v == 39) {
        foreground_ = 7;
      } else if (v >= 40 && v <= 47) {
        background_ = v - 40;
      } else if (v == 49) {
        background_ = 0;
      } else if (v >= 90 && v <= 97) {
        foreground_ = v - 90 + 8;
      } else if (v >= 100 && v <= 107) {
        background_ = v - 100 + 8;
      } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
        (v == 38 ? foreground_ : background_) = values[i + 2];
        // Steps over the 5 and the colour index. Without this, the 5 in 38;5;12 would be taken for
        // blink.
        i += 2;
      }
    }
  }

  ScreenCell Cell(char32_t character) const {
    // Bold brightens only the eight base colours: bold with foreground 1 gives 9, while 12 stays
    // 12. The stored colour is left alone, so 22 brings the plain one back.
    const int foreground = bold_ && foreground_ < 8 ? foreground_ + 8 : foreground_;
    return ScreenCell{character, foreground, background_, blink_};
  }

 private:
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
};

// Each row yields exactly kTerminalColumns cells, cut or padded as needed, and missing rows become
// blanks. A cell is therefore found at row * kTerminalColumns + column.
ScreenCells ParseColouredRows(const std::vector<std::string>& lines) {
  ScreenCells cells;
  // One pen serves the whole screen, so colours still in force at a line's end carry over to the
  // next row.
  SgrPen pen;
  for (int row = 0; row < kTerminalRows; ++row) {
    const std::string line = row < static_cast<int>(lines.size()) ? lines[row] : "";
    int column = 0;
    for (std::size_t at = 0; at < line.size();) {
      if (line[at] == '\x1b' && at + 1 < line.size() && line[at + 1] == '[') {
        const std::size_t end = line.find('m', at);
        // A sequence without its closing m ends the parsing of this row; the rest is filled with
        // blanks.
        if (end == std::string::npos) break;
        pen.Apply(std::string_view(line).substr(at + 2, end - at - 2));
        at = end + 1;
        continue;
      }
      const char32_t character = DecodeUtf8(line, at);
      if (column < kTerminalColumns) cells.push_back(pen.Cell(character));
      ++column;
    }
    for (; column < kTerminalColumns; ++column) cells.push_back(pen.Cell(U' '));
  }
  return cells;
}

}  // namespace

TmuxSession::TmuxSession() : dir_("zombrel-tmux") {
  static int serial = 0;
  // The process id keeps parallel test processes apart, and the serial keeps sessions within one
  // process apart.
  socket_ = "zombrel-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

TmuxSession::~TmuxSession() {
  if (!started_) return;
  // The path has to be asked for while the server still runs; after kill-server nothing can
  // answer.
  const std::string socketPath = Query("#{socket_path}");
  Run({"kill-server"});
  if (!socketPath.empty()) unlink(socketPath.c_str());  // tmux leaves the socket file behind
}

bool TmuxSession::Installed() {
  return !TmuxPath().empty();
}

void TmuxSession::Start(const std::vector<std::string>& argv, const std::string& directory,
                        const std::map<std::string, std::string>& env) {
  // remain-on-exit is set before the program starts, so that a quick end still leaves the pane.
  // A program that starts a shell (ALT-J) gets /bin/sh, never the login shell with its
  // settings: tmux gives the pane SHELL from default-shell.
  std::vector<std::string> arguments = {"start-server", ";",  "set-option",  "-g", "remain-on-exit",
                                        "on",           ";",  "set-option",  "-g", "default-shell",
                                        "/bin/sh",      ";",  "new-session", "-d", "-x",
                                        "80",           "-y", "25",          "-s", kSession};
  if (!directory.empty()) arguments.insert(arguments.end(), {"-c", directory});
  for (const auto& [name, value] : env) {
    arguments.insert(arguments.end(), {"-e", name + "=" + value});
  }
  // tmux loses a pane's exit status now and then (it reaps a helper of its own at the same
  // moment), so a small shell around the program writes it down.
  arguments.insert(arguments.end(),
                   {"/bin/sh", "-c", "\"$@\"; echo $? >\"$0.part\" && mv \"$0.part\" \"$0\"",
                    (dir_ / "exit-status").string()});
  // The shell takes the first word after its script as $0, here the status file's path, and the
  // program's words as "$@". The status is written to a .part file and then renamed, so
  // WaitForExit can't read a half-written one.
  arguments.insert(arguments.end(), argv.begin(), argv.end());
  const ProcessResult started = Run(arguments);
  if (!started.exited || started.code != 0) {
    throw std::runtime_error("tmux did not start " + argv.at(0) + ": " + started.err);
  }
}

void TmuxSession::Keys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  SendKeys(arguments);
}

void TmuxSession::Type(std::string_view text) {
  // With -l tmux sends the characters literally: "Enter" is typed as five letters instead of
  // pressing the key.
  SendKeys({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TmuxSession::SendKeys(const std::vector<std::string>& arguments) {
  const ProcessResult sent = Run(arguments);
  if (!sent.exited || sent.code != 0) throw std::runtime_error("tmux send-keys: " + sent.err);
}

std::string TmuxSession::Capture(const std::vector<std::string>& flags) {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", kSession};
  arguments.insert(arguments.end(), flags.begin(), flags.end());
  return Run(arguments).out;
}

ScreenRows TmuxSession::Rows() {
  return Trimmed(SplitLines(Capture({})));
}

ScreenCells TmuxSession::Cells() {
  // -e keeps the colour sequences and -N the trailing spaces, which may carry a background colour.
  return ParseColouredRows(SplitLines(Capture({"-e", "-N"})));
}

std::vector<std::string> TmuxSession::Lines() {
  std::vector<std::string> lines;
  // "-S -" starts at the beginning of the history and "-E -" ends at the bottom of the visible
  // screen.
  for (std::string line : SplitLines(Capture({"-S", "-", "-E", "-"}))) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // tmux's own notice under a program that ended is not the program's.
    if (!line.empty() && !line.starts_with("Pane is dead")) lines.push_back(line);
  }
  return lines;
}

std::pair<int, int> TmuxSession::Cursor() {
  const std::string at = Query("#{cursor_x},#{cursor_y}");
  const std::size_t comma = at.find(',');
  // An answer without a comma gives {-1, -1}, which no real cursor position equals.
  if (comma == std::string::npos) return {-1, -1};
  return {std::stoi(at.substr(0, comma)), std::stoi(at.substr(comma + 1))};
}

ScreenRows TmuxSession::RowsOnceShown(const std::function<bool(const ScreenRows&)>& shown,
                                      const Deadline& deadline) {
  ScreenRows rows;
  // The result is dropped on purpose: on a timeout the caller gets the last rows seen and has to
  // judge them itself.
  Eventually(
      [&] {
        rows = Rows();
        return shown(rows);
      },
      deadline);
  return rows;
}

ScreenRows TmuxSession::RowsOnceShown(const ScreenRows& expected, const Deadline& deadline) {
  // Rows() returns trimmed rows, so the expected ones must be trimmed too before they can be
  // equal.
  const ScreenRows want = Trimmed(expected);
  return RowsOnceShown([&](const ScreenRows& rows) { return rows == want; }, deadline);
}

namespace {

bool ShowsText(const ScreenRows& rows, std::string_view text, int row) {
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if ((row < 0 || i == row) && rows[i].find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

ScreenRows TmuxSession::RowsOnceShown(std::string_view text, int row, const Deadline& deadline) {
  return RowsOnceShown([&](const ScreenRows& rows) { return ShowsText(rows, text, row); },
                       deadline);
}

bool TmuxSession::WaitForText(std::string_view text, int row, const Deadline& deadline) {
  // The wait also returns rows after a timeout, so the text is looked for once more to tell
  // success from failure.
  return ShowsText(RowsOnceShown(text, row, deadline), text, row);
}

std::optional<int> TmuxSession::WaitForExit(const Deadline& deadline) {
  const std::filesystem::path status = dir_ / "exit-status";
  if (!Eventually([&] { return std::filesystem::exists(status); }, deadline)) return std::nullopt;
  return std::stoi(ReadFile(status));
}

std::string TmuxSession::Query(const std::string& format) {
  std::string value = Run({"display-message", "-p", "-t", kSession, format}).out;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

ProcessResult TmuxSession::Run(const std::vector<std::string>& arguments) {
  const std::string tmux = TmuxPath();
  if (tmux.empty()) throw std::runtime_error("tmux is not installed");
  // Set before tmux is run, so that the destructor also cleans up after a command that failed.
  started_ = true;
  // -L selects this session's own server, -f /dev/null keeps the user's tmux settings out, and -u
  // makes tmux use UTF-8.
  std::vector<std::string> argv = {tmux, "-L", socket_, "-f", "/dev/null", "-u"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.env["LANG"] = "C.UTF-8";
  return RunProcess(argv, options);
}

}  // namespace nimb::test
