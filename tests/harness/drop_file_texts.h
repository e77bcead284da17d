// Drop files of today's boards for tests: DOOR.SYS as its lines are numbered, the lines a test
// names given, every other line a filler the readers skip.
#pragma once

#include <map>
#include <string>

namespace nimb::test {

inline std::string DoorSysText(const std::map<int, std::string>& lines, int count = 52) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto given = lines.find(n);
    text += given == lines.end() ? "0" : given->second;
    text += "\r\n";
  }
  return text;
}

}  // namespace nimb::test
