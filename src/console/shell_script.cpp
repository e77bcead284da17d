#include "console/shell_script.h"

#include "console/shell_reader.h"

namespace nimb {

namespace {

// A reference to the variable that fits the quoting open at that point.
std::string Reference(const std::string& name, ShellReader::Quote quote) {
  const std::string expansion = "${" + name + "}";
  switch (quote) {
    case ShellReader::Quote::Double:
      return expansion;
    case ShellReader::Quote::Single:
      // Out of the single quotes, the expansion in double quotes, and into single quotes again.
      return "'\"" + expansion + "\"'";
    case ShellReader::Quote::None:
      break;
  }
  return "\"" + expansion + "\"";
}

}  // namespace

ShellScript MakeShellScript(std::span<const CommandPiece> pieces) {
  ShellScript script;
  ShellReader state;
  std::size_t i = 0;
  while (i < pieces.size()) {
    if (!pieces[i].inserted) {
      // An inserted value reaches the shell as a reference, which opens with a quote.
      const char next = i + 1 >= pieces.size()   ? '\0'
                        : pieces[i + 1].inserted ? '"'
                                                 : pieces[i + 1].c;
      state.Take(pieces[i].c, next);
      script.text += pieces[i++].c;
      continue;
    }
    // One inserted run: the values of metacharacters that follow each other.
    std::string value;
    while (i < pieces.size() && pieces[i].inserted) value += pieces[i++].c;
    if (const std::string danger = state.Danger(); !danger.empty()) {
      script.refusal = "an inserted value " + danger;
      return script;
    }
    // A backslash the sysop wrote before a metacharacter would escape the reference's quote:
    // it goes, and the value is inserted as it is.
    if (state.Escaped()) {
      script.text.pop_back();
      state.DropEscape();
    }
    const std::string name =
        std::string(kInsertedValuePrefix) + std::to_string(script.environment.size() + 1);
    script.environment.emplace_back(name, std::move(value));
    script.text += Reference(name, state.quote());
    state.TakeInserted();
  }
  return script;
}

}  // namespace nimb
