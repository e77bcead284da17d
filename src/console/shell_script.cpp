#include "console/shell_script.h"

namespace nimb {

namespace {

// What the sysop's own text has open, read as a POSIX shell reads it.
class QuotingState {
 public:
  enum class Quote { None, Single, Double };

  // Takes one character of the sysop's text; `next` is the one after it (0 at the end).
  void Take(char c, char next) {
    if (escaped_) {
      escaped_ = false;
      return;
    }
    if (quote_ == Quote::Single) {
      if (c == '\'') quote_ = Quote::None;
      return;
    }
    if (c == '\\') {
      escaped_ = true;
      return;
    }
    if (quote_ == Quote::None && c == '\'') {
      quote_ = Quote::Single;
      return;
    }
    if (c == '"') {
      quote_ = quote_ == Quote::Double ? Quote::None : Quote::Double;
      return;
    }
    if (c == '`') backquoted_ = !backquoted_;
    if (c == '$' && next == '(') opening_ = true;
    if (c == '(' && (opening_ || substitutions_ > 0)) ++substitutions_;
    if (c != '$') opening_ = false;
    if (c == ')' && substitutions_ > 0) --substitutions_;
    if (quote_ == Quote::None) TakeUnquoted(c, next);
  }

  Quote quote() const { return quote_; }

  // Why a value inserted here would be read as code; empty when it would not.
  std::string_view Danger() const {
    if (substitutions_ > 0) return "inside $(...)";
    if (backquoted_) return "inside backquotes";
    if (hereDocument_) return "in a here-document";
    if (afterEval_) return "after eval";
    return {};
  }

 private:
  void TakeUnquoted(char c, char next) {
    if (c == '<' && next == '<') hereDocument_ = true;
    const bool separator =
        c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')';
    if (!separator) {
      word_ += c;
      return;
    }
    if (word_ == "eval") afterEval_ = true;
    word_.clear();
  }

  Quote quote_ = Quote::None;
  bool escaped_ = false;
  bool backquoted_ = false;
  bool opening_ = false;
  int substitutions_ = 0;
  bool hereDocument_ = false;
  bool afterEval_ = false;
  std::string word_;
};

// A reference to the variable that fits the quoting open at that point.
std::string Reference(const std::string& name, QuotingState::Quote quote) {
  const std::string expansion = "${" + name + "}";
  switch (quote) {
    case QuotingState::Quote::Double:
      return expansion;
    case QuotingState::Quote::Single:
      // Out of the single quotes, the expansion in double quotes, and into single quotes again.
      return "'\"" + expansion + "\"'";
    case QuotingState::Quote::None:
      break;
  }
  return "\"" + expansion + "\"";
}

}  // namespace

ShellScript MakeShellScript(std::span<const CommandPiece> pieces) {
  ShellScript script;
  QuotingState state;
  std::size_t i = 0;
  while (i < pieces.size()) {
    if (!pieces[i].inserted) {
      state.Take(pieces[i].c, i + 1 < pieces.size() ? pieces[i + 1].c : '\0');
      script.text += pieces[i++].c;
      continue;
    }
    // One inserted run: the values of metacharacters that follow each other.
    std::string value;
    while (i < pieces.size() && pieces[i].inserted) value += pieces[i++].c;
    if (const std::string_view danger = state.Danger(); !danger.empty()) {
      script.refusal = "an inserted value " + std::string(danger);
      return script;
    }
    const std::string name =
        std::string(kInsertedValuePrefix) + std::to_string(script.environment.size() + 1);
    script.environment.emplace_back(name, std::move(value));
    script.text += Reference(name, state.quote());
  }
  return script;
}

}  // namespace nimb
