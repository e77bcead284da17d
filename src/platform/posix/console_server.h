// The attachable sysop console (NIMB_CONSOLE_SOCKET): the door listens on a UNIX socket, up to
// kMaxClients clients of its own user attach, each sees the local screen as it changes and
// sends the sysop's keys, which the door takes as keys of the local keyboard. The screen and
// the keyboard seams reach it through TeeScreen and MergedKeyboard; the wire format is
// console_wire.h. Nothing here blocks the door: a client that falls behind or sends what is not
// a key is dropped, one that goes away is forgotten, and while the door has not taken the keys
// that came the clients are not read, so that their keys wait and none is lost.
//
// Everything is done at the door's own looks: Pump at every look at the keyboard and before
// every wait; between them the wait descriptor wakes an idle door for a client that connects,
// sends, hangs up or can take output that waits.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/attachable_console.h"
#include "platform/console_wire.h"
#include "platform/posix/console_connection.h"
#include "platform/posix/console_socket.h"
#include "platform/screen_renderer.h"
#include "support/video_buffer.h"

namespace nimb {

class ConsoleServer final : public AttachableConsole {
 public:
  static constexpr std::size_t kMaxClients = 8;
  // How long a client may take to say hello: a full console drops those that did not, so
  // connections that say nothing cannot keep the sysop out.
  static constexpr std::chrono::seconds kHelloPatience{5};
  // Keys from clients that the door has not read yet, before the clients are no longer read:
  // the keys they send meanwhile wait in their sockets until the door has taken some, so none
  // is lost. A message of keys is taken whole, and so are those of a client that hung up.
  static constexpr std::size_t kMaxKeys = 64;

  using Now = std::function<FramePacer::TimePoint()>;

  // `setting` is NIMB_CONSOLE_SOCKET: a path, where "*N" stands for the node number, relative
  // to the current directory at Open unless absolute. Clients and the directory must be
  // `owner`'s; `now` paces the frames.
  ConsoleServer(std::string setting, uid_t owner, Now now = &std::chrono::steady_clock::now);
  ~ConsoleServer() override;
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  std::string Open(int node) override;
  void SetActivity(std::string_view activity) override;
  std::string Activity() const override { return activity_; }
  void WatchCaller(std::function<console_wire::CallerInfo()> caller) override;
  void SetPage(const console_wire::PageInfo& page) override;

  // The socket's path once open; empty before.
  std::string Path() const { return socket_ ? socket_->Path() : std::string(); }

  // Accepts who connects, reads the clients' messages and writes what waits for them.
  void Pump();
  // The local screen as it is now, for the attached clients; ordinary frames are held back to
  // about 30 a second as on the sysop's terminal, `urgent` ones (at every wait) always go.
  void Show(const VideoBuffer& screen, bool urgent);
  void Bell();
  // The speaker switched: on at `hertz`, off at 0.
  void Tone(unsigned hertz);

  bool KeyWaiting() const { return !keys_.empty(); }
  // The oldest key from a client; KeyWaiting() must be true.
  console_wire::Key TakeKey();
  // The number of the client whose key TakeKey gave last (each client is numbered from 1 in
  // the order they connect).
  std::uint16_t LastKeyClient() const { return lastKeyClient_; }
  // Tells every attached client the key the door has read, and whose it was (0: the local
  // keyboard's).
  void KeyRead(std::uint16_t client, const console_wire::Key& key);

  // Readable when a client connects, sends or hangs up, or can take what waits for it.
  int WaitDescriptor() const { return wait_; }
  std::size_t Clients() const { return clients_.size(); }

 private:
  struct Client {
    std::unique_ptr<ConsoleConnection> connection;
    bool wakesForOutput = false;
    FramePacer::TimePoint connectedAt{};
    std::uint16_t number = 0;
    // The client is sent the screen; one that asked for none gets the rest.
    bool screens = true;
    // Not read, and out of the wait set, while the door's queue of keys is full.
    bool held = false;
  };
  struct ClientKey {
    console_wire::Key key;
    std::uint16_t client = 0;
  };

  void AcceptClients();
  // Drops the clients that connected longer ago than the patience and never said hello.
  void DropSilentClients();
  // The client's messages: its hello, then its keys and requests. False when it is to go.
  bool Serve(Client& client);
  // The messages the client has sent that are read, while the queue of keys has room (all of
  // them with `all`). False when one of them makes the client go.
  bool TakeMessages(Client& client, bool all);
  // Holds the client while the queue is full.
  void HoldWhileFull(Client& client);
  // The held clients' keys once the door has taken some, and their sockets read again.
  void ReleaseHeldClients();
  bool Greet(Client& client, const console_wire::Message& hello);
  // An attached client's message: keys and requests are taken, a type the door does not know
  // is skipped; the door's own messages, a second hello or a message that does not read are a
  // client gone wrong (false), which is dropped before it sends more.
  bool TakeMessage(Client& client, const console_wire::Message& message);
  bool TakeKeys(const Client& client, const console_wire::Message& message);
  bool TakeView(Client& client, const console_wire::Message& message);
  // The events a client is waited on for: its messages, and its output while some waits.
  void WatchClient(Client& client, int operation);
  // What an attached client is told of the caller and the page, at its welcome and as it
  // changes.
  std::string State() const;
  // Sends to every attached client (with `screensOnly`, those that are sent the screen);
  // those that are gone or behind go.
  void SendToAttached(std::string_view bytes, bool screensOnly = false);
  // Reads the caller's name and minutes, and tells the clients when they changed.
  void LookAtCaller();
  // Forgets the clients that are gone; the others' descriptors wake the door for their output
  // while some waits.
  void Tidy();
  Client* Find(int fd);

  std::string setting_;
  uid_t owner_;
  Now now_;
  int node_ = 0;
  std::unique_ptr<ConsoleSocket> socket_;
  int wait_ = -1;  // epoll set of the socket and the clients
  std::vector<Client> clients_;
  std::deque<ClientKey> keys_;
  std::uint16_t lastKeyClient_ = 0;
  std::uint16_t clientsSoFar_ = 0;
  std::string activity_;
  std::function<console_wire::CallerInfo()> callerSource_;
  std::optional<console_wire::CallerInfo> caller_;
  console_wire::PageInfo page_;
  unsigned tone_ = 0;
  VideoBuffer shown_;  // what every attached client shows
  FramePacer pacer_;
};

}  // namespace nimb
