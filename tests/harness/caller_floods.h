// What a hostile caller sends: a piece repeated to a size, every byte value, a telnet option
// storm.
#pragma once

#include <cstddef>
#include <string>

namespace nimb::test {

inline std::string Repeated(const std::string& piece, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size) bytes += piece;
  return bytes;
}

inline std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// IAC DO, DONT, WILL and WONT for every option in turn: the door refuses each option it does
// not take once, and agrees to none it did not ask for.
inline std::string OptionStorm() {
  std::string storm;
  for (int option = 0; option < 256; ++option) {
    for (const int verb : {253, 254, 251, 252}) {
      storm += {'\xFF', static_cast<char>(verb), static_cast<char>(option)};
    }
  }
  return storm;
}

}  // namespace nimb::test
