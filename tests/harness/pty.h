// A pseudo-terminal of the test's own: the master is the far side (the terminal a person
// types on, or the caller's modem), the slave what the code under test uses.
#pragma once

#include <string>
#include <string_view>

#include "harness/wait.h"

namespace nimb::test {

class Pty {
 public:
  // An 80 x 25 terminal; Ok() tells whether the system gave one.
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool Ok() const { return slave_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const std::string& SlaveName() const { return name_; }
  // A descriptor of the slave of its own, for an owner that closes it.
  int OpenSlave() const;

  void Resize(int columns, int rows);
  // Types on the terminal: the bytes reach the slave's input.
  bool Type(std::string_view bytes);
  // The far side goes away: the slave sees a hang-up.
  void CloseMaster();

  // What the slave wrote, up to and including the first `end`, or what came until the deadline.
  std::string ReadThrough(std::string_view end, const Deadline& deadline = Deadline());
  // Everything the slave wrote so far: a marker written behind it on the slave shows the end.
  std::string ReadAll();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

}  // namespace nimb::test
