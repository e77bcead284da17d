// The wire format of the attachable sysop console, shared by the door and its clients. No I/O:
// messages are made into bytes and read back from bytes.
//
// Both ways the stream is a sequence of messages, each
//     type (1 byte)  length of the payload (2 bytes, little-endian)  payload
// Numbers are unsigned, little-endian. Texts are UTF-8. The framing and the first exchange are
// the same in every version, so that a client of any version reads a refusal:
//
//   client  'H' Hello     "NIMB", the client's version (1 byte); later versions may add bytes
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
//
// and the client sends the sysop's keys:
//
//   'K' Keys      pairs of flags (1: bit 0 an extended key, bit 1 Shift held) and code (1: the
//                 character, or the scan code of an extended key)
//
// A message of a type a side does not know is skipped.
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

enum class Type : std::uint8_t {
  Hello = 'H',
  Welcome = 'W',
  Refusal = 'R',
  Screen = 'S',
  Changes = 'C',
  Bell = 'B',
  Activity = 'A',
  Keys = 'K',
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

// The framed message; a payload longer than kMaxPayload is cut.
std::string Encode(Type type, std::string_view payload);

std::string EncodeHello(std::uint8_t version = kVersion);
std::string EncodeWelcome(const Welcome& welcome);
std::string EncodeRefusal(const Refusal& refusal);
std::string EncodeScreen(const VideoBuffer& screen);
// What brings a client from `shown` to `next`: Changes, or the whole Screen when that is no
// longer; empty when the cells and the cursor are the same.
std::string EncodeFrame(const VideoBuffer& shown, const VideoBuffer& next);
std::string EncodeBell();
std::string EncodeActivity(std::string_view activity);
std::string EncodeKeys(const std::vector<Key>& keys);

// The payloads read back; nullopt (or false) for a payload that does not hold what its type
// says. A hello answers the version it names.
std::optional<std::uint8_t> ReadHello(std::string_view payload);
std::optional<Welcome> ReadWelcome(std::string_view payload);
std::optional<Refusal> ReadRefusal(std::string_view payload);
std::optional<std::vector<Key>> ReadKeys(std::string_view payload);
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

 private:
  std::string pending_;
  std::size_t start_ = 0;
};

}  // namespace nimb::console_wire
