// The files of the pager's ANSIS directory, each as the bytes it holds, and how a canvas becomes
// a stored frame, a final frame or a screen.
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace artgen {

struct ArtFile {
  std::string name;
  std::string bytes;
};

// Sets 1 to 10: line 1 empty (row 1 is the sysop's bar), then rows 2 to 22, each line at most
// 80 bytes (the loader cuts it there). Throws std::runtime_error naming the frame otherwise.
std::string StoredFrame(const Canvas& canvas, const std::string& name);
// Sets 15 to 17, shown as whole files: the cursor placed at row 2, then rows 2 to 22.
std::string FinalFrame(const Canvas& canvas);
// A screen: the cursor placed at row 1, then rows 1 to 22.
std::string Screen(const Canvas& canvas);

// "10ANIM1.ANS" and so on.
std::string FrameName(int set, int frame);

// Every file, screens first, then sets 10 down to 1 and the final sets.
std::vector<ArtFile> AllArt();

}  // namespace artgen
