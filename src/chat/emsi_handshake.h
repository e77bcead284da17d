// The IEMSI chat handshake: the request that asks the caller's terminal to enter (or leave) its
// own chat mode, sent up to three times, each awaiting an acknowledgement for about ten seconds.
// Between looks at the line the door idles on the clock; keys and carrier are not looked at.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {

class Clock;
class CommPort;
class TextOutput;
class Waits;

inline constexpr std::string_view kEmsiChatRequest = "**EMSI_CHTF5D4\r";
inline constexpr std::string_view kEmsiLeaveChatRequest = "**EMSI_TCH3C60\r";
inline constexpr std::string_view kEmsiAck = "**EMSI_ACKA490\r";
inline constexpr std::string_view kEmsiNak = "**EMSI_NAKEEC3\r";
// The wait for one reply, about 10 seconds, and the requests sent at most.
inline constexpr std::uint32_t kEmsiReplyTicks = 182;
inline constexpr int kEmsiRequests = 3;

class EmsiHandshake {
 public:
  // The request goes through the standard output (it shows locally too); the reply comes from
  // the caller's line, timed by the clock, with the waits in between.
  struct Parts {
    TextOutput& out;
    CommPort& port;
    Clock& clock;
    Waits& waits;
  };
  explicit EmsiHandshake(const Parts& parts) : parts_(parts) {}

  // EmsiChatHandshake: true when the terminal acknowledged. `enter` asks for the chat mode,
  // otherwise for leaving it.
  bool Exchange(bool enter);

 private:
  Parts parts_;
};

}  // namespace nimb
