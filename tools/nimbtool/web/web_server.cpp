/*
 * Runs a web console for a set of doors: browsers watch the nodes' screens, and a sysop's browser
 * types into them. A NodeLink per node keeps trying that node's Unix socket and hands what the
 * door says to Server, which updates the NodeState and sends JSON to the browsers. The other way,
 * HttpSession puts each request to Server::Decide; a WebSocket that is let in takes over the
 * stream as a BrowserSocket, whose messages go to Server::FromBrowser and on to the link. One
 * thread runs the handlers, so shared state has no locks. RunWeb checks the options and calls
 * Listen before Run.
 */
#include "web/web_server.h"

#include <unistd.h>

#include <array>
#include <utility>
// Boost.Asio 1.74 uses std::exchange without including <utility>.
#include <boost/asio.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "errors.h"
#include "platform/posix/console_socket.h"
#include "web/web_assets.h"
#include "web/web_guards.h"
#include "web/web_http.h"
#include "web/web_nodes.h"
#include "web/web_tokens.h"

namespace nimbtool::web {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using local = asio::local::stream_protocol;
using ErrorCode = beast::error_code;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

constexpr std::string_view kNodeMark = "*N";
// How often an idle node's socket is tried, and the token file looked at.
constexpr std::chrono::milliseconds kRetry{500};
constexpr std::chrono::seconds kTokenLook{1};
// How long a door may take to welcome the server, and a browser to send its request.
constexpr std::chrono::seconds kWelcomePatience{5};
// Also bounds the TLS handshake, and the wait for a further request on a connection kept alive.
constexpr std::chrono::seconds kRequestPatience{30};
// The longest message a browser may send, and request headers.
constexpr std::size_t kBrowserMessageMax = 4096;
constexpr std::uint32_t kHeaderLimit = 8192;
// GET and HEAD are the methods served, so a request body has no use here and may stay small.
constexpr std::uint64_t kBodyLimit = 1024;
// What may wait to be written to one door (keys and requests are small).
constexpr std::size_t kDoorQueueLimit = 64 * 1024;
// How long a node's screen is still followed once no browser shows it: a browser that comes
// and goes costs the door no screens.
constexpr std::chrono::seconds kScreenLinger{5};

// Puts the node's number in place of each *N: "/run/door*N.sock" with node 3 gives
// "/run/door3.sock". A pattern without the mark comes back as it was, which is enough for a single
// node.
std::string SocketPath(std::string pattern, int node) {
  for (std::size_t at = pattern.find(kNodeMark); at != std::string::npos;
       at = pattern.find(kNodeMark, at)) {
    const std::string number = std::to_string(node);
    pattern.replace(at, kNodeMark.size(), number);
    // The search goes on behind the digits just written, so replaced text is not looked at again.
    at += number.size();
  }
  return pattern;
}

class Server;

// A browser's WebSocket, whatever carries it.
class Browser {
 public:
  Browser(Access given, std::string secret, std::string from)
      : access(given), token(std::move(secret)), address(std::move(from)) {}
  virtual ~Browser() = default;
  // May close the browser when too much is already waiting, and so take it out of the server's
  // list; a loop that sends to several browsers walks a copy of that list.
  virtual void Send(std::string message) = 0;
  // An empty reason is logged as a plain detachment. Closing a second time does nothing.
  virtual void Close(const std::string& why) = 0;
  // Keys for the node it shows, paced.
  virtual void QueueKeys(const std::vector<wire::Key>& keys) = 0;
  // Forgets keys still waiting for their turn, so that they do not reach a node shown later.
  virtual void DropHeldKeys() = 0;

  // The access the token gave when the WebSocket was let in. LookAtTokens closes the browser once
  // its token no longer gives the same.
  const Access access;
  const std::string token;
  const std::string address;
  // The node whose screen the page shows; 0 is the list. The server's View sets it, and
  // UpdateViewing reads it to learn whether a node still has a viewer.
  int viewing = 0;
  // While true, the next screen goes out whole. Changes make sense only to a browser that already
  // holds the screen they are counted from.
  bool needsFullScreen = true;
  // Keeps the log to one line per browser, however many keys a view-only page sends.
  bool toldViewOnly = false;
};

// What a request gets: an answer, or the WebSocket.
struct Decision {
  // Left empty when upgrade is true: the WebSocket handshake then writes the answer itself.
  Response response;
  bool upgrade = false;
  Access access = Access::None;
  std::string token;
  std::string address;
};

// One node's door, through its console socket.
class NodeLink : public std::enable_shared_from_this<NodeLink> {
 public:
  // Must be owned by a shared_ptr before Start, because the callbacks hold the link through
  // shared_from_this.
  NodeLink(Server& server, asio::io_context& io, int node, std::string path)
      : server_(server), node_(node), path_(std::move(path)), socket_(io), timer_(io) {}

  void Start() { Connect(); }
  bool Attached() const { return welcomed_; }
  // Tells the door whether its screen is wanted. The wish is kept while no door answers, and is
  // passed on at the next connection.
  void SetViewing(bool viewing);
  // Keys for a door that has not welcomed the server are dropped, not kept for later, so old
  // typing does not turn up in a door that starts afterwards.
  void SendKeys(const std::vector<wire::Key>& keys) {
    if (welcomed_ && !keys.empty()) Write(wire::EncodeKeys(keys));
  }

 private:
  void Connect();
  void OnConnected(unsigned generation, const ErrorCode& error);
  void ReadMore(unsigned generation);
  void OnRead(unsigned generation, const ErrorCode& error, std::size_t bytes);
  // False means the connection is to be given up; the caller then calls Lost.
  bool TakeMessages();
  void Write(std::string bytes);
  void WriteNext(unsigned generation);
  void Lost();

  Server& server_;
  int node_;
  std::string path_;
  local::socket socket_;
  // Serves two waits that do not overlap: the deadline for the welcome while connecting, and the
  // pause before the next try after Lost.
  asio::steady_timer timer_;
  wire::MessageReader reader_;
  std::array<char, 16384> buffer_{};
  std::deque<std::string> writes_;
  // Bytes in writes_, including the message being written, which is taken off only when its write
  // has ended.
  std::size_t queued_ = 0;
  bool writing_ = false;
  bool welcomed_ = false;
  // Outlives a connection: Connect and Lost leave it alone, so a new door learns at once whether
  // somebody is watching.
  bool viewing_ = false;
  // A refusing door is tried again every half second; without this flag it would put about two
  // lines a second into the log. A welcome clears it, so a later refusal is logged again.
  bool refusalLogged_ = false;
  unsigned generation_ = 0;  // callbacks of an earlier connection are ignored
};

class Server {
 public:
  Server(const WebOptions& options, TokenStore& tokens, std::ostream& log);

  // Binds the address; the site's port is then the one bound.
  void Listen();
  int Run();
  const SiteAddress& Site() const { return site_; }

  // What the doors say.
  void FromDoor(int node, const wire::Message& message);
  void DoorAttached(int node, const wire::Welcome& welcome);
  void DoorIdle(int node);
  // What browsers do.
  Decision Decide(const Request& request, const std::string& peer);
  void Add(const std::shared_ptr<Browser>& browser);
  // A WebSocket that was let in has opened or failed: it is no longer under way.
  void UpgradeSettled() {
    // Each upgrade that Decide counts is settled once, by Add when the WebSocket opens or by
    // OnAccept when it fails.
    if (upgrading_ > 0) --upgrading_;
  }
  void Remove(Browser& browser);
  // False when the message is garbage: the browser goes.
  bool FromBrowser(Browser& browser, std::string_view text);
  void SendKeys(int node, const std::vector<wire::Key>& keys);

  void Log(const std::string& line) { log_ << "nimbtool web: " << line << std::endl; }
  asio::io_context& Io() { return io_; }
  bool Tls() const { return tls_.has_value(); }

 private:
  void Accept();
  void LookAtTokens();
  void Broadcast(const std::string& message);
  void SendScreen(int node);
  void View(Browser& browser, int node);
  // The link asks for the screen while some browser shows its node.
  void UpdateViewing(int node);
  Response Answer(const Request& request, http::status status, std::string_view type,
                  std::string body) const;
  Response Refuse(const Request& request, const std::string& address, http::status status,
                  const std::string& why, const std::string& text);
  // Nodes count from 1 and the vector from 0, so node 1 is at index 0. There is no range check: a
  // number that comes from a browser must pass ValidNode first.
  NodeState& Node(int node) { return nodes_[static_cast<std::size_t>(node - 1)]; }
  bool ValidNode(int node) const { return node >= 1 && node <= static_cast<int>(nodes_.size()); }

  // The options, the token store and the log are held by reference, so the caller must keep them
  // until the server is gone.
  const WebOptions& options_;
  TokenStore& tokens_;
  std::ostream& log_;
  // Declared before the acceptor, the signals and the timers built on it, so it is made before
  // them and destroyed after them.
  asio::io_context io_;
  std::optional<ssl::context> tls_;
  tcp::acceptor acceptor_;
  asio::signal_set signals_;
  asio::steady_timer tokenTimer_;
  SiteAddress site_;
  // Whether the token's cookie is marked for HTTPS. It also holds when a proxy in front does the
  // TLS and the public URL says https.
  bool secureCookie_ = false;
  FailureLimiter failures_;
  std::vector<NodeState> nodes_;
  std::vector<nimb::VideoBuffer> sent_;  // the screen each node's viewers were sent last
  std::vector<std::shared_ptr<NodeLink>> links_;
  std::vector<std::unique_ptr<asio::steady_timer>> lingers_;  // per node: the screen's end
  // Browsers whose WebSocket is open. Close takes a browser out through Remove, so a loop that may
  // close one walks a copy, which also keeps the browser alive until the loop ends.
  std::vector<std::shared_ptr<Browser>> browsers_;
  // WebSockets let in by Decide but not yet open. They count towards the limit, since several
  // could otherwise pass the check before the first is added.
  std::size_t upgrading_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The door's side.

void NodeLink::SetViewing(bool viewing) {
  // Each viewer that comes or goes leads here; the door hears only of a real change.
  if (viewing == viewing_) return;
  viewing_ = viewing;
  if (welcomed_) Write(wire::EncodeView(viewing));
}

void NodeLink::Connect() {
  // A new number for each try: a callback still on its way from the last socket carries the old
  // number and returns without touching the new connection.
  const unsigned generation = ++generation_;
  ErrorCode ignored;
  socket_.close(ignored);
  // Half a message left from the last connection must not be joined to the first bytes of the new
  // one.
  reader_ = {};
  writes_.clear();
  queued_ = 0;
  writing_ = false;
  welcomed_ = false;
  socket_.async_connect(local::endpoint(path_),
                        [self = shared_from_this(), generation](const ErrorCode& error) {
                          self->OnConnected(generation, error);
                        });
}

void NodeLink::OnConnected(unsigned generation, const ErrorCode& error) {
  if (generation != generation_) return;
  // Another user's socket would read the sysop's keys: it is never spoken to.
  if (error || !nimb::PeerIsUser(socket_.native_handle(), getuid())) {
    Lost();
    return;
  }
  // The hello already says whether screens are wanted, so a door nobody watches need not send any.
  Write(wire::EncodeHello(wire::kVersion, viewing_ ? 0 : wire::kHelloNoScreens));
  timer_.expires_after(kWelcomePatience);
  timer_.async_wait([self = shared_from_this(), generation](const ErrorCode& waited) {
    // Three things can make this wait stale: it was cancelled, the connection was replaced, or the
    // welcome came first. The link is given up only if none of them holds.
    if (!waited && generation == self->generation_ && !self->welcomed_) self->Lost();
  });
  ReadMore(generation);
}

void NodeLink::ReadMore(unsigned generation) {
  socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this(), generation](
                                                     const ErrorCode& error, std::size_t bytes) {
    self->OnRead(generation, error, bytes);
  });
}

void NodeLink::OnRead(unsigned generation, const ErrorCode& error, std::size_t bytes) {
  if (generation != generation_) return;
  if (error) {
    Lost();
    return;
  }
  // A read may end in the middle of a message or hold several; the reader keeps the rest until
  // more bytes come.
  reader_.Feed(std::string_view(buffer_.data(), bytes));
  if (!TakeMessages()) {
    Lost();
    return;
  }
  // If handling a message led to Lost, the generation has moved on, and what this read brings is
  // ignored.
  ReadMore(generation);
}

bool NodeLink::TakeMessages() {
  while (auto message = reader_.Next()) {
    // Until the welcome the door may send just a welcome or a refusal; after it, messages go
    // straight to the server.
    if (welcomed_) {
      server_.FromDoor(node_, *message);
      continue;
    }
    if (message->type == wire::Type::Refusal) {
      const auto refusal = wire::ReadRefusal(message->payload);
      if (!refusalLogged_) {
        server_.Log("node " + std::to_string(node_) + " refused the server: " +
                    (refusal ? refusal->reason : std::string("no reason given")));
      }
      refusalLogged_ = true;
      return false;
    }
    const auto welcome =
        message->type == wire::Type::Welcome ? wire::ReadWelcome(message->payload) : std::nullopt;
    // The versions must be equal, and the door's screen must fit the buffer: 1 to kScreenColumns
    // columns and 1 to kScreenRows rows. Anything else ends the connection, and it is tried again
    // after the pause.
    if (!welcome || welcome->version != wire::kVersion || welcome->columns < 1 ||
        welcome->columns > nimb::kScreenColumns || welcome->rows < 1 ||
        welcome->rows > nimb::kScreenRows) {
      return false;
    }
    // Set before DoorAttached and the write below, since SetViewing and SendKeys send nothing
    // while it is false.
    welcomed_ = true;
    refusalLogged_ = false;
    timer_.cancel();
    server_.DoorAttached(node_, *welcome);
    // A browser may have come to the node while the door answered.
    if (viewing_) Write(wire::EncodeView(true));
  }
  return true;
}

void NodeLink::Write(std::string bytes) {
  // A door that does not read lets the queue grow. With 65,000 bytes waiting, a message of 600
  // would pass the 65,536 allowed, so the connection is dropped and the queue with it.
  if (queued_ + bytes.size() > kDoorQueueLimit) {
    Lost();
    return;
  }
  queued_ += bytes.size();
  writes_.push_back(std::move(bytes));
  // One write at a time: a message queued meanwhile is picked up by WriteNext when the current one
  // ends, which keeps the messages whole and in order.
  if (!writing_) WriteNext(generation_);
}

void NodeLink::WriteNext(unsigned generation) {
  if (writes_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  // The write reads from the string at the front, which stays in place until the callback pops it;
  // adding to the back of a deque does not move it.
  asio::async_write(socket_, asio::buffer(writes_.front()),
                    [self = shared_from_this(), generation](const ErrorCode& error, std::size_t) {
                      if (generation != self->generation_) return;
                      if (error) {
                        self->Lost();
                        return;
                      }
                      self->queued_ -= self->writes_.front().size();
                      self->writes_.pop_front();
                      self->WriteNext(generation);
                    });
}

// Ends the connection for whatever reason and plans the next try. It serves a failed connect, a
// refusal, a read or write error, a full queue and a late welcome alike.
void NodeLink::Lost() {
  const bool wasAttached = welcomed_;
  // Raised before the socket is closed, so the callbacks that closing sets off find themselves out
  // of date and do not call Lost again.
  ++generation_;
  ErrorCode ignored;
  socket_.close(ignored);
  welcomed_ = false;
  writes_.clear();
  queued_ = 0;
  writing_ = false;
  // The browsers hear of it only if the door had been attached; a node that stays idle is tried
  // twice a second without a word to them.
  if (wasAttached) server_.DoorIdle(node_);
  // Setting the new time cancels a wait for the welcome that is still pending on the same timer.
  timer_.expires_after(kRetry);
  timer_.async_wait([self = shared_from_this()](const ErrorCode& error) {
    if (!error) self->Connect();
  });
}

// ---------------------------------------------------------------------------------------------
// The browsers' side.

template <class Stream>
class BrowserSocket final : public Browser,
                            public std::enable_shared_from_this<BrowserSocket<Stream>> {
 public:
  BrowserSocket(Server& server, Stream&& stream, Access given, std::string secret, std::string from)
      : Browser(given, std::move(secret), std::move(from)),
        server_(server),
        ws_(std::move(stream)),
        keyTimer_(server.Io()),
        pacer_(Clock::now()) {}

  void Accept(Request request, bool tls) {
    // The WebSocket stream has timeouts of its own, set on the next line; the deadline left from
    // reading the request would otherwise cut a healthy connection after 30 seconds.
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // The handshake's answer does not pass through Server::Answer, so the security headers are
    // added here.
    ws_.set_option(websocket::stream_base::decorator([tls](websocket::response_type& response) {
      for (const auto& [name, value] : SecurityHeaders(tls)) response.set(name, value);
    }));
    ws_.read_message_max(kBrowserMessageMax);
    ws_.async_accept(request, [self = this->shared_from_this()](const ErrorCode& error) {
      self->OnAccept(error);
    });
  }

  void Send(std::string message) override {
    if (closed_) return;
    // The queue refuses a message when the browser reads too slowly. It is then closed, since a
    // lost message would leave its screen wrong: later changes build on earlier ones.
    if (!queue_.Push(std::move(message))) {
      Close("it does not read what it is sent");
      return;
    }
    // Before the handshake is done messages only queue; OnAccept starts the writing.
    if (!writing_ && accepted_) WriteNext();
  }

  void Close(const std::string& why) override {
    if (closed_) return;
    // Set before Remove, because Remove can reach the door and come back as a broadcast; Send and
    // Close then return at once.
    closed_ = true;
    keyTimer_.cancel();
    // A browser that was not accepted is not in the server's list.
    if (accepted_) server_.Remove(*this);
    server_.Log(address + ": detached" + (why.empty() ? "" : " (" + why + ")"));
    ErrorCode ignored;
    // The TCP connection is cut without a WebSocket closing handshake, so a browser that no longer
    // answers cannot hold things up. Pending reads and writes end with an error and find closed_
    // set.
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
  }

  void QueueKeys(const std::vector<wire::Key>& keys) override {
    if (!pacer_.Add(keys)) {
      Close("it sends more keys than a sysop types");
      return;
    }
    ReleaseKeys();
  }

  // The key timer may still be running. It then wakes ReleaseKeys, which asks the new pacer and
  // finds just what was added since.
  void DropHeldKeys() override { pacer_ = KeyPacer(Clock::now()); }

 private:
  void OnAccept(const ErrorCode& error) {
    if (error) {
      // This browser was not added to the list, so there is nothing to remove; just its place
      // among the upgrades under way is given back.
      closed_ = true;
      server_.UpgradeSettled();
      server_.Log(address + ": refused (the WebSocket did not open: " + error.message() + ")");
      return;
    }
    accepted_ = true;
    // What the server sends at once (the hello, the nodes) starts the writing: one write at a
    // time, always.
    server_.Add(this->shared_from_this());
    if (!writing_ && !queue_.Empty()) WriteNext();
    Read();
  }

  void Read() {
    ws_.async_read(buffer_, [self = this->shared_from_this()](const ErrorCode& error, std::size_t) {
      self->OnRead(error);
    });
  }

  void OnRead(const ErrorCode& error) {
    if (closed_) return;
    if (error) {
      const bool tooLong = error == websocket::error::message_too_big;
      Close(tooLong ? "it sent a message longer than any request" : "");
      return;
    }
    const std::string text = beast::buffers_to_string(buffer_.data());
    // The buffer must be emptied before the next read, which would otherwise add the new message
    // behind the old one.
    buffer_.consume(buffer_.size());
    // Binary messages are refused along with text that holds no request; either way the browser is
    // closed and no further read starts.
    if (!ws_.got_text() || !server_.FromBrowser(*this, text)) {
      Close("it sent what is no request");
      return;
    }
    Read();
  }

  void WriteNext() {
    if (closed_ || queue_.Empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    ws_.text(true);
    // The message stays at the front of the queue until the write has ended, since the write reads
    // from its memory; Pop comes after that.
    ws_.async_write(asio::buffer(queue_.Front()),
                    [self = this->shared_from_this()](const ErrorCode& error, std::size_t) {
                      if (self->closed_) return;
                      if (error) {
                        self->Close("");
                        return;
                      }
                      self->queue_.Pop();
                      self->WriteNext();
                    });
  }

  // Sends the keys that are due, and sets the timer for the next ones if some are still held. It
  // runs when keys arrive and again when the timer fires.
  void ReleaseKeys() {
    if (closed_) return;
    server_.SendKeys(viewing, pacer_.Release(Clock::now()));
    const auto next = pacer_.NextRelease();
    // One wait is enough: when it fires, this method looks at the pacer again and sets the next
    // time.
    if (!next || timerSet_) return;
    timerSet_ = true;
    keyTimer_.expires_at(*next);
    keyTimer_.async_wait([self = this->shared_from_this()](const ErrorCode& error) {
      self->timerSet_ = false;
      if (!error) self->ReleaseKeys();
    });
  }

  Server& server_;
  websocket::stream<Stream> ws_;
  beast::flat_buffer buffer_;
  asio::steady_timer keyTimer_;
  KeyPacer pacer_;
  SendQueue queue_;
  bool writing_ = false;
  bool accepted_ = false;
  bool closed_ = false;
  bool timerSet_ = false;
};

template <class Stream>
class HttpSession final : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  HttpSession(Server& server, Stream&& stream, std::string peer)
      : server_(server), stream_(std::move(stream)), peer_(std::move(peer)) {}

  void Start() { ReadRequest(); }

 private:
  void ReadRequest() {
    // A parser reads one message, so each request on a kept connection gets a new one. The buffer
    // stays, because it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kBodyLimit);
    beast::get_lowest_layer(stream_).expires_after(kRequestPatience);
    http::async_read(stream_, buffer_, *parser_,
                     [self = this->shared_from_this()](const ErrorCode& error, std::size_t) {
                       self->OnRequest(error);
                     });
  }

  void OnRequest(const ErrorCode& error) {
    if (error) {
      Shut();
      return;
    }
    Request request = parser_->release();
    Decision decision = server_.Decide(request, peer_);
    if (decision.upgrade) {
      // The stream moves into the BrowserSocket. This session starts nothing more and goes away
      // when the callback returns.
      auto browser = std::make_shared<BrowserSocket<Stream>>(
          server_, std::move(stream_), decision.access, std::move(decision.token),
          std::move(decision.address));
      browser->Accept(std::move(request), server_.Tls());
      return;
    }
    auto response = std::make_shared<Response>(std::move(decision.response));
    // The callback holds the response, which must live until the write has ended.
    http::async_write(
        stream_, *response,
        [self = this->shared_from_this(), response](const ErrorCode& written, std::size_t) {
          // The next request is read only after this answer has been written, so answers leave in
          // the order of the requests.
          if (written || !response->keep_alive()) {
            self->Shut();
          } else {
            self->ReadRequest();
          }
        });
  }

  void Shut() {
    ErrorCode ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  Server& server_;
  Stream stream_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

// ---------------------------------------------------------------------------------------------
// The server.

Server::Server(const WebOptions& options, TokenStore& tokens, std::ostream& log)
    : options_(options),
      tokens_(tokens),
      log_(log),
      acceptor_(io_),
      signals_(io_, SIGINT, SIGTERM),
      tokenTimer_(io_) {
  const bool tls = !options.certificate.empty();
  if (tls) {
    tls_.emplace(ssl::context::tls_server);
    // With SSL 2, SSL 3, TLS 1.0 and TLS 1.1 turned off, TLS 1.2 and newer remain.
    tls_->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                      ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    ErrorCode error;
    tls_->use_certificate_chain_file(options.certificate, error);
    if (error) {
      throw FileError("the certificate " + options.certificate +
                      " cannot be used: " + error.message());
    }
    tls_->use_private_key_file(options.key, ssl::context::pem, error);
    if (error) throw FileError("the key " + options.key + " cannot be used: " + error.message());
  }
  if (!options.publicUrl.empty()) {
    // The URL must be one that SiteOfUrl reads, since the result is used without a check here;
    // RunWeb tests it beforehand.
    site_ = *SiteOfUrl(options.publicUrl);
  } else {
    site_ = SiteOfListen(options.listen, options.port, tls);
  }
  secureCookie_ = tls || site_.scheme == "https";
  // Nodes, sent screens and timers are filled in step, so one index serves them all. The links
  // follow in Run.
  for (int node = 1; node <= options.nodes; ++node) {
    nodes_.emplace_back(node);
    sent_.emplace_back();
    lingers_.push_back(std::make_unique<asio::steady_timer>(io_));
  }
}

int Server::Run() {
  // The links must exist before Accept, as a browser's first view request reaches for its node's
  // link.
  for (int node = 1; node <= options_.nodes; ++node) {
    links_.push_back(
        std::make_shared<NodeLink>(*this, io_, node, SocketPath(options_.socketPattern, node)));
    links_.back()->Start();
  }
  // SIGINT or SIGTERM makes run() return; handlers still pending are not called any more.
  signals_.async_wait([this](const ErrorCode&, int) { io_.stop(); });
  LookAtTokens();
  Accept();
  io_.run();
  return 0;
}

void Server::Listen() {
  // Each step runs only if those before it succeeded, so the error reported below is that of the
  // first one to fail.
  ErrorCode error;
  const auto address = asio::ip::make_address(options_.listen, error);
  if (error) throw UsageError("--listen " + options_.listen + ": not an IP address");
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    throw FileError("cannot listen on " + options_.listen + " port " +
                    std::to_string(options_.port) + ": " + error.message());
  }
  if (options_.publicUrl.empty()) {
    // With port 0 the system chooses a port; reading it back from the acceptor makes the links and
    // the Host check use the real one. A public URL stands as given.
    site_ = SiteOfListen(options_.listen, acceptor_.local_endpoint().port(), Tls());
  }
  Log("listening on " + std::string(Tls() ? "https://" : "http://") +
      SiteOfListen(options_.listen, acceptor_.local_endpoint().port(), Tls()).host + " for " +
      std::to_string(options_.nodes) + " node(s) at " + options_.socketPattern);
}

void Server::Accept() {
  acceptor_.async_accept([this](const ErrorCode& error, tcp::socket socket) {
    if (!error) {
      ErrorCode unknown;
      const auto remote = socket.remote_endpoint(unknown);
      // A client that has already gone has no address to read; its requests would be counted under
      // "unknown".
      const std::string peer = unknown ? "unknown" : remote.address().to_string();
      beast::tcp_stream stream(std::move(socket));
      if (tls_) {
        auto secured =
            std::make_shared<beast::ssl_stream<beast::tcp_stream>>(std::move(stream), *tls_);
        beast::get_lowest_layer(*secured).expires_after(kRequestPatience);
        // The callback owns the stream, so a failed handshake frees it and the connection ends
        // without an answer.
        secured->async_handshake(
            ssl::stream_base::server, [this, secured, peer](const ErrorCode& shaken) {
              if (shaken) return;
              std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(
                  *this, std::move(*secured), peer)
                  ->Start();
            });
      } else {
        std::make_shared<HttpSession<beast::tcp_stream>>(*this, std::move(stream), peer)->Start();
      }
    }
    // Waits for the next connection whether or not this one succeeded; without it the server would
    // take a single client.
    Accept();
  });
}

void Server::LookAtTokens() {
  if (tokens_.ReloadIfChanged()) {
    Log("the tokens were renewed: the browsers of the old links are detached");
    // Close removes the browser from browsers_, hence the copy.
    const auto browsers = browsers_;
    for (const auto& browser : browsers) {
      // Compares with the access held, not just with none, so a token that now gives a different
      // access ends its browser too.
      if (tokens_.Check(browser->token) != browser->access) browser->Close("its token was revoked");
    }
  }
  tokenTimer_.expires_after(kTokenLook);
  tokenTimer_.async_wait([this](const ErrorCode& error) {
    if (!error) LookAtTokens();
  });
}

Response Server::Answer(const Request& request, http::status status, std::string_view type,
                        std::string body) const {
  Response response{status, request.version()};
  for (const auto& [name, value] : SecurityHeaders(Tls())) response.set(name, value);
  response.set(http::field::server, "nimbtool web");
  response.set(http::field::content_type, type);
  // Follows the client's wish; HttpSession reads it from the response to choose between another
  // request and closing.
  response.keep_alive(request.keep_alive());
  if (request.method() != http::verb::head) response.body() = std::move(body);
  // Works out the length headers from the body, so it comes after the body is set.
  response.prepare_payload();
  return response;
}

// Answers a request that counts against its address, unlike Answer alone. The limiter also says
// whether this one is still to be logged, so an address that keeps failing does not fill the log.
Response Server::Refuse(const Request& request, const std::string& address, http::status status,
                        const std::string& why, const std::string& text) {
  if (failures_.Failed(address, Clock::now())) {
    Log(address + ": refused (" + why +
        "); more refusals of this address within a minute are "
        "not logged");
  }
  return Answer(request, status, "text/plain; charset=utf-8", text + "\n");
}

// The checks run in a fixed order: the address's failures, the Host, the method, then one of three
// ways on: a WebSocket, a link with a token, or a page of the site. Each check that fails answers
// at once.
Decision Server::Decide(const Request& request, const std::string& peer) {
  Decision decision;
  // This address is the one failures are counted against and the log names. Behind a proxy the
  // peer alone would be the same for all clients.
  decision.address = ClientAddress(peer, request["X-Forwarded-For"], options_.trustedProxy);
  const std::string& address = decision.address;
  const std::string_view target(request.target().data(), request.target().size());
  const std::string_view path = TargetPath(target);
  if (!failures_.Allowed(address, Clock::now())) {
    // Answered without Refuse, so requests made while waiting do not count as further failures.
    decision.response =
        Answer(request, http::status::too_many_requests, "text/plain; charset=utf-8",
               "Too many refused requests from this address; wait a minute.\n");
    return decision;
  }
  const std::string_view host(request[http::field::host].data(), request[http::field::host].size());
  if (!HostAllowed(site_, host)) {
    // The foreign name goes into the log cut to 100 characters, so a long header cannot swell it.
    decision.response = Refuse(request, address, http::status::misdirected_request,
                               "a foreign Host: " + std::string(host.substr(0, 100)),
                               "This server answers for " + site_.host + " only.");
    return decision;
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    decision.response =
        Answer(request, http::status::method_not_allowed, "text/plain; charset=utf-8",
               "Everything is done on the WebSocket.\n");
    decision.response.set(http::field::allow, "GET, HEAD");
    return decision;
  }
  if (websocket::is_upgrade(request)) {
    const std::string_view origin(request[http::field::origin].data(),
                                  request[http::field::origin].size());
    // A browser sends its cookies with a WebSocket opened from a page of another site, so the
    // cookie alone does not show where the request comes from; the Origin has to match as well.
    if (path != "/ws" || !OriginAllowed(site_, origin)) {
      decision.response =
          Refuse(request, address, http::status::forbidden,
                 "a WebSocket from a foreign Origin: " + std::string(origin.substr(0, 100)),
                 "Not from this site.");
      return decision;
    }
    const auto token = CookieToken(request[http::field::cookie]);
    const Access access = token ? tokens_.Check(*token) : Access::None;
    if (access == Access::None) {
      decision.response =
          Refuse(request, address, http::status::forbidden, token ? "a wrong token" : "no token",
                 "Open the link that nimbtool web gave.");
      return decision;
    }
    // With a limit of 4, three open browsers and one still opening make 3 + 1, and the next is
    // turned away. It had a valid token, so this does not count as a failure.
    if (browsers_.size() + upgrading_ >= options_.maxBrowsers) {
      Log(address + ": refused (" + std::to_string(options_.maxBrowsers) +
          " browsers are attached already)");
      decision.response = Answer(request, http::status::service_unavailable,
                                 "text/plain; charset=utf-8", "Too many browsers are attached.\n");
      return decision;
    }
    decision.upgrade = true;
    decision.access = access;
    decision.token = *token;
    // Given back through UpgradeSettled when the handshake ends, well or badly.
    ++upgrading_;
    return decision;
  }
  // The token is checked before it becomes a cookie, so a wrong link leaves the browser's present
  // cookie as it was.
  if (const auto link = LinkToken(target)) {
    const Access access = tokens_.Check(*link);
    if (access == Access::None) {
      decision.response = Refuse(request, address, http::status::forbidden, "a wrong token",
                                 "This link is not (or no longer) valid.");
      return decision;
    }
    // The token goes into a cookie, and out of the address bar and the history.
    decision.response = Answer(request, http::status::see_other, "text/plain; charset=utf-8", "");
    decision.response.set(http::field::location, std::string(path.empty() ? "/" : path));
    decision.response.set(http::field::set_cookie, TokenCookie(*link, secureCookie_));
    Log(address + ": took the " + std::string(access == Access::Sysop ? "sysop's" : "view-only") +
        " link");
    return decision;
  }
  const auto token = CookieToken(request[http::field::cookie]);
  // The page's own files need the token too. A missing file is reported only to those who hold
  // one.
  if (!token || tokens_.Check(*token) == Access::None) {
    decision.response =
        Refuse(request, address, http::status::forbidden, token ? "a wrong token" : "no token",
               "Open the link that nimbtool web gave.");
    return decision;
  }
  const Asset* asset = FindAsset(path);
  if (!asset) {
    decision.response =
        Answer(request, http::status::not_found, "text/plain; charset=utf-8", "Not here.\n");
    return decision;
  }
  decision.response = Answer(request, http::status::ok, asset->type, std::string(asset->bytes));
  return decision;
}

void Server::Add(const std::shared_ptr<Browser>& browser) {
  // The place moves from the upgrades under way to the list, so the sum that Decide checks stays
  // the same.
  UpgradeSettled();
  browsers_.push_back(browser);
  Log(browser->address + ": attached (" +
      (browser->access == Access::Sysop ? "sysop" : "view only") + ")");
  // The hello comes first, as it tells the page its access and the number of nodes. Then each node
  // follows, with its tone only where one is sounding; silence is what a new page starts from.
  browser->Send(HelloJson(browser->access == Access::Sysop, options_.nodes));
  for (const NodeState& node : nodes_) {
    browser->Send(node.NodeJson());
    if (node.Tone() != 0) browser->Send(node.ToneJson());
  }
}

void Server::Remove(Browser& browser) {
  // Read first: the browser must be out of the list before UpdateViewing counts the viewers left.
  const int viewing = browser.viewing;
  std::erase_if(browsers_, [&browser](const auto& each) { return each.get() == &browser; });
  if (ValidNode(viewing)) UpdateViewing(viewing);
}

bool Server::FromBrowser(Browser& browser, std::string_view text) {
  const auto request = ReadBrowserRequest(text);
  if (!request) return false;
  if (const auto* view = std::get_if<ViewRequest>(&*request)) {
    // Node 0 is the list and is allowed. A number outside 0 to the node count is garbage and ends
    // the connection.
    if (view->node != 0 && !ValidNode(view->node)) return false;
    View(browser, view->node);
    return true;
  }
  const auto& keys = std::get<KeysRequest>(*request);
  if (browser.access != Access::Sysop) {
    // The server keeps a view-only browser's keys from the door, whatever its page does.
    if (!browser.toldViewOnly) Log(browser.address + ": keys of a view-only browser not sent");
    browser.toldViewOnly = true;
    return true;
  }
  // Keys can arrive for a node the browser has just left. They are dropped, but the browser stays,
  // since a page may send them in good faith.
  if (keys.node != browser.viewing || !ValidNode(keys.node)) return true;
  browser.QueueKeys(keys.keys);
  return true;
}

void Server::SendKeys(int node, const std::vector<wire::Key>& keys) {
  if (ValidNode(node)) links_[static_cast<std::size_t>(node - 1)]->SendKeys(keys);
}

void Server::View(Browser& browser, int node) {
  const int before = browser.viewing;
  // Asking again for the node already shown sends nothing, not even a full screen.
  if (before == node) return;
  // Held keys go to whatever node is viewed when they fall due, so they must be gone before the
  // node changes.
  browser.DropHeldKeys();
  browser.viewing = node;
  browser.needsFullScreen = true;
  // The new node is already set, so this browser no longer counts as a viewer of the old one.
  if (ValidNode(before)) UpdateViewing(before);
  if (!ValidNode(node)) return;
  UpdateViewing(node);
  // A screen that is known is sent right away, for example one still followed after its last
  // viewer left. Otherwise needsFullScreen stays set, and the door's first screen goes out whole
  // through SendScreen.
  if (Node(node).ScreenKnown()) {
    browser.Send(Node(node).ScreenJson(nullptr));
    browser.needsFullScreen = false;
  }
}

void Server::UpdateViewing(int node) {
  const bool viewed = std::any_of(browsers_.begin(), browsers_.end(),
                                  [node](const auto& browser) { return browser->viewing == node; });
  asio::steady_timer& linger = *lingers_[static_cast<std::size_t>(node - 1)];
  if (viewed) {
    // Ends a wait begun when the last viewer left. A browser that comes back after 3 seconds finds
    // the screen still followed, and the door notices nothing.
    linger.cancel();
    links_[static_cast<std::size_t>(node - 1)]->SetViewing(true);
    return;
  }
  // Setting the time anew cancels an earlier wait, so a node has at most one that can still act.
  linger.expires_after(kScreenLinger);
  linger.async_wait([this, node](const ErrorCode& error) {
    if (error) return;
    // Cancelling cannot stop a callback that is already due, so the viewers are counted again
    // before the screen is given up.
    const bool stillViewed = std::any_of(browsers_.begin(), browsers_.end(),
                                         [node](const auto& b) { return b->viewing == node; });
    if (stillViewed) return;
    // Once the door sends no more screens, the stored one grows old; forgetting it keeps View from
    // showing it to the next browser.
    Node(node).ForgetScreen();
    links_[static_cast<std::size_t>(node - 1)]->SetViewing(false);
  });
}

void Server::Broadcast(const std::string& message) {
  const auto browsers = browsers_;
  for (const auto& browser : browsers) browser->Send(message);
}

// Sends a changed screen to the node's viewers. The changes are counted from sent_, the screen at
// the last call, so this must run after each change of the screen, even with nobody watching.
void Server::SendScreen(int node) {
  const NodeState& state = Node(node);
  std::optional<std::string> changes;
  const auto browsers = browsers_;
  for (const auto& browser : browsers) {
    if (browser->viewing != node) continue;
    if (browser->needsFullScreen) {
      browser->Send(state.ScreenJson(nullptr));
      browser->needsFullScreen = false;
      continue;
    }
    // Worked out when the first viewer needs it and shared by the rest: ten viewers cost one
    // comparison.
    if (!changes) changes = state.ScreenJson(&sent_[static_cast<std::size_t>(node - 1)]);
    browser->Send(*changes);
  }
  // Comes after the loop, since the loop still compares with the previous screen.
  sent_[static_cast<std::size_t>(node - 1)] = state.Screen();
}

void Server::FromDoor(int node, const wire::Message& message) {
  NodeState& state = Node(node);
  const bool aboutTheNode = message.type == wire::Type::Activity ||
                            message.type == wire::Type::Caller || message.type == wire::Type::Page;
  // The node's JSON is built before and after the message, and sent only if it differs. The other
  // message types, such as screens, skip this work.
  const std::string before = aboutTheNode ? state.NodeJson() : std::string();
  bool screenChanged = false;
  if (!state.Take(message, screenChanged)) return;
  if (screenChanged) SendScreen(node);
  // A tone goes to all browsers, whichever node they show; a bell goes just to the viewers of its
  // node.
  if (message.type == wire::Type::Tone) Broadcast(state.ToneJson());
  if (message.type == wire::Type::Bell) {
    const auto browsers = browsers_;
    for (const auto& browser : browsers) {
      if (browser->viewing == node) browser->Send(state.BellJson());
    }
  }
  if (aboutTheNode) {
    std::string after = state.NodeJson();
    if (after != before) Broadcast(after);
  }
}

void Server::DoorAttached(int node, const wire::Welcome& welcome) {
  Node(node).Attached(welcome);
  for (const auto& browser : browsers_) {
    // What the viewers hold is from before this door, so the next screen must reach them whole.
    if (browser->viewing == node) browser->needsFullScreen = true;
  }
  Broadcast(Node(node).NodeJson());
}

void Server::DoorIdle(int node) {
  // Read before Idle, which may change it; a tone that was sounding when the door went is followed
  // by a fresh tone message.
  const bool toneWasOn = Node(node).Tone() != 0;
  Node(node).Idle();
  Broadcast(Node(node).NodeJson());
  if (toneWasOn) Broadcast(Node(node).ToneJson());
}

std::string DefaultTokenFile() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is passed over, as the XDG rules ask. Without a HOME the file goes
  // below the current directory.
  if (state && *state == '/') return std::string(state) + "/nimbtool/web.tokens";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/state/nimbtool/web.tokens";
}

void PrintLinks(const SiteAddress& site, const TokenStore& tokens, std::ostream& out) {
  const std::string base = site.scheme + "://" + site.host + "/?token=";
  out << "The sysop's link (answers pages, types): " << base << tokens.SysopToken() << "\n"
      << "A view-only link (watches, sends no key): " << base << tokens.ViewToken() << "\n"
      << "Keep them secret; they are not shown again (nimbtool web --new-token makes new ones "
         "and revokes these).\n";
  // The server now runs on for a long time, and when the output is a pipe or a file the links
  // would otherwise wait in the buffer.
  out.flush();
}

}  // namespace

std::string TokenFileOf(const WebOptions& options) {
  return options.tokenFile.empty() ? DefaultTokenFile() : options.tokenFile;
}

int RunWeb(const WebOptions& given, std::ostream& out, std::ostream& log) {
  // A copy, because the socket pattern may be filled in from the environment below. The server
  // refers to it until Run returns.
  WebOptions options = given;
  if (options.certificate.empty() != options.key.empty()) {
    throw UsageError("TLS takes both --certificate and --key");
  }
  if (!options.publicUrl.empty() && !SiteOfUrl(options.publicUrl)) {
    throw UsageError("--public-url " + options.publicUrl + ": give http(s)://HOST[:PORT]/");
  }
  const bool tls = !options.certificate.empty();
  // Plain HTTP beyond this machine needs an explicit option. The same test covers --new-token,
  // since it stands before that branch.
  if (!IsLoopback(options.listen) && !tls && !options.insecureHttp) {
    throw UsageError("--listen " + options.listen +
                     " is reached from other machines: without "
                     "TLS the sysop's token would cross the network in clear; give --certificate "
                     "and --key (or listen on 127.0.0.1 behind a reverse proxy with TLS), or "
                     "--insecure-http if that is meant");
  }
  if (options.maxBrowsers < 1) throw UsageError("--max-browsers: at least 1");

  TokenStore tokens(TokenFileOf(options));
  // Stands before the socket checks, so renewing the tokens needs no door and no socket setting. A
  // server already running sees the changed file within about a second and detaches the old
  // browsers.
  if (options.newToken) {
    tokens.Renew();
    PrintLinks(options.publicUrl.empty() ? SiteOfListen(options.listen, options.port, tls)
                                         : *SiteOfUrl(options.publicUrl),
               tokens, out);
    log << "nimbtool web: new tokens in " << tokens.File().string()
        << "; a running nimbtool web detaches the browsers of the old ones" << std::endl;
    return 0;
  }
  if (options.socketPattern.empty()) {
    const char* setting = std::getenv("NIMB_CONSOLE_SOCKET");
    if (!setting || !*setting) {
      throw UsageError(
          "no console socket: give --socket PATTERN or set NIMB_CONSOLE_SOCKET as "
          "for the doors (*N stands for the node)");
    }
    options.socketPattern = setting;
  }
  if (!options.socketPattern.starts_with('/')) {
    throw UsageError("--socket " + options.socketPattern +
                     ": give the doors' socket as an "
                     "absolute path");
  }
  if (options.nodes < 1 || options.nodes > 999) throw UsageError("--nodes: 1 to 999");
  // Without the mark, all nodes would share one path and so one door.
  if (options.nodes > 1 && options.socketPattern.find(kNodeMark) == std::string::npos) {
    throw UsageError("--nodes " + std::to_string(options.nodes) +
                     " needs *N in the socket's "
                     "path, where each node's number goes");
  }
  // Asked before Load, after which the file may exist in either case. The links are shown only
  // when there was no file at the start.
  const bool made = !std::filesystem::exists(tokens.File());
  tokens.Load();
  Server server(options, tokens, log);
  // Listening comes before the links are printed, so they carry the port really bound, and a port
  // already taken is reported instead of links that lead nowhere.
  server.Listen();
  if (made) {
    PrintLinks(server.Site(), tokens, out);
  } else {
    out << "The links are those given when the tokens in " << tokens.File().string()
        << " were made; nimbtool web --new-token makes new ones.\n";
    out.flush();
  }
  return server.Run();
}

}  // namespace nimbtool::web
