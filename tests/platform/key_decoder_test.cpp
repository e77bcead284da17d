// KeyDecoder: the sequences of xterm, VT220, rxvt and the Linux console as PC keys, the pause
// that makes a lone ESC the Esc key, sequences cut across reads, unknown sequences dropped whole,
// UTF-8 characters in CP437 and the key buffer that says when it is full.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nimb {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it stands in the
// namespace of DecodedKey; inside the unnamed namespace below it would not be found. The code is
// cast to int because a std::uint8_t would be streamed as a character. Ch('a') prints as 97,
// Ext(72) as 0:72 and ExtShift(84) as 0:84 shift.
void PrintTo(const DecodedKey& key, std::ostream* os) {
  *os << (key.extended ? "0:" : "") << static_cast<int>(key.code) << (key.shift ? " shift" : "");
}

namespace {

// Takes an int so that character literals and CP437 codes above 127, such as 0xE1, can both be
// written without a cast in the tables.
DecodedKey Ch(int code) {
  return {static_cast<std::uint8_t>(code), false, false};
}
DecodedKey Ext(int scan) {
  return {static_cast<std::uint8_t>(scan), true, false};
}
// Shift-Up keeps the scan code of Up, 72, so only the flag tells the two apart, while Shift-F1 has
// a code of its own, 84 instead of 59, and carries the flag as well.
DecodedKey ExtShift(int scan) {
  return {static_cast<std::uint8_t>(scan), true, true};
}

using Keys = std::vector<DecodedKey>;

// Empties the decoder it is given, so a second call on the same decoder returns only the keys that
// came since the first.
Keys TakeAll(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.HasKey()) keys.push_back(decoder.TakeKey());
  return keys;
}

// The keys of `parts` fed one after another without a pause, then a pause.
Keys Decode(const std::vector<std::string_view>& parts) {
  // A new decoder for each call, so a sequence left open by one case cannot leak into the next.
  KeyDecoder decoder;
  // No pause is signalled between the parts: a sequence begun in one part stays open and the next
  // part continues it.
  for (const auto part : parts) decoder.Feed(part);
  // Settles whatever is still open: a lone ESC becomes key 27 here, and an unfinished sequence is
  // dropped. Without it, neither would show in the result.
  decoder.NoMoreBytes();
  return TakeAll(decoder);
}

// Makes the bytes of a case readable in a failure message: the sequence of the Up key shows as
// "ESC [A".
std::string Visible(std::string_view bytes) {
  std::string shown;
  // Read as unsigned, a UTF-8 byte such as 0xC3 is 195 and not a negative number where char is
  // signed.
  for (const unsigned char c : bytes) {
    // Tested ahead of the other control codes, since 0x1B is also below 0x20 and would be caught
    // by the next branch.
    if (c == 0x1B) {
      shown += "ESC ";
    } else if (c < 0x20 || c >= 0x7F) {
      shown += "\\x" + std::to_string(c) + " ";
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

struct Case {
  const char* name;
  // Views of string literals, which live as long as the program. A view made from a plain literal
  // ends at the first NUL, so the Ctrl-@ case needs the sv suffix to keep its one byte.
  std::string_view bytes;
  Keys keys;
};

// Whole keys: each is there as soon as its last byte is, with no pause needed.
const std::vector<Case>& CompleteKeys() {
  using namespace std::string_view_literals;
  // Built once and shared by the tests that walk it. The modifier parameter of xterm is 1 plus a
  // sum of bits: Shift 1, Alt 2, Ctrl 4, Meta 8. In "ESC [1;7P" 7 - 1 = 6 is Alt with Ctrl, and
  // Alt wins: 104. Alt-F1 to Alt-F10 count up from there, so Alt-F10 is 113. The literal with
  // Alt-C is split because C and c are hex digits and would otherwise be read as part of the \x1b
  // escape.
  static const std::vector<Case> cases = {
      {"letter", "a", {Ch('a')}},
      {"capital", "Z", {Ch('Z')}},
      {"Ctrl-A", "\x01", {Ch(1)}},
      {"Ctrl-@ as the PC's Ctrl-2", "\0"sv, {Ext(3)}},
      {"Backspace as DEL", "\x7f", {Ch(8)}},
      {"Backspace as BS", "\x08", {Ch(8)}},
      {"Enter as CR", "\r", {Ch(13)}},
      {"Enter as LF", "\n", {Ch(13)}},
      {"Tab", "\t", {Ch(9)}},
      // xterm function keys
      {"xterm F1", "\x1bOP", {Ext(59)}},
      {"xterm F2", "\x1bOQ", {Ext(60)}},
      {"xterm F3", "\x1bOR", {Ext(61)}},
      {"xterm F4", "\x1bOS", {Ext(62)}},
      {"xterm F5", "\x1b[15~", {Ext(63)}},
      {"xterm F6", "\x1b[17~", {Ext(64)}},
      {"xterm F7", "\x1b[18~", {Ext(65)}},
      {"xterm F8", "\x1b[19~", {Ext(66)}},
      {"xterm F9", "\x1b[20~", {Ext(67)}},
      {"xterm F10", "\x1b[21~", {Ext(68)}},
      {"F11", "\x1b[23~", {Ext(133)}},
      {"F12", "\x1b[24~", {Ext(134)}},
      // VT220 and rxvt F1-F4
      {"VT F1", "\x1b[11~", {Ext(59)}},
      {"VT F2", "\x1b[12~", {Ext(60)}},
      {"VT F3", "\x1b[13~", {Ext(61)}},
      {"VT F4", "\x1b[14~", {Ext(62)}},
      // Linux console F1-F5
      {"console F1", "\x1b[[A", {Ext(59)}},
      {"console F2", "\x1b[[B", {Ext(60)}},
      {"console F3", "\x1b[[C", {Ext(61)}},
      {"console F4", "\x1b[[D", {Ext(62)}},
      {"console F5", "\x1b[[E", {Ext(63)}},
      // function keys with modifiers
      {"Alt-F1", "\x1b[1;3P", {Ext(104)}},
      {"Alt-F3", "\x1b[1;3R", {Ext(106)}},
      {"Alt-F4", "\x1b[1;3S", {Ext(107)}},
      {"Alt-F5", "\x1b[15;3~", {Ext(108)}},
      {"Alt-F10", "\x1b[21;3~", {Ext(113)}},
      {"Meta-F6 as Alt", "\x1b[17;9~", {Ext(109)}},
      {"old xterm Alt-F1", "\x1bO3P", {Ext(104)}},
      {"Shift-F1", "\x1b[1;2P", {ExtShift(84)}},
      {"Shift-F10", "\x1b[21;2~", {ExtShift(93)}},
      {"Ctrl-F2", "\x1b[1;5Q", {Ext(95)}},
      {"Ctrl-Alt-F1 as Alt", "\x1b[1;7P", {Ext(104)}},
      // cursor keys
      {"Up", "\x1b[A", {Ext(72)}},
      {"Down", "\x1b[B", {Ext(80)}},
      {"Right", "\x1b[C", {Ext(77)}},
      {"Left", "\x1b[D", {Ext(75)}},
      {"Up, cursor-key mode", "\x1bOA", {Ext(72)}},
      {"Down, cursor-key mode", "\x1bOB", {Ext(80)}},
      {"Right, cursor-key mode", "\x1bOC", {Ext(77)}},
      {"Left, cursor-key mode", "\x1bOD", {Ext(75)}},
      {"Ctrl-Left", "\x1b[1;5D", {Ext(115)}},
      {"Ctrl-Right", "\x1b[1;5C", {Ext(116)}},
      {"rxvt Ctrl-Left", "\x1bOd", {Ext(115)}},
      {"rxvt Ctrl-Right", "\x1bOc", {Ext(116)}},
      {"Shift-Up", "\x1b[1;2A", {ExtShift(72)}},
      {"rxvt Shift-Up", "\x1b[a", {ExtShift(72)}},
      {"Alt-Up", "\x1b[1;3A", {Ext(152)}},
      // editing keys
      {"Home", "\x1b[H", {Ext(71)}},
      {"Home, cursor-key mode", "\x1bOH", {Ext(71)}},
      {"Home as VT Find", "\x1b[1~", {Ext(71)}},
      {"rxvt Home", "\x1b[7~", {Ext(71)}},
      {"End", "\x1b[F", {Ext(79)}},
      {"End, cursor-key mode", "\x1bOF", {Ext(79)}},
      {"End as VT Select", "\x1b[4~", {Ext(79)}},
      {"rxvt End", "\x1b[8~", {Ext(79)}},
      {"PgUp", "\x1b[5~", {Ext(73)}},
      {"PgDn", "\x1b[6~", {Ext(81)}},
      {"Ins", "\x1b[2~", {Ext(82)}},
      {"Del", "\x1b[3~", {Ext(83)}},
      {"Shift-Del", "\x1b[3;2~", {ExtShift(83)}},
      {"Ctrl-Home", "\x1b[1;5H", {Ext(119)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {Ext(118)}},
      {"Shift-Tab", "\x1b[Z", {ExtShift(15)}},
      // Alt with keys other than letters and digits
      {"Alt-minus", "\x1b-", {Ext(130)}},
      {"Alt-equals", "\x1b=", {Ext(131)}},
      {"Alt-comma", "\x1b,", {Ext(51)}},
      {"Alt-Backspace", "\x1b\x7f", {Ext(14)}},
      {"Alt-Enter", "\x1b\r", {Ext(28)}},
      {"Alt-Tab", "\x1b\t", {Ext(165)}},
      // keypad in application mode
      {"keypad Enter", "\x1bOM", {Ch(13)}},
      {"keypad 0", "\x1bOp", {Ch('0')}},
      {"keypad plus", "\x1bOk", {Ch('+')}},
      // several keys in one read
      {"F1 F10 Alt-C Alt-c",
       "\x1bOP\x1b[21~\x1b"
       "C\x1b"
       "c",
       {Ext(59), Ext(68), ExtShift(46), Ext(46)}},
      {"letters around an arrow", "ab\x1b[Acd", {Ch('a'), Ch('b'), Ext(72), Ch('c'), Ch('d')}},
      {"Esc then F1", "\x1b\x1bOP", {Ch(27), Ext(59)}},
      {"CR LF as two Enters", "\r\n", {Ch(13), Ch(13)}},
      // UTF-8 characters with a CP437 form
      {"e acute", "\xC3\xA9", {Ch(0x82)}},
      {"sharp s", "\xC3\x9F", {Ch(0xE1)}},
      {"pound sign", "\xC2\xA3", {Ch(0x9C)}},
      {"light shade", "\xE2\x96\x91", {Ch(0xB0)}},
      {"no-break space", "\xC2\xA0", {Ch(0xFF)}},
      {"text around a character", "a\xC3\xA9z", {Ch('a'), Ch(0x82), Ch('z')}},
  };
  return cases;
}

TEST(KeyDecoder, DecodesTheKeysOfXtermVtAndTheLinuxConsole) {
  for (const auto& c : CompleteKeys()) {
    SCOPED_TRACE(std::string(c.name) + ": " + Visible(c.bytes));
    KeyDecoder decoder;
    // Fed directly and not through Decode, whose closing pause would hide a decoder that holds a
    // finished key back.
    decoder.Feed(c.bytes);
    // Asked while the keys are still untaken: Waiting is about an open sequence, not about keys
    // ready to be taken.
    EXPECT_FALSE(decoder.Waiting()) << "a whole key waits for nothing";
    EXPECT_EQ(TakeAll(decoder), c.keys);
  }
}

TEST(KeyDecoder, DecodesAltWithEveryLetterAndDigit) {
  // The PC scan codes of the letter keys, row by row of the keyboard.
  const struct {
    const char* letters;
    // The codes run on without a gap within a row, so the first one gives the rest: Z is 44, X 45
    // and C 46, the same 46 the table above expects for Alt-C.
    int firstScan;
  } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  for (const auto& row : rows) {
    int scan = row.firstScan;
    for (const char* letter = row.letters; *letter; ++letter, ++scan) {
      SCOPED_TRACE(std::string("Alt-") + *letter);
      const char lower = static_cast<char>(*letter - 'A' + 'a');
      // The string is a temporary that Decode sees only through a view; it lives to the end of the
      // full expression, which is after Decode has returned its keys.
      EXPECT_EQ(Decode({std::string{'\x1b', lower}}), Keys{Ext(scan)});
      EXPECT_EQ(Decode({std::string{'\x1b', *letter}}), Keys{ExtShift(scan)})
          << "an upper-case letter counts as Shift held";
    }
  }
  // In the order of the keys on the keyboard, where 0 follows 9: Alt-1 is 120, Alt-9 is 128 and
  // Alt-0 is 129, just before Alt-minus with 130.
  const std::string digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    SCOPED_TRACE(std::string("Alt-") + digits[i]);
    EXPECT_EQ(Decode({std::string{'\x1b', digits[i]}}), Keys{Ext(120 + static_cast<int>(i))});
  }
}

TEST(KeyDecoder, AKeyCutAcrossReadsComesOutWhole) {
  for (const auto& c : CompleteKeys()) {
    // A single byte has no place to be cut.
    if (c.bytes.size() < 2) continue;
    SCOPED_TRACE(std::string(c.name) + ": " + Visible(c.bytes));
    // Runs from 1 to size - 1 so that neither part is empty: the five bytes of "ESC [15~" are cut
    // in four places. The cut at 1 leaves a lone ESC at the end of the first read, which must not
    // yet count as the Esc key.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      EXPECT_EQ(Decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.keys) << "cut at " << cut;
    }
    std::vector<std::string_view> bytes;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(c.bytes.substr(i, 1));
    EXPECT_EQ(Decode(bytes), c.keys) << "a byte at a time";
  }
}

TEST(KeyDecoder, APauseSettlesWhatIsOpen) {
  const struct {
    const char* name;
    // Has to leave something open at its end, as the loop expects Waiting to be true after it.
    // Input that leaves nothing open is tested apart, after the loop.
    std::string_view before;  // bytes before the pause
    Keys atPause;             // the keys there are after it
    std::string_view after;   // bytes after the pause
    Keys afterKeys;
  } cases[] = {
      {"lone ESC is the Esc key", "\x1b", {Ch(27)}, "", {}},
      {"ESC then a pause then the rest", "\x1b", {Ch(27)}, "[A", {Ch('['), Ch('A')}},
      {"two ESCs", "\x1b\x1b", {Ch(27), Ch(27)}, "", {}},
      {"ESC [ alone is Alt-[", "\x1b[", {Ext(26)}, "", {}},
      {"ESC O alone is Alt with a capital O", "\x1bO", {ExtShift(24)}, "", {}},
      {"an unfinished sequence is dropped", "\x1b[1;", {}, "x", {Ch('x')}},
      {"an unfinished console key is dropped", "\x1b[[", {}, "x", {Ch('x')}},
      {"an unfinished parameter after ESC O is dropped", "\x1bO5", {}, "P", {Ch('P')}},
      {"an unfinished character is dropped", "\xC3", {}, "a", {Ch('a')}},
      {"keys before the ESC are there already", "ab\x1b", {Ch('a'), Ch('b'), Ch(27)}, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    decoder.Feed(c.before);
    // True even where finished keys are there as well: in "ab" with an ESC, the ESC alone is what
    // waits.
    EXPECT_TRUE(decoder.Waiting());
    decoder.NoMoreBytes();
    EXPECT_FALSE(decoder.Waiting());
    // Taken before more bytes are fed, which keeps the keys settled by the pause apart from those
    // that come after it.
    EXPECT_EQ(TakeAll(decoder), c.atPause);
    // The pause has closed the sequence, so "[A" now arrives as two plain characters and not as
    // the rest of an Up key.
    decoder.Feed(c.after);
    // A second pause brings out anything the first one left behind; where `after` is empty, no key
    // may appear.
    decoder.NoMoreBytes();
    EXPECT_EQ(TakeAll(decoder), c.afterKeys);
  }
  KeyDecoder quiet;
  quiet.Feed("ab");
  EXPECT_FALSE(quiet.Waiting()) << "nothing open after plain keys";
  quiet.NoMoreBytes();
  // The parentheses around the list are needed: the preprocessor would take the comma inside the
  // braces as the start of another macro argument.
  EXPECT_EQ(TakeAll(quiet), (Keys{Ch('a'), Ch('b')})) << "a pause adds nothing";
}

TEST(KeyDecoder, DropsWhatMakesNoKeyWhole) {
  // Forty digits and then a proper final byte: the whole run has to be swallowed up to the "~",
  // with no digits coming out as typed keys.
  const std::string longNumber = "\x1b[" + std::string(40, '1') + "~";
  const struct {
    const char* name;
    // An owning string and not a view as in Case, because longNumber + "x" is a temporary that
    // would be gone before the loop reads it.
    std::string bytes;
    Keys keys;
  } cases[] = {
      {"unknown tilde key", "\x1b[99~x", {Ch('x')}},
      {"bracketed paste marks", "\x1b[200~ab\x1b[201~", {Ch('a'), Ch('b')}},
      {"device attributes report", "\x1b[?1;2cx", {Ch('x')}},
      {"SGR mouse report", "\x1b[<0;10;5Mx", {Ch('x')}},
      {"focus in and out", "\x1b[I\x1b[Ox", {Ch('x')}},
      {"keypad 5 without a meaning", "\x1b[Ex", {Ch('x')}},
      {"unknown final after ESC O", "\x1bOzx", {Ch('x')}},
      {"three parameters", "\x1b[1;5;7Ax", {Ch('x')}},
      {"intermediate byte", "\x1b[1 Ax", {Ch('x')}},
      {"number too long", "\x1b[123456~x", {Ch('x')}},
      {"sequence too long", longNumber + "x", {Ch('x')}},
      {"unknown console key", "\x1b[[Fx", {Ch('x')}},
      {"ESC with punctuation that makes no key", "\x1b!x", {Ch('x')}},
      {"ESC with a control", "\x1b\x01x", {Ch('x')}},
      {"ESC with a character of the upper half", "\x1b\xC3\xA9x", {Ch('x')}},
      {"a control breaks a sequence off", "\x1b[1\rx", {Ch(13), Ch('x')}},
      {"an ESC breaks a sequence off", "\x1b[1\x1bOP", {Ext(59)}},
      {"an ESC breaks a console key off", "\x1b[[\x1bOP", {Ext(59)}},
      {"character without a CP437 form", "\xE2\x82\xACx", {Ch('x')}},
      {"character beyond the BMP", "\xF0\x9F\x98\x80x", {Ch('x')}},
      {"glyph of a control code is no Ctrl key", "\xE2\x98\xBA\xE2\x99\xAAx", {Ch('x')}},
      {"house glyph is no DEL", "\xE2\x8C\x82x", {Ch('x')}},
      {"stray continuation byte", "\x80x", {Ch('x')}},
      {"overlong form", "\xC0\xAFx", {Ch('x')}},
      {"character cut off", "\xE2\x94x", {Ch('x')}},
      {"byte that starts no character", "\xFFx", {Ch('x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + Visible(c.bytes));
    // The x that ends most cases marks where the dropping has to stop: too little dropped leaves
    // stray characters in front of it, too much loses the x itself. Where an ESC breaks a sequence
    // off, that same ESC must also begin the next key, so F1 comes out.
    EXPECT_EQ(Decode({c.bytes}), c.keys);
  }
}

// Its reader stops feeding once it is full and feeds on when keys were taken: what was fed
// beyond is kept, no key is dropped.
TEST(KeyDecoder, SaysWhenItIsFullAndKeepsEveryKeyFed) {
  KeyDecoder decoder;
  // One key short of the limit, so that the single "b" below is what turns Full from false to
  // true.
  decoder.Feed(std::string(KeyDecoder::kMaxKeys - 1, 'a'));
  EXPECT_FALSE(decoder.Full());
  decoder.Feed("b");
  EXPECT_TRUE(decoder.Full());
  // Goes two keys past the limit, one of them made from a sequence, so decoding too must go on
  // while the buffer is full.
  decoder.Feed("c\x1bOP");
  // With parentheses this is a count and a value: kMaxKeys - 1 copies of the key a. With the three
  // keys added next, kMaxKeys + 2 are expected, in the order they were fed.
  Keys expected(KeyDecoder::kMaxKeys - 1, Ch('a'));
  expected.insert(expected.end(), {Ch('b'), Ch('c'), Ext(59)});
  EXPECT_EQ(TakeAll(decoder), expected);
  // Full follows the keys now held and does not stick, which is what lets a stopped reader start
  // feeding again.
  EXPECT_FALSE(decoder.Full());
}

}  // namespace
}  // namespace nimb
