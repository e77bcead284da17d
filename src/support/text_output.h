// Where the door's text goes: the standard output, which reaches the local screen and, once the
// framework runs, the caller too. Lower layers that write messages get this and nothing else.
#pragma once

#include <string_view>

namespace nimb {

class TextOutput {
 public:
  virtual void Write(std::string_view text) = 0;
  void WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n");
  }
  // A line the sysop must also find in the board's logs (stderr): written as any other and
  // copied there, once.
  virtual void WriteAlert(std::string_view line) = 0;

 protected:
  ~TextOutput() = default;
};

}  // namespace nimb
