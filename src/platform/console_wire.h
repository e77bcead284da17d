// The wire format of the attachable sysop console, shared by the door and its clients. No I/O:
// messages are made into bytes and read back from bytes.
//
// Both ways the stream is a sequence of messages, each
//     type (1 byte)  length of the payload (2 bytes, little-endian)  payload
// Numbers are unsigned, little-endian. Texts are UTF-8. The framing and the first exchange are
// the same in every version, so that a client of any version reads a refusal:
//
//   client  'H' Hello     "NIMB", the client's version (1 byte), then optional flags (1 byte:
//                         bit 0 no screens until the client asks for them); later versions may
//                         add bytes
//   door    'W' Welcome   version (1), columns (1), rows (1), node (2), the door's activity
//        or 'R' Refusal   the door's version (1), why (text); the door then closes
//
// After the welcome the door sends the screen as it is and then as it changes:
//
//   'S' Screen    cursor column (1), cursor row (1), then columns x rows cells, row by row, each
//                 a CP437 character (1) and a PC attribute (1)
//   'C' Changes   cursor column (1), cursor row (1), then runs of cells that share an attribute:
//                 first cell (2: row x columns + column), count (1, 1 to 255), attribute (1),
//                 count characters
//   'B' Bell      no payload
//   'A' Activity  what the door is doing now (text: "waiting for a reason", "paging", ...)
//   'T' Tone      the speaker's frequency in hertz (2), 0 when it falls silent: sent each time
//                 the door switches its speaker, whatever plays it
//   'U' Caller    minutes left (2), the caller's name (text); sent when either changes
//   'P' Page      kind (1: 0 over, 1 normal, 2 emergency), the start as the door's local time
//                 (year 2, month 1, day 1, hour 1, minute 1, second 1), the reason (text)
//   'D' Key read  a key the door read and where it came from: origin (1: 0 the local keyboard,
//                 1 this client, 2 another client), that client's number (2, 0 for the local
//                 keyboard), flags (1) and code (1) as in Keys
//
// and the client sends the sysop's keys, and asks for the screen or not:
//
//   'K' Keys      pairs of flags (1: bit 0 an extended key, bit 1 Shift held) and code (1: the
//                 character, or the scan code of an extended key)
//   'V' View      1 (send the screen, whole at first and then as it changes) or 0 (send no
//                 screen; the rest still comes)
//
// A message of a type a side does not know is skipped, so a newer side works with an older one;
// a client's message is at most kMaxClientPayload bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/video_buffer.h"

namespace nimb::console_wire {

inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::string_view kMagic = "NIMB";
inline constexpr std::size_t kHeaderBytes = 3;
inline constexpr std::size_t kMaxPayload = 0xFFFF;
// The longest message a door takes from a client: keys and requests are short, and a client
// that announces more is garbling.
inline constexpr std::size_t kMaxClientPayload = 4096;
// Hello's flags.
inline constexpr std::uint8_t kHelloNoScreens = 0x01;

enum class Type : std::uint8_t {
  Hello = 'H',
  Welcome = 'W',
  Refusal = 'R',
  Screen = 'S',
  Changes = 'C',
  Bell = 'B',
  Activity = 'A',
  Tone = 'T',
  Caller = 'U',
  Page = 'P',
  KeyRead = 'D',
  Keys = 'K',
  View = 'V',
};

struct Message {
  Type type;
  std::string payload;
};

struct Welcome {
  std::uint8_t version = kVersion;
  std::uint8_t columns = kScreenColumns;
  std::uint8_t rows = kScreenRows;
  std::uint16_t node = 0;
  std::string activity;
};

struct Refusal {
  std::uint8_t version = kVersion;
  std::string reason;
};

// One of the sysop's keys: a character, or the scan code of an extended key.
struct Key {
  std::uint8_t code = 0;
  bool extended = false;
  bool shift = false;
  friend bool operator==(const Key&, const Key&) = default;
};

// What a hello asks for.
struct Hello {
  std::uint8_t version = kVersion;
  std::uint8_t flags = 0;
};

// The caller in the door.
struct CallerInfo {
  std::string name;
  std::uint16_t minutesLeft = 0;
  friend bool operator==(const CallerInfo&, const CallerInfo&) = default;
};

// The door's local time of day and date.
struct LocalTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

enum class PageKind : std::uint8_t { Over = 0, Normal = 1, Emergency = 2 };

// The page under way, or none (kind Over).
struct PageInfo {
  PageKind kind = PageKind::Over;
  LocalTime started;
  std::string reason;
  friend bool operator==(const PageInfo&, const PageInfo&) = default;
};

enum class KeyOrigin : std::uint8_t { LocalKeyboard = 0, ThisClient = 1, AnotherClient = 2 };

// A key the door read, and who typed it.
struct KeyRead {
  KeyOrigin origin = KeyOrigin::LocalKeyboard;
  std::uint16_t client = 0;
  Key key;
};

// The framed message; a payload longer than kMaxPayload is cut.
std::string Encode(Type type, std::string_view payload);

std::string EncodeHello(std::uint8_t version = kVersion, std::uint8_t flags = 0);
std::string EncodeWelcome(const Welcome& welcome);
std::string EncodeRefusal(const Refusal& refusal);
std::string EncodeScreen(const VideoBuffer& screen);
// What brings a client from `shown` to `next`: Changes, or the whole Screen when that is no
// longer; empty when the cells and the cursor are the same.
std::string EncodeFrame(const VideoBuffer& shown, const VideoBuffer& next);
std::string EncodeBell();
std::string EncodeActivity(std::string_view activity);
std::string EncodeKeys(const std::vector<Key>& keys);
std::string EncodeTone(unsigned hertz);
std::string EncodeCaller(const CallerInfo& caller);
std::string EncodePage(const PageInfo& page);
std::string EncodeKeyRead(const KeyRead& read);
std::string EncodeView(bool screens);

// The payloads read back; nullopt (or false) for a payload that does not hold what its type
// says. A hello answers the version it names.
std::optional<std::uint8_t> ReadHello(std::string_view payload);
// The whole hello, its flags included (0 when a client sends none).
std::optional<Hello> ReadHelloFlags(std::string_view payload);
std::optional<Welcome> ReadWelcome(std::string_view payload);
std::optional<Refusal> ReadRefusal(std::string_view payload);
std::optional<std::vector<Key>> ReadKeys(std::string_view payload);
std::optional<unsigned> ReadTone(std::string_view payload);
std::optional<CallerInfo> ReadCaller(std::string_view payload);
std::optional<PageInfo> ReadPage(std::string_view payload);
std::optional<KeyRead> ReadKeyRead(std::string_view payload);
std::optional<bool> ReadView(std::string_view payload);
// Screen and Changes are laid onto `screen`, for the size the welcome gave (at most 80 x 25);
// a payload that does not fit changes nothing.
bool ApplyScreen(std::string_view payload, int columns, int rows, VideoBuffer& screen);
bool ApplyChanges(std::string_view payload, int columns, int rows, VideoBuffer& screen);

// Messages out of a byte stream that comes in pieces of any size. It holds at most one
// unfinished message, so hostile input costs no more than kMaxPayload bytes.
class MessageReader {
 public:
  // Takes bytes; the messages they finish are read with Next.
  void Feed(std::string_view bytes);
  std::optional<Message> Next();
  // Bytes fed that no message read so far holds.
  std::size_t Unread() const { return pending_.size() - start_; }
  // The type of the message under way, once its first byte has come.
  std::optional<Type> Coming() const {
    if (Unread() == 0) return std::nullopt;
    return static_cast<Type>(pending_[start_]);
  }
  // The payload's length of the message under way, once its header has come.
  std::optional<std::size_t> ComingLength() const;

 private:
  std::string pending_;
  std::size_t start_ = 0;
};

}  // namespace nimb::console_wire
