// The console server as the door runs it, with clients on real sockets: the welcome and the
// screen, a clear refusal for another version or a ninth client, frames for every attached
// client, keys that come through the keyboard seam as the local keyboard's, a client that reads
// nothing dropped while the others go on, and no descriptor left by those that come and go.
#include "platform/posix/console_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "harness/wait.h"
#include "platform/posix/merged_keyboard.h"
#include "platform/sim/sim_keyboard.h"
#include "support/scan_codes.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;
namespace wire = console_wire;

bool Readable(int fd, int milliseconds = 0) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, milliseconds) == 1;
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// A client of the console as a test drives it: raw bytes on a socket, the server pumped while
// the client waits for what the door must send.
class Client {
 public:
  Client(ConsoleServer& server, const std::string& path, bool hello = true) : server_(server) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (hello) Send(wire::EncodeHello());
  }
  ~Client() { Close(); }

  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) { send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The next message from the door; nothing when the door closed or sent nothing in time.
  std::optional<wire::Message> Next(const test::Deadline& deadline = test::Deadline()) {
    for (;;) {
      if (!received_.empty()) {
        wire::Message message = received_.front();
        received_.pop_front();
        return message;
      }
      if (closed_ || deadline.Passed()) return std::nullopt;
      Await(deadline);
    }
  }
  // Whether the door has closed the connection once what it sent is read.
  bool ClosedByDoor(const test::Deadline& deadline = test::Deadline()) {
    while (!closed_ && !deadline.Passed()) Await(deadline);
    return closed_;
  }
  // Takes what has come without waiting for more.
  void Drain() {
    server_.Pump();
    while (Readable(fd_)) ReadSome();
  }
  std::vector<wire::Message> Messages() {
    std::vector<wire::Message> messages(received_.begin(), received_.end());
    received_.clear();
    return messages;
  }

  // The screen as the client has it from the door's screens and frames.
  VideoBuffer screen;

 private:
  // Pumps the server when it has something to do, and reads what the door sent.
  void Await(const test::Deadline& deadline) {
    pollfd ready[] = {{fd_, POLLIN, 0}, {server_.WaitDescriptor(), POLLIN, 0}};
    poll(ready, 2, std::min(deadline.MillisecondsLeft(), 1000));
    server_.Pump();
    if (Readable(fd_)) ReadSome();
  }
  void ReadSome() {
    char bytes[65536];
    const ssize_t got = recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    if (got <= 0) {
      closed_ = got == 0 || (errno != EAGAIN && errno != EINTR);
      return;
    }
    reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    // The screen is kept as a real client keeps it.
    while (auto message = reader_.Next()) {
      if (message->type == wire::Type::Screen) wire::ApplyScreen(message->payload, 80, 25, screen);
      if (message->type == wire::Type::Changes) {
        wire::ApplyChanges(message->payload, 80, 25, screen);
      }
      received_.push_back(*message);
    }
  }

  ConsoleServer& server_;
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  wire::MessageReader reader_;
  std::deque<wire::Message> received_;
};

// A screen with `text` on its first row.
VideoBuffer ScreenWith(std::string_view text, std::uint8_t attribute = 0x07) {
  VideoBuffer screen;
  for (std::size_t i = 0; i < text.size() && i < 80; ++i) {
    screen.At(static_cast<int>(i), 0) = Cell{static_cast<std::uint8_t>(text[i]), attribute};
  }
  screen.SetCursor(static_cast<int>(text.size()), 0);
  return screen;
}

bool SameCells(const VideoBuffer& a, const VideoBuffer& b) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      if (a.At(column, row) != b.At(column, row)) return false;
    }
  }
  return a.CursorColumn() == b.CursorColumn() && a.CursorRow() == b.CursorRow();
}

class ConsoleServerTest : public ::testing::Test {
 protected:
  ConsoleServerTest()
      : server((dir / "console" / "node*N.sock").string(), geteuid(), [this] { return now; }) {}

  void SetUp() override { ASSERT_EQ(server.Open(2), ""); }

  std::string Path() const { return (dir / "console" / "node2.sock").string(); }

  // A client that said hello and took the welcome and the first screen.
  std::unique_ptr<Client> Attach() {
    auto client = std::make_unique<Client>(server, Path());
    const auto welcome = client->Next();
    EXPECT_TRUE(welcome && welcome->type == wire::Type::Welcome);
    const auto screen = client->Next();
    EXPECT_TRUE(screen && screen->type == wire::Type::Screen);
    return client;
  }

  // The next frame, with the clock moved on so that the frame is due whatever its urgency.
  void Show(const VideoBuffer& screen, bool urgent = true) {
    now += std::chrono::milliseconds(50);
    server.Show(screen, urgent);
  }

  test::TempDir dir;
  FramePacer::TimePoint now{};
  ConsoleServer server;
};

TEST_F(ConsoleServerTest, AClientIsWelcomedWithTheNodeTheActivityAndTheScreen) {
  EXPECT_EQ(server.Path(), Path());
  server.SetActivity("waiting for a reason");
  const VideoBuffer screen = ScreenWith("zOMBREl", 0x1E);
  Show(screen);

  Client client(server, Path());
  const auto first = client.Next();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->type, wire::Type::Welcome);
  const auto welcome = wire::ReadWelcome(first->payload);
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->version, wire::kVersion);
  EXPECT_EQ(welcome->columns, 80);
  EXPECT_EQ(welcome->rows, 25);
  EXPECT_EQ(welcome->node, 2);
  EXPECT_EQ(welcome->activity, "waiting for a reason");
  const auto second = client.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->type, wire::Type::Screen);
  EXPECT_TRUE(SameCells(screen, client.screen));
  EXPECT_EQ(server.Clients(), 1u);
}

TEST_F(ConsoleServerTest, ARelativeSettingIsTakenFromTheCurrentDirectory) {
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());
  ConsoleServer relative("here/n*N-*N", geteuid());
  const std::string problem = relative.Open(7);
  fs::current_path(before);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(relative.Path(), (fs::canonical(dir.Path()) / "here" / "n7-7").string());
  EXPECT_TRUE(fs::is_socket(dir / "here" / "n7-7"));
}

TEST_F(ConsoleServerTest, AClientOfAnotherVersionOrNoHelloIsRefusedClearly) {
  const struct {
    const char* what;
    std::string first;
    const char* refusal;
  } cases[] = {
      {"a later version", wire::EncodeHello(2),
       "The door speaks version 1 of the console's wire format and the client version 2"},
      {"an earlier version", wire::EncodeHello(0), "and the client version 0"},
      {"keys first", wire::EncodeKeys({{'c'}}), "its client says hello first"},
      {"no magic", wire::Encode(wire::Type::Hello, std::string("HTTP\x01", 5)),
       "its client says hello first"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(server, Path(), false);
    client.Send(c.first);
    const auto answer = client.Next();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type, wire::Type::Refusal);
    const auto refusal = wire::ReadRefusal(answer->payload);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->version, wire::kVersion);
    EXPECT_NE(refusal->reason.find(c.refusal), std::string::npos) << refusal->reason;
    EXPECT_TRUE(client.ClosedByDoor());
    EXPECT_FALSE(server.KeyWaiting());
  }
  EXPECT_EQ(server.Clients(), 0u);
}

TEST_F(ConsoleServerTest, EveryAttachedClientFollowsTheScreen) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Attach());
  // Connected but not greeted yet: shown nothing.
  Client silent(server, Path(), false);
  const VideoBuffer screens[] = {ScreenWith("rING!"), ScreenWith("rING! rING!", 0x4F),
                                 ScreenWith("cHAT?", 0x0A)};
  for (const VideoBuffer& screen : screens) {
    Show(screen);
    for (auto& client : clients) {
      const auto frame = client->Next();
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->type, wire::Type::Changes);
      EXPECT_TRUE(SameCells(screen, client->screen));
    }
  }
  silent.Drain();
  EXPECT_TRUE(silent.Messages().empty());
  // The same screen again is no frame.
  Show(screens[2]);
  clients[0]->Drain();
  EXPECT_TRUE(clients[0]->Messages().empty());
}

TEST_F(ConsoleServerTest, OrdinaryFramesAreHeldBackToAboutThirtyASecond) {
  auto client = Attach();
  server.Show(ScreenWith("a"), true);
  ASSERT_TRUE(client->Next());
  // Within the same 33 ms an ordinary frame waits; an urgent one (at a wait) goes.
  now += std::chrono::milliseconds(10);
  server.Show(ScreenWith("b"), false);
  client->Drain();
  EXPECT_TRUE(client->Messages().empty());
  server.Show(ScreenWith("c"), true);
  ASSERT_TRUE(client->Next());
  EXPECT_TRUE(SameCells(ScreenWith("c"), client->screen));
  now += std::chrono::milliseconds(40);
  server.Show(ScreenWith("d"), false);
  ASSERT_TRUE(client->Next());
  EXPECT_TRUE(SameCells(ScreenWith("d"), client->screen));
}

TEST_F(ConsoleServerTest, TheActivityAndTheBellReachAttachedClients) {
  auto client = Attach();
  server.SetActivity("paging (normal)");
  server.SetActivity("paging (normal)");  // told once
  server.Bell();
  const auto activity = client->Next();
  ASSERT_TRUE(activity);
  EXPECT_EQ(activity->type, wire::Type::Activity);
  EXPECT_EQ(activity->payload, "paging (normal)");
  const auto bell = client->Next();
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->type, wire::Type::Bell);
  EXPECT_EQ(server.Activity(), "paging (normal)");
}

TEST_F(ConsoleServerTest, KeysOfClientsAndOfTheLocalKeyboardAreOneStream) {
  auto local = std::make_unique<SimKeyboard>();
  SimKeyboard& terminal = *local;
  terminal.shiftFlags = kScrollLock;
  MergedKeyboard keyboard(std::move(local), server);
  auto first = Attach();
  auto second = Attach();

  // Keys as the door reads them: a byte, or 0 and the scan code, with the Shift state.
  auto read = [&keyboard] {
    std::string keys;
    const test::Deadline deadline;
    while (!deadline.Passed()) {
      if (!keyboard.KeyWaiting()) {
        if (!keys.empty()) return keys;
        Readable(keyboard.WaitDescriptor(), deadline.MillisecondsLeft());
        continue;
      }
      const std::uint8_t key = keyboard.ReadKey();
      keys += key == 0 ? "0:" + std::to_string(keyboard.ReadKey()) : std::string(1, char(key));
      if (keyboard.ShiftFlags() & kShiftLeft) keys += "(shift)";
      EXPECT_NE(keyboard.ShiftFlags() & kScrollLock, 0);
      keys += ' ';
    }
    return keys;
  };

  first->Send(wire::EncodeKeys({{'C', false, true}, {kScanF1, true, false}}));
  EXPECT_EQ(read(), "C(shift) 0:59 ");
  second->Send(wire::EncodeKeys({{kScanAltC, true, true}}));
  EXPECT_EQ(read(), "0:46(shift) ");
  // Both sides at once: the local extended key stays whole, and the client's follows.
  terminal.Extended(kScanAltH);
  first->Send(wire::EncodeKeys({{'y'}}));
  ASSERT_TRUE(Readable(keyboard.WaitDescriptor(), test::Deadline().MillisecondsLeft()));
  EXPECT_EQ(read(), "0:35 y ");
}

// A burst beyond the queue of keys: the message that fills it is taken whole, what follows
// waits unread (the client does not wake the door meanwhile) and comes once the door has taken
// keys, also from a client that hung up in between. No key is lost.
TEST_F(ConsoleServerTest, AFullQueueOfKeysLeavesTheClientsKeysWaitingAndLosesNone) {
  for (const bool hangsUp : {false, true}) {
    SCOPED_TRACE(hangsUp ? "the client hangs up" : "the client stays");
    auto client = Attach();
    std::string sent;
    std::vector<wire::Key> burst;
    for (std::size_t i = 0; i < ConsoleServer::kMaxKeys + 10; ++i) {
      burst.push_back({static_cast<std::uint8_t>('a' + i % 26)});
      sent += static_cast<char>(burst.back().code);
    }
    client->Send(wire::EncodeKeys(burst));
    for (int i = 0; i < 100; ++i) {
      const auto key = static_cast<std::uint8_t>('0' + i % 10);
      client->Send(wire::EncodeKeys({{key}}));
      sent += static_cast<char>(key);
    }
    if (hangsUp) client->Close();
    test::Deadline deadline;
    while (!server.KeyWaiting() && !deadline.Passed()) {
      Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
      server.Pump();
    }
    ASSERT_TRUE(server.KeyWaiting());
    EXPECT_FALSE(Readable(server.WaitDescriptor())) << "a held client wakes the door";
    // The door takes a key at a time and looks again, as the keyboard does.
    std::string read;
    while (read.size() < sent.size() && !deadline.Passed()) {
      if (server.KeyWaiting()) {
        read += static_cast<char>(server.TakeKey().code);
        server.Pump();
        continue;
      }
      Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
      server.Pump();
    }
    EXPECT_EQ(read, sent);
    EXPECT_FALSE(server.KeyWaiting());
    if (hangsUp) {
      EXPECT_TRUE(test::Eventually([&] {
        server.Pump();
        return server.Clients() == 0;
      }));
    }
  }
}

TEST_F(ConsoleServerTest, TheNinthClientIsToldWhyAndLaterOnesGetIn) {
  std::vector<std::unique_ptr<Client>> clients;
  for (std::size_t i = 0; i < ConsoleServer::kMaxClients; ++i) clients.push_back(Attach());
  {
    Client ninth(server, Path());
    const auto answer = ninth.Next();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->type, wire::Type::Refusal);
    EXPECT_EQ(wire::ReadRefusal(answer->payload)->reason,
              "8 consoles are attached to node 2 already; detach one first.");
    EXPECT_TRUE(ninth.ClosedByDoor());
  }
  clients.front()->Close();
  clients.erase(clients.begin());
  // The door notices the detach at its next look; then there is room.
  const test::Deadline deadline;
  while (server.Clients() == ConsoleServer::kMaxClients && !deadline.Passed()) {
    Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
    server.Pump();
  }
  EXPECT_TRUE(Attach());
  EXPECT_EQ(server.Clients(), ConsoleServer::kMaxClients);
}

// Connections that never say hello fill the console; once they have had their patience, the
// next client gets in and they are closed.
TEST_F(ConsoleServerTest, SilentConnectionsGiveWayToAClientOnceTheirPatienceIsOut) {
  std::vector<std::unique_ptr<Client>> silent;
  for (std::size_t i = 0; i < ConsoleServer::kMaxClients; ++i) {
    silent.push_back(std::make_unique<Client>(server, Path(), false));
  }
  const test::Deadline deadline;
  while (server.Clients() < ConsoleServer::kMaxClients && !deadline.Passed()) {
    Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
    server.Pump();
  }
  ASSERT_EQ(server.Clients(), ConsoleServer::kMaxClients);
  {
    // Within the patience they keep their places.
    Client early(server, Path());
    const auto answer = early.Next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, wire::Type::Refusal);
  }
  now += ConsoleServer::kHelloPatience;
  const auto client = Attach();
  for (auto& connection : silent) EXPECT_TRUE(connection->ClosedByDoor());
  EXPECT_EQ(server.Clients(), 1u);
}

TEST_F(ConsoleServerTest, AClientThatReadsNothingIsDroppedAndTheOthersGoOn) {
  auto stuck = Attach();
  auto reading = Attach();
  // Screens that differ everywhere, each sent whole: the stuck client's socket and then its
  // queue fill up.
  VideoBuffer screens[2];
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      screens[0].At(column, row) = Cell{'/', static_cast<std::uint8_t>(column * 3 + row)};
      screens[1].At(column, row) = Cell{'\\', static_cast<std::uint8_t>(column * 5 + row)};
    }
  }
  int frames = 0;
  for (; frames < 10000 && server.Clients() == 2; ++frames) {
    Show(screens[frames % 2]);
    reading->Drain();
  }
  EXPECT_EQ(server.Clients(), 1u) << frames << " frames";
  EXPECT_TRUE(stuck->ClosedByDoor());
  Show(ScreenWith("still here"));
  const test::Deadline deadline;
  while (!SameCells(ScreenWith("still here"), reading->screen) && !deadline.Passed()) {
    reading->Next(test::Deadline(std::chrono::milliseconds(100)));
  }
  EXPECT_TRUE(SameCells(ScreenWith("still here"), reading->screen));
}

// An attached client that sends what no client sends is dropped; its keys before that count,
// and another client's keys still come.
TEST_F(ConsoleServerTest, AnAttachedClientThatSendsGarbageIsDroppedAndTheOthersGoOn) {
  const struct {
    const char* what;
    std::string garbage;
  } cases[] = {
      {"a type no one sends, longer than a client's message",
       wire::Encode(static_cast<wire::Type>('Z'), std::string(wire::kMaxClientPayload + 1, 'z'))},
      {"keys longer than a client's message",
       wire::Encode(wire::Type::Keys, std::string(wire::kMaxClientPayload + 2, 'k'))},
      {"a view that does not read", wire::Encode(wire::Type::View, "\x05")},
      {"the door's own message", wire::EncodeScreen(ScreenWith("forged"))},
      {"the door's tone", wire::EncodeTone(880)},
      {"a second hello", wire::EncodeHello()},
      {"keys cut in half", wire::Encode(wire::Type::Keys, "\x01")},
      {"text", std::string(4096, 'x')},
  };
  auto other = Attach();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = Attach();
    client->Send(wire::EncodeKeys({{'a'}}) + c.garbage + wire::EncodeKeys({{'b'}}));
    EXPECT_TRUE(client->ClosedByDoor());
    other->Send(wire::EncodeKeys({{'c'}}));
    std::string read;
    const test::Deadline deadline;
    while (read.size() < 2 && !deadline.Passed()) {
      Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
      server.Pump();
      while (server.KeyWaiting()) read += static_cast<char>(server.TakeKey().code);
    }
    EXPECT_EQ(read, "ac");
    EXPECT_EQ(server.Clients(), 1u);
  }
}

// A message of a type the door does not know (a later client's) is skipped, whatever its
// length within a client's bound: the keys around it count and the client stays attached.
TEST_F(ConsoleServerTest, AMessageOfATypeTheDoorDoesNotKnowIsSkipped) {
  const struct {
    const char* what;
    std::string unknown;
  } cases[] = {
      {"an empty one", wire::Encode(static_cast<wire::Type>('Z'), "")},
      {"a short one", wire::Encode(static_cast<wire::Type>('z'), "zzz")},
      {"the longest a client sends",
       wire::Encode(static_cast<wire::Type>(0xF0), std::string(wire::kMaxClientPayload, '\xFF'))},
      {"one that comes in pieces", wire::Encode(static_cast<wire::Type>('?'), "later")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto client = Attach();
    client->Send(wire::EncodeKeys({{'a'}}) + c.unknown.substr(0, 2));
    client->Drain();
    client->Send(c.unknown.substr(2) + wire::EncodeKeys({{'b'}}));
    std::string read;
    const test::Deadline deadline;
    while (read.size() < 2 && !deadline.Passed()) {
      Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
      server.Pump();
      while (server.KeyWaiting()) read += static_cast<char>(server.TakeKey().code);
    }
    EXPECT_EQ(read, "ab");
    Show(ScreenWith(c.what));
    const auto frame = client->Next();
    ASSERT_TRUE(frame) << "the client was dropped";
    EXPECT_TRUE(SameCells(ScreenWith(c.what), client->screen));
    EXPECT_EQ(server.Clients(), 1u);
  }
}

// A client may ask for no screen (in its hello, or later) and still be told the rest; asked for
// again, the screen comes whole and then as it changes.
TEST_F(ConsoleServerTest, AClientThatAsksForNoScreenIsToldTheRestAndTheScreenWhenItAsks) {
  Show(ScreenWith("before"));
  Client client(server, Path(), false);
  client.Send(wire::EncodeHello(wire::kVersion, wire::kHelloNoScreens));
  const auto welcome = client.Next();
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->type, wire::Type::Welcome);
  Show(ScreenWith("unseen"));
  server.SetActivity("paging (normal)");
  server.Bell();
  std::vector<wire::Type> types;
  for (int i = 0; i < 2; ++i) {
    const auto message = client.Next();
    ASSERT_TRUE(message);
    types.push_back(message->type);
  }
  EXPECT_EQ(types, (std::vector<wire::Type>{wire::Type::Activity, wire::Type::Bell}));

  client.Send(wire::EncodeView(true));
  const auto whole = client.Next();
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->type, wire::Type::Screen);
  EXPECT_TRUE(SameCells(ScreenWith("unseen"), client.screen));
  Show(ScreenWith("seen"));
  const auto frame = client.Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->type, wire::Type::Changes);
  EXPECT_TRUE(SameCells(ScreenWith("seen"), client.screen));

  client.Send(wire::EncodeView(false));
  client.Drain();
  Show(ScreenWith("unseen again"));
  server.Bell();
  const auto after = client.Next();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->type, wire::Type::Bell);
  EXPECT_TRUE(SameCells(ScreenWith("seen"), client.screen));
}

// The tone, the caller and the page reach the clients as they change, and a client that
// attaches later learns them with its welcome.
TEST_F(ConsoleServerTest, TheToneTheCallerAndThePageReachClientsAndLateComersLearnThem) {
  auto early = Attach();
  wire::CallerInfo caller{"Ann Example", 42};
  server.WatchCaller([&caller] { return caller; });
  const wire::PageInfo page{wire::PageKind::Normal, {2027, 1, 5, 23, 59, 58}, "help \xC3\xA9"};
  server.SetPage(page);
  server.Tone(1000);

  auto readCaller = [](const std::optional<wire::Message>& message) {
    EXPECT_TRUE(message && message->type == wire::Type::Caller);
    return message ? wire::ReadCaller(message->payload) : std::nullopt;
  };
  EXPECT_EQ(readCaller(early->Next()), caller);
  const auto paged = early->Next();
  ASSERT_TRUE(paged && paged->type == wire::Type::Page);
  EXPECT_EQ(wire::ReadPage(paged->payload), page);
  const auto tone = early->Next();
  ASSERT_TRUE(tone && tone->type == wire::Type::Tone);
  EXPECT_EQ(wire::ReadTone(tone->payload), 1000u);

  // A minute charged shows at the console's next look; the same caller again is not told.
  caller.minutesLeft = 41;
  Show(ScreenWith("x"));
  Show(ScreenWith("y"));
  std::vector<wire::Message> told;
  early->Drain();
  for (const wire::Message& message : early->Messages()) {
    if (message.type == wire::Type::Caller) told.push_back(message);
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(wire::ReadCaller(told.front().payload), caller);

  Client late(server, Path());
  std::vector<wire::Type> types;
  for (int i = 0; i < 5; ++i) {
    const auto message = late.Next();
    ASSERT_TRUE(message);
    types.push_back(message->type);
    if (message->type == wire::Type::Caller) {
      EXPECT_EQ(wire::ReadCaller(message->payload), caller);
    } else if (message->type == wire::Type::Page) {
      EXPECT_EQ(wire::ReadPage(message->payload), page);
    }
  }
  EXPECT_EQ(types,
            (std::vector<wire::Type>{wire::Type::Welcome, wire::Type::Screen, wire::Type::Caller,
                                     wire::Type::Page, wire::Type::Tone}));

  // Silence and the page's end reach everybody; a later client is told neither.
  server.Tone(0);
  server.SetPage({});
  for (Client* client : {early.get(), &late}) {
    const auto off = client->Next();
    ASSERT_TRUE(off && off->type == wire::Type::Tone);
    EXPECT_EQ(wire::ReadTone(off->payload), 0u);
    const auto over = client->Next();
    ASSERT_TRUE(over && over->type == wire::Type::Page);
    EXPECT_EQ(wire::ReadPage(over->payload)->kind, wire::PageKind::Over);
  }
  Client last(server, Path());
  ASSERT_TRUE(last.Next());
  ASSERT_TRUE(last.Next());
  const auto third = last.Next();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->type, wire::Type::Caller);
  last.Drain();
  EXPECT_TRUE(last.Messages().empty());
}

// Every key the door reads is told to every client with where it came from: the local
// keyboard, the client itself or another; the door can ask whether a byte came from a console.
TEST_F(ConsoleServerTest, EveryKeyReadIsToldWithWhereItCameFrom) {
  auto local = std::make_unique<SimKeyboard>();
  SimKeyboard& terminal = *local;
  MergedKeyboard keyboard(std::move(local), server);
  auto first = Attach();
  auto second = Attach();
  std::vector<bool> fromConsole;
  auto readOne = [&] {
    const test::Deadline deadline;
    while (!keyboard.KeyWaiting() && !deadline.Passed()) {
      Readable(keyboard.WaitDescriptor(), deadline.MillisecondsLeft());
    }
    const std::uint8_t key = keyboard.ReadKey();
    fromConsole.push_back(keyboard.LastKeyFromConsole());
    if (key == 0) {
      keyboard.ReadKey();
      fromConsole.push_back(keyboard.LastKeyFromConsole());
    }
  };
  first->Send(wire::EncodeKeys({{'a'}}));
  readOne();
  terminal.Extended(kScanAltJ);
  readOne();
  second->Send(wire::EncodeKeys({{kScanF10, true, false}}));
  readOne();
  EXPECT_EQ(fromConsole, (std::vector<bool>{true, false, false, true, true}));

  auto reads = [](Client& client) {
    std::vector<wire::KeyRead> read;
    for (int i = 0; i < 3; ++i) {
      const auto message = client.Next();
      if (!message) break;
      if (message->type != wire::Type::KeyRead) continue;
      if (const auto key = wire::ReadKeyRead(message->payload)) read.push_back(*key);
    }
    return read;
  };
  const auto firstSaw = reads(*first);
  const auto secondSaw = reads(*second);
  ASSERT_EQ(firstSaw.size(), 3u);
  ASSERT_EQ(secondSaw.size(), 3u);
  using O = wire::KeyOrigin;
  const struct {
    O firstSees, secondSees;
    wire::Key key;
  } expected[] = {{O::ThisClient, O::AnotherClient, {'a'}},
                  {O::LocalKeyboard, O::LocalKeyboard, {kScanAltJ, true, false}},
                  {O::AnotherClient, O::ThisClient, {kScanF10, true, false}}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(firstSaw[i].origin, expected[i].firstSees);
    EXPECT_EQ(secondSaw[i].origin, expected[i].secondSees);
    EXPECT_EQ(firstSaw[i].key, expected[i].key);
    EXPECT_EQ(secondSaw[i].key, expected[i].key);
    EXPECT_EQ(firstSaw[i].client, secondSaw[i].client);
  }
  EXPECT_EQ(firstSaw[1].client, 0);
  EXPECT_NE(firstSaw[0].client, 0);
  EXPECT_NE(firstSaw[0].client, firstSaw[2].client);
}

TEST_F(ConsoleServerTest, ClientsThatComeAndGoLeaveNoDescriptor) {
  // The first of each kind of descriptor the server keeps exists before the count.
  Attach().reset();
  Client(server, Path(), false);
  const test::Deadline settle;
  while (server.Clients() > 0 && !settle.Passed()) {
    Readable(server.WaitDescriptor(), settle.MillisecondsLeft());
    server.Pump();
  }
  const int before = OpenDescriptors();
  for (int cycle = 0; cycle < 20; ++cycle) {
    auto client = Attach();
    client->Send(wire::EncodeKeys({{'x'}}));
    Show(ScreenWith("cycle " + std::to_string(cycle)));
    EXPECT_TRUE(client->Next());
  }
  const test::Deadline deadline;
  while (server.Clients() > 0 && !deadline.Passed()) {
    Readable(server.WaitDescriptor(), deadline.MillisecondsLeft());
    server.Pump();
  }
  EXPECT_EQ(server.Clients(), 0u);
  EXPECT_EQ(OpenDescriptors(), before);
  // The keys of clients that typed and went still count.
  int keys = 0;
  while (server.KeyWaiting()) keys += server.TakeKey().code == 'x';
  EXPECT_EQ(keys, 20);
}

TEST_F(ConsoleServerTest, TheWaitDescriptorWakesTheDoorOnlyWhenThereIsSomethingToDo) {
  EXPECT_FALSE(Readable(server.WaitDescriptor()));
  Client client(server, Path(), false);
  EXPECT_TRUE(Readable(server.WaitDescriptor(), test::Deadline().MillisecondsLeft()));
  server.Pump();
  EXPECT_FALSE(Readable(server.WaitDescriptor())) << "the connection was taken";
  client.Send(wire::EncodeHello());
  EXPECT_TRUE(Readable(server.WaitDescriptor(), test::Deadline().MillisecondsLeft()));
  server.Pump();
  EXPECT_FALSE(Readable(server.WaitDescriptor())) << "the hello was answered";
  client.Send(wire::EncodeKeys({{'c'}}));
  EXPECT_TRUE(Readable(server.WaitDescriptor(), test::Deadline().MillisecondsLeft()));
  server.Pump();
  EXPECT_TRUE(server.KeyWaiting());
  EXPECT_FALSE(Readable(server.WaitDescriptor()));
  client.Close();
  EXPECT_TRUE(Readable(server.WaitDescriptor(), test::Deadline().MillisecondsLeft()));
  server.Pump();
  EXPECT_EQ(server.Clients(), 0u);
  EXPECT_FALSE(Readable(server.WaitDescriptor()));
}

TEST_F(ConsoleServerTest, WithoutOpenItNeitherListensNorSends) {
  ConsoleServer closed((dir / "never" / "n*N").string(), geteuid());
  closed.Show(ScreenWith("x"), true);
  closed.Bell();
  closed.SetActivity("paging");
  closed.Pump();
  EXPECT_FALSE(fs::exists(dir / "never"));
  EXPECT_EQ(closed.Path(), "");
  EXPECT_FALSE(Readable(closed.WaitDescriptor()));
}

}  // namespace
}  // namespace nimb
