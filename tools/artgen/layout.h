// Where the door draws on the pager's screens, as the sample DIE_ZOMB.CFG places it, and the
// parts of the screen the art uses. Rows and columns are 1-based.
#pragma once

namespace artgen {

struct Span {
  int column;
  int row;
  int width;
};

inline constexpr Span kReasonField{12, 18, 56};  // the reason, later the password
inline constexpr Span kQuestion{7, 12, 66};      // the emergency question
inline constexpr Span kYesChoice{28, 14, 13};
inline constexpr Span kNoChoice{46, 14, 13};
inline constexpr Span kFirstChoiceBlanks{28, 14, 45};  // erase the first choice
inline constexpr Span kPressEnter{30, 22, 11};         // the PReSS eNTeR wave

// Before the final set the pager blanks 20 columns from column 30 on rows 14 to 16.
inline constexpr int kFinalBlankColumn = 30;
inline constexpr int kFinalBlankTop = 14;
inline constexpr int kFinalBlankBottom = 16;
inline constexpr int kFinalBlankWidth = 20;

// The frames' picture lies on rows 2 to 19, their caption for the caller on row 21; row 22
// stays empty for the wave.
inline constexpr int kArtTop = 2;
inline constexpr int kArtBottom = 19;
inline constexpr int kCaptionRow = 21;

}  // namespace artgen
