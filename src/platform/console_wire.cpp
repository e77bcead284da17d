#include "platform/console_wire.h"

#include <algorithm>

namespace nimb::console_wire {

namespace {

constexpr int kCells = kScreenColumns * kScreenRows;
constexpr std::size_t kCursorBytes = 2;
// Start index as a word, then a byte each for count and attribute; AppendRun and ApplyChanges must
// agree on this order.
constexpr std::size_t kRunHeaderBytes = 4;
constexpr int kMaxRun = 255;
// Unchanged cells of the run's attribute that a run takes along rather than end: each costs a
// byte, a new run four.
constexpr int kBridgedCells = 4;

constexpr std::uint8_t kKeyExtended = 0x01;
constexpr std::uint8_t kKeyShift = 0x02;

void PutByte(std::string& out, int value) {
  out += static_cast<char>(static_cast<std::uint8_t>(value));
}

// Low byte first, as WordAt reads it: 0x1234 goes out as 0x34, 0x12.
void PutWord(std::string& out, int value) {
  PutByte(out, value & 0xFF);
  PutByte(out, (value >> 8) & 0xFF);
}

// The unsigned step matters where char is signed: 0x80 would otherwise become -128 and spoil the
// OR in WordAt.
std::uint8_t ByteAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

int WordAt(std::string_view bytes, std::size_t at) {
  return ByteAt(bytes, at) | (ByteAt(bytes, at + 1) << 8);
}

const Cell& CellAt(const VideoBuffer& screen, int index) {
  return screen.At(index % kScreenColumns, index / kScreenColumns);
}

// Clamped because ReadCursor refuses a cursor off the screen, and the whole message with it.
void PutCursor(std::string& out, const VideoBuffer& screen) {
  PutByte(out, std::clamp(screen.CursorColumn(), 0, kScreenColumns - 1));
  PutByte(out, std::clamp(screen.CursorRow(), 0, kScreenRows - 1));
}

bool SizeFits(int columns, int rows) {
  return columns >= 1 && columns <= kScreenColumns && rows >= 1 && rows <= kScreenRows;
}

// The cursor of a payload, when it lies on a screen of that size.
bool ReadCursor(std::string_view payload, int columns, int rows, int& column, int& row) {
  if (payload.size() < kCursorBytes || !SizeFits(columns, rows)) return false;
  column = ByteAt(payload, 0);
  row = ByteAt(payload, 1);
  return column < columns && row < rows;
}

// Appends the run of cells from `start` that share its attribute: changed cells, and unchanged
// ones between them while few; returns the index behind the run.
int AppendRun(std::string& out, const VideoBuffer& shown, const VideoBuffer& next, int start) {
  const std::uint8_t attribute = CellAt(next, start).attribute;
  int end = start + 1;  // behind the last changed cell taken
  // Bridges up to three unchanged cells. With changes at 10 and 14, `end` is 11 and 14 - 11 = 3
  // passes, giving one run of five cells; had the second change been at 15, it would start a new
  // run.
  for (int at = start + 1; at < kCells && at - start < kMaxRun && at - end < kBridgedCells &&
                           CellAt(next, at).attribute == attribute;
       ++at) {
    // Only a changed cell moves `end`, so unchanged cells at the tail are looked at but not sent.
    if (CellAt(next, at) != CellAt(shown, at)) end = at + 1;
  }
  PutWord(out, start);
  PutByte(out, end - start);
  PutByte(out, attribute);
  for (int at = start; at < end; ++at) PutByte(out, CellAt(next, at).character);
  return end;
}

}  // namespace

std::string Encode(Type type, std::string_view payload) {
  // Cut before the length is written, so the length matches the bytes that follow.
  payload = payload.substr(0, kMaxPayload);
  std::string out;
  out.reserve(kHeaderBytes + payload.size());
  PutByte(out, static_cast<std::uint8_t>(type));
  PutWord(out, static_cast<int>(payload.size()));
  out += payload;
  return out;
}

std::string EncodeHello(std::uint8_t version, std::uint8_t flags) {
  std::string payload(kMagic);
  PutByte(payload, version);
  if (flags != 0) PutByte(payload, flags);
  return Encode(Type::Hello, payload);
}

std::string EncodeWelcome(const Welcome& welcome) {
  std::string payload;
  PutByte(payload, welcome.version);
  PutByte(payload, welcome.columns);
  PutByte(payload, welcome.rows);
  PutWord(payload, welcome.node);
  payload += welcome.activity;
  return Encode(Type::Welcome, payload);
}

std::string EncodeRefusal(const Refusal& refusal) {
  std::string payload;
  PutByte(payload, refusal.version);
  payload += refusal.reason;
  return Encode(Type::Refusal, payload);
}

std::string EncodeScreen(const VideoBuffer& screen) {
  std::string payload;
  payload.reserve(kCursorBytes + 2 * kCells);
  PutCursor(payload, screen);
  for (int index = 0; index < kCells; ++index) {
    PutByte(payload, CellAt(screen, index).character);
    PutByte(payload, CellAt(screen, index).attribute);
  }
  return Encode(Type::Screen, payload);
}

std::string EncodeFrame(const VideoBuffer& shown, const VideoBuffer& next) {
  std::string payload;
  PutCursor(payload, next);
  const bool cursorMoved =
      shown.CursorColumn() != next.CursorColumn() || shown.CursorRow() != next.CursorRow();
  bool changed = false;
  for (int index = 0; index < kCells;) {
    if (CellAt(next, index) == CellAt(shown, index)) {
      ++index;
      continue;
    }
    changed = true;
    index = AppendRun(payload, shown, next, index);
    // A run of one cell costs five bytes, a cell of the full screen two, so scattered single
    // changes to two fifths of the cells already make the full screen no larger.
    if (payload.size() >= kCursorBytes + 2 * kCells) return EncodeScreen(next);
  }
  // The cursor is already in the payload, so a move alone still goes out, as a message without
  // runs; an empty string means there is nothing to send.
  if (!changed && !cursorMoved) return {};
  return Encode(Type::Changes, payload);
}

std::string EncodeBell() {
  return Encode(Type::Bell, {});
}

std::string EncodeActivity(std::string_view activity) {
  return Encode(Type::Activity, activity);
}

std::string EncodeKeys(const std::vector<Key>& keys) {
  std::string payload;
  for (const Key& key : keys) {
    PutByte(payload, (key.extended ? kKeyExtended : 0) | (key.shift ? kKeyShift : 0));
    PutByte(payload, key.code);
  }
  return Encode(Type::Keys, payload);
}

std::string EncodeTone(unsigned hertz) {
  std::string payload;
  PutWord(payload, static_cast<int>(std::min(hertz, 0xFFFFu)));
  return Encode(Type::Tone, payload);
}

std::string EncodeCaller(const CallerInfo& caller) {
  std::string payload;
  PutWord(payload, caller.minutesLeft);
  payload += caller.name;
  return Encode(Type::Caller, payload);
}

std::string EncodePage(const PageInfo& page) {
  std::string payload;
  PutByte(payload, static_cast<std::uint8_t>(page.kind));
  PutWord(payload, page.started.year);
  PutByte(payload, page.started.month);
  PutByte(payload, page.started.day);
  PutByte(payload, page.started.hour);
  PutByte(payload, page.started.minute);
  PutByte(payload, page.started.second);
  payload += page.reason;
  return Encode(Type::Page, payload);
}

std::string EncodeKeyRead(const KeyRead& read) {
  std::string payload;
  PutByte(payload, static_cast<std::uint8_t>(read.origin));
  PutWord(payload, read.client);
  PutByte(payload, (read.key.extended ? kKeyExtended : 0) | (read.key.shift ? kKeyShift : 0));
  PutByte(payload, read.key.code);
  return Encode(Type::KeyRead, payload);
}

std::string EncodeView(bool screens) {
  std::string payload;
  PutByte(payload, screens ? 1 : 0);
  return Encode(Type::View, payload);
}

std::optional<std::uint8_t> ReadHello(std::string_view payload) {
  if (payload.size() < kMagic.size() + 1 || !payload.starts_with(kMagic)) return std::nullopt;
  return ByteAt(payload, kMagic.size());
}

std::optional<Hello> ReadHelloFlags(std::string_view payload) {
  const auto version = ReadHello(payload);
  if (!version) return std::nullopt;
  Hello hello{*version, 0};
  if (payload.size() > kMagic.size() + 1) hello.flags = ByteAt(payload, kMagic.size() + 1);
  return hello;
}

// What follows the five fixed bytes is the activity, which may be empty. Columns and rows are
// handed on as read; the Apply functions check the size they are given.
std::optional<Welcome> ReadWelcome(std::string_view payload) {
  if (payload.size() < 5) return std::nullopt;
  Welcome welcome;
  welcome.version = ByteAt(payload, 0);
  welcome.columns = ByteAt(payload, 1);
  welcome.rows = ByteAt(payload, 2);
  welcome.node = static_cast<std::uint16_t>(WordAt(payload, 3));
  welcome.activity = payload.substr(5);
  return welcome;
}

std::optional<Refusal> ReadRefusal(std::string_view payload) {
  if (payload.empty()) return std::nullopt;
  return Refusal{ByteAt(payload, 0), std::string(payload.substr(1))};
}

std::optional<std::vector<Key>> ReadKeys(std::string_view payload) {
  // Each key is a flags byte and a code; an odd size refuses the whole payload, while an empty one
  // gives an empty list.
  if (payload.size() % 2 != 0) return std::nullopt;
  std::vector<Key> keys;
  keys.reserve(payload.size() / 2);
  for (std::size_t at = 0; at < payload.size(); at += 2) {
    const std::uint8_t flags = ByteAt(payload, at);
    keys.push_back(
        {ByteAt(payload, at + 1), (flags & kKeyExtended) != 0, (flags & kKeyShift) != 0});
  }
  return keys;
}

std::optional<unsigned> ReadTone(std::string_view payload) {
  if (payload.size() != 2) return std::nullopt;
  return static_cast<unsigned>(WordAt(payload, 0));
}

std::optional<CallerInfo> ReadCaller(std::string_view payload) {
  if (payload.size() < 2) return std::nullopt;
  return CallerInfo{std::string(payload.substr(2)), static_cast<std::uint16_t>(WordAt(payload, 0))};
}

std::optional<PageInfo> ReadPage(std::string_view payload) {
  constexpr std::size_t kFixed = 8;
  if (payload.size() < kFixed || ByteAt(payload, 0) > 2) return std::nullopt;
  PageInfo page;
  page.kind = static_cast<PageKind>(ByteAt(payload, 0));
  page.started.year = static_cast<std::uint16_t>(WordAt(payload, 1));
  page.started.month = ByteAt(payload, 3);
  page.started.day = ByteAt(payload, 4);
  page.started.hour = ByteAt(payload, 5);
  page.started.minute = ByteAt(payload, 6);
  page.started.second = ByteAt(payload, 7);
  page.reason = payload.substr(kFixed);
  return page;
}

std::optional<KeyRead> ReadKeyRead(std::string_view payload) {
  if (payload.size() != 5 || ByteAt(payload, 0) > 2) return std::nullopt;
  const std::uint8_t flags = ByteAt(payload, 3);
  return KeyRead{static_cast<KeyOrigin>(ByteAt(payload, 0)),
                 static_cast<std::uint16_t>(WordAt(payload, 1)),
                 {ByteAt(payload, 4), (flags & kKeyExtended) != 0, (flags & kKeyShift) != 0}};
}

std::optional<bool> ReadView(std::string_view payload) {
  if (payload.size() != 1 || ByteAt(payload, 0) > 1) return std::nullopt;
  return ByteAt(payload, 0) == 1;
}

bool ApplyScreen(std::string_view payload, int columns, int rows, VideoBuffer& screen) {
  int cursorColumn = 0;
  int cursorRow = 0;
  if (!ReadCursor(payload, columns, rows, cursorColumn, cursorRow)) return false;
  const auto cells = static_cast<std::size_t>(columns * rows);
  // The exact match lets the loop below read two bytes for each cell without further checks.
  if (payload.size() != kCursorBytes + 2 * cells) return false;
  for (std::size_t index = 0; index < cells; ++index) {
    const std::size_t at = kCursorBytes + 2 * index;
    screen.At(static_cast<int>(index) % columns, static_cast<int>(index) / columns) =
        Cell{ByteAt(payload, at), ByteAt(payload, at + 1)};
  }
  screen.SetCursor(cursorColumn, cursorRow);
  screen.Touch();
  return true;
}

bool ApplyChanges(std::string_view payload, int columns, int rows, VideoBuffer& screen) {
  int cursorColumn = 0;
  int cursorRow = 0;
  if (!ReadCursor(payload, columns, rows, cursorColumn, cursorRow)) return false;
  const int cells = columns * rows;
  // Every run is checked before the first is laid on.
  for (std::size_t at = kCursorBytes; at < payload.size();) {
    if (payload.size() - at < kRunHeaderBytes) return false;
    const int start = WordAt(payload, at);
    const int count = ByteAt(payload, at + 2);
    // The header check above keeps the subtraction from wrapping. With 2000 cells, start 1998 and
    // count 3 reach 2001, so the payload is refused and the screen stays as it was.
    if (count == 0 || start + count > cells ||
        payload.size() - at - kRunHeaderBytes < static_cast<std::size_t>(count)) {
      return false;
    }
    at += kRunHeaderBytes + static_cast<std::size_t>(count);
  }
  for (std::size_t at = kCursorBytes; at < payload.size();) {
    const int start = WordAt(payload, at);
    const int count = ByteAt(payload, at + 2);
    const std::uint8_t attribute = ByteAt(payload, at + 3);
    at += kRunHeaderBytes;
    for (int index = start; index < start + count; ++index, ++at) {
      screen.At(index % columns, index / columns) = Cell{ByteAt(payload, at), attribute};
    }
  }
  screen.SetCursor(cursorColumn, cursorRow);
  screen.Touch();
  return true;
}

void MessageReader::Feed(std::string_view bytes) {
  // What was read already goes before the buffer grows, so it holds little beyond one message.
  if (start_ > 0 && start_ >= pending_.size() / 2) {
    // No more bytes are moved than dropped: with 100 held and 60 read, 40 move.
    pending_.erase(0, start_);
    start_ = 0;
  }
  pending_ += bytes;
}

std::optional<std::size_t> MessageReader::ComingLength() const {
  if (Unread() < kHeaderBytes) return std::nullopt;
  return static_cast<std::size_t>(WordAt(std::string_view(pending_).substr(start_), 1));
}

// Gives one message a call, so the caller repeats until nullopt, which means the next one is not
// complete yet. A length of zero is a whole message.
std::optional<Message> MessageReader::Next() {
  const std::string_view waiting = std::string_view(pending_).substr(start_);
  if (waiting.size() < kHeaderBytes) return std::nullopt;
  const auto length = static_cast<std::size_t>(WordAt(waiting, 1));
  if (waiting.size() < kHeaderBytes + length) return std::nullopt;
  // The payload is copied because `waiting` looks into `pending_`, which may be cleared below. The
  // type byte is passed on unchecked, so it may match no named Type.
  Message message{static_cast<Type>(ByteAt(waiting, 0)),
                  std::string(waiting.substr(kHeaderBytes, length))};
  start_ += kHeaderBytes + length;
  if (start_ == pending_.size()) {
    pending_.clear();
    start_ = 0;
  }
  return message;
}

}  // namespace nimb::console_wire
