// A board that waits for the door on a TCP port: the address the setting gives, and the
// connection to a real listening socket on the loopback.
#include "platform/posix/board_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "harness/board_port.h"

namespace nimb {
namespace {

// A host ends at the closing bracket when there is one, so the colons of an IPv6 address are not
// taken for the one before the port: "[fe80::1:2]:23" gives host "fe80::1:2" and port 23. The
// stored host has no brackets. The "raw" ending is matched in either case and sets only the flag,
// never the address.
TEST(BoardAddressParse, WhatEachAddressSays) {
  const struct {
    const char* text;
    std::optional<BoardAddress> address;
    bool raw;
  } cases[] = {
      {"127.0.0.1:5000", BoardAddress{"127.0.0.1", 5000}, false},
      {"127.0.0.1:5000:raw", BoardAddress{"127.0.0.1", 5000}, true},
      {"127.0.0.1:5000:RAW", BoardAddress{"127.0.0.1", 5000}, true},
      {"10.1.2.3:1", BoardAddress{"10.1.2.3", 1}, false},
      {"127.0.0.1:65535", BoardAddress{"127.0.0.1", 65535}, false},
      {"[::1]:2323", BoardAddress{"::1", 2323}, false},
      {"[::1]:2323:raw", BoardAddress{"::1", 2323}, true},
      {"[fe80::1:2]:23", BoardAddress{"fe80::1:2", 23}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedBoardAddress parsed = ParseBoardAddress(c.text);
    EXPECT_EQ(parsed.address, c.address) << parsed.problem;
    EXPECT_EQ(parsed.raw, c.raw);
    EXPECT_EQ(parsed.problem, "");
  }
}

// The expected text is only the start of the problem, so a case may leave out the range that
// follows, as the one for 65536 does. The cases stand at the edges: 0 and 65536 lie just outside
// the port range, a sign or a trailing letter spoils the number, and brackets are refused around
// an IPv4 address.
TEST(BoardAddressParse, AMalformedAddressSaysWhatIsWrongAndTheForm) {
  const struct {
    const char* text;
    const char* problem;
  } cases[] = {
      {"", "no port after the address"},
      {"127.0.0.1", "no port after the address"},
      {"127.0.0.1:", "\"\" is no port number from 1 to 65535"},
      {"127.0.0.1:0", "\"0\" is no port number from 1 to 65535"},
      {"127.0.0.1:65536", "\"65536\" is no port number"},
      {"127.0.0.1:+80", "\"+80\" is no port number"},
      {"127.0.0.1:80x", "\"80x\" is no port number"},
      {"127.0.0.1:5000:cooked", "unknown ending \":cooked\""},
      {"127.0.0.1:5000:raw:more", "unknown ending \":raw:more\""},
      {"localhost:5000", "\"localhost\" is no numeric address"},
      {"bbs.example.org:23", "\"bbs.example.org\" is no numeric address"},
      {"127.0.0.256:23", "\"127.0.0.256\" is no numeric address"},
      {":23", "\"\" is no numeric address"},
      {"[::1:23", "\"[\" without \"]\""},
      {"[::1]23", "no port after the address"},
      {"[127.0.0.1]:23", "\"127.0.0.1\" is no numeric address"},
      {"[]:23", "\"\" is no numeric address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedBoardAddress parsed = ParseBoardAddress(c.text);
    // A good port does not rescue a bad host: "localhost:5000" yields no address at all, not a
    // partly filled one.
    EXPECT_EQ(parsed.address, std::nullopt);
    EXPECT_TRUE(parsed.problem.starts_with(c.problem)) << parsed.problem;
    EXPECT_NE(parsed.problem.find("tcp:127.0.0.1:5000 or tcp:[::1]:5000 (no host names)"),
              std::string::npos)
        << parsed.problem;
  }
}

// Text() puts back the brackets that parsing removed. Without them "::1:23" would itself read as
// an IPv6 address, with no port to be seen.
TEST(BoardAddressParse, TheAddressAsTheSysopWroteIt) {
  EXPECT_EQ((BoardAddress{"127.0.0.1", 5000}).Text(), "127.0.0.1:5000");
  EXPECT_EQ((BoardAddress{"::1", 23}).Text(), "[::1]:23");
}

using test::BoardPort;

TEST(BoardConnectionConnect, ConnectsToTheBoardThatListens) {
  BoardPort board;
  ASSERT_TRUE(board.Listening());
  const BoardConnection connection = ConnectToBoard({"127.0.0.1", board.Port()});
  ASSERT_GE(connection.fd, 0) << connection.failure;
  EXPECT_EQ(connection.failure, "");
  EXPECT_NE(fcntl(connection.fd, F_GETFD) & FD_CLOEXEC, 0) << "a program must not inherit it";
  // The socket stays non-blocking after the connection is made, so code that reads from it must
  // expect EAGAIN when nothing has arrived.
  EXPECT_NE(fcntl(connection.fd, F_GETFL) & O_NONBLOCK, 0);

  // Accepting after connecting works in a single thread because the kernel completes the
  // connection to a listening socket by itself and queues it.
  const int accepted = board.Accept();
  ASSERT_GE(accepted, 0);
  ASSERT_EQ(write(connection.fd, "hi", 2), 2);
  char got[2] = {};
  EXPECT_EQ(read(accepted, got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "hi");
  // The descriptor in a successful result belongs to the caller, who has to close it.
  close(accepted);
  close(connection.fd);
}

TEST(BoardConnectionConnect, ARefusedConnectionSaysNothingListens) {
  BoardPort gone;
  ASSERT_TRUE(gone.Listening());
  // Listening first and closing again yields a port number on which nothing listens any more, so
  // the kernel refuses the connection at once.
  const int port = gone.Port();
  gone.Close();
  const BoardConnection connection = ConnectToBoard({"127.0.0.1", port});
  EXPECT_EQ(connection.fd, -1);
  EXPECT_EQ(connection.failure,
            "connection refused: nothing listens on 127.0.0.1:" + std::to_string(port) +
                "; the board must wait for the door on that port before it "
                "starts the door");
}

// A board whose queue of connections is full takes no more: a connection to it stays under way.
class FullBoard {
 public:
  FullBoard() : board_(0) {
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(board_.Port()));
    // The filler is a blocking socket, so connect returns only once the connection stands. It is
    // never accepted and keeps its place in the queue for as long as this object lives.
    filled_ = connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~FullBoard() { close(filler_); }
  // A copy would close the same filler descriptor a second time.
  FullBoard(const FullBoard&) = delete;
  FullBoard& operator=(const FullBoard&) = delete;

  // A constructor cannot use ASSERT macros, so a failed set-up is kept here for the test to check
  // before it connects.
  bool Ready() const { return board_.Listening() && filled_; }
  BoardAddress Address() const { return {"127.0.0.1", board_.Port()}; }

 private:
  // Declared before the filler, so the port is already open when the constructor body connects to
  // it.
  BoardPort board_;
  int filler_ = -1;
  bool filled_ = false;
};

TEST(BoardConnectionConnect, ABoardThatTakesNoConnectionIsNoAnswerInTime) {
  FullBoard board;
  ASSERT_TRUE(board.Ready());
  // The short limit keeps the test quick, and the same 100 must appear in the failure text.
  const BoardConnection connection = ConnectToBoard(board.Address(), 100);
  EXPECT_EQ(connection.fd, -1);
  EXPECT_EQ(connection.failure, "no answer from " + board.Address().Text() +
                                    " within 100 ms; the board must accept the door's "
                                    "connection on that port");
}

// The callback answers yes from the start while the full queue keeps the connection pending. The
// failure text tells this end apart from a timeout, which would say "no answer".
TEST(BoardConnectionConnect, TheDoorAskedToEndGivesUpAtOnce) {
  FullBoard board;
  ASSERT_TRUE(board.Ready());
  const BoardConnection connection =
      ConnectToBoard(board.Address(), kBoardConnectMs, [] { return true; });
  EXPECT_EQ(connection.fd, -1);
  EXPECT_EQ(connection.failure,
            "the door was asked to end while it connected to " + board.Address().Text());
}

}  // namespace
}  // namespace nimb
