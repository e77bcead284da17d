// The caller's telnet stream before libtelnet: which subnegotiations pass whole and which are
// dropped whole, fed in one piece, byte by byte and split in two at every point.
#include "platform/posix/subnegotiation_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace nimb {
namespace {

// Each test feeds telnet bytes to a SubnegotiationFilter and compares the text it appends with the
// whole text expected. Bytes and Sub build the wire form, and Filtered runs one list of pieces
// through a fresh filter. The table test sends every input whole, as single bytes and as two
// pieces, and all must give the same output, so the filter has to carry its state from one call to
// the next. The last test drives a filter directly to change an option's state halfway through a
// subnegotiation.
constexpr int IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253, NOP = 241;
constexpr int TTYPE = 24, NAWS = 31, COMPRESS2 = 86;

// Takes ints so that 0 and values above 127 can be listed as they are; a plain string literal
// would end at its first NUL when made into a std::string.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int byte : bytes) text += static_cast<char>(byte);
  return text;
}

// A subnegotiation of `option` whose data is `data` (escaped on the wire).
std::string Sub(int option, const std::string& data) {
  std::string wire = Bytes({IAC, SB, option});
  for (char c : data) {
    wire += c;
    // A single IAC inside the data would start a command, so it is sent twice: Sub(24, {0, 255,
    // 24}) gives 255 250 24 0 255 255 24 255 240.
    if (static_cast<unsigned char>(c) == IAC) wire += c;
  }
  return wire + Bytes({IAC, SE});
}

// The stream through a filter in the given pieces; only TTYPE is enabled.
std::string Filtered(const std::vector<std::string>& pieces) {
  SubnegotiationFilter filter([](std::uint8_t option) { return option == TTYPE; });
  std::string out;
  for (const std::string& piece : pieces) {
    // Output is appended to the same string over all pieces, so bytes held back in one call may
    // come out in a later one.
    filter.Filter(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), out);
  }
  return out;
}

TEST(SubnegotiationFilter, PassesOrDropsWholeWhereverTheReadsSplitIt) {
  const std::string longest(SubnegotiationFilter::kLongestData, 'x');
  // The limit counts data bytes after unescaping: this has kLongestData of them but takes one more
  // on the wire, and must still pass.
  const std::string escapedLongest =
      std::string(SubnegotiationFilter::kLongestData - 1, 'x') + static_cast<char>(IAC);
  const struct {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"data", "abc", "abc"},
      {"an escaped FF in the data", Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', IAC, IAC, 'b'})},
      {"commands and negotiation", Bytes({IAC, NOP, IAC, WILL, SB, IAC, DO, SE, 'z'}),
       Bytes({IAC, NOP, IAC, WILL, SB, IAC, DO, SE, 'z'})},
      {"an enabled option's subnegotiation", "a" + Sub(TTYPE, "\x01") + "b",
       "a" + Sub(TTYPE, "\x01") + "b"},
      {"one holding an escaped FF", "a" + Sub(TTYPE, Bytes({0, IAC, TTYPE})) + "b",
       "a" + Sub(TTYPE, Bytes({0, IAC, TTYPE})) + "b"},
      {"an empty one", "a" + Sub(TTYPE, "") + "b", "a" + Sub(TTYPE, "") + "b"},
      {"the longest that passes", "a" + Sub(TTYPE, longest) + "b", "a" + Sub(TTYPE, longest) + "b"},
      {"the longest with an escaped FF", "a" + Sub(TTYPE, escapedLongest) + "b",
       "a" + Sub(TTYPE, escapedLongest) + "b"},
      {"a byte too long", "a" + Sub(TTYPE, longest + "x") + "b", "ab"},
      {"an escaped FF too long", "a" + Sub(TTYPE, longest + "\xff") + "b", "ab"},
      {"far too long", "a" + Sub(TTYPE, std::string(20000, 'x')) + "b", "ab"},
      {"COMPRESS2, never agreed", "a" + Sub(COMPRESS2, "") + "b", "ab"},
      {"NAWS, never agreed", "a" + Sub(NAWS, Bytes({0, 80, 0, 25})) + "b", "ab"},
      {"cut off by a command", "a" + Bytes({IAC, SB, TTYPE, 0, 'v', IAC, NOP}) + "b",
       Bytes({'a', IAC, NOP, 'b'})},
      {"cut off by another subnegotiation",
       "a" + Bytes({IAC, SB, COMPRESS2, 'q'}) + Sub(TTYPE, "\x01") + "b",
       "a" + Sub(TTYPE, "\x01") + "b"},
      {"the option byte is SE", "a" + Sub(SE, "") + "b", "ab"},
      {"two in a row", Sub(NAWS, "xy") + Sub(TTYPE, "z") + Sub(COMPRESS2, ""), Sub(TTYPE, "z")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Filtered({c.in}), c.out);
    std::vector<std::string> bytes;
    for (char b : c.in) bytes.emplace_back(1, b);
    EXPECT_EQ(Filtered(bytes), c.out) << "byte by byte";
    // Every split point of the short ones; the long ones at a few.
    const std::size_t step = c.in.size() > 64 ? c.in.size() / 7 : 1;
    // Starting at 1 and stopping before the end keeps both pieces non-empty. The 20007-byte input
    // steps by 2858, giving seven splits from 1 to 17149.
    for (std::size_t at = 1; at < c.in.size(); at += step) {
      ASSERT_EQ(Filtered({c.in.substr(0, at), c.in.substr(at)}), c.out) << "split at " << at;
    }
  }
}

// With an admission, a negotiation passes or goes whole wherever the reads split it, and the
// filter stops behind each one that passes, so that the line can act on it before the next is
// asked about; without one, it takes all it is given.
TEST(SubnegotiationFilter, ANegotiationPassesWholeOnlyWhenAdmitted) {
  constexpr int WONT = 252, DONT = 254;
  const std::string in =
      Bytes({'a', IAC, WILL, TTYPE, 'b', IAC, DO, NAWS, IAC, WONT, NAWS, IAC, DONT, TTYPE, 'c'});
  for (std::size_t at = 0; at <= in.size(); ++at) {
    SCOPED_TRACE("split at " + std::to_string(at));
    std::vector<std::pair<int, int>> asked;
    SubnegotiationFilter filter([](std::uint8_t) { return false; },
                                [&](std::uint8_t verb, std::uint8_t option) {
                                  asked.emplace_back(verb, option);
                                  return option == NAWS;
                                });
    std::string out;
    std::vector<std::size_t> stops;
    for (const std::string& piece : {in.substr(0, at), in.substr(at)}) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece.data());
      for (std::size_t left = piece.size(); left > 0;) {
        const std::size_t taken = filter.Filter(bytes, left, out);
        ASSERT_GT(taken, 0u);
        bytes += taken;
        left -= taken;
        stops.push_back(out.size());
      }
    }
    EXPECT_EQ(out, Bytes({'a', 'b', IAC, DO, NAWS, IAC, WONT, NAWS, 'c'}));
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{
                         {WILL, TTYPE}, {DO, NAWS}, {WONT, NAWS}, {DONT, TTYPE}}));
    // It stopped right behind each negotiation that passed.
    EXPECT_NE(std::find(stops.begin(), stops.end(), 5u), stops.end());
    EXPECT_NE(std::find(stops.begin(), stops.end(), 8u), stops.end());
  }
  std::string out;
  SubnegotiationFilter noAdmission([](std::uint8_t) { return false; });
  EXPECT_EQ(noAdmission.Filter(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), out),
            in.size());
  EXPECT_EQ(out, Bytes({'a', IAC, WILL, TTYPE, 'b', IAC, DO, NAWS, IAC, WONT, NAWS, IAC, DONT,
                        TTYPE, 'c'}));
}

TEST(SubnegotiationFilter, AnOptionCountsAsItIsWhenItsSubnegotiationEnds) {
  bool enabled = false;
  SubnegotiationFilter filter([&](std::uint8_t) { return enabled; });
  const std::string wire = Sub(TTYPE, "\x01");
  std::string out;
  // These three bytes are IAC SB TTYPE, given while the option is still off. They must be held,
  // neither dropped nor passed on, since the full wire text is expected once the option is on.
  filter.Filter(reinterpret_cast<const std::uint8_t*>(wire.data()), 3, out);
  enabled = true;
  filter.Filter(reinterpret_cast<const std::uint8_t*>(wire.data()) + 3, wire.size() - 3, out);
  EXPECT_EQ(out, wire);
}

}  // namespace
}  // namespace nimb
