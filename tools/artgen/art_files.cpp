/*
 * Builds the complete list of art files in memory: each picture is drawn on a canvas, checked
 * where a rule applies, and encoded by an AnsiWriter. Every file gets its own writer, so its first
 * row starts with a colour reset and doesn't depend on what was displayed before. A broken rule
 * throws, and then no list is returned at all.
 */
#include "art_files.h"

#include <stdexcept>

#include "ansi_writer.h"
#include "frame_sets.h"
#include "screens.h"

namespace artgen {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kStoredLineBytes = 80;

// Rows first to last, each with its line end; the colour goes back to grey on black at the end.
std::string Rows(const Canvas& canvas, int first, int last, std::string start) {
  AnsiWriter writer;
  std::string out = std::move(start);
  for (int row = first; row <= last; ++row) {
    out += writer.Row(canvas, row);
    if (row == last) out += writer.Default();
    out += kLineEnd;
  }
  return out;
}

}  // namespace

std::string StoredFrame(const Canvas& canvas, const std::string& name) {
  for (int column = 1; column <= kColumns; ++column) {
    if (!canvas.At(column, 1).Blank()) throw std::runtime_error(name + " draws on row 1");
  }
  AnsiWriter writer;
  // This lone line end is the empty first line, so the loop starts at row 2.
  std::string out(kLineEnd);
  for (int row = 2; row <= kRows; ++row) {
    std::string line = writer.Row(canvas, row);
    // The return to grey on black is added before the size check, so its bytes count towards the
    // last line's 80.
    if (row == kRows) line += writer.Default();
    if (line.size() > kStoredLineBytes) {
      throw std::runtime_error(name + " row " + std::to_string(row) + " takes " +
                               std::to_string(line.size()) + " bytes");
    }
    out += line;
    out += kLineEnd;
  }
  return out;
}

std::string FinalFrame(const Canvas& canvas) {
  return Rows(canvas, 2, kRows, AnsiWriter::MoveTo(1, 2));
}

std::string Screen(const Canvas& canvas) {
  return Rows(canvas, 1, kRows, AnsiWriter::MoveTo(1, 1));
}

std::string FrameName(int set, int frame) {
  return std::to_string(set) + "ANIM" + std::to_string(frame) + ".ANS";
}

std::vector<ArtFile> AllArt() {
  std::vector<ArtFile> files;
  for (const NamedScreen& screen : Screens()) {
    const Canvas canvas = screen.draw();
    // A span at column 10 with width 3 covers columns 10 to 12. Spans must lie on the canvas,
    // because At doesn't check its position. A space with a coloured background counts as drawn.
    for (const Span& span : screen.keepFree) {
      for (int column = span.column; column < span.column + span.width; ++column) {
        if (!canvas.At(column, span.row).Blank()) {
          throw std::runtime_error(screen.name + " draws on column " + std::to_string(column) +
                                   " of row " + std::to_string(span.row) +
                                   ", where the door writes");
        }
      }
    }
    files.push_back({screen.name, Screen(canvas)});
  }
  for (const FrameSet& set : FrameSets()) {
    for (int frame = 1; frame <= set.frames; ++frame) {
      // Each frame starts on a blank canvas, so a set has to draw the whole picture every time.
      Canvas canvas;
      set.draw(canvas, frame);
      const std::string name = FrameName(set.number, frame);
      files.push_back({name, set.final ? FinalFrame(canvas) : StoredFrame(canvas, name)});
    }
  }
  return files;
}

}  // namespace artgen
