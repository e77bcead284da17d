// nimbtool check: what a door started on a board will find there, said in plain words. The
// board and door directories are read with the door's own readers, so what the check says is
// what the door does.
#pragma once

#include <string>
#include <vector>

namespace nimbtool {

struct CheckReport {
  // One line each: a fact the door will find, a mistake ("PROBLEM: ..."), or what works but
  // should not stay so ("WARNING: ...").
  std::vector<std::string> lines;
  int problems = 0;

  void Fact(const std::string& line) { lines.push_back(line); }
  void Warning(const std::string& line) { lines.push_back("WARNING: " + line); }
  void Problem(const std::string& line) { Problem(std::vector<std::string>{line}); }
  // One mistake the door says in several lines (its message, then the plain line): a PROBLEM
  // line each.
  void Problem(const std::vector<std::string>& said) {
    for (const std::string& line : said) lines.push_back("PROBLEM: " + line);
    ++problems;
  }
};

// What the board's menu line gives the door, as zombrel takes it: empty for not given.
struct CheckCommandLine {
  std::string dropFile;  // --dropfile PATH (else NIMB_DROPFILE)
  std::string line;      // --line LINE
  std::string charset;   // --charset SET (else NIMB_CHARSET)
};

// Looks at the board in `boardDir` (a node's directory, where the board starts the door) and at
// the door directory `doorDir` (empty: NIMB_DOORDIR, else the program's own), with the options
// of the door's command line. Changes the current directory to `boardDir`, as the board would.
CheckReport CheckBoard(const std::string& boardDir, const std::string& doorDir,
                       const CheckCommandLine& commandLine = {});

}  // namespace nimbtool
