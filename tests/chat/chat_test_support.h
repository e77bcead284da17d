// What the chat's tests share: a call for a remote caller (the hotkeys below the door for the chat
// forms, a whole door for the chat's way in from it), keys of both sides scripted at their own
// moments of virtual time, snapshots of both screens, and an AVATAR caller's terminal (the AVT/0
// codes taken to ANSI for libvterm).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "chat/chat.h"
#include "harness/caller_screen.h"
#include "harness/hotkeys_rig.h"
#include "support/cp437.h"
#include "support/scan_codes.h"

namespace nimb::test {

// Keys typed one after the other, each at its own moment (a fixed step apart), by the sysop at
// the local keyboard or by the caller on the line. The keys are the clock's: the script itself
// may go before they come.
class KeyScript {
 public:
  explicit KeyScript(SimPlatform& sim, std::uint64_t start = 1000, std::uint64_t step = 100)
      : sim_(sim), at_(start), step_(step) {}

  KeyScript& Sysop(std::string_view keys) {
    for (char c : keys) Then([&sim = sim_, c] { sim.keyboard.Type(std::string_view(&c, 1)); });
    return *this;
  }
  KeyScript& SysopKey(ScanCode scan) {
    Then([&sim = sim_, scan] { sim.keyboard.Extended(scan); });
    return *this;
  }
  KeyScript& Caller(std::string_view bytes) {
    for (char c : bytes) Then([&sim = sim_, c] { sim.line.Type(std::string_view(&c, 1)); });
    return *this;
  }
  // Bytes that arrive together (a cursor key's escape sequence).
  KeyScript& CallerAtOnce(std::string bytes) {
    Then([&sim = sim_, bytes] { sim.line.Type(bytes); });
    return *this;
  }
  KeyScript& Then(std::function<void()> action) {
    at_ += step_;
    sim_.clock.At(at_, std::move(action));
    return *this;
  }
  std::uint64_t Now() const { return at_; }

 private:
  SimPlatform& sim_;
  std::uint64_t at_;
  std::uint64_t step_;
};

// Both screens at one moment: what the caller had received, and the local screen.
struct Snapshot {
  std::string sent;
  VideoBuffer video;
};

// The AVT/0 codes the door sends, as ANSI sequences for libvterm; the text between them as it
// is. ^V^I's insert mode lasts until the next AVATAR code, as on an AVATAR terminal.
inline std::string AvatarAsAnsi(std::string_view avatar) {
  std::string ansi;
  bool insert = false;
  auto sgr = [](std::uint8_t attribute) {
    std::string s = "\x1B[0;";
    if (attribute & 0x08) s += "1;";
    if (attribute & 0x80) s += "5;";
    s += "3" + std::to_string(kAnsiColourOrder[attribute & 7]) + ";4" +
         std::to_string(kAnsiColourOrder[(attribute >> 4) & 7]) + "m";
    return s;
  };
  auto at = [&](std::size_t i) {
    return i < avatar.size() ? static_cast<std::uint8_t>(avatar[i]) : std::uint8_t{0};
  };
  std::uint8_t attribute = 7;
  for (std::size_t i = 0; i < avatar.size(); ++i) {
    const std::uint8_t byte = at(i);
    if (byte != 0x0C && byte != 0x16 && byte != 0x19) {
      ansi += static_cast<char>(byte);
      continue;
    }
    if (insert) ansi += "\x1B[4l";
    insert = false;
    if (byte == 0x0C) {
      attribute = 3;
      ansi += sgr(attribute) + "\x1B[2J\x1B[H";
      continue;
    }
    if (byte == 0x19) {
      ansi.append(at(i + 2), static_cast<char>(at(i + 1)));
      i += 2;
      continue;
    }
    switch (at(++i)) {
      case 0x01:
        attribute = at(++i) & 0x7F;
        ansi += sgr(attribute);
        break;
      case 0x02:
        attribute |= 0x80;
        ansi += "\x1B[5m";
        break;
      case 0x03:
        ansi += "\x1B[A";
        break;
      case 0x04:
        ansi += "\x1B[B";
        break;
      case 0x05:
        ansi += "\x1B[D";
        break;
      case 0x06:
        ansi += "\x1B[C";
        break;
      case 0x07:
        ansi += "\x1B[K";
        break;
      case 0x08:
        ansi += "\x1B[" + std::to_string(at(i + 1)) + ";" + std::to_string(at(i + 2)) + "H";
        i += 2;
        break;
      case 0x09:
        ansi += "\x1B[4h";
        insert = true;
        break;
      case 0x0A: {
        // Up n lines inside rows top..bottom; the chat scrolls whole rows.
        EXPECT_EQ(at(i + 3), 1);
        EXPECT_EQ(at(i + 5), 80);
        ansi +=
            "\x1B"
            "7\x1B[" +
            std::to_string(at(i + 2)) + ";" + std::to_string(at(i + 4)) + "r\x1B[" +
            std::to_string(at(i + 1)) +
            "S\x1B[r\x1B"
            "8";
        i += 5;
        break;
      }
      case 0x0E:
        ansi += "\x1B[P";
        break;
      default:
        ADD_FAILURE() << "AVATAR code ^V " << int(at(i)) << " is not known here";
    }
  }
  return ansi;
}

// A local row as UTF-8 text without trailing blanks, to set beside CallerScreen::RowText.
inline std::string LocalRowText(const VideoBuffer& video, int row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) {
    AppendUtf8(text, kCp437Text[video.At(column, row).character]);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Where the caller's screen differs from the local one in rows 1 to `rows` (characters, the
// colours of characters and the background of blanks); empty when they are the same.
inline std::string ScreenMismatch(const VideoBuffer& video, const CallerScreen& caller, int rows) {
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell cell = video.At(column, row);
      const ScreenCell got = caller.At(column, row);
      const bool character = got.character != kCp437Text[cell.character];
      const int foreground = kAnsiColourOrder[cell.attribute & 7] + (cell.attribute & 8 ? 8 : 0);
      const int background = kAnsiColourOrder[(cell.attribute >> 4) & 7];
      const bool colour =
          got.background != background || (cell.character != ' ' && got.foreground != foreground);
      if (character || colour) {
        return "row " + std::to_string(row + 1) + " column " + std::to_string(column + 1) +
               "\n  local:  [" + LocalRowText(video, row) + "]\n  caller: [" + caller.RowText(row) +
               "]";
      }
    }
  }
  return {};
}

// A chat test on `Site`: HotkeysRig for the forms, RemoteDoorTest (harness/remote_door.h) for the
// chat's way in.
template <typename Site>
class ChatTestOn : public ::testing::Test, public Site {
 protected:
  explicit ChatTestOn(CallerMode mode = CallerMode::Ansi) : Site(mode), mode_(mode) {
    this->board.exitInfo.ScreenLength = 24;
    this->board.exitInfo.StatusLineMode = 1;
    this->board.config.ChatTitle = "Sysop's Chat";
    this->board.exitInfo.UserName = "Jane Caller";
  }

  void UseMode(CallerMode mode) {
    this->SetMode(mode);
    mode_ = mode;
  }

  // Takes both screens at `at` ms of virtual time.
  void SnapshotAt(std::uint64_t at, Snapshot& snapshot) {
    this->sim.clock.At(at, [this, &snapshot] {
      snapshot.sent = this->sim.line.sent;
      snapshot.video = LocalVideo();
    });
  }

  // The caller's terminal fed with `sent`.
  void Show(CallerScreen& screen, std::string_view sent) const {
    screen.Feed(mode_ == CallerMode::Avatar ? AvatarAsAnsi(sent) : std::string(sent));
  }

  const VideoBuffer& LocalVideo() const {
    if constexpr (std::is_base_of_v<BoardRig, Site>) {
      return this->Video;
    } else {
      return this->door->Video;
    }
  }

  CallerMode mode_;
};

using ChatTest = ChatTestOn<HotkeysRig>;

}  // namespace nimb::test
