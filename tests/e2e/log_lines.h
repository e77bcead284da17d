// The lines of the door's logs (ZOMB.LOG, the board's system log) with the run's date and time
// written as placeholders, so that a test compares whole lines.
#pragma once

#include <regex>
#include <string>
#include <vector>

namespace nimb::test {

// Lines ended by CR LF; a last line without its end is marked so.
inline std::vector<std::string> LogLines(const std::string& text) {
  static const std::regex pagerStamp(R"(^\d\d-\d\d-\d\d \d\d:\d\d:\d\d$)");
  static const std::regex systemStamp(R"(^> \d\d-[A-Z][a-z][a-z] \d\d:\d\d:\d\d )");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    line = std::regex_replace(line, pagerStamp, "DD-MM-YY HH:MM:SS");
    line = std::regex_replace(line, systemStamp, "> DD-Mmm HH:MM:SS ");
    if (end == std::string::npos) {
      lines.push_back(line + " (no line end)");
      break;
    }
    lines.push_back(line);
    start = end + 2;
  }
  return lines;
}

// The banner line the pager writes to the board's system log on node `node`.
inline std::string SystemLogBanner(const std::string& node) {
  return "> DD-Mmm HH:MM:SS RA" + node +
         "   [\xC4\xC4\xC4\xCD\xCD[vORNAX^sET zOMBREL pAGER v1.2b]\xCD\xCD\xC4\xC4\xC4]  ";
}

}  // namespace nimb::test
