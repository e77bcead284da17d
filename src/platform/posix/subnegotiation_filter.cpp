/*
 * Copies a telnet stream while holding back each subnegotiation until its end, then passes it on
 * whole or drops it. The state is kept between calls, so a sequence may be split anywhere across
 * buffers. Other commands and data go through unchanged.
 */
#include "platform/posix/subnegotiation_filter.h"

namespace nimb {

namespace {

// The telnet bytes that matter here (RFC 854).
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kIac = 255;

void Append(std::string& out, std::uint8_t byte) {
  out += static_cast<char>(byte);
}

}  // namespace

void SubnegotiationFilter::Filter(const std::uint8_t* bytes, std::size_t n, std::string& out) {
  for (std::size_t i = 0; i < n; ++i) Take(bytes[i], out);
}

void SubnegotiationFilter::Take(std::uint8_t byte, std::string& out) {
  switch (state_) {
    case State::kData:
      // An IAC is held back until the next byte tells whether a subnegotiation begins.
      if (byte == kIac) {
        state_ = State::kCommand;
      } else {
        Append(out, byte);
      }
      break;
    case State::kCommand:
      Command(byte, out);
      break;
    // The option byte is copied unexamined; read as data, a 255 here would pass for the start of a
    // command.
    case State::kOption:
      Append(out, byte);
      state_ = State::kData;
      break;
    case State::kSubOption:
      option_ = byte;
      Append(held_, byte);
      dataLength_ = 0;
      tooLong_ = false;
      state_ = State::kSubData;
      break;
    case State::kSubData:
      if (byte == kIac) {
        state_ = State::kSubCommand;
      } else {
        SubData(byte);
      }
      break;
    case State::kSubCommand:
      if (byte == kIac) {
        // An escaped 255 is one byte of data.
        SubData(kIac);
        // The held copy keeps both 255s, so it goes out still escaped, though the pair counts as
        // one byte of data.
        if (!tooLong_) Append(held_, kIac);
        state_ = State::kSubData;
      } else if (byte == kSe) {
        // With no enabled_ check set, every subnegotiation is dropped. An overlong one has already
        // lost its held bytes, so passing it would send a stray IAC SE.
        if (!tooLong_ && enabled_ && enabled_(option_)) {
          out += held_;
          Append(out, kIac);
          Append(out, kSe);
        }
        held_.clear();
        state_ = State::kData;
      } else {
        // A command cut the subnegotiation off: it goes, the command stays.
        held_.clear();
        // Another IAC SB here starts a fresh subnegotiation.
        Command(byte, out);
      }
      break;
  }
}

void SubnegotiationFilter::Command(std::uint8_t byte, std::string& out) {
  if (byte == kSb) {
    held_.clear();
    Append(held_, kIac);
    Append(held_, kSb);
    state_ = State::kSubOption;
    return;
  }
  Append(out, kIac);
  Append(out, byte);
  // 251 to 254 are followed by an option byte; other commands, the escaped 255 included, end here.
  state_ = byte >= kWill && byte <= kDont ? State::kOption : State::kData;
}

void SubnegotiationFilter::SubData(std::uint8_t byte) {
  if (tooLong_) return;
  // Exactly kLongestData bytes still fit; one more discards the whole subnegotiation, and the rest
  // is skipped up to its end.
  if (++dataLength_ > kLongestData) {
    tooLong_ = true;
    held_.clear();
    return;
  }
  Append(held_, byte);
}

}  // namespace nimb
