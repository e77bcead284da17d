// PC scan codes: the second byte of an extended key (the first is 0), as the keyboard, the
// caller's key translation, the line editor and the sysop's hotkeys name them.
#pragma once

#include <cstdint>

namespace nimb {

using ScanCode = std::uint8_t;

inline constexpr ScanCode kScanShiftTab = 0x0F;
inline constexpr ScanCode kScanAltQ = 0x10;
inline constexpr ScanCode kScanAltO = 0x18;
inline constexpr ScanCode kScanAltS = 0x1F;
inline constexpr ScanCode kScanAltG = 0x22;
inline constexpr ScanCode kScanAltH = 0x23;
inline constexpr ScanCode kScanAltJ = 0x24;
inline constexpr ScanCode kScanAltL = 0x26;
inline constexpr ScanCode kScanAltC = 0x2E;
inline constexpr ScanCode kScanAltN = 0x31;

// F1 to F10 follow each other, and so do their Shift, Ctrl and Alt forms.
inline constexpr ScanCode kScanF1 = 59;
inline constexpr ScanCode kScanF7 = 65;
inline constexpr ScanCode kScanF8 = 66;
inline constexpr ScanCode kScanF9 = 67;
inline constexpr ScanCode kScanF10 = 68;
inline constexpr ScanCode kScanShiftF1 = 84;
inline constexpr ScanCode kScanCtrlF1 = 94;
inline constexpr ScanCode kScanAltF1 = 104;

inline constexpr ScanCode kScanHome = 71;
inline constexpr ScanCode kScanUp = 72;
inline constexpr ScanCode kScanPageUp = 73;
inline constexpr ScanCode kScanLeft = 75;
inline constexpr ScanCode kScanRight = 77;
inline constexpr ScanCode kScanEnd = 79;
inline constexpr ScanCode kScanDown = 80;
inline constexpr ScanCode kScanPageDown = 81;
inline constexpr ScanCode kScanInsert = 82;
inline constexpr ScanCode kScanDelete = 83;
inline constexpr ScanCode kScanCtrlLeft = 115;
inline constexpr ScanCode kScanCtrlRight = 116;

// Function keys F11 and F12, which came later and lie elsewhere.
inline constexpr ScanCode kScanF11 = 133;
inline constexpr ScanCode kScanF12 = 134;

}  // namespace nimb
