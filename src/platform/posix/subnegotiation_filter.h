// The caller's telnet stream with the subnegotiations the door never agreed to taken out, before
// it reaches the telnet library (which would act on some of them, COMPRESS2 starting to inflate
// the stream, whether or not the option was agreed). An IAC SB ... IAC SE passes whole when its
// option is enabled and its data (an escaped IAC counted once) holds at most kLongestData bytes;
// any other is dropped whole, and so is one that a command cuts off before its IAC SE. A
// negotiation (IAC WILL, WONT, DO or DONT and its option) passes whole when the line admits it,
// and is dropped whole otherwise. Everything else passes as it came. The state carries over
// from one piece of the stream to the next, so a subnegotiation may arrive split over any
// number of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace nimb {

class SubnegotiationFilter {
 public:
  static constexpr std::size_t kLongestData = 1024;
  // Whether an option is enabled (on either side) at the moment its subnegotiation ends.
  using Enabled = std::function<bool(std::uint8_t option)>;
  // Whether a negotiation passes, asked once its option byte has come; none given: every one.
  using Admit = std::function<bool(std::uint8_t verb, std::uint8_t option)>;

  explicit SubnegotiationFilter(Enabled enabled, Admit admit = {})
      : enabled_(std::move(enabled)), admit_(std::move(admit)) {}

  // Appends to `out` what of the next n bytes of the stream passes, and answers how many it
  // took: all of them, except that with an admission it stops behind a negotiation that
  // passes, so that the library acts on it before the next one is admitted.
  std::size_t Filter(const std::uint8_t* bytes, std::size_t n, std::string& out);

 private:
  enum class State {
    kData,
    kCommand,     // after IAC
    kOption,      // after IAC WILL/WONT/DO/DONT
    kSubOption,   // after IAC SB
    kSubData,     // inside a subnegotiation
    kSubCommand,  // after IAC inside a subnegotiation
  };

  // Answers true when the byte ended a negotiation that passed.
  bool Take(std::uint8_t byte, std::string& out);
  void Command(std::uint8_t byte, std::string& out);
  void SubData(std::uint8_t byte);

  Enabled enabled_;
  Admit admit_;
  State state_ = State::kData;
  std::uint8_t verb_ = 0;  // of the negotiation whose option comes next
  std::uint8_t option_ = 0;
  std::size_t dataLength_ = 0;
  bool tooLong_ = false;
  std::string held_;  // the subnegotiation so far, as it came
};

}  // namespace nimb
