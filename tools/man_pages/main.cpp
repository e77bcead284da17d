// man_pages: the manual pages of zombrel and nimbtool, made at build time from the text their
// --help gives (the program's option, setting and exit-code tables, nimbtool's commands as its
// command line describes them) and the prose of the templates in docs/man.
//
//   man_pages TEMPLATE_DIR OUT_DIR
//
// TEMPLATE_DIR holds zombrel.1.in, nimbtool.1.in and nimbtool-web.1.in; their lines @NAME@ are
// filled in.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nimbtool/cli.h"
#include "pager/program_help.h"

namespace {

// Text as roff shows it as it is: a backslash escaped, a minus that stays a minus (options,
// paths), and no line that roff would take for a request.
std::string Roff(std::string_view text) {
  // Works in one pass over the raw characters, so the backslashes it adds are never escaped again.
  // It must therefore run exactly once on a text: a second pass would turn "\-" into "\e\-", which
  // prints as a backslash and a minus.
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\n') {
      // A newline in the text has to show as a line break, since roff would otherwise join the
      // lines: "a\nb" becomes "a", the request .br on its own line, then "b".
      out += "\n.br\n";
    } else {
      out += c;
    }
  }
  // A dot or apostrophe at the start of a line marks a request; the zero-width \& put before it
  // makes it ordinary text.
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

// Takes raw text and escapes it here, so "--help" gives \fB\-\-help\fR. Text that already went
// through Roff must not be passed in.
std::string Bold(std::string_view text) {
  return "\\fB" + Roff(text) + "\\fR";
}
std::string Italic(std::string_view text) {
  return "\\fI" + Roff(text) + "\\fR";
}

// "A sentence." from "a sentence": the page's entries are sentences.
std::string Sentence(std::string_view text) {
  // Escaped first, so the tests below see the roff form: a text starting with a minus now starts
  // with a backslash and gets no capital.
  std::string sentence = Roff(text);
  // front() and back() below need at least one character.
  if (sentence.empty()) return sentence;
  if (sentence.front() >= 'a' && sentence.front() <= 'z') sentence.front() -= 'a' - 'A';
  if (sentence.back() != '.') sentence += '.';
  return sentence;
}

// ---- zombrel ----

std::string ZombrelSynopsis() {
  std::string synopsis = ".B zombrel\n";
  // A group is never broken across lines.
  for (std::string_view group : zombrel::kProgramUsage) {
    std::string kept = Roff(group);
    for (std::size_t at = kept.find(' '); at != std::string::npos; at = kept.find(' ', at + 2)) {
      kept.replace(at, 1, "\\ ");
    }
    synopsis += kept + "\n";
  }
  return synopsis;
}

std::string ZombrelOptions() {
  std::string text;
  for (const zombrel::HelpOption& option : zombrel::ProgramOptions()) {
    std::string names;
    for (std::string_view rest = option.names; !rest.empty();) {
      // Without a comma this is npos, and substr then takes all that is left. "-h, --help" gives
      // "-h", then "--help", then ends the loop.
      const std::size_t comma = rest.find(", ");
      const std::string_view name = rest.substr(0, comma);
      if (!names.empty()) names += ", ";
      // The word ARGUMENT stands for what the user types, so it is set in italics with dots
      // instead of in bold.
      names += name == "ARGUMENT" ? Italic(name) + " ..." : Bold(name);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    }
    if (!option.argument.empty()) names += " " + Italic(option.argument);
    // .TP takes the one line after it as the tag and indents what follows, so the names and their
    // argument must stay on a single line.
    text += ".TP\n" + names + "\n" + Sentence(option.meaning) + "\n";
  }
  return text;
}

std::string ZombrelEnvironment() {
  std::string text;
  for (const zombrel::HelpSetting& setting : zombrel::ProgramSettings()) {
    text += ".TP\n" + Bold(setting.name) + "\n" + Sentence(setting.meaning) +
            "\nDefault: " + Sentence(setting.fallback) + "\n";
  }
  return text;
}

std::string ZombrelExitStatus() {
  std::string text;
  for (const zombrel::HelpExitCode& exit : zombrel::ProgramExitCodes()) {
    text += ".TP\n" + Bold(exit.code) + "\n" + Sentence(exit.meaning) + "\n";
  }
  return text;
}

// ---- nimbtool ----

// "--from FILE", or an argument's name; in [] when it may be left out.
std::string Usage(const nimbtool::OptionHelp& option) {
  // Shows a single name for an option, the last in its list, while OptionEntry shows them all.
  // Both ends of the list are read unchecked, so an option must have at least one name.
  std::string usage =
      option.positional
          ? Italic(option.names.front())
          : Bold(option.names.back()) + (option.value.empty() ? "" : " " + Italic(option.value));
  return option.required ? usage : "[" + usage + "]";
}

std::string NimbtoolSynopsis(const nimbtool::ToolHelp& tool) {
  std::string synopsis;
  for (const nimbtool::CommandHelp& command : tool.commands) {
    if (command.options.empty()) continue;  // a command of commands (ral)
    // Tests the text built so far and not a position, so a skipped command at the start leaves no
    // stray break.
    if (!synopsis.empty()) synopsis += ".br\n";
    synopsis += ".B nimbtool " + Roff(command.name) + "\n";
    for (const nimbtool::OptionHelp& option : command.options) synopsis += Usage(option) + "\n";
  }
  // The closing line, for nimbtool without a command, shows just the last of the tool's own
  // options. Their order therefore matters, and the list must not be empty.
  return synopsis + ".br\n.B nimbtool\n" + Usage(tool.options.back()) + "\n";
}

std::string OptionEntry(const nimbtool::OptionHelp& option) {
  std::string names;
  for (const std::string& name : option.names) {
    if (!names.empty()) names += ", ";
    names += option.positional ? Italic(name) : Bold(name);
  }
  if (!option.value.empty()) names += " " + Italic(option.value);
  return ".TP\n" + names + "\n" + Sentence(option.meaning) + "\n";
}

std::string NimbtoolOptions(const nimbtool::ToolHelp& tool) {
  std::string text;
  for (const nimbtool::OptionHelp& option : tool.options) text += OptionEntry(option);
  return text;
}

std::string NimbtoolCommands(const nimbtool::ToolHelp& tool) {
  std::string text;
  for (const nimbtool::CommandHelp& command : tool.commands) {
    text += ".SS \"nimbtool " + Roff(command.name) + "\"\n" + Sentence(command.summary) + "\n";
    // The footer is split before Roff sees it, so each of its lines becomes a paragraph and not a
    // .br. A newline at the very end adds no empty paragraph.
    for (std::string_view rest = command.footer; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      text += ".PP\n" + Roff(rest.substr(0, end)) + "\n";
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    for (const nimbtool::OptionHelp& option : command.options) text += OptionEntry(option);
  }
  return text;
}

// ---- nimbtool web ----

const nimbtool::CommandHelp& CommandNamed(const nimbtool::ToolHelp& tool, std::string_view name) {
  // The result refers into `tool`, which must outlive it.
  for (const nimbtool::CommandHelp& command : tool.commands) {
    if (command.name == name) return command;
  }
  throw std::runtime_error("nimbtool has no command " + std::string(name));
}

std::string WebSynopsis(const nimbtool::CommandHelp& web) {
  std::string synopsis = ".B nimbtool web\n";
  for (const nimbtool::OptionHelp& option : web.options) {
    // Left out of the synopsis only; WebOptions still describes it. The test looks at the last
    // name, the one Usage would print.
    if (option.names.back() != "--help") synopsis += Usage(option) + "\n";
  }
  return synopsis;
}

std::string WebOptions(const nimbtool::CommandHelp& web) {
  std::string text;
  for (const nimbtool::OptionHelp& option : web.options) text += OptionEntry(option);
  return text;
}

// ---- the pages ----

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The template with each line @NAME@ replaced, and @NAME@ within a line too.
std::string Fill(std::string page, const std::vector<std::pair<std::string, std::string>>& parts) {
  for (const auto& [name, part] : parts) {
    const std::string marker = "@" + name + "@";
    // The template's line brings its own newline, so those at the end of the part are dropped to
    // avoid a blank line in the page.
    std::string filled = part;
    while (!filled.empty() && filled.back() == '\n') filled.pop_back();
    // Resumes after the inserted text, so a part that contains its own marker cannot loop. Later
    // parts do search what earlier ones inserted.
    for (std::size_t at = page.find(marker); at != std::string::npos;
         at = page.find(marker, at + filled.size())) {
      page.replace(at, marker.size(), filled);
    }
  }
  // An "@" counts as an unfilled name only if a second one follows on the same line; a lone one
  // passes. On a last line without a newline, find gives npos, which is greater than any `end`.
  if (const std::size_t left = page.find('@'); left != std::string::npos) {
    const std::size_t end = page.find('@', left + 1);
    if (end != std::string::npos && page.find('\n', left) > end) {
      throw std::runtime_error("the template names " + page.substr(left, end - left + 1) +
                               ", which is not filled in");
    }
  }
  return page;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Also catches a file that could not be opened, as writing to such a stream fails too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: man_pages TEMPLATE_DIR OUT_DIR\n";
    return 2;
  }
  const std::string templates = argv[1];
  const std::string out = argv[2];
  try {
    // The page is complete before Write is called, so a missing template or an unfilled name
    // leaves the old output file untouched. Pages written before the failure stay. The summary is
    // raw text and needs Roff here; the generated parts are escaped already.
    Write(out + "/zombrel.1",
          Fill(ReadWhole(templates + "/zombrel.1.in"), {{"VERSION", ZOMBREL_VERSION},
                                                        {"SUMMARY", Roff(zombrel::kProgramSummary)},
                                                        {"SYNOPSIS", ZombrelSynopsis()},
                                                        {"OPTIONS", ZombrelOptions()},
                                                        {"ENVIRONMENT", ZombrelEnvironment()},
                                                        {"EXIT_STATUS", ZombrelExitStatus()}}));
    const nimbtool::ToolHelp tool = nimbtool::DescribeNimbtool("share/zombrel");
    Write(out + "/nimbtool.1",
          Fill(ReadWhole(templates + "/nimbtool.1.in"), {{"VERSION", ZOMBREL_VERSION},
                                                         {"SYNOPSIS", NimbtoolSynopsis(tool)},
                                                         {"OPTIONS", NimbtoolOptions(tool)},
                                                         {"COMMANDS", NimbtoolCommands(tool)}}));
    // A reference into `tool`, which lives to the end of the try block.
    const nimbtool::CommandHelp& web = CommandNamed(tool, "web");
    Write(out + "/nimbtool-web.1",
          Fill(ReadWhole(templates + "/nimbtool-web.1.in"), {{"VERSION", ZOMBREL_VERSION},
                                                             {"SYNOPSIS", WebSynopsis(web)},
                                                             {"OPTIONS", WebOptions(web)}}));
  } catch (const std::exception& e) {
    std::cerr << "man_pages: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
