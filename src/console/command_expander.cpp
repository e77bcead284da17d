#include "console/command_expander.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

#include "board/caller_record.h"
#include "console/shell_reader.h"
#include "console/shell_script.h"
#include "platform/os.h"
#include "support/text.h"

namespace nimb {

namespace {

// Only the blanks the command itself holds separate arguments, so the line is in effect split
// into program and arguments before anything is inserted: an inserted value can never add an
// argument, and it never meets a shell unless the command itself names one.
using Piece = CommandPiece;

struct Word {
  std::string text;
  std::vector<bool> inserted;
  std::size_t start = 0;  // where the word begins in the expanded line

  // The command wrote it (no metacharacter inserted any of it).
  bool Written() const { return std::none_of(inserted.begin(), inserted.end(), std::identity()); }
  // Written as `s`, letter case aside / exactly.
  bool Literally(std::string_view s) const { return Written() && EqualIgnoringCase(text, s); }
  bool WrittenAs(std::string_view s) const { return Written() && text == s; }
};

// Words at the command's own blanks; a word that came out empty (a lone *H) is no argument.
std::vector<Word> SplitWords(const std::vector<Piece>& line) {
  std::vector<Word> words;
  Word word;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const Piece& piece = line[at];
    if (piece.c == ' ' && !piece.inserted) {
      if (!word.text.empty()) words.push_back(std::exchange(word, Word{}));
      continue;
    }
    if (word.text.empty()) word.start = at;
    word.text += piece.c;
    word.inserted.push_back(piece.inserted);
  }
  if (!word.text.empty()) words.push_back(std::move(word));
  return words;
}

std::string FileNameOf(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& c : name) c = UpCaseChar(c);
  return name;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// A POSIX shell: the command processor itself, or a program named like one; never a DOS
// program (COMMAND.COM, 4DOS.EXE), which takes "/C" as it is.
bool IsPosixShell(std::string_view program, std::string_view processor) {
  const std::string name = FileNameOf(program);
  if (EndsWith(name, ".COM") || EndsWith(name, ".EXE") || EndsWith(name, ".BAT")) return false;
  return program == processor || NamesAPosixShell(name);
}

std::string Decimal(std::int32_t n) {
  return NumToText(n).str();
}

}  // namespace

std::string CommandExpander::CommandProcessor() const {
  Os& os = parts_.os;
  if (auto comspec = os.GetEnv("COMSPEC"); comspec && !comspec->empty()) return *comspec;
  if (auto shell = os.GetEnv("SHELL"); shell && !shell->empty()) return *shell;
  return "/bin/sh";
}

ExpandedCommand CommandExpander::ExpandCommand(std::string_view command) const {
  ExpandedCommand result;
  std::vector<Piece> line;
  for (char c : command.substr(0, std::min(command.size(), kCommandCapacity))) {
    line.push_back({c, false});
  }

  const ExitInfoRecord& record = parts_.caller.Record;
  const std::string_view name = record.UserName.view();
  const auto blank = name.find(' ');
  const std::string processor = CommandProcessor().substr(0, kReplacementCapacity);

  // Each "*" and code is replaced; the scan goes on after the inserted text, and a "*" in the
  // last position is never looked at.
  std::size_t i = 0;
  while (i + 1 < line.size()) {
    if (line[i].c != '*') {
      ++i;
      continue;
    }
    std::string value;
    switch (UpCaseChar(line[i + 1].c)) {
      case 'B':
        value = Decimal(record.BaudRate);
        break;
      case 'C':
        value = processor;
        break;
      case 'F':
        value = std::string(blank == std::string_view::npos ? name : name.substr(0, blank));
        break;
      case 'L':
        value = std::string(blank == std::string_view::npos ? name : name.substr(blank + 1));
        break;
      case 'G':
        value = parts_.caller.AnsiEnabled ? "1" : "0";
        break;
      case 'N':
        value = Decimal(parts_.caller.NodeNumber);
        break;
      case 'P':
        value = Decimal(parts_.caller.ComPortNumber);
        break;
      case 'R':
        value = Decimal(std::max<std::int32_t>(record.UserRecordNumber, 0));
        break;
      case 'T':
        value = Decimal(record.TimeLeftMinutes);
        break;
      case 'H':
        result.KeepPort = true;
        break;
      case '#':
        result.KeepWantsChat = false;
        break;
      case 'M':
      case '!':
      case '0':
      case '1':
      case 'A':
      case 'D':
        break;
      default:
        ++i;
        continue;
    }
    if (value.size() > kReplacementCapacity) value.resize(kReplacementCapacity);
    line.erase(line.begin() + static_cast<std::ptrdiff_t>(i),
               line.begin() + static_cast<std::ptrdiff_t>(i + 2));
    std::vector<Piece> inserted;
    for (char c : value) inserted.push_back({c, true});
    line.insert(line.begin() + static_cast<std::ptrdiff_t>(i), inserted.begin(), inserted.end());
    // The command is a counted string: what no longer fits falls off its end.
    if (line.size() > kCommandCapacity) line.resize(kCommandCapacity);
    i += value.size();
  }

  std::vector<Word> words = SplitWords(line);
  if (words.empty()) return result;

  // "/C" asks COMMAND.COM to run the rest as one command line and end. A POSIX shell takes
  // that (or its own "-c") with the rest of the line as a single script: what the command wrote
  // keeps its shell meaning (quotes, redirections, ";" of the sysop's own), while each inserted
  // value reaches the shell only as a variable of the program's environment.
  const bool scriptSwitch =
      words.size() >= 2 && (words[1].Literally("/C") || words[1].WrittenAs("-c"));
  if (scriptSwitch && IsPosixShell(words[0].text, processor)) {
    const std::size_t from = words.size() > 2 ? words[2].start : line.size();
    ShellScript script = MakeShellScript(std::span<const Piece>(line).subspan(from));
    if (!script.refusal.empty()) {
      result.refusal = std::move(script.refusal);
      return result;
    }
    result.argv = {words[0].text, "-c", std::move(script.text)};
    result.environment = std::move(script.environment);
    return result;
  }
  for (Word& each : words) result.argv.push_back(std::move(each.text));
  return result;
}

}  // namespace nimb
