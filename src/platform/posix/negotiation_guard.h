// Which of the caller's telnet negotiation (IAC WILL, WONT, DO, DONT and an option) reaches the
// telnet library, which answers it, and the options in effect on each side as the library
// reports them. A request for an option already in effect gets no answer (RFC 1143), nor does
// one the door has refused once already; and an option whose state has changed kMostChanges
// times in a call is negotiated no further. So however long a caller negotiates, the door
// answers a bounded few requests (one refusal per option and side, a few changes of the options
// it takes), and its own output never queues behind its answers.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>

namespace nimb {

class NegotiationGuard {
 public:
  // The telnet verbs (RFC 854).
  static constexpr std::uint8_t kWill = 251;
  static constexpr std::uint8_t kWont = 252;
  static constexpr std::uint8_t kDo = 253;
  static constexpr std::uint8_t kDont = 254;
  // How often one option may change its state in a call.
  static constexpr int kMostChanges = 8;

  // What the door takes: `ours` the options it enables on its side when asked (DO), `theirs`
  // those it lets the caller enable (WILL); the library is told the same.
  NegotiationGuard(std::bitset<256> ours, std::bitset<256> theirs)
      : takesOurs_(ours), takesTheirs_(theirs) {}

  // Whether IAC `verb` `option` from the caller goes on to the library.
  bool Admit(std::uint8_t verb, std::uint8_t option);
  // The library's report that `option` is now on or off: `verb` WILL or WONT for the caller's
  // side, DO or DONT for the door's.
  void Changed(std::uint8_t verb, std::uint8_t option);

  bool Ours(std::uint8_t option) const { return ours_.test(option); }
  bool Theirs(std::uint8_t option) const { return theirs_.test(option); }
  // In effect on either side (its subnegotiation then counts).
  bool Enabled(std::uint8_t option) const { return Ours(option) || Theirs(option); }

 private:
  // A request to enable `option` on a side: passed once while the door would refuse it, and
  // never while it is in effect.
  bool AdmitEnable(std::uint8_t option, const std::bitset<256>& takes, const std::bitset<256>& on,
                   std::bitset<256>& refused);

  std::bitset<256> takesOurs_;
  std::bitset<256> takesTheirs_;
  std::bitset<256> ours_;
  std::bitset<256> theirs_;
  std::bitset<256> refusedOurs_;
  std::bitset<256> refusedTheirs_;
  std::array<std::uint8_t, 256> changes_{};
};

}  // namespace nimb
