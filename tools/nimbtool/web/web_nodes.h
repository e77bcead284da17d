// What `nimbtool web` knows of each node, from the door's console alone: whether a door runs
// there, what it does, the caller, the page and the speaker, and the screen while a browser
// shows it; and the JSON messages the page is sent, and those it sends.
//
// To the page:
//   {"t":"hello","access":"sysop"|"view","nodes":N}
//   {"t":"node","node":n,"state":"idle"|"door"|"paging"|"chat","activity":TEXT,
//    "name":TEXT|null,"minutes":N|null,"page":null|{"kind":"normal"|"emergency",
//    "since":MS,"reason":TEXT}}          (MS: milliseconds since 1970, or null when unknown)
//   {"t":"screen","node":n,"full":BOOL,"cursor":[COLUMN,ROW],"runs":[[FIRST,ATTR,TEXT],...]}
//                                       (FIRST: row x 80 + column; TEXT: one character a cell)
//   {"t":"tone","node":n,"hz":HZ}       (0: silence)
//   {"t":"bell","node":n}
// From the page:
//   {"t":"view","node":n}               (0: the list, no screen)
//   {"t":"keys","node":n,"keys":[ITEM,...]}  (ITEM: a string of characters, or the number of
//                                            an extended key's scan code)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/console_wire.h"
#include "support/video_buffer.h"

namespace nimbtool::web {

namespace wire = nimb::console_wire;

class NodeState {
 public:
  explicit NodeState(int node) : node_(node) {}

  int Node() const { return node_; }
  bool Running() const { return running_; }
  // The door answered (its welcome), or the node is idle again.
  void Attached(const wire::Welcome& welcome);
  void Idle();

  // Takes a message of the door; false for one that does not read (the connection goes).
  // `screenChanged` is set when it changed the screen.
  bool Take(const wire::Message& message, bool& screenChanged);

  // "idle", "door", "paging" or "chat".
  std::string Condition() const;
  const nimb::VideoBuffer& Screen() const { return screen_; }
  bool ScreenKnown() const { return screenKnown_; }
  // The screen is no longer followed (no browser shows it).
  void ForgetScreen() { screenKnown_ = false; }
  unsigned Tone() const { return tone_; }

  std::string NodeJson() const;
  // The screen as a message: whole, or what changed since `shown`.
  std::string ScreenJson(const nimb::VideoBuffer* shown) const;
  std::string ToneJson() const;
  std::string BellJson() const;

 private:
  int node_;
  bool running_ = false;
  int columns_ = nimb::kScreenColumns;
  int rows_ = nimb::kScreenRows;
  std::string activity_;
  std::optional<wire::CallerInfo> caller_;
  wire::PageInfo page_;
  // The page as the activity alone tells it, for a door that sends no page.
  bool pagingByActivity_ = false;
  unsigned tone_ = 0;
  nimb::VideoBuffer screen_;
  bool screenKnown_ = false;
};

// A request of the page.
struct ViewRequest {
  int node = 0;
};
struct KeysRequest {
  int node = 0;
  std::vector<wire::Key> keys;
};
using BrowserRequest = std::variant<ViewRequest, KeysRequest>;

// The request a message of the page makes; nullopt for one that is not JSON, not a request,
// or holds a character that has no key.
std::optional<BrowserRequest> ReadBrowserRequest(std::string_view text);

std::string HelloJson(bool sysop, int nodes);

// Milliseconds since 1970 of the door's local time; nullopt when it is no date.
std::optional<long long> LocalTimeMilliseconds(const wire::LocalTime& time);

}  // namespace nimbtool::web
