/*
 * Encodes a canvas row in one pass from left to right, choosing for each visible cell the shortest
 * colour change that satisfies it. The colour the terminal is left with is carried in shown_ from
 * cell to cell and from row to row. One writer's output must therefore reach the terminal complete
 * and in the order it was produced, or later sequences build on a colour that isn't there.
 */
#include "ansi_writer.h"

#include <array>
#include <vector>

namespace artgen {
namespace {

constexpr std::string_view kCsi = "\x1B[";
constexpr std::string_view kEraseToEnd = "\x1B[K";

// ANSI colour numbers of the PC colours 0 to 7.
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours 8 to 15 are 0 to 7 with bit 8 added, and that bit is sent as bold: kYellow is 14, which
// is bold plus kBrown (6).
bool Bright(std::uint8_t fg) {
  return (fg & 8) != 0;
}

std::string Sequence(const std::vector<std::string>& params) {
  std::string out(kCsi);
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ';';
    out += params[i];
  }
  return out + 'm';
}

// For kYellow, 14 & 7 is 6, the table gives 3 and the parameter is "33"; bold is sent separately.
std::string ForegroundParam(std::uint8_t fg) {
  return std::to_string(30 + kAnsiOrder[fg & 7]);
}

std::string BackgroundParam(std::uint8_t bg) {
  return std::to_string(40 + kAnsiOrder[bg & 7]);
}

// From a known colour: only what differs (bold on or off, foreground, background).
std::string Incremental(Attribute from, Attribute to) {
  std::vector<std::string> params;
  // 22 ends bold and leaves the colours alone, so going from yellow to brown on the same
  // background takes this one parameter.
  if (Bright(from.fg) && !Bright(to.fg)) params.push_back("22");
  if (!Bright(from.fg) && Bright(to.fg)) params.push_back("1");
  if ((from.fg & 7) != (to.fg & 7)) params.push_back(ForegroundParam(to.fg));
  if (from.bg != to.bg) params.push_back(BackgroundParam(to.bg));
  return params.empty() ? std::string() : Sequence(params);
}

// A reset to grey on black, then what differs from that.
std::string FromReset(Attribute to) {
  std::vector<std::string> params;
  if (Bright(to.fg)) params.push_back("1");
  if ((to.fg & 7) != kGrey) params.push_back(ForegroundParam(to.fg));
  if (to.bg != kBlack) params.push_back(BackgroundParam(to.bg));
  // Without parameters the sequence is itself a reset, so the leading 0 is needed only when others
  // follow.
  if (params.empty()) return std::string(kCsi) + "m";
  params.insert(params.begin(), "0");
  return Sequence(params);
}

ColourNeed NeedOf(const Cell& cell) {
  if (cell.ch == ' ') return {std::nullopt, cell.bg};
  if (cell.ch == glyph::kFull) return {cell.fg, std::nullopt};
  return {cell.fg, cell.bg};
}

// Returns 0 for a row with nothing visible, which keeps both loops in Row from running.
int LastVisibleColumn(const Canvas& canvas, int row) {
  for (int column = kColumns; column >= 1; --column) {
    if (!canvas.At(column, row).Blank()) return column;
  }
  return 0;
}

}  // namespace

std::string AnsiWriter::MoveTo(int column, int row) {
  return std::string(kCsi) + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string AnsiWriter::ChangeTo(ColourNeed need) {
  // A part the cell does not care about may stay as shown or take the reset's value.
  std::vector<std::uint8_t> fgs, bgs;
  // A required part has one candidate value, a free part the shown colour and the reset's, so
  // neither list is ever empty and a best sequence is always found.
  if (need.fg) fgs.push_back(*need.fg);
  if (need.bg) bgs.push_back(*need.bg);
  if (!need.fg) {
    if (shown_) fgs.push_back(shown_->fg);
    fgs.push_back(kGrey);
  }
  if (!need.bg) {
    if (shown_) bgs.push_back(shown_->bg);
    bgs.push_back(kBlack);
  }
  std::optional<std::string> best;
  Attribute chosen;
  for (std::uint8_t fg : fgs) {
    for (std::uint8_t bg : bgs) {
      const Attribute to{fg, bg};
      for (const std::string& candidate :
           {shown_ ? Incremental(*shown_, to) : FromReset(to), FromReset(to)}) {
        // Ties keep the earlier candidate, and an empty string wins when the shown colour already
        // fits. From white on blue to grey on black, ESC[22;40m takes 8 bytes and the plain reset
        // 3, so the reset is chosen.
        if (!best || candidate.size() < best->size()) {
          best = candidate;
          chosen = to;
        }
      }
    }
  }
  shown_ = chosen;
  return *best;
}

std::string AnsiWriter::SkipBlanks(int count) {
  const std::string move =
      std::string(kCsi) + (count == 1 ? std::string() : std::to_string(count)) + 'C';
  const bool spacesShowBlack = shown_ && shown_->bg == kBlack;
  // Four blanks become spaces, as ESC[4C is no shorter; five become a cursor move. Spaces would
  // paint any other background, so they need black.
  if (spacesShowBlack && count <= static_cast<int>(move.size())) return std::string(count, ' ');
  return move;
}

std::string AnsiWriter::Row(const Canvas& canvas, int row) {
  const int last = LastVisibleColumn(canvas, row);
  // The erase paints with the background shown, so it must be black; the first visible cell's
  // foreground comes along in the same sequence.
  ColourNeed eraseNeed{std::nullopt, kBlack};
  for (int column = 1; column <= last; ++column) {
    const Cell& cell = canvas.At(column, row);
    if (cell.Blank()) continue;
    eraseNeed.fg = NeedOf(cell).fg;
    break;
  }
  std::string out = ChangeTo(eraseNeed);
  out += kEraseToEnd;
  for (int column = 1; column <= last;) {
    const Cell& cell = canvas.At(column, row);
    if (cell.Blank()) {
      // The run needs no bounds check: the cell at the last visible column isn't blank and stops
      // it.
      int run = 1;
      while (canvas.At(column + run, row).Blank()) ++run;
      out += SkipBlanks(run);
      column += run;
      continue;
    }
    out += ChangeTo(NeedOf(cell));
    out += static_cast<char>(cell.ch);
    ++column;
  }
  return out;
}

}  // namespace artgen
