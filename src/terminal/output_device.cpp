#include "terminal/output_device.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/local_screen.h"
#include "terminal/byte_filter.h"
#include "terminal/comm_port.h"
#include "terminal/key_input.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

// Bytes that open an AVATAR sequence and must be looked at one by one.
constexpr std::array<bool, 256> SpecialBytes() {
  std::array<bool, 256> special{};
  special[0x0C] = special[0x16] = special[0x19] = true;
  return special;
}
constexpr std::array<bool, 256> kSpecial = SpecialBytes();

bool IsCodeCharacter(char c) {
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return u == '+' || u == ',' || u == '-' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'H') ||
         u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}

constexpr char kCtrlF = 0x06;
constexpr char kCtrlK = 0x0B;

// The text a centred write shows, for measuring it: backtick codes removed, each Ctrl-F and
// Ctrl-K code replaced by the text it stands for (as the filter measures it), cut at the first
// line end.
std::string VisibleText(std::string_view text, const ByteFilter& filter) {
  std::string visible;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '`') {
      std::size_t j = i + 1;
      while (j < text.size() && IsCodeCharacter(text[j])) ++j;
      if (j < text.size() && text[j] == ':') ++j;
      i = j - 1;
    } else if ((c == kCtrlF || c == kCtrlK) && i + 1 < text.size()) {
      const char code = text[++i];
      visible += filter.DataText(static_cast<std::uint8_t>(c), code).view();
      // Ctrl-K [ and ] take two and three more characters, Ctrl-K ! a name up to "|".
      if (c == kCtrlK && code == '[') i += 2;
      if (c == kCtrlK && code == ']') i += 3;
      if (c == kCtrlK && code == '!') i = std::min(text.find('|', i), text.size());
    } else {
      visible += c;
    }
  }
  if (auto lf = visible.find('\n'); lf != std::string::npos) visible.resize(lf);
  if (auto cr = visible.find('\r'); cr != std::string::npos) visible.resize(cr);
  return visible;
}

}  // namespace

OutputDevice::OutputDevice(const Parts& parts)
    : parts_(parts), avatar_(parts.console, parts.terminal), ansi_(parts.console, parts.terminal) {}

void OutputDevice::Write(std::string_view text) {
  // One byte (an echo, a character of an animation) that nothing acts on is the most common
  // write of all: queued for the caller and stored on the local screen, with no copy, table or
  // collector on the way.
  if (text.size() != 1 || !PassesAsIs(static_cast<std::uint8_t>(text.front()))) {
    WriteChunks(text);
    return;
  }
  parts_.port.SendText(text);
  ansi_.Feed(static_cast<std::uint8_t>(text.front()));
  if (parts_.keys.PollAfterOutput(1)) Present();
}

void OutputDevice::Present() {
  // The sysop sees long output as it goes, at the looks of the heartbeat (every wait draws
  // anyway); the presenter holds back to about 30 frames a second.
  stopLooked_ = false;
  parts_.display.Present(parts_.console.Video(), false);
}

void OutputDevice::WriteChunks(std::string_view text) {
  if (parts_.filter.SpecialBytesKey() != specialKey_) UpdateSpecialBytes();
  const char* next = text.data();
  bool looked = false;
  for (std::size_t left = text.size(); left > 0;) {
    const std::size_t n = std::min(left, kDeviceBufferSize);
    DeviceWrite(std::string_view(next, n));
    next += n;
    left -= n;
    looked = parts_.keys.PollAfterOutput(n) || looked;
  }
  if (looked || stopLooked_) Present();
}

std::size_t OutputDevice::OrdinaryRun(std::string_view text) const {
  return special_.Find(text);
}

void OutputDevice::UpdateSpecialBytes() {
  // The markup's codes open only with a control byte or the grave accent.
  std::array<bool, 256> special = kSpecial;
  for (int byte = 0; byte < 0x20; ++byte) {
    if (parts_.filter.Special(static_cast<std::uint8_t>(byte))) special[byte] = true;
  }
  if (parts_.filter.Special('`')) special['`'] = true;
  special_ = ByteScan(special);
  specialKey_ = parts_.filter.SpecialBytesKey();
}

void OutputDevice::Emit(std::string_view text) {
  parts_.port.SendText(text);
  ansi_.Feed(text);
}

void OutputDevice::WriteByte(std::uint8_t byte) {
  // Kept here: a repeat or a code written below goes through the collector again.
  char kept[ShortStr::kMaxLength];
  const std::string_view fed = avatar_.Feed(byte, toCaller_, rewrite_);
  std::copy(fed.begin(), fed.end(), kept);
  const std::string_view passed(kept, fed.size());
  if (!toCaller_.empty()) {
    parts_.port.SendText(toCaller_);
    toCaller_.clear();
  }
  if (!rewrite_.empty()) {
    std::string again;
    again.swap(rewrite_);
    WriteRepeat(again);
  }
  for (char c : passed) {
    const std::string_view shown = parts_.filter.FilterChar(static_cast<std::uint8_t>(c));
    if (!shown.empty()) Emit(shown);
  }
}

void OutputDevice::BeginDisplay() {
  if (displayDepth_++ == 0) displayBudget_ = kMaxDisplayRepeatOutput;
  avatar_.LimitRepeats(displayBudget_);
}

void OutputDevice::EndDisplay() {
  if (--displayDepth_ == 0) avatar_.LimitRepeats(SIZE_MAX);
}

void OutputDevice::WriteRepeat(std::string& expansion) {
  if (repeatDepth_ == 0) repeatBudget_ = kMaxRepeatOutput;
  if (repeatDepth_ >= kMaxRepeatNesting || repeatBudget_ == 0) return;
  if (expansion.size() > repeatBudget_) expansion.resize(repeatBudget_);
  repeatBudget_ -= expansion.size();
  if (displayDepth_ > 0) {
    // A repeat that did not fit came as its pattern once; either way the display's room shrinks.
    displayBudget_ -= std::min(displayBudget_, expansion.size());
    avatar_.LimitRepeats(displayBudget_);
  }
  ++repeatDepth_;
  struct Nested {
    int& depth;
    ~Nested() { --depth; }
  } nested{repeatDepth_};
  Write(expansion);
}

bool OutputDevice::InsideCode() const {
  return avatar_.Collecting() || parts_.filter.Collecting();
}

void OutputDevice::DropUnfinished() {
  avatar_.DropUnfinished();
  parts_.filter.DropUnfinished();
}

void OutputDevice::Centre(std::string_view chunk) {
  const std::size_t length = VisibleText(chunk, parts_.filter).size();
  const int column = length <= 80 ? 41 - static_cast<int>(length / 2) : 1;
  parts_.screen.MoveCursor(static_cast<std::uint8_t>(column),
                           static_cast<std::uint8_t>(parts_.console.WhereY()));
}

void OutputDevice::DeviceWrite(std::string_view chunk) {
  // Ordinary text with no code open and no stop key to look for goes out as it is: nothing in
  // it can write meanwhile.
  if (StopKeys.empty() && chunk.front() != '`' && !InsideCode() &&
      OrdinaryRun(chunk) == chunk.size()) {
    Emit(chunk);
    return;
  }
  // Work on a copy: what is written meanwhile goes through the device again.
  char copy[kDeviceBufferSize];
  std::memcpy(copy, chunk.data(), chunk.size());
  const std::string_view text(copy, chunk.size());
  if (text.size() >= 3 && text[0] == '`' && (text[1] == 'C' || text[1] == 'c') && text[2] == ':') {
    Centre(text);
  }
  std::size_t i = 0;
  while (i < text.size()) {
    if (StopKeys.empty()) {
      WriteRun(text.substr(i));
      return;
    }
    // While stop keys are set, the keys are looked at where they ask to be (a stop key then
    // takes effect at that byte); the bytes up to the next look go as one run.
    if (Stopped()) return;
    if (!parts_.keys.StopLookDue()) {
      WriteRun(text.substr(i));
      return;
    }
    parts_.keys.PollStopKey();
    stopLooked_ = true;
    if (Stopped()) return;
    WriteByte(static_cast<std::uint8_t>(text[i++]));
  }
}

void OutputDevice::WriteRun(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!avatar_.Collecting() && !parts_.filter.Collecting()) {
      const std::size_t run = OrdinaryRun(text.substr(i));
      if (run > 0) {
        Emit(text.substr(i, run));
        i += run;
        continue;
      }
    }
    WriteByte(static_cast<std::uint8_t>(text[i++]));
  }
}

ShortStr OutputDevice::ReadLine(const std::function<std::uint8_t()>& readKey) {
  ShortStr line = ShortStr::WithCapacity(kDeviceLineLength);
  for (;;) {
    const std::uint8_t key = readKey();
    if (key == 0) {
      readKey();  // the scan code of an extended key
    } else if (key == 8) {
      if (!line.empty()) {
        line.cut(line.size() - 1);
        Write("\b \b");
      }
    } else if (key == 13) {
      Write("\r\n");
      return line;
    } else if (key >= 32 && line.size() < kDeviceLineLength) {
      const char c = static_cast<char>(key);
      // A backtick is written twice so that the markup shows it once.
      Write(c == '`' ? std::string_view("``") : std::string_view(&c, 1));
      line.push_back(c);
    }
  }
}

}  // namespace nimb
