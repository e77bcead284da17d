// The caller on an inherited socket: a real socket pair, the door's end handed to the line as
// the board would hand it down, the caller's end read raw or through a libtelnet peer.
#include "platform/posix/telnet_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/line_io.h"

namespace nimb {
namespace {

using test::ReadUpTo;
using test::ReceiveFromLine;
using test::TransmitString;

using namespace std::string_literals;

// Only so that a broken line cannot hang the test run; nothing is timed.
constexpr int kGenerousMs = 5000;

// IAC WILL BINARY, IAC DO BINARY, IAC WILL SGA, IAC WILL ECHO.
const std::string kDoorNegotiation = "\xff\xfb\x00\xff\xfd\x00\xff\xfb\x03\xff\xfb\x01"s;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text += static_cast<char>(byte);
  return text;
}

void WriteString(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// What arrives on `fd` until it ends with `end` (or nothing more comes).
std::string ReadUntilItEndsWith(int fd, const std::string& end) {
  std::string got;
  while (!got.ends_with(end)) {
    pollfd in{fd, POLLIN, 0};
    std::array<char, 4096> chunk{};
    if (poll(&in, 1, kGenerousMs) <= 0) break;
    const ssize_t n = read(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    got.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return got;
}

// A socket pair: `board` is the end the board keeps, the line gets its own duplicate of it;
// `peer` is the caller's end.
class Connection {
 public:
  explicit Connection(TelnetLine::Protocol protocol = TelnetLine::Protocol::kTelnet) {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    board_ = ends[0];
    peer_ = ends[1];
    doorFd_ = dup(board_);
    line_ = std::make_unique<TelnetLine>(doorFd_, protocol);
  }
  // The line never closes the descriptor it was handed; the board's process ends with it.
  ~Connection() {
    line_.reset();
    close(doorFd_);
    ClosePeer();
    close(board_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open() { return line_->Init(0) == kFossilSignature; }
  TelnetLine& line() { return *line_; }
  int board() const { return board_; }
  int peer() const { return peer_; }
  int doorFd() const { return doorFd_; }
  void ClosePeer() {
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
  }

 private:
  int board_ = -1;
  int peer_ = -1;
  int doorFd_ = -1;
  std::unique_ptr<TelnetLine> line_;
};

// The caller's telnet client: takes binary both ways, suppress-go-ahead and the door's echo.
class TelnetPeer {
 public:
  explicit TelnetPeer(int fd) : fd_(fd) {
    static const telnet_telopt_t kOptions[] = {
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
        {-1, 0, 0},
    };
    telnet_ = telnet_init(kOptions, &TelnetPeer::OnEvent, 0, this);
  }
  ~TelnetPeer() { telnet_free(telnet_); }
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  // Takes in what the door sends until `done` holds (or nothing more comes).
  void PumpUntil(const std::function<bool()>& done) {
    while (!done()) {
      pollfd in{fd_, POLLIN, 0};
      if (poll(&in, 1, kGenerousMs) <= 0) return;
      std::array<char, 4096> chunk{};
      const ssize_t n = read(fd_, chunk.data(), chunk.size());
      if (n <= 0) return;
      telnet_recv(telnet_, chunk.data(), static_cast<std::size_t>(n));
    }
  }
  std::string data;
  // (event, option) of each negotiation the door's side asked for.
  std::vector<std::pair<int, int>> negotiation;

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    auto& peer = *static_cast<TelnetPeer*>(self);
    switch (event->type) {
      case TELNET_EV_DATA:
        peer.data.append(event->data.buffer, event->data.size);
        break;
      case TELNET_EV_SEND:
        WriteString(peer.fd_, std::string(event->data.buffer, event->data.size));
        break;
      case TELNET_EV_WILL:
      case TELNET_EV_WONT:
      case TELNET_EV_DO:
      case TELNET_EV_DONT:
        peer.negotiation.emplace_back(event->type, event->neg.telopt);
        break;
      default:
        break;
    }
  }

  int fd_;
  telnet_t* telnet_;
};

TEST(TelnetLineNegotiation, TheDoorAsksForBinarySuppressGoAheadAndEchoAtInit) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  EXPECT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
}

TEST(TelnetLineNegotiation, ATelnetClientAgreesAndNothingFurtherIsAsked) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  TelnetPeer peer(connection.peer());
  peer.PumpUntil([&] { return peer.negotiation.size() == 4; });
  const std::vector<std::pair<int, int>> asked = {
      {TELNET_EV_WILL, TELNET_TELOPT_BINARY},
      {TELNET_EV_DO, TELNET_TELOPT_BINARY},
      {TELNET_EV_WILL, TELNET_TELOPT_SGA},
      {TELNET_EV_WILL, TELNET_TELOPT_ECHO},
  };
  EXPECT_EQ(peer.negotiation, asked);
  // The client's answers are taken in; the door answers none of them again, so the next byte
  // on the wire is the door's own.
  connection.line().Refresh();
  TransmitString(connection.line(), "Z");
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 1), "Z");
}

TEST(TelnetLineNegotiation, OptionsTheDoorDoesNotKnowAreRefused) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  WriteString(connection.peer(), Bytes({TELNET_IAC, TELNET_DO, TELNET_TELOPT_NAWS, TELNET_IAC,
                                        TELNET_WILL, TELNET_TELOPT_TTYPE}));
  pollfd in{connection.line().WaitDescriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&in, 1, kGenerousMs), 1);
  connection.line().Refresh();
  EXPECT_FALSE(connection.line().Status() & kStatusDataWaiting);
  EXPECT_EQ(ReadUpTo(connection.peer(), 6), Bytes({TELNET_IAC, TELNET_WONT, TELNET_TELOPT_NAWS,
                                                   TELNET_IAC, TELNET_DONT, TELNET_TELOPT_TTYPE}));
}

TEST(TelnetLineData, AnFFByteIsDoubledOnTheWireAndReceivedOnce) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  TransmitString(connection.line(), Bytes({'A', 0xff, 'B', 0xff, 0xff}));
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 8), Bytes({'A', 0xff, 0xff, 'B', 0xff, 0xff, 0xff, 0xff}));

  WriteString(connection.peer(), Bytes({'x', 0xff, 0xff, 'y', 0xff, 0xff, 0xff, 0xff, '!'}));
  const std::string received = Bytes({'x', 0xff, 'y', 0xff, 0xff, '!'});
  EXPECT_EQ(ReceiveFromLine(connection.line(), received.size()), received);
}

// Each row ends with "!", so that a byte that slipped through would show before it.
TEST(TelnetLineData, CommandsAndNegotiationFromTheCallerAreNotData) {
  const struct {
    const char* what;
    std::string between;
  } cases[] = {
      {"NOP", Bytes({TELNET_IAC, TELNET_NOP})},
      {"AYT", Bytes({TELNET_IAC, TELNET_AYT})},
      {"BRK", Bytes({TELNET_IAC, TELNET_BREAK})},
      {"GA", Bytes({TELNET_IAC, TELNET_GA})},
      {"IP", Bytes({TELNET_IAC, TELNET_IP})},
      {"DO NAWS", Bytes({TELNET_IAC, TELNET_DO, TELNET_TELOPT_NAWS})},
      {"WILL TTYPE", Bytes({TELNET_IAC, TELNET_WILL, TELNET_TELOPT_TTYPE})},
      {"WONT STATUS", Bytes({TELNET_IAC, TELNET_WONT, TELNET_TELOPT_STATUS})},
      {"DONT TM", Bytes({TELNET_IAC, TELNET_DONT, TELNET_TELOPT_TM})},
      {"agreeing DO BINARY", Bytes({TELNET_IAC, TELNET_DO, TELNET_TELOPT_BINARY})},
      {"SB TTYPE IS xterm", Bytes({TELNET_IAC, TELNET_SB, TELNET_TELOPT_TTYPE, TELNET_TTYPE_IS, 'x',
                                   't', 'e', 'r', 'm', TELNET_IAC, TELNET_SE})},
      {"SB NAWS holding an escaped FF", Bytes({TELNET_IAC, TELNET_SB, TELNET_TELOPT_NAWS, 0, 80,
                                               TELNET_IAC, TELNET_IAC, 24, TELNET_IAC, TELNET_SE})},
      {"several in a row", Bytes({TELNET_IAC, TELNET_NOP, TELNET_IAC, TELNET_NOP, TELNET_IAC,
                                  TELNET_DO, TELNET_TELOPT_SGA})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection;
    ASSERT_TRUE(connection.Open());
    WriteString(connection.peer(), "a" + c.between + "b" + c.between + "!");
    EXPECT_EQ(ReceiveFromLine(connection.line(), 3), "ab!");
  }
}

// Subnegotiations of options the door never agreed to, and overlong ones, are dropped whole
// before the telnet library sees them: a COMPRESS2 start must not switch on decompression of
// what follows, and the tail of a long one must not reach the keys; split over reads too.
TEST(TelnetLineData, SubnegotiationsTheDoorNeverAgreedToAreDroppedWhole) {
  const std::string compress2 =
      Bytes({TELNET_IAC, TELNET_SB, TELNET_TELOPT_COMPRESS2, TELNET_IAC, TELNET_SE});
  const std::string longTerminalType =
      Bytes({TELNET_IAC, TELNET_SB, TELNET_TELOPT_TTYPE, TELNET_TTYPE_IS}) +
      std::string(20000, 'x') + Bytes({TELNET_IAC, TELNET_SE});
  const struct {
    const char* what;
    std::vector<std::string> writes;
  } cases[] = {
      {"COMPRESS2 start", {"a" + compress2 + "bc!"}},
      {"COMPRESS2 start over two reads",
       {"a" + compress2.substr(0, 3), compress2.substr(3) + "bc!"}},
      {"20 KB terminal type", {"a" + longTerminalType + "bc!"}},
      {"20 KB terminal type over reads",
       {"a" + longTerminalType.substr(0, 7000), longTerminalType.substr(7000, 9000),
        longTerminalType.substr(16000) + "bc!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection;
    ASSERT_TRUE(connection.Open());
    std::string received;
    for (const std::string& write : c.writes) {
      WriteString(connection.peer(), write);
      // Each write is read before the next arrives.
      pollfd in{connection.line().WaitDescriptor(), POLLIN, 0};
      ASSERT_EQ(poll(&in, 1, kGenerousMs), 1);
      connection.line().Refresh();
      while (connection.line().Status() & kStatusDataWaiting) {
        received += static_cast<char>(connection.line().Receive());
      }
    }
    received += ReceiveFromLine(connection.line(), 4 - received.size());
    EXPECT_EQ(received, "abc!");
    connection.line().Refresh();
    EXPECT_TRUE(connection.line().Status() & kStatusCarrier);
  }
}

struct CrCase {
  std::string wire;
  std::string data;
};

const CrCase kCrCases[] = {
    {"a\r\nb!"s, "a\rb!"s},   {"a\r\0b!"s, "a\rb!"s}, {"\r\r\n!"s, "\r\r!"s},
    {"\r\n\r\n!"s, "\r\r!"s}, {"a\rb!"s, "a\rb!"s},   {"a\nb!"s, "a\nb!"s},
    {"\r\0\0!"s, "\r\0!"s},   {"\n\r\n!"s, "\n\r!"s}, {"\r\xff\xff\n!"s, "\r\xff\n!"s},
};

TEST(TelnetLineData, CrLfAndCrNulArriveAsCr) {
  for (const auto& c : kCrCases) {
    SCOPED_TRACE(::testing::PrintToString(c.wire));
    Connection connection;
    ASSERT_TRUE(connection.Open());
    WriteString(connection.peer(), c.wire);
    EXPECT_EQ(ReceiveFromLine(connection.line(), c.data.size()), c.data);
  }
}

TEST(TelnetLineData, CrLfArrivesAsCrInBinaryModeToo) {
  for (const auto& c : kCrCases) {
    SCOPED_TRACE(::testing::PrintToString(c.wire));
    Connection connection;
    ASSERT_TRUE(connection.Open());
    TelnetPeer peer(connection.peer());
    peer.PumpUntil([&] { return peer.negotiation.size() == 4; });
    ASSERT_EQ(peer.negotiation.size(), 4u);
    WriteString(connection.peer(), c.wire);
    EXPECT_EQ(ReceiveFromLine(connection.line(), c.data.size()), c.data);
  }
}

TEST(TelnetLineData, TheLfOfACrLfSplitAcrossReadsIsDroppedToo) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  WriteString(connection.peer(), "a\r");
  EXPECT_EQ(ReceiveFromLine(connection.line(), 2), "a\r");
  WriteString(connection.peer(), "\nb");
  EXPECT_EQ(ReceiveFromLine(connection.line(), 1), "b");
}

TEST(TelnetLineData, ALoneCrGoesOutAsCrNulUntilTheCallerTakesBinary) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  TransmitString(connection.line(), "a\rb\r\nc\r");
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 9), "a\r\0b\r\nc\r\0"s);

  // IAC DO BINARY: the caller takes binary from the door.
  WriteString(connection.peer(), "\xff\xfd\x00"s);
  connection.line().Refresh();
  TransmitString(connection.line(), "a\rb\r\n\xff\r");
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 8), "a\rb\r\n\xff\xff\r"s);
}

TEST(TelnetLineControl, BreakSendsIacBrk) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  connection.line().Break(true);
  connection.line().Break(false);
  TransmitString(connection.line(), "Z");
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 3), "\xff\xf3Z"s);
}

TEST(TelnetLineControl, OutputEmptyOnceTheCallerHasTakenEverything) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  connection.line().Refresh();
  EXPECT_TRUE(connection.line().Status() & kStatusOutputEmpty);
  TransmitString(connection.line(), "hello");
  EXPECT_FALSE(connection.line().Status() & kStatusOutputEmpty) << "queued here";
  connection.line().Flush();
  connection.line().Refresh();
  EXPECT_FALSE(connection.line().Status() & kStatusOutputEmpty) << "held by the socket";
  EXPECT_EQ(ReadUpTo(connection.peer(), 5), "hello");
  connection.line().WaitDrained();
  EXPECT_TRUE(connection.line().Status() & kStatusOutputEmpty);
}

TEST(TelnetLineCarrier, AClosedConnectionIsALostCarrier) {
  const struct {
    const char* what;
    std::string lastWords;
    bool shutDownOnly;
  } cases[] = {
      {"closed at once", "", false},
      {"closed after sending", "bye", false},
      {"shut down for writing", "bye", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection;
    ASSERT_TRUE(connection.Open());
    connection.line().Refresh();
    ASSERT_TRUE(connection.line().Status() & kStatusCarrier);
    WriteString(connection.peer(), c.lastWords);
    if (c.shutDownOnly) {
      shutdown(connection.peer(), SHUT_WR);
    } else {
      connection.ClosePeer();
    }
    // What was sent before the end still arrives.
    EXPECT_EQ(ReceiveFromLine(connection.line(), c.lastWords.size() + 1), c.lastWords);
    connection.line().Refresh();
    EXPECT_FALSE(connection.line().Status() & kStatusCarrier);
  }
}

TEST(TelnetLineCarrier, LoweringDtrShutsTheConnectionDownBothWays) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
  connection.line().SetDtr(false);
  EXPECT_FALSE(connection.line().Status() & kStatusCarrier);
  pollfd in{connection.peer(), POLLIN, 0};
  ASSERT_EQ(poll(&in, 1, kGenerousMs), 1);
  char byte = 0;
  EXPECT_EQ(read(connection.peer(), &byte, 1), 0) << "the caller reads end of file";
  EXPECT_EQ(send(connection.peer(), "x", 1, MSG_NOSIGNAL), -1) << "and can no longer send";
  EXPECT_EQ(errno, EPIPE);
}

TEST(TelnetLineCarrier, HangUpEndsABlockedSend) {
  Connection connection;
  int small = 4096;
  ASSERT_EQ(setsockopt(connection.doorFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_TRUE(connection.Open());
  std::thread caller([&] {
    pollfd in{connection.peer(), POLLIN, 0};
    poll(&in, 1, kGenerousMs);  // the door has begun to send
    connection.ClosePeer();
  });
  for (int i = 0; i < (1 << 20); ++i) connection.line().Transmit('x');
  connection.line().WaitDrained();
  caller.join();
  EXPECT_FALSE(connection.line().Status() & kStatusCarrier);
}

// A caller who floods the line with negotiation and reads nothing: the door's answers never
// wait for the line (the blocked-send check is never asked while the caller's bytes are read),
// the data behind the storm arrives, and once the caller reads, what it gets holds whole
// answers only, the door's own output after them.
TEST(TelnetLineNegotiation, AnOptionStormFromACallerWhoReadsNothingHoldsNothing) {
  struct CountingCheck final : BlockedSendCheck {
    bool GiveUpSending(int) override {
      ++asked;
      return true;
    }
    int asked = 0;
  } check;
  Connection connection;
  int small = 4096;
  ASSERT_EQ(setsockopt(connection.doorFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  ASSERT_EQ(setsockopt(connection.peer(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
  connection.line().SetBlockedSendCheck(&check);
  ASSERT_TRUE(connection.Open());
  std::string storm;
  for (int round = 0; round < 16; ++round) {
    for (int option = 100; option < 250; ++option) storm += Bytes({255, 253, option});
  }
  std::thread caller([&] { WriteString(connection.peer(), storm + "z"); });
  EXPECT_EQ(ReceiveFromLine(connection.line(), 1), "z");
  caller.join();
  EXPECT_EQ(check.asked, 0) << "an answer waited for the line";

  TransmitString(connection.line(), "after");
  std::string got;
  std::thread reader([&] { got = ReadUntilItEndsWith(connection.peer(), "after"); });
  connection.line().WaitDrained();
  reader.join();
  ASSERT_TRUE(got.starts_with(kDoorNegotiation));
  ASSERT_TRUE(got.ends_with("after"));
  const std::string answers =
      got.substr(kDoorNegotiation.size(), got.size() - kDoorNegotiation.size() - 5);
  ASSERT_EQ(answers.size() % 3, 0u);
  for (std::size_t at = 0; at < answers.size(); at += 3) {
    EXPECT_EQ(answers.substr(at, 2), Bytes({255, 252})) << "at " << at;  // IAC WONT
  }
}

// A caller who asks again and again for what the door has refused or agreed already: the door
// refuses once, answers nothing further, and what it sends after is its own output; the data
// behind the storm arrives.
TEST(TelnetLineNegotiation, ARequestRefusedOrAgreedOnceIsAnsweredNoMore) {
  const struct {
    const char* what;
    std::string request;
    std::string answers;
  } cases[] = {
      {"WILL ECHO and DO SGA", Bytes({255, 251, 1, 255, 253, 3}), Bytes({255, 254, 1})},
      {"DO an unknown option", Bytes({255, 253, 200}), Bytes({255, 252, 200})},
      {"WILL BINARY, which the door asked for", Bytes({255, 251, 0}), ""},
      // On and off without end: the door follows a few times, then no more.
      {"WILL and WONT SGA", Bytes({255, 251, 3, 255, 252, 3}),
       Bytes({255, 253, 3, 255, 254, 3, 255, 253, 3, 255, 254, 3,
              255, 253, 3, 255, 254, 3, 255, 253, 3, 255, 254, 3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connection connection;
    ASSERT_TRUE(connection.Open());
    ASSERT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size()), kDoorNegotiation);
    std::string storm;
    for (int i = 0; i < 10000; ++i) storm += c.request;
    // The caller reads what the door sends meanwhile, up to the door's own output.
    std::string got;
    std::thread reader([&] { got = ReadUntilItEndsWith(connection.peer(), "after"); });
    std::thread caller([&] { WriteString(connection.peer(), storm + "z"); });
    EXPECT_EQ(ReceiveFromLine(connection.line(), 1), "z");
    caller.join();
    TransmitString(connection.line(), "after");
    connection.line().Flush();
    reader.join();
    EXPECT_EQ(got, c.answers + "after") << got.size() << " bytes";
  }
}

TEST(TelnetLineOwnership, DeinitLeavesTheSocketOpenToTheBoardAsFound) {
  for (const bool foundNonBlocking : {false, true}) {
    SCOPED_TRACE(foundNonBlocking ? "found non-blocking" : "found blocking");
    Connection connection;
    const int flags = fcntl(connection.board(), F_GETFL);
    ASSERT_EQ(fcntl(connection.board(), F_SETFL,
                    foundNonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK),
              0);
    ASSERT_FALSE(fcntl(connection.doorFd(), F_GETFD) & FD_CLOEXEC);
    ASSERT_TRUE(connection.Open());
    // While the door has it: non-blocking, and not inherited by programs the door starts
    // unless it hands them the line.
    EXPECT_TRUE(fcntl(connection.board(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(connection.doorFd(), F_GETFD) & FD_CLOEXEC);
    connection.line().ShareWithProgram(true);
    EXPECT_FALSE(fcntl(connection.doorFd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ((fcntl(connection.board(), F_GETFL) & O_NONBLOCK) != 0, foundNonBlocking);
    connection.line().ShareWithProgram(false);
    EXPECT_TRUE(fcntl(connection.doorFd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(connection.board(), F_GETFL) & O_NONBLOCK);

    connection.line().Deinit();
    EXPECT_NE(fcntl(connection.doorFd(), F_GETFD), -1) << "the descriptor stays open";
    EXPECT_EQ((fcntl(connection.board(), F_GETFL) & O_NONBLOCK) != 0, foundNonBlocking);
    // Not shut down: the board and the caller still talk over it.
    WriteString(connection.peer(), "still here");
    EXPECT_EQ(ReadUpTo(connection.board(), 10), "still here");
    WriteString(connection.board(), "board");
    // The door's negotiation, never read by the caller, comes first.
    EXPECT_EQ(ReadUpTo(connection.peer(), kDoorNegotiation.size() + 5), kDoorNegotiation + "board");
  }
}

// Released for a program and taken back after it: the same socket, nothing read meanwhile, and
// the telnet state as it was, so no second negotiation that a client in binary mode would leave
// unanswered.
TEST(TelnetLineOwnership, TakenBackAfterARelease) {
  Connection connection;
  ASSERT_TRUE(connection.Open());
  TelnetPeer peer(connection.peer());
  peer.PumpUntil([&] { return peer.negotiation.size() == 4; });
  connection.line().Refresh();  // takes in the caller's agreement to binary

  connection.line().Deinit();
  EXPECT_FALSE(fcntl(connection.doorFd(), F_GETFL) & O_NONBLOCK) << "blocking, as found";
  EXPECT_EQ(connection.line().WaitDescriptor(), -1);
  WriteString(connection.peer(), "typed meanwhile");
  connection.line().Refresh();
  EXPECT_FALSE(connection.line().Status() & (kStatusDataWaiting | kStatusCarrier));
  std::array<char, 32> waiting{};
  EXPECT_EQ(recv(connection.doorFd(), waiting.data(), waiting.size(), MSG_PEEK | MSG_DONTWAIT), 15)
      << "nothing was read while released";

  ASSERT_EQ(connection.line().Init(0), kFossilSignature);
  EXPECT_EQ(connection.line().WaitDescriptor(), connection.doorFd());
  EXPECT_TRUE(fcntl(connection.doorFd(), F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(ReceiveFromLine(connection.line(), 15), "typed meanwhile");
  TransmitString(connection.line(), "a\rb");
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 3), "a\rb") << "no negotiation again, a CR in binary";
}

TEST(TelnetLineRaw, BytesPassUntouchedBothWays) {
  Connection connection(TelnetLine::Protocol::kRaw);
  ASSERT_TRUE(connection.Open());
  EXPECT_EQ(connection.line().Kind(), LineKind::kRawSocket);
  // No negotiation, no doubling, no CR NUL.
  TransmitString(connection.line(), "\xff\r\0\n\r"s);
  connection.line().Flush();
  EXPECT_EQ(ReadUpTo(connection.peer(), 5), "\xff\r\0\n\r"s);
  const std::string wire = "\xff\xfb\x01\r\n\r\0\xff\xff"s;
  WriteString(connection.peer(), wire);
  EXPECT_EQ(ReceiveFromLine(connection.line(), wire.size()), wire);
}

}  // namespace
}  // namespace nimb
