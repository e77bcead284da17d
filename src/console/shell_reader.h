// The sysop's text of a shell script read as a POSIX shell (and bash) reads it, one character at
// a time, with the places where inserted values stand marked: the quoting open at each point,
// and whether a value inserted there would be read as code or as an arithmetic expression (whose
// array indexes bash runs): a command substitution, backquotes, a here-document, the arguments
// of eval or trap, (( )), $[ ], let, [[ ]], declare, local, typeset, read, unset, printf -v and
// test -v, a ${var:OFFSET}, an array index, the script of a nested shell (sh -c, su -c), a
// command for ssh or watch, or the name of the command itself. Where bash and sh read the text
// differently ($'...'), every value is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimb {

// A POSIX shell by the name of its file (sh, bash, dash, ksh, zsh, ...), letter case aside.
bool NamesAPosixShell(std::string_view fileName);

class ShellReader {
 public:
  enum class Quote { None, Single, Double };

  // Takes one character of the sysop's text; `next` is the one after it as the shell will see
  // it (0 at the end).
  void Take(char c, char next);
  // An inserted value's reference stands here, inside the current word.
  void TakeInserted();

  Quote quote() const { return quote_; }
  // A backslash of the sysop's waits for the character it escapes.
  bool Escaped() const { return escaped_; }
  // That backslash is taken out of the script.
  void DropEscape() { escaped_ = false; }

  // Why a value inserted here would be run or evaluated; empty when it would not.
  std::string Danger() const;

 private:
  // What a command does with the values in its words.
  enum class CommandKind { Ordinary, RunsCode, Arithmetic, NamesVariables, OptionNames };
  // The part of a ${...} being read.
  enum class BracePart { Name, Index, Word, Offset };
  struct Brace {
    BracePart part = BracePart::Name;
    int depth = 0;  // brackets open in an index
  };

  // $( $(( ${ $[ and what they hold; true when `c` was taken. `afterDollar`: the character
  // before was an unquoted or double-quoted "$".
  bool TakeExpansion(char c, char next, bool afterDollar);
  void TakeUnquoted(char c, char next);
  // A character of the current word's text (after quote removal).
  void Literal(char c);
  void StartWord() { wordStarted_ = true; }
  void EndWord();
  void EndCommand();
  // A whole word the sysop wrote where the command's name may stand.
  void CommandName(const std::string& word);
  bool InsideBraces(BracePart part) const;

  Quote quote_ = Quote::None;
  bool escaped_ = false;
  // Contexts where any value is code.
  bool backquoted_ = false;
  bool afterDollar_ = false;
  int substitutions_ = 0;
  bool hereDocument_ = false;
  int lessThans_ = 0;  // unquoted "<" in a row: two open a here-document
  bool ansiCQuote_ = false;
  char lastUnquoted_ = 0;
  // Arithmetic contexts.
  int arithmetic_ = 0;         // parentheses open in (( ))
  int bracketArithmetic_ = 0;  // brackets open in $[ ]
  bool doubleBracket_ = false;
  std::vector<Brace> braces_;
  int index_ = 0;     // brackets open after a name in the current word
  int compound_ = 0;  // parentheses open in an array assignment, a=( ... )
  // The current word.
  std::string word_;
  bool wordStarted_ = false;
  bool wordInserted_ = false;
  bool wordMayVanish_ = false;  // it holds an unquoted expansion
  char lastLiteral_ = 0;
  bool redirection_ = false;  // the word names a redirection's file
  bool duplication_ = false;  // ... or, after >& or <&, a descriptor
  // The current command.
  bool atCommandName_ = true;
  bool afterPrefix_ = false;  // time, command, exec ... came: their options may follow
  std::string command_;
  CommandKind kind_ = CommandKind::Ordinary;
  bool optionV_ = false;      // printf or test with -v
  bool nestedShell_ = false;  // sh, bash, su ... named in the command
  bool scriptNext_ = false;   // its -c came: the script is the next word that is no option
  bool joined_ = false;       // ssh or watch named in the command
};

}  // namespace nimb
