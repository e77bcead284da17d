// What the benchmarks show: generated ANSI art, colour-dense art, plain text, and the art of the
// tests (our own fixtures and, when it is there, the corpus of other people's art, read where
// it lies). Every generator is deterministic, so each run sees the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace nimb::bench {

// A small linear congruential generator: the same draws on every compiler.
class Draws {
 public:
  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) & 0x7FFF;
  }

 private:
  unsigned seed_ = 1;
};

inline constexpr char kGlyphs[] = "\xDB\xDC\xDF\xB0\xB1\xB2 abcdefghij";
inline constexpr std::size_t kGlyphCount = sizeof kGlyphs - 1;

// ANSI art as boards send it: colour changes, cursor moves, block characters, line ends.
inline std::string GeneratedAnsi(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  Draws draw;
  while (text.size() < size) {
    switch (draw.Next() % 8) {
      case 0: {
        const unsigned foreground = 30 + draw.Next() % 8;
        const unsigned background = 40 + draw.Next() % 8;
        text += "\x1B[" + std::to_string(foreground) + ";" + std::to_string(background) + "m";
        break;
      }
      case 1:
        text += "\x1B[1;" + std::to_string(30 + draw.Next() % 8) + "m";
        break;
      case 2: {
        const unsigned row = 1 + draw.Next() % 24;
        const unsigned column = 1 + draw.Next() % 79;
        text += "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
        break;
      }
      case 3:
        text += "\r\n";
        break;
      default: {
        const unsigned n = 4 + draw.Next() % 20;
        for (unsigned i = 0; i < n; ++i) text += kGlyphs[draw.Next() % kGlyphCount];
      }
    }
  }
  return text;
}

// Art that changes colour every two glyphs, 26 changes a line, in the forms art programs write.
inline std::string ColourDense(std::size_t size) {
  std::string text;
  text.reserve(size + 128);
  Draws draw;
  while (text.size() < size) {
    for (int group = 0; group < 26; ++group) {
      const std::string foreground = std::to_string(30 + draw.Next() % 8);
      const std::string background = std::to_string(40 + draw.Next() % 8);
      switch (draw.Next() % 4) {
        case 0:
          text += "\x1B[" + foreground + "m";
          break;
        case 1:
          text += "\x1B[" + foreground + ";" + background + "m";
          break;
        case 2:
          text += "\x1B[1;" + foreground + "m";
          break;
        default:
          text += "\x1B[0;1;" + foreground + ";" + background + "m";
      }
      text += kGlyphs[draw.Next() % kGlyphCount];
      text += kGlyphs[draw.Next() % kGlyphCount];
    }
    text += "\r\n";
  }
  return text;
}

inline std::string PlainText(std::size_t size) {
  std::string text;
  text.reserve(size + 128);
  const std::string line =
      "The quick brown fox jumps over the lazy dog, and the sysop answers the page.\r\n";
  while (text.size() < size) text += line;
  return text;
}

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The art files of `directories` in name order, each up to its end-of-text mark.
inline std::string ArtText(const std::vector<std::filesystem::path>& directories) {
  std::vector<std::filesystem::path> files;
  for (const auto& dir : directories) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const auto ext = entry.path().extension().string();
      if (ext == ".ans" || ext == ".ANS" || ext == ".asc" || ext == ".ASC")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string all;
  for (const auto& file : files) {
    std::string text = Slurp(file);
    if (auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
    all += text;
  }
  return all;
}

// `text` repeated until it is `size` bytes long (cut there); empty text stays empty.
inline std::string RepeatedTo(const std::string& text, std::size_t size) {
  std::string all;
  if (text.empty()) return all;
  all.reserve(size);
  while (all.size() < size) all.append(text, 0, std::min(text.size(), size - all.size()));
  return all;
}

}  // namespace nimb::bench
