// The caller at the far end of the door's line: a pty (a modem line) or a socket the door
// inherits (a telnet connection). Everything the door sends is read as it comes, so the door
// never waits on a full line, and shown on the caller's terminal (libvterm); a test waits for
// what the caller must see, and types. On a telnet connection the caller answers the door's
// negotiation as a telnet client does: binary and suppress-go-ahead both ways, the door's echo.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "harness/caller_screen.h"
#include "harness/wait.h"

namespace nimb::test {

class CallerLine {
 public:
  enum class Kind { Pty, TelnetSocket, Stdio };

  explicit CallerLine(Kind kind = Kind::Pty);
  // The caller's end of a connection the door made itself (to a socket of the test's), or of a
  // socket pair whose other end the door inherits, which the line takes over; DoorSetting() is
  // then empty.
  CallerLine(Kind kind, int callerEnd);
  // A caller on the door's standard streams: what the door writes is read from `fromDoor`, the
  // keys go to `toDoor`; the line takes both over.
  CallerLine(int fromDoor, int toDoor);
  ~CallerLine();
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // The line as NIMB_COM<n> names it: the pty's device, or fd:N for the inherited socket.
  const std::string& DoorSetting() const { return setting_; }
  // The door's end of the socket, which the door inherits (-1 on a pty or stdio).
  int DoorEnd() const { return kind_ == Kind::TelnetSocket ? doorEnd_ : -1; }

  // The caller's terminal takes UTF-8 (a door started with --charset utf-8): from now on what
  // arrives reaches the screen as it is, each piece cut after its last whole character.
  void TakeUtf8();

  bool Type(std::string_view bytes);

  // Every byte received so far, telnet commands included.
  std::string Received() const;
  ScreenRows Rows() const;
  ScreenCells Cells() const;

  // Waits until the bytes received hold `text`.
  bool WaitForText(std::string_view text, const Deadline& deadline = Deadline());
  // Waits until the caller's screen satisfies `shown`.
  bool WaitForScreen(const std::function<bool(const CallerScreen&)>& shown,
                     const Deadline& deadline = Deadline());

  // Waits until the caller's screen is `expected` (trailing blanks aside).
  bool WaitForRows(const ScreenRows& expected, const Deadline& deadline = Deadline());

  // Waits until the line has ended at the door's side (end of file, a hang-up): the door has
  // let the caller go.
  bool WaitForTheEnd(const Deadline& deadline = Deadline());

  // The caller goes away: stops listening and closes the caller's end (a pty's master hangs
  // up, a socket is closed), keeping what was received. Nothing can be typed afterwards.
  void HangUp();

  // Once the door has ended: lets go of the door's end of the line, and keys still being typed,
  // which no one will read, are given up (Type returns false) rather than wait for a reader.
  void ReleaseDoorEnd();

  // Once the door has ended: stops listening and takes in what it left on the line, so that
  // Received() and the screen hold all it sent.
  void ReadToTheEnd();

 private:
  bool Open();
  void StartListening();
  void CloseAll();
  void Listen();
  void Take(const char* bytes, std::size_t size);
  // Feeds the screen what arrived, as CP437 or as whole UTF-8 characters.
  void Show(const std::string& data);
  // The data bytes of a telnet stream; the answers to the door's negotiation go to `answers`.
  std::string TelnetData(std::string_view bytes, std::string& answers);
  void StopListening();

  Kind kind_;
  int fd_ = -1;       // the caller's end
  int typeFd_ = -1;   // where the caller's keys go: the same end, or the door's input on stdio
  int doorEnd_ = -1;  // the pty's slave, kept open so the master never reads a hang-up before
                      // the door opens it; or the socket's end the door inherits
  int wake_[2] = {-1, -1};
  std::string setting_;
  mutable std::mutex mutex_;
  std::mutex typing_;  // the test's keys and the telnet answers never interleave
  std::atomic<bool> doorReleased_ = false;  // keys typed from now on are given up
  std::condition_variable changed_;
  std::string received_;
  bool ended_ = false;  // the line ended at the door's side
  CallerScreen screen_;
  bool utf8_ = false;
  std::string partialCharacter_;  // a UTF-8 character's first bytes, until the rest comes
  int telnetState_ = 0;
  unsigned char telnetVerb_ = 0;
  std::set<std::pair<unsigned char, unsigned char>> answered_;  // (verb, option) answered once
  std::thread listener_;
};

}  // namespace nimb::test
