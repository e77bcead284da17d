// The notices start-up installs: the time-left warnings of the last minutes and the inactivity
// warning and disconnection. They go to the caller and the sysop at the cursor as lines of their
// own, or, while a full-screen form holds the screen, where that form shows them.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {

class CommPort;
class LanguageTexts;
class TextOutput;

// A full-screen form (the split-screen chat) that shows the notices itself: over a row it then
// draws again, not at the cursor inside the text it keeps.
class NoticePlace {
 public:
  // Shows `text` on both screens.
  virtual void ShowNotice(std::string_view text) = 0;

 protected:
  ~NoticePlace() = default;
};

class CallerNotices {
 public:
  CallerNotices(TextOutput& out, const LanguageTexts& language, CommPort& port)
      : out_(out), language_(language), port_(port) {}

  // The minute hook: a warning at 3, 2 and 1 minutes left, the end notice at 0.
  void TimeLeft(std::uint16_t minutesLeft);
  // The inactivity handler: a warning after 3 idle minutes; after 4 the notice and true
  // (disconnect).
  bool Inactivity(std::uint16_t idleMinutes);

  // The notices go to `place` from now on; null: at the cursor again.
  void PlaceAt(NoticePlace* place) { place_ = place; }

 private:
  void Show(std::string_view text);

  TextOutput& out_;
  const LanguageTexts& language_;
  CommPort& port_;
  NoticePlace* place_ = nullptr;
};

}  // namespace nimb
