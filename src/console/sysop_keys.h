// The sysop's hotkeys: the extended keys of the local keyboard bound in the door's
// SysopKeyTable, each with its handler (line noise, hang-up, shell, lock-out, sysop-next,
// paging options, quit, security, a minute more or less, and the ten macros). ALT-C belongs to
// the chat and is bound there.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "support/short_str.h"
#include "support/video_buffer.h"

namespace nimb {

class Door;

// Scan codes of the keys bound here.
inline constexpr std::uint8_t kScanAltG = 0x22;
inline constexpr std::uint8_t kScanAltH = 0x23;
inline constexpr std::uint8_t kScanAltJ = 0x24;
inline constexpr std::uint8_t kScanAltL = 0x26;
inline constexpr std::uint8_t kScanAltN = 0x31;
inline constexpr std::uint8_t kScanAltO = 0x18;
inline constexpr std::uint8_t kScanAltQ = 0x10;
inline constexpr std::uint8_t kScanAltS = 0x1F;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanAltF1 = 0x68;
inline constexpr int kSysopMacroCount = 10;
inline constexpr int kLineNoiseLength = 51;

class SysopKeys {
 public:
  explicit SysopKeys(Door& door) : door_(door) {}

  // Puts every handler of this class into the door's SysopKeyTable.
  void Bind();

  void LineNoise();
  void HangUp();
  void DosShell();
  void LockOut();
  void ToggleSysopNext();
  void PagingOptions();
  void Quit();
  void ChangeSecurity();
  void MinuteMore();
  void MinuteLess();
  // Macro n, 1 to 10.
  void Macro(int n);

  // The byte values line noise never sends: the output device's commands, flow control and
  // the backtick.
  static bool DiscardedNoise(std::uint8_t value);

 private:
  // Waits for a key of the local keyboard alone; an extended key answers 0 (its scan code is
  // read and dropped).
  std::uint8_t LocalKey();
  std::uint8_t StatusColour() const;
  // Text padded to 80 columns on a 0-based local row in the status colour.
  void StatusRow(std::uint8_t row, std::string_view text);
  // Keeps the two bottom rows before a prompt covers them.
  void SaveStatusRows();
  // The status line in its current mode, forced; with the status line off the two rows the
  // prompt took are put back as they were.
  void RedrawStatus();

  Door& door_;
  std::array<Cell, 2 * kScreenColumns> savedRows_{};
};

}  // namespace nimb
