// Frames and screens of our own for the pager's tests: simple generated files with the frame
// counts and line counts the page plays, each marked with a text that names it ("[S10F3]",
// "[NOTHERE]"), so a test sees which one is on a screen.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace nimb::test {

struct PageFrameSet {
  int set;
  int frames;
};

// The stored sets in the order they play, then the three final sets.
inline constexpr std::array<PageFrameSet, 10> kPageStoredSets = {
    {{10, 15}, {9, 13}, {8, 12}, {7, 13}, {6, 12}, {5, 13}, {4, 14}, {3, 12}, {2, 13}, {1, 11}}};
inline constexpr std::array<PageFrameSet, 3> kPageFinalSets = {{{15, 40}, {16, 15}, {17, 15}}};
inline constexpr int kPageStoredFrames = 128;

inline std::string FrameMarker(int set, int frame) {
  return "[S" + std::to_string(set) + "F" + std::to_string(frame) + "]";
}

inline std::string FrameName(int set, int frame) {
  return std::to_string(set) + "ANIM" + std::to_string(frame) + ".ANS";
}

// The lines a stored frame of `set` has: the even sets fill all 22, the odd ones only 6, so a
// short frame follows a full one at every change of set.
inline int StoredFrameLines(int set) {
  return set % 2 == 0 ? 22 : 6;
}

// A stored frame: line 1 empty (the sysop's bar lives there), the marker on line 2, then
// numbered lines; each line clears to its end.
inline std::string StoredFrame(int set, int frame) {
  std::string text = "\r\n\x1B[1;33m" + FrameMarker(set, frame) + "\x1B[K\r\n";
  for (int line = 3; line <= StoredFrameLines(set); ++line) {
    text +=
        "\x1B[0;36mline " + std::to_string(line) + " of " + FrameMarker(set, frame) + "\x1B[K\r\n";
  }
  return text;
}

// A final frame places its cursor on row 3 first.
inline std::string FinalFrame(int set, int frame) {
  return "\x1B[3;1H\x1B[1;35m" + FrameMarker(set, frame) + "\x1B[K\r\n";
}

// A screen: its own cursor place first, then its marker, away from the fields and choices.
inline std::string MarkedScreen(const std::string& marker, int row) {
  return "\x1B[" + std::to_string(row) + ";1H\x1B[0;37m" + marker + "\x1B[K";
}

// Every file ANSIS needs, given to `write` as a name below ANSIS and its bytes.
inline void WritePageScreens(
    const std::function<void(const std::string&, const std::string&)>& write) {
  for (const auto& set : kPageStoredSets) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      write(FrameName(set.set, frame), StoredFrame(set.set, frame));
    }
  }
  for (const auto& set : kPageFinalSets) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      write(FrameName(set.set, frame), FinalFrame(set.set, frame));
    }
  }
  write("ZOMBAIN.ANS", MarkedScreen("[ZOMBAIN]", 2));
  write("NOTNOW.ANS", MarkedScreen("[NOTNOW]", 4));
  write("NOTHERE.ANS", MarkedScreen("[NOTHERE]", 5));
  write("PASSWD.ANS", MarkedScreen("[PASSWD]", 6));
  write("RIGHT.ANS", MarkedScreen("[RIGHT]", 7));
}

}  // namespace nimb::test
