/*
 * Runs a telnet stream byte by byte through a state machine. Filter feeds Take, which hands the
 * byte after an IAC to Command and subnegotiation data to SubData. Bytes whose fate is open wait
 * in held_, verb_ or the state itself, so a call may consume input and append nothing.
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

std::size_t SubnegotiationFilter::Filter(const std::uint8_t* bytes, std::size_t n,
                                         std::string& out) {
  for (std::size_t i = 0; i < n; ++i) {
    if (Take(bytes[i], out) && admit_) return i + 1;
  }
  return n;
}

bool SubnegotiationFilter::Take(std::uint8_t byte, std::string& out) {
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
    case State::kOption:
      state_ = State::kData;
      // Nothing of the negotiation has been appended yet, so leaving here drops all three bytes,
      // and false lets Filter go on.
      if (admit_ && !admit_(verb_, byte)) break;
      Append(out, kIac);
      Append(out, verb_);
      Append(out, byte);
      return true;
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
        // SubData counted and stored one IAC; the second keeps the escape intact in held_. If
        // SubData just went over the limit, held_ must stay empty.
        if (!tooLong_) Append(held_, kIac);
        state_ = State::kSubData;
      } else if (byte == kSe) {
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
        // The byte is read as if its IAC stood outside: SB opens a new subnegotiation, WILL waits
        // for its option.
        Command(byte, out);
      }
      break;
  }
  return false;
}

void SubnegotiationFilter::Command(std::uint8_t byte, std::string& out) {
  if (byte == kSb) {
    held_.clear();
    Append(held_, kIac);
    Append(held_, kSb);
    state_ = State::kSubOption;
    return;
  }
  if (byte >= kWill && byte <= kDont) {
    // Held until its option shows whether it passes.
    verb_ = byte;
    state_ = State::kOption;
    return;
  }
  // An escaped 255 (IAC IAC) also ends here and passes as both bytes.
  Append(out, kIac);
  Append(out, byte);
  state_ = State::kData;
}

void SubnegotiationFilter::SubData(std::uint8_t byte) {
  if (tooLong_) return;
  // Byte 1024 is still kept; byte 1025 discards everything held, and the rest is swallowed until a
  // command ends it.
  if (++dataLength_ > kLongestData) {
    tooLong_ = true;
    held_.clear();
    return;
  }
  Append(held_, byte);
}

}  // namespace nimb
