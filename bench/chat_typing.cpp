// Bytes sent to the caller per typed key in the split-screen chat, for AVATAR and ANSI callers:
// the cost of the chat on a slow line. Each text is typed into a chat on the simulated platform
// and the bytes beyond those of an empty chat (the screen drawn and cleared) are counted.
//
//   chat_typing        a table of bytes per key for each text and terminal mode
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "chat/split_screen_chat.h"
#include "door/door.h"
#include "platform/headless.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_line.h"
#include "platform/sim/sim_os.h"

namespace {

using namespace nimb;

// What one side types at one moment; the pieces come a second apart.
struct Piece {
  bool sysop;
  std::string keys;
};
using Typing = std::vector<Piece>;

struct ChatRun {
  SimOs os;
  SimClock clock;
  HeadlessScreen screen;
  SimKeyboard keyboard;
  SilentSpeaker speaker;
  SimLine line{&clock};
  Platform platform{os, clock, screen, keyboard, speaker, line};
  Door door{platform};

  explicit ChatRun(bool avatar) {
    door.Record().TimeLeftMinutes = 1000;
    door.Record().ScreenLength = 24;
    door.Record().UserName = "Jane Caller";
    door.Bbs.Config.ChatTitle = "Chatting with the sysop";
    door.State.DoorStarted = true;
    door.Caller.AnsiEnabled = true;
    door.Caller.AvatarEnabled = avatar;
    door.Port.SetPortIndex(0);
    door.Port.InitPort();
    door.Out.Install(door.Device);
  }

  // The bytes the caller receives while both sides type, to the sysop's ESC.
  std::size_t BytesSent(const Typing& typing) {
    std::uint64_t at = 0;
    for (const Piece& piece : typing) {
      at += 1000;
      clock.At(at, [this, piece] {
        if (piece.sysop) {
          keyboard.Type(piece.keys);
        } else {
          line.Type(piece.keys);
        }
      });
    }
    // The sysop ends the chat once everything typed has been read.
    clock.At(at + 1000, [this] {
      clock.When([this] { return line.input.empty() && keyboard.keys.empty(); },
                 [this] { keyboard.Type("\x1B"); });
    });
    SplitScreenChat chat({door.Keys, door.Out, door.Screen, door.Port, door.SysopKeyTable,
                          door.Caller, door.Bbs, door.Notices, door.platform.clock});
    chat.Run();
    door.Port.Flush();
    return line.sent.size();
  }
};

// Chat talk: words of a few letters, a line end now and then, lines long enough to wrap.
std::string Prose(std::size_t keys, unsigned seed) {
  static const char* const kWords[] = {
      "the", "sysop", "is", "here", "and", "your",  "page",     "was",   "answered", "what",
      "can", "I",     "do", "for",  "you", "today", "download", "ratio", "fixed",    "thanks"};
  std::string text;
  std::size_t column = 0;
  while (text.size() < keys) {
    seed = seed * 1103515245u + 12345u;
    const std::string word = kWords[(seed >> 16) % 20];
    text += word;
    column += word.size();
    if ((seed >> 8) % 11 == 0 && column > 30) {
      text += '\r';
      column = 0;
    } else {
      text += ' ';
      ++column;
    }
  }
  text.resize(keys);
  return text;
}

// The sysop and the caller take turns, a line each.
Typing Conversation(std::size_t keys) {
  Typing typing;
  const std::string prose = Prose(keys, 7);
  bool sysop = true;
  std::size_t start = 0;
  for (std::size_t i = 0; i < prose.size(); ++i) {
    if (prose[i] != '\r' && i + 1 != prose.size()) continue;
    typing.push_back({sysop, prose.substr(start, i + 1 - start)});
    sysop = !sysop;
    start = i + 1;
  }
  return typing;
}

// The caller corrects a line: Home, insert mode, a word in front, back to the end.
std::string Corrections(std::size_t keys) {
  std::string text;
  while (text.size() < keys) {
    text += "a line typed first";
    text += std::string("\0G\0R", 4) + "now ";     // Home, Ins
    text += std::string("\0R\0O", 4) + " done\r";  // Ins off, End
  }
  return text;
}

// Keys as the chat reads them: a caller's extended key is two bytes on the line and one key.
std::size_t KeysIn(const Typing& typing) {
  std::size_t keys = 0;
  for (const Piece& piece : typing) {
    keys += piece.keys.size() -
            static_cast<std::size_t>(std::count(piece.keys.begin(), piece.keys.end(), '\0'));
  }
  return keys;
}

}  // namespace

int main() {
  constexpr std::size_t kKeys = 4000;
  struct Case {
    const char* name;
    Typing typing;
  };
  const std::vector<Case> cases = {
      {"caller types prose", {{false, Prose(kKeys, 1)}}},
      {"sysop and caller take turns", Conversation(kKeys)},
      {"caller corrects in insert mode", {{false, Corrections(kKeys)}}},
  };
  std::printf("bytes sent to the caller per typed key, split-screen chat, 24-line screen\n");
  std::printf("%-32s %10s %10s\n", "", "AVATAR", "ANSI");
  for (const Case& c : cases) {
    double perKey[2];
    for (int avatar = 1; avatar >= 0; --avatar) {
      const std::size_t empty = ChatRun(avatar != 0).BytesSent({});
      const std::size_t typed = ChatRun(avatar != 0).BytesSent(c.typing);
      perKey[1 - avatar] =
          static_cast<double>(typed - empty) / static_cast<double>(KeysIn(c.typing));
    }
    std::printf("%-32s %10.2f %10.2f\n", c.name, perKey[0], perKey[1]);
  }
  return 0;
}
