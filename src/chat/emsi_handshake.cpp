/*
 * Sends a request packet, then polls the line, gathering upper-cased reply bytes into a buffer
 * that starts at a star or is empty. Each pass takes one byte or idles for a tick. A refusal or a
 * timeout uses up one try and either triggers a resend or ends the exchange.
 */
#include "chat/emsi_handshake.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/waits.h"
#include "support/short_str.h"
#include "support/text.h"
#include "support/text_output.h"
#include "terminal/comm_port.h"

namespace nimb {

namespace {

// Exactly the length of an ACK or NAK packet, its carriage return included, so the whole buffer
// can be compared with either.
constexpr std::size_t kReplyLength = 15;
constexpr std::uint32_t kMillisecondsPerTick = 55;

}  // namespace

bool EmsiHandshake::Exchange(bool enter) {
  TextOutput& out = parts_.out;
  CommPort& port = parts_.port;
  Clock& clock = parts_.clock;
  out.Write(":\b \b");
  int tries = 0;
  ShortStr reply = ShortStr::WithCapacity(kReplyLength);
  bool send = true;
  bool done = false;
  std::uint32_t sentAt = 0;
  while (!done) {
    if (send) {
      out.Write(enter ? kEmsiChatRequest : kEmsiLeaveChatRequest);
      sentAt = clock.Ticks();
      send = false;
    }
    const bool arrived = port.ByteWaiting();
    if (arrived) {
      // A byte beyond the 15 held is dropped; noise before a packet's "*" goes.
      reply.push_back(UpCaseChar(static_cast<char>(port.ReceiveByte())));
      // Without a star, find returns npos, which std::min turns into the size: substr then gives
      // an empty text instead of throwing.
      const std::size_t star = reply.view().find('*');
      const ShortStr fromStar(reply.view().substr(std::min(star, reply.size())));
      reply = fromStar;
      if (reply == kEmsiAck) done = true;
    }
    const std::uint32_t now = clock.Ticks();
    // The tick count starts again at midnight: that too ends the wait.
    const bool timedOut = now - sentAt > kEmsiReplyTicks || now < sentAt;
    if (timedOut || reply == kEmsiNak) {
      reply.clear();
      ++tries;
      if (tries >= kEmsiRequests) {
        done = true;
      } else {
        send = true;
      }
    } else if (!arrived && !done) {
      // Idling only when no byte came lets a burst be read without pauses.
      parts_.waits.Idle(kMillisecondsPerTick);
    }
  }
  // Giving up clears the reply first, so a third failed try returns false.
  return reply == kEmsiAck;
}

}  // namespace nimb
