// The sysop's console for a sysop who is elsewhere: clients that attach to the door see the
// local screen and type on the local keyboard, through those two seams. This one is what the
// door tells the console beside them: which node it serves, what it is doing, who
// the caller is and the page under way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console_wire.h"

namespace nimb {

class AttachableConsole {
 public:
  virtual ~AttachableConsole() = default;
  // Starts taking clients for node `node`. Empty when it does, or when no console is set up;
  // otherwise why it cannot, and the door does not start.
  virtual std::string Open(int node) = 0;
  // What the door is doing, for a sysop who looks over the nodes ("paging").
  virtual void SetActivity(std::string_view activity) = 0;
  virtual std::string Activity() const = 0;
  // Where the caller's name and minutes left are read whenever the console looks (UTF-8).
  virtual void WatchCaller(std::function<console_wire::CallerInfo()> /*caller*/) {}
  // The page under way (its kind, start and reason), or its end (kind Over).
  virtual void SetPage(const console_wire::PageInfo& /*page*/) {}
};

// No console to attach to: nothing is opened and nothing is told.
class NoAttachableConsole final : public AttachableConsole {
 public:
  std::string Open(int) override { return {}; }
  void SetActivity(std::string_view) override {}
  std::string Activity() const override { return {}; }
};

}  // namespace nimb
