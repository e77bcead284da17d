// The caller on a connected stream socket that the board hands down as a descriptor: speaking
// telnet through libtelnet (binary mode asked for both ways, 0xFF doubled on the wire, the
// caller's commands and negotiation kept out of the data, CR LF and CR NUL taken as CR, the
// subnegotiations of options not agreed and overlong ones dropped before libtelnet, and so is
// negotiation the door would only answer again: NegotiationGuard), or
// raw, the bytes as they are. A socket the board hands down stays the board's: the descriptor
// is never closed; one the door connected itself is closed when the line goes. Deinit releases
// it (the blocking mode it was found in put back, nothing read from it) and a
// later Init takes it back as it was: the telnet state (binary mode, the options agreed) lasts
// for the whole run, so the caller is negotiated with once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/posix/negotiation_guard.h"
#include "platform/posix/posix_line.h"
#include "platform/posix/subnegotiation_filter.h"

struct telnet_t;
union telnet_event_t;

namespace nimb {

class TelnetLine final : public PosixLine {
 public:
  enum class Protocol { kTelnet, kRaw };

  TelnetLine(int fd, Protocol protocol, StopCheck stopped = {},
             LineOwner owner = LineOwner::kBoard);
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  // Takes the descriptor over (non-blocking, close-on-exec) and, the first time, for telnet,
  // sends IAC WILL BINARY, IAC DO BINARY, IAC WILL SGA and IAC WILL ECHO. Answers 0 when the
  // descriptor is not an open, connected stream socket.
  std::uint16_t Init(int port) override;
  // Releases the descriptor without closing it or shutting the connection down.
  void Deinit() override;
  // Lowering DTR hangs up: the connection is shut down both ways.
  void SetDtr(bool raised) override;
  // Drops what is queued here; what the socket holds is on its way.
  void PurgeOutput() override;
  // Sends IAC BRK when the break begins (telnet only).
  void Break(bool on) override;
  int WaitDescriptor() const override { return open_ ? fd_ : -1; }
  LineKind Kind() const override {
    return protocol_ == Protocol::kTelnet ? LineKind::kTelnet : LineKind::kRawSocket;
  }
  void ShareWithProgram(bool shared) override;
  int ProgramDescriptor() const override { return open_ ? fd_ : -1; }

 protected:
  std::uint16_t LookAtLine() override;
  bool WaitUntilSent() override;
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override;

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void FillReceive() override;
  // The caller's telnet bytes through the filter to the library.
  void TakeTelnet(const std::uint8_t* bytes, std::size_t n);
  void Negotiate();
  void Deliver(const char* bytes, std::size_t n);
  void Negotiated(const telnet_event_t& event);
  void SendToPeer(const char* bytes, std::size_t n);
  void WriteWithPatience(const char* bytes, std::size_t n);
  // Answers to the caller's negotiation, made while its bytes are read, are never waited for:
  // what the socket does not take at once is held (a reply begun is always finished), up to
  // kHeldReplyLimit bytes, beyond which a caller who reads nothing gets no more answers. The
  // held bytes go out before anything else is sent.
  void HoldReply(const char* bytes, std::size_t n);
  void SendHeldReplies();
  // Writes the held answers out, as the door's own output is written.
  void WriteHeldReplies();
  void SendTelnet(const std::uint8_t* bytes, std::size_t n);

  int fd_;
  Protocol protocol_;
  LineOwner owner_;
  bool open_ = false;     // the door uses the descriptor
  bool started_ = false;  // it did once: the telnet state and what was received are kept
  bool foundNonBlocking_ = false;
  telnet_t* telnet_ = nullptr;
  bool lost_ = false;
  // Set when a signal ended a send: the rest of that write is dropped.
  bool abandoned_ = false;
  bool afterCr_ = false;
  // The caller agreed to take binary from us; until then a lone CR goes out as CR NUL.
  bool binaryOut_ = false;
  // The options in effect on our side and on the caller's, and which of the caller's
  // negotiation the library sees.
  NegotiationGuard guard_;
  SubnegotiationFilter filter_{
      [this](std::uint8_t option) { return guard_.Enabled(option); },
      [this](std::uint8_t verb, std::uint8_t option) { return guard_.Admit(verb, option); }};
  std::string filtered_;
  static constexpr std::size_t kHeldReplyLimit = 1024;
  bool receiving_ = false;  // libtelnet is taking in the caller's bytes
  std::string heldReplies_;
};

}  // namespace nimb
