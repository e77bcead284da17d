// The caller's telnet input: the subnegotiation filter alone, fed in pieces with options
// enabled as the input says, and then the whole telnet line (libtelnet behind the filter) on a
// connected socket pair, the input arriving in pieces between looks at the line. The door's
// answers to negotiation are read off the other end so that the socket never fills.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/posix/subnegotiation_filter.h"
#include "platform/posix/telnet_line.h"

namespace {

void FilterAlone(nimb::fuzz::FuzzInput& input) {
  std::bitset<256> enabled;
  for (int k = 0; k < 4; ++k) enabled.set(input.Byte());
  // The negotiation admitted: of the options the input names, for every verb.
  std::bitset<256> admitted;
  for (int k = 0; k < 4; ++k) admitted.set(input.Byte());
  nimb::SubnegotiationFilter filter(
      [&](std::uint8_t option) { return enabled.test(option); },
      [&](std::uint8_t, std::uint8_t option) { return admitted.test(option); });
  std::string out;
  std::size_t fed = 0;
  while (!input.Empty()) {
    const std::string_view piece = input.Piece();
    fed += piece.size();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
    for (std::size_t left = piece.size(); left > 0;) {
      const std::size_t taken = filter.Filter(bytes, left, out);
      nimb::fuzz::Require(taken > 0 && taken <= left, "the filter took no byte or too many");
      bytes += taken;
      left -= taken;
    }
    nimb::fuzz::Require(out.size() <= fed, "the filter made bytes up");
  }
}

void Drain(int fd) {
  char sink[4096];
  while (read(fd, sink, sizeof sink) > 0) {
  }
}

void ThroughTheLine(nimb::fuzz::FuzzInput& input) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return;
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  const auto protocol =
      input.Flag() ? nimb::TelnetLine::Protocol::kRaw : nimb::TelnetLine::Protocol::kTelnet;
  {
    nimb::TelnetLine line(ends[1], protocol);
    if (line.Init(0) == nimb::kFossilSignature) {
      while (!input.Empty()) {
        const std::string_view piece = input.Piece();
        if (write(ends[0], piece.data(), piece.size()) < 0) break;
        while (line.Status() & nimb::kStatusDataWaiting) line.Receive();
        if (input.Byte() == 0xFF) line.Transmit(0xFF);
        line.Flush();
        Drain(ends[0]);
      }
      line.Deinit();
    }
  }
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput alone(data, size);
  FilterAlone(alone);
  nimb::fuzz::FuzzInput whole(data, size);
  ThroughTheLine(whole);
  return 0;
}
