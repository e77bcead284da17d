#include "console/shell_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "support/text.h"

namespace nimb {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view FileName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

constexpr std::array<std::string_view, 12> kPosixShells = {
    "sh", "bash", "dash", "ash", "ksh", "ksh93", "mksh", "lksh", "pdksh", "posh", "zsh", "yash"};

// Programs that run a script given after -c (or su's --command) with a shell of their own.
bool RunsAScript(std::string_view word) {
  const std::string_view name = FileName(word);
  if (NamesAPosixShell(name)) return true;
  for (std::string_view other : {"rbash", "csh", "tcsh", "fish", "su", "runuser"}) {
    if (name == other) return true;
  }
  return false;
}

// Programs that join their arguments into a command line for a shell: every value after them is
// in a script.
bool JoinsIntoAScript(std::string_view word) {
  const std::string_view name = FileName(word);
  return name == "ssh" || name == "rsh" || name == "watch";
}

// -c, and options given together with it (-ec, -lc), or --command: the script follows.
bool IsScriptOption(std::string_view word) {
  if (word == "--command") return true;
  return word.size() >= 2 && word[0] == '-' && word[1] != '-' &&
         word.find('c') != std::string_view::npos;
}

// NAME= or NAME+= so far: the word assigns a variable, before or instead of a command (sh knows
// no NAME[...]=: there it is the name of a command).
bool IsAssignment(std::string_view word) {
  if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
  std::size_t at = 0;
  while (at < word.size() && IsNameChar(word[at])) ++at;
  if (at == 0 || at == word.size()) return false;
  return word[at] == '=' || word.substr(at).starts_with("+=");
}

// Words after which the next word is still the name of the command.
bool KeepsCommandPosition(std::string_view word) {
  for (std::string_view prefix :
       {"!", "{", "}", "if", "then", "else", "elif", "do", "done", "while", "until", "time",
        "builtin", "command", "exec", "coproc"}) {
    if (word == prefix) return true;
  }
  return false;
}

}  // namespace

bool NamesAPosixShell(std::string_view fileName) {
  return std::any_of(kPosixShells.begin(), kPosixShells.end(),
                     [&](std::string_view shell) { return EqualIgnoringCase(fileName, shell); });
}

void ShellReader::Take(char c, char next) {
  if (escaped_) {
    escaped_ = false;
    // A backslash and a line end join the lines: nothing of them is in the word.
    if (c != '\n') Literal(c);
    return;
  }
  if (quote_ == Quote::Single) {
    if (c == '\'') {
      quote_ = Quote::None;
    } else {
      Literal(c);
    }
    return;
  }
  const bool afterDollar = std::exchange(afterDollar_, false);
  if (c == '\\') {
    escaped_ = true;
    StartWord();
    return;
  }
  if (c == '\'' && quote_ == Quote::None) {
    // bash reads $'...' with backslash escapes, dash as "$" and a quoted text.
    if (afterDollar) ansiCQuote_ = true;
    quote_ = Quote::Single;
    StartWord();
    return;
  }
  if (c == '"') {
    quote_ = quote_ == Quote::Double ? Quote::None : Quote::Double;
    StartWord();
    return;
  }
  if (TakeExpansion(c, next, afterDollar)) return;
  if (quote_ == Quote::None) {
    TakeUnquoted(c, next);
  } else {
    Literal(c);
  }
}

bool ShellReader::TakeExpansion(char c, char next, bool afterDollar) {
  if (c == '`') {
    backquoted_ = !backquoted_;
    return true;
  }
  if (afterDollar && c == '(') {
    ++substitutions_;
    return true;
  }
  // Inside a substitution every value is code: nothing else needs telling apart there.
  if (substitutions_ > 0) {
    if (c == '(') ++substitutions_;
    if (c == ')') --substitutions_;
    afterDollar_ = c == '$';
    return true;
  }
  if (backquoted_) return true;
  if (afterDollar && c == '{') {
    braces_.push_back({});
    return true;
  }
  if (afterDollar && c == '[') {
    ++bracketArithmetic_;
    return true;
  }
  if (c == '$') {
    afterDollar_ = true;
    Literal(c);
    if (quote_ == Quote::None) wordMayVanish_ = true;
    return true;
  }
  if (bracketArithmetic_ > 0) {
    if (c == '[') ++bracketArithmetic_;
    if (c == ']') --bracketArithmetic_;
    return true;
  }
  if (braces_.empty()) return false;
  Brace& brace = braces_.back();
  if (c == '}' && brace.part != BracePart::Index) {
    braces_.pop_back();
    return true;
  }
  switch (brace.part) {
    case BracePart::Name:
      if (c == '[') {
        brace = {BracePart::Index, 1};
      } else if (c == ':') {
        // ${var:-word} and its kin take a word; ${var:OFFSET:LENGTH} takes arithmetic.
        const bool word = next == '-' || next == '=' || next == '+' || next == '?';
        brace.part = word ? BracePart::Word : BracePart::Offset;
      } else if (!IsNameChar(c) && !(c == '#' || c == '!' || c == '@' || c == '*')) {
        brace.part = BracePart::Word;
      }
      break;
    case BracePart::Index:
      if (c == '[') ++brace.depth;
      if (c == ']' && --brace.depth == 0) brace.part = BracePart::Name;
      break;
    case BracePart::Word:
    case BracePart::Offset:
      break;
  }
  return true;
}

void ShellReader::TakeUnquoted(char c, char next) {
  const bool lessThan = c == '<';
  const int lessThans = std::exchange(lessThans_, lessThan ? lessThans_ + 1 : 0);
  // "<<" and a word open a here-document; "<<<" is a here-string, an ordinary word.
  if (!lessThan && lessThans == 2) hereDocument_ = true;
  // >& <& and >| are redirections: their & and | part neither a command nor a pipe.
  const char before = std::exchange(lastUnquoted_, c);
  if ((c == '&' || c == '|') && (before == '>' || before == '<')) {
    // bash expands the word after >& or <& once more when it is no number.
    if (c == '&') duplication_ = true;
    return;
  }
  switch (c) {
    case ' ':
    case '\t':
      EndWord();
      return;
    case '\n':
    case ';':
    case '&':
    case '|':
      EndWord();
      EndCommand();
      return;
    case '(':
      if (arithmetic_ > 0) {
        ++arithmetic_;
      } else if (next == '(') {
        // (( )), also as the head of a for loop.
        EndWord();
        arithmetic_ = 1;
      } else if (word_.ends_with('=')) {
        ++compound_;
        EndWord();
      } else {
        EndWord();
        EndCommand();
      }
      return;
    case ')':
      if (arithmetic_ > 0) {
        --arithmetic_;
      } else if (compound_ > 0) {
        EndWord();
        --compound_;
      } else {
        EndWord();
        EndCommand();
      }
      return;
    case '<':
    case '>':
      // A number before the operator is its descriptor, not a word of the command.
      if (!word_.empty() &&
          std::all_of(word_.begin(), word_.end(), [](char d) { return d >= '0' && d <= '9'; })) {
        word_.clear();
        wordStarted_ = false;
      }
      EndWord();
      redirection_ = true;
      return;
    default:
      Literal(c);
  }
}

void ShellReader::Literal(char c) {
  StartWord();
  // name[ opens an array index in any quoting: read, unset, printf -v and test -v take such a
  // word as a variable, and bash evaluates its index; so does an array assignment's [ ].
  if (c == '[' && (IsNameChar(lastLiteral_) || (compound_ > 0 && word_.empty()))) ++index_;
  if (c == ']' && index_ > 0) --index_;
  word_ += c;
  lastLiteral_ = c;
}

void ShellReader::TakeInserted() {
  StartWord();
  wordInserted_ = true;
  lastLiteral_ = 0;
  if (!braces_.empty() && braces_.back().part == BracePart::Name) {
    braces_.back().part = BracePart::Word;
  }
}

void ShellReader::EndWord() {
  if (!wordStarted_) return;
  const std::string word = std::exchange(word_, {});
  const bool inserted = std::exchange(wordInserted_, false);
  const bool mayVanish = std::exchange(wordMayVanish_, false);
  wordStarted_ = false;
  index_ = 0;
  lastLiteral_ = 0;
  if (std::exchange(redirection_, false)) {
    duplication_ = false;
    return;
  }
  // The word after -c that is no option was the nested shell's script; what follows are its
  // positional parameters. A word of an unquoted expansion alone may come to nothing and leave
  // the script to the next word.
  if (scriptNext_ && !word.starts_with('-') && !mayVanish) scriptNext_ = false;
  if (inserted) {
    if (atCommandName_ && !IsAssignment(word)) atCommandName_ = false;
    return;
  }
  if (doubleBracket_ && word == "]]") {
    doubleBracket_ = false;
    return;
  }
  // A word with an expansion ($SHELL) may name a shell too.
  if (RunsAScript(word) || word.find('$') != std::string::npos) nestedShell_ = true;
  if (JoinsIntoAScript(word)) joined_ = true;
  if (nestedShell_ && IsScriptOption(word)) scriptNext_ = true;
  if (atCommandName_) {
    CommandName(word);
  } else if (kind_ == CommandKind::OptionNames && word == "-v") {
    optionV_ = true;
  }
}

void ShellReader::CommandName(const std::string& word) {
  if (IsAssignment(word)) return;
  if (KeepsCommandPosition(word)) {
    afterPrefix_ = true;
    return;
  }
  // The options of time, command or exec come before the command they start.
  if (afterPrefix_ && word.starts_with('-')) return;
  atCommandName_ = false;
  command_ = word;
  // A command named by an expansion may be eval or a shell: nothing tells.
  if (word.find('$') != std::string::npos) {
    kind_ = CommandKind::RunsCode;
    return;
  }
  if (word == "[[") {
    doubleBracket_ = true;
    return;
  }
  static constexpr struct {
    std::string_view name;
    CommandKind kind;
  } kKnown[] = {
      {"eval", CommandKind::RunsCode},
      {"trap", CommandKind::RunsCode},
      {".", CommandKind::RunsCode},
      {"source", CommandKind::RunsCode},
      {"let", CommandKind::Arithmetic},
      {"declare", CommandKind::NamesVariables},
      {"typeset", CommandKind::NamesVariables},
      {"local", CommandKind::NamesVariables},
      {"read", CommandKind::NamesVariables},
      {"unset", CommandKind::NamesVariables},
      {"mapfile", CommandKind::NamesVariables},
      {"readarray", CommandKind::NamesVariables},
      {"compgen", CommandKind::RunsCode},
      {"printf", CommandKind::OptionNames},
      {"test", CommandKind::OptionNames},
      {"[", CommandKind::OptionNames},
  };
  for (const auto& known : kKnown) {
    if (word == known.name) kind_ = known.kind;
  }
}

void ShellReader::EndCommand() {
  atCommandName_ = true;
  afterPrefix_ = false;
  command_.clear();
  kind_ = CommandKind::Ordinary;
  optionV_ = false;
  nestedShell_ = false;
  scriptNext_ = false;
  joined_ = false;
  redirection_ = false;
  duplication_ = false;
}

bool ShellReader::InsideBraces(BracePart part) const {
  return std::any_of(braces_.begin(), braces_.end(),
                     [part](const Brace& brace) { return brace.part == part; });
}

std::string ShellReader::Danger() const {
  if (substitutions_ > 0) return "inside $(...)";
  if (backquoted_) return "inside backquotes";
  if (hereDocument_ || lessThans_ == 2) return "in a here-document";
  if (duplication_) return "after >& or <&";
  if (ansiCQuote_) return "after $'...', which bash and sh read differently";
  if (kind_ == CommandKind::RunsCode) return "after " + command_;
  if (arithmetic_ > 0) return "inside (( ))";
  if (bracketArithmetic_ > 0) return "inside $[ ]";
  if (doubleBracket_) return "inside [[ ]]";
  if (InsideBraces(BracePart::Offset)) return "in the offset or length of ${...:...}";
  if (index_ > 0 || InsideBraces(BracePart::Index)) return "in an array index [...]";
  if (kind_ == CommandKind::Arithmetic || kind_ == CommandKind::NamesVariables) {
    return "after " + command_;
  }
  if (optionV_ || (kind_ == CommandKind::OptionNames && word_.starts_with("-v"))) {
    return "after " + command_ + " -v";
  }
  // The script may also be joined to its option: su -c"...", --command="...".
  if (scriptNext_ || (nestedShell_ && (IsScriptOption(word_) || word_.starts_with("--command=")))) {
    return "in the script of a nested shell";
  }
  if (joined_) return "in a command that ssh or watch hands to a shell";
  if (atCommandName_ && !redirection_ && compound_ == 0 && !IsAssignment(word_)) {
    return "as the name of a command";
  }
  return {};
}

}  // namespace nimb
