// The ways nimbtool fails: bad usage (exit code 2), a description that cannot be made into a
// board, a file that cannot be read or written, and a door's console that cannot be attached to
// (all exit code 1).
#pragma once

#include <stdexcept>
#include <string>

namespace nimbtool {

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value of the board description; the message starts with the value's place, "config.Version".
class DescriptionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message names the socket and what it did: no answer, another user's, a refusal.
class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nimbtool
