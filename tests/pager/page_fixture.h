// A whole page on the simulated platform: a remote ANSI caller, our own frames and screens in
// the door's ANSIS, a DIE_ZOMB.CFG with the emergency page configured, and a script of keys that
// each side types once something shows on the sysop's screen.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/page_frames.h"
#include "harness/pager_fixture.h"

namespace nimb::test {

enum class Side { Sysop, Caller };

// Once `when` shows on the local screen, `side` types `keys` (for the sysop, "\0M" is the
// extended key Right).
struct Step {
  std::string when;
  Side side;
  std::string keys;
};

// The settings a page test varies; the rest are fixed.
struct PageSettings {
  char pageMode = 'N';
  char emergency = 'Y';
  int frameDelayMs = 100;
  int inputLength = 8;
  std::string password = "Secret";
};

// Fixed places: the reason and password field at (10, 20), the wave at (30, 22), the question
// at (10, 12), the choices at (28, 14) and (46, 14).
inline std::string PageConfig(const PageSettings& s) {
  return "10   reason column\r\n20   reason row\r\n14   reason colour\r\n30   wave column\r\n"
         "22   wave row\r\n" +
         std::to_string(s.frameDelayMs) + "  frame delay\r\n800  tone\r\n" +
         std::to_string(s.inputLength) + "  input length\r\n\xFA\r\n" + s.pageMode + "\r\n" +
         s.emergency +
         "\r\n28\r\n14\r\n46\r\n14\r\n15\r\n7\r\n4\r\n0\r\n10\r\n12\r\n"
         "Page the sysop anyway?\r\n[ YES ]\r\n[ NO ]\r\n" +
         s.password + "\r\n12\r\n*\r\n.\r\n";
}

inline const std::string kReasonField(8, '\xFA');
inline const std::string kPasswordField(8, '.');
inline constexpr const char* kQuestion = "Page the sysop anyway?";
inline constexpr const char* kWave = "PReSS eNTeR";
inline constexpr const char* kCredits = "\xFE vORNAX^sET zOMBREL pAGER V1.2b";
inline constexpr const char* kChatTitle = "[CHAT OPEN]";
// The sysop ends the chat once it is open.
inline const Step kEndChat{kChatTitle, Side::Sysop, "\x1B"};

// The caller's steps most pages take: the reason, the wave's key, the emergency offer's two
// answers (Right, then Enter: the second choice).
inline const Step kReason{kReasonField, Side::Caller, "help me\r"};
inline const Step kNoReason{kReasonField, Side::Caller, "\r"};
inline const Step kWaveKey{kWave, Side::Caller, "\r"};
inline const Step kDecline{kQuestion, Side::Caller, "\x1B[C\r"};
inline const Step kAccept{kQuestion, Side::Caller, "\r"};

// Keys typed once the local screen shows frame `frame` of set `set`.
inline Step AtFrame(int set, int frame, Side side, std::string keys) {
  return {FrameMarker(set, frame), side, std::move(keys)};
}
// Typed once the password field is drawn: a key typed while PASSWD.ANS is still being shown is
// read and dropped with the screen.
inline Step Password(std::string typed) {
  return {kPasswordField, Side::Caller, std::move(typed) + "\r"};
}

// One tone: its frequency and how long it sounded (virtual milliseconds).
struct Tone {
  unsigned hertz;
  std::uint64_t length;
  bool operator==(const Tone&) const = default;
};

class PageFixture : public PagerFixture {
 public:
  PageFixture() {
    board.exitInfo.BaudRate = 19200;  // a remote ANSI caller
    board.dieZombCfg = PageConfig({});
    // The chat's title bar, which shows once a (split-screen) chat is open.
    board.config.ChatTitle = kChatTitle;
    board.exitInfo.ScreenLength = 24;
  }

  void Configure(const PageSettings& settings) { board.dieZombCfg = PageConfig(settings); }
  // PAGESTAT.RA's first line: 3 the sysop may be paged at any hour, 2 not now.
  void PageStatus(int status) { pageStatus_ = status; }

  // Prepares the run with the frames and screens in place and the steps scripted, one after
  // the other; runs it and returns the exit code.
  int RunPage(const std::vector<Step>& steps) {
    Prepare();
    sim.keyboard.keys.clear();
    WritePageScreens([this](const std::string& name, const std::string& bytes) {
      sim.os.WriteFile("DOOR/ANSIS/" + name, bytes);
    });
    if (pageStatus_) sim.os.WriteFile("RA/PAGESTAT.RA", std::to_string(*pageStatus_) + "\r\n");
    Script(steps, 0);
    return RunPrepared();
  }

  // Scripts the steps from `first` on: each waits for its text, then the next one is scripted.
  void Script(std::vector<Step> steps, std::size_t first) {
    if (first >= steps.size()) return;
    const std::string when = steps[first].when;
    sim.clock.When([this, when] { return Shows(when); },
                   [this, steps, first] {
                     Type(steps[first]);
                     Script(steps, first + 1);
                   });
  }

  void Type(const Step& step) {
    if (step.side == Side::Sysop) {
      sim.keyboard.Type(step.keys);
    } else {
      sim.line.Type(step.keys);
    }
  }

  // True when a row of the local screen holds `text`.
  bool Shows(const std::string& text) const {
    for (int row = 0; row < kScreenRows; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Row(int row) const {
    std::string text;
    for (int column = 0; column < kScreenColumns; ++column) {
      text += static_cast<char>(door->Video.At(column, row).character);
    }
    return text;
  }

  // The tones that sounded, in order.
  std::vector<Tone> Tones() const {
    std::vector<Tone> tones;
    bool sounding = false;
    unsigned hertz = 0;
    std::uint64_t since = 0;
    for (const std::string& event : sim.speaker.events) {
      const std::uint64_t at = std::stoull(event.substr(event.find('@') + 1));
      if (sounding) tones.push_back({hertz, at - since});
      sounding = event.starts_with("on ");
      if (sounding) hertz = static_cast<unsigned>(std::stoul(event.substr(3)));
      since = at;
    }
    return tones;
  }

  // ZOMB.LOG's lines after the run header, without their line ends.
  std::vector<std::string> PagerLogAfterHeader() const { return Lines(DoorFile("ZOMB.LOG"), 3, 0); }
  // The system log's texts after the banner line, without the date, time and node.
  std::vector<std::string> SystemLogAfterBanner() const {
    return Lines(SystemLog(), 1, std::string("> 21-Dec 14:05:09 RA03 ").size());
  }

  ExitInfoRecord WrittenRecord() const { return FromBytes<ExitInfoRecord>(ExitInfoBytes()); }

 private:
  static std::vector<std::string> Lines(const std::string& text, std::size_t skip,
                                        std::size_t prefix) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      const std::string line = text.substr(at, end - at);
      if (skip > 0) {
        --skip;
      } else {
        lines.push_back(line.size() > prefix ? line.substr(prefix) : "");
      }
      if (end == std::string::npos) break;
      at = end + 2;
    }
    return lines;
  }

  std::optional<int> pageStatus_;
};

}  // namespace nimb::test
