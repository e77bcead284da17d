/*
 * Lets console clients attach to a socket, follow the door's screen and type keys into it. Pump
 * accepts clients and reads their messages: the first must be a hello, and keys sent after it join
 * one shared queue that TakeKey empties. In the other direction Show sends screen differences, and
 * the setters send news and keep the latest value for clients that attach later. A failing client
 * is only marked as gone; Tidy erases it once no loop over clients_ is running. Until Open has
 * succeeded, Pump and Show do nothing.
 */
#include "platform/posix/console_server.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace nimb {

namespace {

using console_wire::Type;

constexpr std::string_view kNodeMark = "*N";

// The setting with the node number for each "*N", made absolute from the current directory.
std::string SocketPath(std::string setting, int node) {
  // With node 12, "/run/n*N.sock" has its mark at 6 and becomes "/run/n12.sock"; the search goes
  // on at 8, behind the inserted number.
  for (std::size_t at = setting.find(kNodeMark); at != std::string::npos;
       at = setting.find(kNodeMark, at)) {
    const std::string number = std::to_string(node);
    setting.replace(at, kNodeMark.size(), number);
    at += number.size();
  }
  if (setting.starts_with('/')) return setting;
  char here[PATH_MAX];
  // Without a current directory the setting stays relative. In "/" no second slash is added.
  if (!getcwd(here, sizeof here)) return setting;
  return std::string(here) + (std::string_view(here) == "/" ? "" : "/") + setting;
}

void Watch(int set, int fd, std::uint32_t events, int operation = EPOLL_CTL_ADD) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  epoll_ctl(set, operation, fd, &event);
}

constexpr std::uint32_t kClientEvents = EPOLLIN | EPOLLRDHUP;

}  // namespace

ConsoleServer::ConsoleServer(std::string setting, uid_t owner, Now now)
    : setting_(std::move(setting)),
      owner_(owner),
      now_(std::move(now)),
      wait_(epoll_create1(EPOLL_CLOEXEC)) {}

ConsoleServer::~ConsoleServer() {
  clients_.clear();
  socket_.reset();
  if (wait_ >= 0) close(wait_);
}

// Returns an empty text or what went wrong. Once listening, a further call changes nothing, not
// even the node number; after a failure it may be called again.
std::string ConsoleServer::Open(int node) {
  if (socket_) return {};
  node_ = node;
  std::string problem;
  socket_ = ConsoleSocket::Listen(SocketPath(setting_, node), owner_, problem);
  if (!socket_) return problem;
  Watch(wait_, socket_->Descriptor(), EPOLLIN);
  return {};
}

void ConsoleServer::SetActivity(std::string_view activity) {
  if (activity == activity_) return;
  activity_ = activity;
  SendToAttached(console_wire::EncodeActivity(activity_));
}

void ConsoleServer::WatchCaller(std::function<console_wire::CallerInfo()> caller) {
  callerSource_ = std::move(caller);
  LookAtCaller();
}

void ConsoleServer::SetPage(const console_wire::PageInfo& page) {
  if (page == page_) return;
  page_ = page;
  SendToAttached(console_wire::EncodePage(page_));
}

void ConsoleServer::Tone(unsigned hertz) {
  // Kept for State, so that a client attaching in the middle of a tone hears of it. Unlike the
  // other setters, this one also sends a repeated value.
  tone_ = hertz;
  SendToAttached(console_wire::EncodeTone(hertz));
}

// `client` is the number TakeKey noted with the key, 0 for the local keyboard. For a key of client
// 3, client 3 is told ThisClient and the others AnotherClient.
void ConsoleServer::KeyRead(std::uint16_t client, const console_wire::Key& key) {
  bool sent = false;
  for (Client& each : clients_) {
    if (!each.connection->Attached()) continue;
    const auto origin = client == 0             ? console_wire::KeyOrigin::LocalKeyboard
                        : client == each.number ? console_wire::KeyOrigin::ThisClient
                                                : console_wire::KeyOrigin::AnotherClient;
    each.connection->Send(console_wire::EncodeKeyRead({origin, client, key}));
    sent = true;
  }
  if (sent) Tidy();
}

void ConsoleServer::LookAtCaller() {
  if (!callerSource_) return;
  console_wire::CallerInfo caller = callerSource_();
  // caller_ is empty before the first look, so that one is sent whatever it finds.
  if (caller_ && caller == *caller_) return;
  caller_ = std::move(caller);
  SendToAttached(console_wire::EncodeCaller(*caller_));
}

// What a new client must catch up on beyond the welcome and the screen. A page that is over and a
// silent speaker are left out.
std::string ConsoleServer::State() const {
  std::string state;
  if (caller_) state += console_wire::EncodeCaller(*caller_);
  if (page_.kind != console_wire::PageKind::Over) state += console_wire::EncodePage(page_);
  if (tone_ != 0) state += console_wire::EncodeTone(tone_);
  return state;
}

void ConsoleServer::Pump() {
  if (!socket_) return;
  // Held clients are out of the wait set, so no event would bring them back; they are looked at on
  // every call.
  ReleaseHeldClients();
  // Room for one event from each client and one from the listening socket.
  epoll_event events[kMaxClients + 1];
  const int ready = epoll_wait(wait_, events, static_cast<int>(std::size(events)), 0);
  for (int i = 0; i < ready; ++i) {
    const int fd = events[i].data.fd;
    if (fd == socket_->Descriptor()) {
      AcceptClients();
    } else if (Client* client = Find(fd)) {
      ConsoleConnection& connection = *client->connection;
      // Hang-ups and errors count as input too: Receive then finds the connection's end. Serve
      // must not erase clients, as `client` points into clients_.
      if ((events[i].events & ~static_cast<std::uint32_t>(EPOLLOUT)) != 0 && !Serve(*client)) {
        connection.Dismiss();
      }
      if ((events[i].events & EPOLLOUT) != 0) connection.Flush();
    }
  }
  if (ready > 0) Tidy();
}

void ConsoleServer::Show(const VideoBuffer& screen, bool urgent) {
  if (!socket_) return;
  if (urgent) Pump();
  const auto now = now_();
  // A screen skipped here is not lost: shown_ stays as it was, so the next frame drawn carries the
  // change.
  if (!pacer_.Due(now, urgent)) return;
  pacer_.Drawn(now);
  LookAtCaller();
  const bool watched = std::any_of(clients_.begin(), clients_.end(), [](const Client& client) {
    return client.connection->Attached() && client.screens;
  });
  if (watched) {
    const std::string frame = console_wire::EncodeFrame(shown_, screen);
    if (!frame.empty()) SendToAttached(frame, true);
  }
  // Updated even when nobody watches: a client that joins gets shown_ whole, and the next frame's
  // differences are taken against it.
  shown_ = screen;
}

void ConsoleServer::Bell() {
  SendToAttached(console_wire::EncodeBell());
}

// The queue must not be empty. The room made here lets held clients go on at the next Pump.
console_wire::Key ConsoleServer::TakeKey() {
  const ClientKey taken = keys_.front();
  keys_.pop_front();
  lastKeyClient_ = taken.client;
  return taken.key;
}

void ConsoleServer::AcceptClients() {
  for (int fd = socket_->Accept(); fd >= 0; fd = socket_->Accept()) {
    auto connection = std::make_unique<ConsoleConnection>(fd);
    // Clients that never said hello lose their places only when a newcomer needs one.
    if (clients_.size() >= kMaxClients) DropSilentClients();
    if (clients_.size() >= kMaxClients) {
      // Told why, and closed at once.
      connection->Send(console_wire::EncodeRefusal(
          {console_wire::kVersion, std::to_string(kMaxClients) + " consoles are attached to node " +
                                       std::to_string(node_) + " already; detach one first."}));
      continue;
    }
    Watch(wait_, fd, kClientEvents);
    // Client 65535 is followed by client 1, as the counter goes back to 0 before the next
    // increment.
    clients_.push_back({std::move(connection), false, now_(), ++clientsSoFar_, true});
    // Numbers are never 0, the local keyboard's.
    if (clientsSoFar_ == 0xFFFF) clientsSoFar_ = 0;
  }
}

void ConsoleServer::DropSilentClients() {
  const auto now = now_();
  for (Client& client : clients_) {
    if (!client.connection->Attached() && now - client.connectedAt >= kHelloPatience) {
      client.connection->Dismiss();
    }
  }
  Tidy();
}

// False means the caller must dismiss the client. The messages are taken before `open` is tested,
// so a hang-up does not discard them.
bool ConsoleServer::Serve(Client& client) {
  ConsoleConnection& connection = *client.connection;
  const bool open = connection.Receive();
  // What came before a hang-up still counts, all of it: the keys of a client that typed and
  // detached.
  if (!TakeMessages(client, !open) || !open) return false;
  HoldWhileFull(client);
  return true;
}

// Takes messages until none is complete or, unless `all` is set, the key queue is full. The limit
// is checked between messages: with kMaxKeys - 1 keys queued, a message of 10 keys still goes in
// whole. A client not yet attached is answered even when the queue is full.
bool ConsoleServer::TakeMessages(Client& client, bool all) {
  ConsoleConnection& connection = *client.connection;
  while (all || !connection.Attached() || keys_.size() < kMaxKeys) {
    const auto message = connection.NextMessage();
    if (!message) break;
    if (message->payload.size() > console_wire::kMaxClientPayload) return false;
    if (!connection.Attached()) {
      if (!Greet(client, *message)) return false;
    } else if (!TakeMessage(client, *message)) {
      return false;
    }
  }
  // A garbling client shows in the length of what it says it sends: it is not waited out.
  const auto coming = connection.MessageLength();
  return !(coming && *coming > console_wire::kMaxClientPayload);
}

void ConsoleServer::HoldWhileFull(Client& client) {
  if (client.held || keys_.size() < kMaxKeys) return;
  // Out of the wait set: a socket with bytes that are not read would wake every wait.
  epoll_ctl(wait_, EPOLL_CTL_DEL, client.connection->Descriptor(), nullptr);
  client.held = true;
}

void ConsoleServer::ReleaseHeldClients() {
  bool dismissed = false;
  for (Client& client : clients_) {
    if (!client.held || keys_.size() >= kMaxKeys) continue;
    // What it sent before it was held comes first.
    if (!TakeMessages(client, false)) {
      client.connection->Dismiss();
      dismissed = true;
      continue;
    }
    // The client's own backlog filled the queue again, so it stays held.
    if (keys_.size() >= kMaxKeys) continue;
    client.held = false;
    WatchClient(client, EPOLL_CTL_ADD);
  }
  if (dismissed) Tidy();
}

// Sends a refusal or attaches the client; after a refusal, false makes Pump drop it.
bool ConsoleServer::Greet(Client& client, const console_wire::Message& hello) {
  const auto read =
      hello.type == Type::Hello ? console_wire::ReadHelloFlags(hello.payload) : std::nullopt;
  std::string refusal;
  if (!read) {
    refusal = "This is a door's sysop console; its client says hello first.";
  } else if (read->version != console_wire::kVersion) {
    refusal = "The door speaks version " + std::to_string(console_wire::kVersion) +
              " of the console's wire format and the client version " +
              std::to_string(read->version) + ": attach with the nimbtool that came with the door.";
  }
  ConsoleConnection& connection = *client.connection;
  if (!refusal.empty()) {
    connection.Send(console_wire::EncodeRefusal({console_wire::kVersion, refusal}));
    return false;
  }
  console_wire::Welcome welcome;
  welcome.node = static_cast<std::uint16_t>(node_);
  welcome.activity = activity_;
  connection.SetAttached();
  client.screens = (read->flags & console_wire::kHelloNoScreens) == 0;
  // The whole screen goes ahead of any differences, which would mean nothing without it.
  return connection.Send(console_wire::EncodeWelcome(welcome) +
                         (client.screens ? console_wire::EncodeScreen(shown_) : std::string()) +
                         State());
}

// A second hello, or a type that only the door sends, ends the connection. There is no default, so
// an unknown value falls out of the switch.
bool ConsoleServer::TakeMessage(Client& client, const console_wire::Message& message) {
  switch (message.type) {
    case Type::Keys:
      return TakeKeys(client, message);
    case Type::View:
      return TakeView(client, message);
    case Type::Hello:
    case Type::Welcome:
    case Type::Refusal:
    case Type::Screen:
    case Type::Changes:
    case Type::Bell:
    case Type::Activity:
    case Type::Tone:
    case Type::Caller:
    case Type::Page:
    case Type::KeyRead:
      return false;
  }
  return true;  // a type of a later version: skipped
}

bool ConsoleServer::TakeKeys(const Client& client, const console_wire::Message& message) {
  const auto keys = console_wire::ReadKeys(message.payload);
  if (!keys) return false;
  // The number stays with each key, so KeyRead can later tell the clients whose it was.
  for (const console_wire::Key& key : *keys) keys_.push_back({key, client.number});
  return true;
}

bool ConsoleServer::TakeView(Client& client, const console_wire::Message& message) {
  const auto screens = console_wire::ReadView(message.payload);
  if (!screens) return false;
  // Asking for what already holds sends nothing. Switching screens on needs the whole screen,
  // because the client missed the differences sent meanwhile.
  if (*screens == client.screens) return true;
  client.screens = *screens;
  // The screen as it is, and from then on as it changes.
  return !client.screens || client.connection->Send(console_wire::EncodeScreen(shown_));
}

void ConsoleServer::SendToAttached(std::string_view bytes, bool screensOnly) {
  bool sent = false;
  for (Client& client : clients_) {
    if (!client.connection->Attached() || (screensOnly && !client.screens)) continue;
    // A failed Send marks the connection as gone, so its result is not needed here; Tidy erases
    // the client after the loop.
    client.connection->Send(bytes);
    sent = true;
  }
  if (sent) Tidy();
}

// Erasing moves or destroys clients, so no caller may hold a reference to one across this call.
void ConsoleServer::Tidy() {
  std::erase_if(clients_, [this](const Client& client) {
    if (!client.connection->Gone()) return false;
    epoll_ctl(wait_, EPOLL_CTL_DEL, client.connection->Descriptor(), nullptr);
    return true;
  });
  for (Client& client : clients_) {
    // If a socket takes 1000 of 4000 bytes, 3000 wait and EPOLLOUT is switched on; once they are
    // written it is switched off, or the writable socket would wake every wait. Held clients are
    // skipped, since a descriptor outside the set cannot be modified.
    if (client.held || client.connection->Waiting() == client.wakesForOutput) continue;
    WatchClient(client, EPOLL_CTL_MOD);
  }
}

void ConsoleServer::WatchClient(Client& client, int operation) {
  const bool waiting = client.connection->Waiting();
  Watch(wait_, client.connection->Descriptor(), kClientEvents | (waiting ? EPOLLOUT : 0u),
        operation);
  client.wakesForOutput = waiting;
}

// Null when the client was erased earlier in the same round of events, as AcceptClients can do.
ConsoleServer::Client* ConsoleServer::Find(int fd) {
  for (Client& client : clients_) {
    if (client.connection->Descriptor() == fd) return &client;
  }
  return nullptr;
}

}  // namespace nimb
