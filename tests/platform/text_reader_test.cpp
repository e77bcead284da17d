/*
 * Exercises TextReader on small files written into a simulated file system, comparing lines, line
 * numbers, single bytes and stop reasons with expected values. The fixture writes the bytes, opens
 * them under a DOS-style path and hands the File to a reader. Whole texts are read in a loop that
 * asks AtEnd before each ReadLine, since ReadLine gives an empty string both for an empty line and
 * at the end. Separate checks then tell an ordinary end from a failed read or a reached bound.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_os.h"

namespace nimb {
namespace {

// Keeps the simulated system and the last opened file alive for the readers. FileWith returns a
// reference into opened_ and assigns opened_ anew on each call, so a reader made on an earlier
// file must not be used after the next call.
class TextReaderTest : public ::testing::Test {
 protected:
  // Opens a file holding `bytes` for reading.
  File& FileWith(const std::string& bytes) {
    os_.WriteFile("TEXT.TXT", bytes);
    opened_ =
        os_.Open("C:\\TEXT.TXT", FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // stand in a function that returns a reference.
    EXPECT_TRUE(opened_) << "error " << opened_.error;
    return *opened_.file;
  }

  // Every line of `bytes`, each read with `capacity`.
  std::vector<std::string> Lines(const std::string& bytes,
                                 std::size_t capacity = ShortStr::kMaxLength) {
    TextReader reader(FileWith(bytes));
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine(capacity).str());
    // The loop also ends when a read fails, so without this check a failure could pass for a short
    // file.
    EXPECT_FALSE(reader.Failed());
    return lines;
  }

  // Declared before opened_, so that the open file is destroyed before the system it came from.
  SimOs os_;
  OpenResult opened_;
};

using LineList = std::vector<std::string>;

TEST_F(TextReaderTest, CountsLinesOfEveryEnding) {
  // CR LF, LF and CR each end one line, however the reads split them; a line cut at its
  // capacity is still one line.
  TextReader reader(FileWith("one\r\ntwo\nthree\rfour is longer\r\n\r\nsix"));
  std::vector<int> numbers;
  while (!reader.AtEnd()) {
    // Taken before the read, so it is the number of the line about to be read. Capacity 4 cuts
    // "three" to "thre", and the dropped "e" must not make a line of its own.
    numbers.push_back(reader.LineNumber());
    static_cast<void>(reader.ReadLine(4));
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  TextReader bytes(FileWith("a\r\nb"));
  while (bytes.Get() != '\r') {
  }
  EXPECT_EQ(bytes.LineNumber(), 2) << "the CR ends the line";
  static_cast<void>(bytes.Get());
  EXPECT_EQ(bytes.LineNumber(), 2) << "the LF after it belongs to the same ending";
}

TEST_F(TextReaderTest, SplitsLinesAtEveryKindOfLineEnd) {
  // The last case gives its length, 6, because the text holds a zero byte at which a plain literal
  // would end.
  const struct {
    const char* name;
    std::string bytes;
    LineList lines;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"mixed", "a\r\nb\nc\rd\r\n", {"a", "b", "c", "d"}},
      {"empty lines", "\r\n\n\r", {"", "", ""}},
      {"LF then CR is two ends", "\n\r", {"", ""}},
      {"CR then CR LF is two ends", "\r\r\n", {"", ""}},
      {"last line without an end", "first\r\nlast", {"first", "last"}},
      {"only a line without an end", "alone", {"alone"}},
      {"empty file", "", {}},
      {"bytes kept as they are",
       std::string("\xB0\x00\xFF\t x", 6) + "\r\n",
       {std::string("\xB0\x00\xFF\t x", 6)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.bytes), c.lines);
  }
}

TEST_F(TextReaderTest, CutsLongLinesAndSkipsTheirRest) {
  const std::string longLine(300, 'L');
  // Capacity limits what is returned, not what is consumed: with capacity 0, "abc\ndef\n" still
  // gives two lines, both empty. In "last line cut" the rest of "longer line" must go too, though
  // no line end follows, or "er l" would appear as a third line.
  const struct {
    const char* name;
    std::string bytes;
    std::size_t capacity;
    LineList lines;
  } cases[] = {
      {"to capacity", "abcdef\r\nxyz\r\n", 3, {"abc", "xyz"}},
      {"exactly capacity", "abc\r\nxyz\r\n", 3, {"abc", "xyz"}},
      {"capacity zero", "abc\ndef\n", 0, {"", ""}},
      {"to a full ShortStr",
       longLine + "\r\nnext",
       ShortStr::kMaxLength,
       {std::string(255, 'L'), "next"}},
      {"last line cut", "short\nlonger line", 4, {"shor", "long"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.bytes, c.capacity), c.lines);
  }
}

// With 511 letters at offsets 0 to 510, the CR is at 511 and the next byte at 512. An LF there
// must be swallowed, or an empty line would appear before "next"; an "n" there must be kept. In
// the last case 500 letters and CR LF fill 502 bytes, so the piece ends after "0123456789" and
// "abcdef" comes from the next.
TEST_F(TextReaderTest, LineEndsSplitAcrossReadsOfTheFileStayOneEnd) {
  // The reader takes the file in pieces of 512 bytes: put the CR of a line end as the last
  // byte of a piece and its LF as the first of the next, and lines across the boundary.
  const struct {
    const char* name;
    std::string bytes;
    LineList lines;
  } cases[] = {
      {"CR LF across", std::string(511, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
      {"CR alone at the end of a piece",
       std::string(511, 'x') + "\rnext",
       {std::string(255, 'x'), "next"}},
      {"line across",
       std::string(500, 'y') + "\r\n" + "0123456789abcdef\r\n",
       {std::string(255, 'y'), "0123456789abcdef"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(c.bytes), c.lines);
  }
  // Many short lines over several pieces.
  std::string bytes;
  LineList expected;
  for (int i = 0; i < 200; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  EXPECT_EQ(Lines(bytes), expected);
}

TEST_F(TextReaderTest, PeekShowsTheNextByteThatGetTakes) {
  TextReader reader(FileWith("ab\r\ncd"));
  EXPECT_EQ(reader.Peek(), 'a');
  EXPECT_EQ(reader.Peek(), 'a');
  EXPECT_EQ(reader.Get(), 'a');
  EXPECT_EQ(reader.Peek(), 'b');
  // ReadLine goes on from where Get stopped and takes the CR LF as well, which is why the next
  // Peek sees "c".
  EXPECT_EQ(reader.ReadLine().str(), "b");
  EXPECT_EQ(reader.Peek(), 'c');
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.Get(), 'c');
  EXPECT_EQ(reader.Get(), 'd');
  EXPECT_TRUE(reader.AtEnd());
  // The end is an empty optional, not a byte value, so every byte from 0 to 255 stays usable as
  // data.
  EXPECT_EQ(reader.Peek(), std::nullopt);
  EXPECT_EQ(reader.Get(), std::nullopt);
  EXPECT_EQ(reader.ReadLine().str(), "");
  EXPECT_FALSE(reader.Failed());
}

TEST_F(TextReaderTest, SkipLineMovesPastOneLineEnd) {
  TextReader reader(FileWith("skip this\r\nkeep\nalso skipped\rlast"));
  reader.SkipLine();
  EXPECT_EQ(reader.ReadLine().str(), "keep");
  reader.SkipLine();
  EXPECT_EQ(reader.ReadLine().str(), "last");
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextReaderTest, ReadLineKeepsTheCapacityAsked) {
  TextReader reader(FileWith("abcdefgh\r\n"));
  const ShortStr line = reader.ReadLine(5);
  // The limit stays with the returned string, beyond cutting the text to it.
  EXPECT_EQ(line.capacity(), 5u);
  EXPECT_EQ(line.str(), "abcde");
}

TEST_F(TextReaderTest, FailedReadEndsTheTextAndIsReported) {
  os_.WriteFile("OUT.TXT", "text\r\n");
  // A handle opened only for writing makes the read fail although the file holds text, so the end
  // seen below cannot come from an empty file.
  OpenResult writeOnly =
      os_.Open("C:\\OUT.TXT", FileAccess::Write, ShareMode::DenyNone, Disposition::OpenExisting);
  ASSERT_TRUE(writeOnly);
  TextReader reader(*writeOnly.file);
  // Making the reader reports no failure; it shows only once a read has been tried.
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.ReadLine().str(), "");
  EXPECT_TRUE(reader.Failed());
  EXPECT_TRUE(reader.AtEnd());
}

// Past either bound the reader stops as at the end of the file, and says which bound it was;
// a file or a line that ends right at its bound is whole.
TEST_F(TextReaderTest, StopsAtItsBoundsAsAtTheEndOfTheFile) {
  // Unlike a capacity, which cuts one line and goes on to the next, a line bound ends the reading:
  // "cdef" with bound 3 gives "cde", and "gh" is never reached. Line ends count toward the file
  // bound but not the line bound: 6 bytes of "ab\r\ncd\r\n" reach just past "cd", while "abc" with
  // its CR LF still fits a line bound of 3.
  const struct {
    const char* what;
    std::string bytes;
    std::uint64_t fileBound;
    std::size_t lineBound;
    LineList lines;
    ReadBound bound;
  } cases[] = {
      {"within both", "ab\r\ncd\r\n", 8, 2, {"ab", "cd"}, ReadBound::kNone},
      {"file ends at its bound", "ab\r\ncd", 6, 2, {"ab", "cd"}, ReadBound::kNone},
      {"file beyond its bound", "ab\r\ncd\r\nef\r\n", 6, 8, {"ab", "cd"}, ReadBound::kFileSize},
      {"bound inside a line", "ab\r\ncdef\r\n", 5, 8, {"ab", "c"}, ReadBound::kFileSize},
      {"line beyond its bound",
       "ab\r\ncdef\r\ngh\r\n",
       100,
       3,
       {"ab", "cde"},
       ReadBound::kLineLength},
      {"line of its bound's length", "abc\r\nde\r\n", 100, 3, {"abc", "de"}, ReadBound::kNone},
      {"line end behind a full line",
       "abc\ndef\rgh",
       100,
       3,
       {"abc", "def", "gh"},
       ReadBound::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextReader reader(FileWith(c.bytes), c.fileBound, c.lineBound);
    LineList lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine().str());
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.Bounded(), c.bound);
    // Stopping at a bound is not a read error; Bounded and Failed answer separately.
    EXPECT_FALSE(reader.Failed());
    EXPECT_FALSE(reader.Get().has_value()) << "nothing after the stop";
  }
}

// A giant sparse file (4 GiB of zeros, no line end) is read only as far as the line bound, at
// once: the reading never goes through the gigabytes.
TEST_F(TextReaderTest, AGiantSparseFileIsReadOnlyToTheBound) {
  const std::string path = os_.Root() + "/GIANT.TXT";
  os_.WriteFile("GIANT.TXT", "first\r\n");
  // Growing the file keeps "first" and its line end, and what is added reads as zeros. The LL is
  // needed because 4 << 30 does not fit in a 32-bit int.
  ASSERT_EQ(truncate(path.c_str(), 4LL << 30), 0);
  OpenResult opened =
      os_.Open("C:\\GIANT.TXT", FileAccess::Read, ShareMode::DenyNone, Disposition::OpenExisting);
  ASSERT_TRUE(opened);
  TextReader reader(*opened.file);
  EXPECT_EQ(reader.ReadLine().str(), "first");
  const ShortStr zeros = reader.ReadLine();
  EXPECT_EQ(zeros.str(), std::string(ShortStr::kMaxLength, '\0'));
  EXPECT_TRUE(reader.AtEnd());
  // The returned string holds only kMaxLength zeros, yet the bound is reported: the bytes dropped
  // while looking for the line's end count toward it too.
  EXPECT_EQ(reader.Bounded(), ReadBound::kLineLength);
  EXPECT_EQ(ReadBoundText(ReadBound::kLineLength),
            "has a line longer than 65536 bytes: the door read it only so far, as if it ended "
            "there");
  EXPECT_EQ(ReadBoundText(ReadBound::kFileSize),
            "is longer than 1048576 bytes: the door read it only so far, as if it ended there");
}

}  // namespace
}  // namespace nimb
