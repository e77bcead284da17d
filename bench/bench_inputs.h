// What the benchmarks show: generated ANSI art, art as drawing programs save it, colour-dense
// art, plain text, and the art of the tests (our own fixtures and, when it is there, the corpus
// of other people's art, read where it lies). Every generator is deterministic, so each run sees
// the same bytes; and what each input holds of escapes and glyphs is counted the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimb::bench {

// A small linear congruential generator: the same draws on every compiler.
class Draws {
 public:
  explicit Draws(unsigned seed = 1) : seed_(seed) {}
  unsigned Next() {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 16) & 0x7FFF;
  }

 private:
  unsigned seed_;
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

// What art is drawn with: shading, blocks, half blocks, single and double box lines (CP437).
inline constexpr char kArtGlyphs[] =
    "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xB3\xBA\xC4\xCD\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xC3\xB4\xC2"
    "\xC1\xC5\xFE\xF9\xFA";
inline constexpr char kArtLetters[] =
    " .,:;'`-_=+*oO#@abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Art as drawing programs save it, a kind of its own beside GeneratedAnsi: 80 x 24 screens, each
// begun with a clear, drawn row by row where every one to three glyphs come after a colour
// change (in the several forms programs write), blanks skipped with a cursor forward, glyphs
// put above or below through a saved and restored cursor or drawn again after a step back,
// rows reached by position or CR LF, some rows ended by a clear to their end, and 70 % of the
// glyphs high CP437 ones.
class EditorArt {
 public:
  static constexpr unsigned kColumns = 80;
  static constexpr unsigned kRows = 24;
  // Glyphs drawn from kArtGlyphs, out of 10 (the rest from kArtLetters).
  static constexpr unsigned kHighGlyphTenths = 7;

  explicit EditorArt(unsigned seed) : draw_(seed) {}

  std::string Write(std::size_t size) {
    text_.clear();
    text_.reserve(size + 1024);
    while (text_.size() < size) Screen();
    return std::move(text_);
  }

 private:
  void Screen() {
    text_ += draw_.Next() % 2 == 0 ? "\x1B[0m\x1B[2J\x1B[H" : "\x1B[40m\x1B[2J\x1B[1;1H";
    for (unsigned row = 1; row <= kRows; ++row) Row(row);
  }

  void Row(unsigned row) {
    if (row > 1) {
      // Down to the row: CR LF mostly, a position now and then.
      if (draw_.Next() % 4 == 0) {
        Csi(std::to_string(row) + ";1", 'H');
      } else {
        text_ += "\r\n";
      }
    }
    // Rows end anywhere from the middle on; a third of those short of the edge clear the rest.
    const unsigned width = kColumns / 2 + draw_.Next() % (kColumns / 2 - 3);
    unsigned column = 1;
    while (column < width) {
      switch (draw_.Next() % 32) {
        case 24:
        case 25:
        case 26:
        case 27: {  // CUF over blanks
          const unsigned n = std::min(width - column, 1 + draw_.Next() % 12);
          Csi(std::to_string(n), 'C');
          column += n;
          break;
        }
        case 28: {  // a glyph run above or below, the cursor saved and restored around it
          const bool up = row > 3 && draw_.Next() % 2 == 0;
          const unsigned n = 1 + draw_.Next() % 3;
          if (!up && row + n > kRows) break;
          Csi("", 's');
          Csi(std::to_string(n), up ? 'A' : 'B');
          Glyphs();
          Csi("", 'u');
          break;
        }
        case 29: {  // CUP to a later column of the row
          column = std::min(width, column + 1 + draw_.Next() % 8);
          Csi(std::to_string(row) + ";" + std::to_string(column), 'H');
          break;
        }
        case 30:  // back over the last glyph, drawn again
          if (column > 1) {
            Csi("", 'D');
            column += Glyphs() - 1;
          }
          break;
        default:
          column += Glyphs();
      }
    }
    if (column < kColumns - 4 && draw_.Next() % 3 == 0) Csi("", 'K');
  }

  // A colour change and the one to three glyphs drawn in it; returns how many.
  unsigned Glyphs() {
    Colour();
    const unsigned n = 1 + draw_.Next() % 3;
    for (unsigned i = 0; i < n; ++i) {
      if (draw_.Next() % 10 < kHighGlyphTenths) {
        text_ += kArtGlyphs[draw_.Next() % (sizeof kArtGlyphs - 1)];
      } else {
        text_ += kArtLetters[draw_.Next() % (sizeof kArtLetters - 1)];
      }
    }
    return n;
  }

  void Colour() {
    const std::string foreground = std::to_string(30 + draw_.Next() % 8);
    const std::string background = std::to_string(40 + draw_.Next() % 8);
    switch (draw_.Next() % 7) {
      case 0:
        Csi(foreground, 'm');
        break;
      case 1:
        Csi(background, 'm');
        break;
      case 2:
        Csi("1;" + foreground, 'm');
        break;
      case 3:
        Csi("0;" + foreground + ";" + background, 'm');
        break;
      case 4:
        Csi("0;1;" + foreground + ";" + background, 'm');
        break;
      case 5:
        Csi("1;" + foreground + ";" + background, 'm');
        break;
      default:
        Csi("0;5;" + foreground + ";" + background, 'm');
    }
  }

  void Csi(const std::string& parameters, char final) {
    text_ += "\x1B[";
    text_ += parameters;
    text_ += final;
  }

  Draws draw_;
  std::string text_;
};

// What a piece of art holds: its escape sequences by kind and its glyphs, counted as a terminal
// reads them.
struct ArtDensity {
  std::size_t bytes = 0;
  std::size_t colourChanges = 0;    // SGR
  std::size_t cursorMoves = 0;      // CUU CUD CUF CUB CNL CPL CHA CUP HVP VPA, save and restore
  std::size_t clears = 0;           // ED, EL
  std::size_t glyphs = 0;           // bytes shown as characters: 0x20 and up, outside sequences
  std::size_t highGlyphs = 0;       // of those, 0x80 and up
  std::size_t longestGlyphRun = 0;  // the most glyphs between two colour changes

  double PerKilobyte(std::size_t count) const {
    return bytes == 0 ? 0 : static_cast<double>(count) * 1024.0 / static_cast<double>(bytes);
  }
  double HighGlyphShare() const {
    return glyphs == 0 ? 0 : static_cast<double>(highGlyphs) / static_cast<double>(glyphs);
  }
};

inline ArtDensity DensityOf(std::string_view art) {
  ArtDensity density;
  density.bytes = art.size();
  std::size_t run = 0;
  auto glyph = [&](unsigned char byte) {
    ++density.glyphs;
    if (byte >= 0x80) ++density.highGlyphs;
    density.longestGlyphRun = std::max(density.longestGlyphRun, ++run);
  };
  for (std::size_t at = 0; at < art.size(); ++at) {
    const auto byte = static_cast<unsigned char>(art[at]);
    if (byte != 0x1B) {
      if (byte >= 0x20 && byte != 0x7F) glyph(byte);
      continue;
    }
    if (at + 1 >= art.size()) break;
    const char second = art[at + 1];
    if (second != '[') {
      if (second == '7' || second == '8') ++density.cursorMoves;  // DECSC, DECRC
      ++at;
      continue;
    }
    // CSI: parameters and intermediates, then the final byte; anything else cuts it short.
    std::size_t end = at + 2;
    while (end < art.size() && art[end] >= 0x20 && art[end] <= 0x3F) ++end;
    if (end >= art.size()) break;
    const char final = art[end];
    const bool plain = art[at + 2] < 0x3C || art[at + 2] > 0x3F;  // no private marker
    if (final >= 0x40 && final <= 0x7E && plain) {
      if (final == 'm') {
        ++density.colourChanges;
        run = 0;
      } else if (std::string_view("ABCDEFGHfdsu").find(final) != std::string_view::npos) {
        ++density.cursorMoves;
      } else if (final == 'J' || final == 'K') {
        ++density.clears;
      }
    }
    at = final >= 0x40 && final <= 0x7E ? end : end - 1;
  }
  return density;
}

// DensityOf as one line: escapes per KB, the high glyphs' share, glyphs per colour change.
inline std::string DescribeDensity(std::string_view name, const ArtDensity& d) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%-7s colour changes %6.1f/KB, cursor moves %5.1f/KB, clears %4.2f/KB, high "
                "CP437 glyphs %4.1f %% of %zu, at most %zu glyphs a colour",
                std::string(name).c_str(), d.PerKilobyte(d.colourChanges),
                d.PerKilobyte(d.cursorMoves), d.PerKilobyte(d.clears), 100.0 * d.HighGlyphShare(),
                d.glyphs, d.longestGlyphRun);
  return line;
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

// The bytes with which a board's control codes stop a screen: Ctrl-A waits for Enter, Ctrl-W
// pauses a second, Ctrl-X runs a text command.
inline constexpr std::string_view kStoppingControls = "\x01\x17\x18";

// The art kinds every bench compares: "ansi" (GeneratedAnsi), "editor" (EditorArt, seed 1) and
// "corpus" (the screens in `corpus`/ansi, read where they lie, without kStoppingControls so a
// door shows them through without a key, repeated); `size` bytes of it, or nothing for an
// unknown kind or a corpus that is not there.
inline const std::vector<std::string> kArtKinds = {"ansi", "editor", "corpus"};

inline std::string ArtOfKind(std::string_view kind, std::size_t size,
                             const std::filesystem::path& corpus) {
  if (kind == "ansi") return GeneratedAnsi(size);
  if (kind == "editor") return EditorArt(1).Write(size);
  if (kind == "corpus") {
    std::string art = ArtText({corpus / "ansi"});
    std::erase_if(art, [](char c) { return kStoppingControls.find(c) != std::string_view::npos; });
    return RepeatedTo(art, size);
  }
  return {};
}

}  // namespace nimb::bench
