/*
 * Checks a byte string with a capacity of at most 255 that drops what does not fit instead of
 * failing. Most tests run rows of a start value, a capacity and the expected text through each way
 * of building, assigning or appending. The rule they share is that assignment and clearing leave
 * the target's capacity alone, while copy construction takes the source's and concatenation starts
 * again at 255.
 */
#include "support/short_str.h"

#include <gtest/gtest.h>

#include <string>

namespace nimb {
namespace {

using namespace std::string_literals;

// Longer than the largest capacity, so storing it whole is impossible and 255 bytes remain.
const std::string k300(300, 'x');

// Two limits apply: a requested capacity of 1000 becomes 255, and then the text is cut to the
// capacity, so "hello" with 3 gives "hel".
TEST(ShortStr, ConstructionCutsToTheCapacity) {
  const struct {
    std::string text;
    std::size_t capacity;
    std::string expected;
    std::size_t expectedCapacity;
  } cases[] = {
      {"hello", 255, "hello", 255},
      {"hello", 3, "hel", 3},
      {"hello", 5, "hello", 5},
      {"hello", 0, "", 0},
      {"hello", 1000, "hello", 255},
      {k300, 255, std::string(255, 'x'), 255},
      {k300, 1000, std::string(255, 'x'), 255},
      {"", 10, "", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity));
    const ShortStr s(c.text, c.capacity);
    EXPECT_EQ(s.str(), c.expected);
    EXPECT_EQ(s.size(), c.expected.size());
    EXPECT_EQ(s.capacity(), c.expectedCapacity);
  }
}

TEST(ShortStr, PlainConstructionHoldsUpTo255Bytes) {
  const ShortStr empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.capacity(), 255u);
  const ShortStr fromLiteral("abc");
  EXPECT_EQ(fromLiteral.str(), "abc");
  EXPECT_EQ(fromLiteral.capacity(), 255u);
  // The braces matter: with parentheses this line would declare a function that takes a
  // string_view named k300.
  const ShortStr fromLong{std::string_view(k300)};
  EXPECT_EQ(fromLong.size(), 255u);
  const ShortStr withCapacity = ShortStr::WithCapacity(10);
  EXPECT_TRUE(withCapacity.empty());
  EXPECT_EQ(withCapacity.capacity(), 10u);
}

TEST(ShortStr, AssignmentKeepsTheTargetsCapacityAndCuts) {
  const struct {
    std::size_t targetCapacity;
    std::string text;
    std::string expected;
  } cases[] = {
      {5, "hello world", "hello"},        {5, "hi", "hi"}, {0, "hi", ""},
      {255, k300, std::string(255, 'x')}, {8, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.targetCapacity) + " text " + c.text);
    ShortStr fromView = ShortStr::WithCapacity(c.targetCapacity);
    fromView = std::string_view(c.text);
    EXPECT_EQ(fromView.str(), c.expected);
    EXPECT_EQ(fromView.capacity(), c.targetCapacity);

    ShortStr fromLiteral = ShortStr::WithCapacity(c.targetCapacity);
    fromLiteral = c.text.c_str();
    EXPECT_EQ(fromLiteral.str(), c.expected);

    ShortStr fromShortStr = ShortStr::WithCapacity(c.targetCapacity);
    // The source here has capacity 255. Only its bytes may cross over, so a target of 5 turns
    // "hello world" into "hello" and stays at 5.
    fromShortStr = ShortStr(c.text);
    EXPECT_EQ(fromShortStr.str(), c.expected);
    EXPECT_EQ(fromShortStr.capacity(), c.targetCapacity);
  }
}

TEST(ShortStr, AssigningASmallerCapacityValueKeepsTheLargerCapacity) {
  ShortStr target("old");
  target = ShortStr("abc", 3);
  EXPECT_EQ(target.capacity(), 255u);
  // Growing to six bytes shows that the source's limit of 3 did not come along with its text.
  target += "def";
  EXPECT_EQ(target.str(), "abcdef");
}

TEST(ShortStr, CopyConstructionTakesTheSourcesCapacity) {
  const ShortStr source("abc", 4);
  ShortStr copy(source);
  EXPECT_EQ(copy.capacity(), 4u);
  // Unlike assignment, the copy took the limit of 4, so only the "d" still fits.
  copy += "def";
  EXPECT_EQ(copy.str(), "abcd");
}

TEST(ShortStr, AssigningFromItselfOrItsOwnBytesKeepsTheText) {
  ShortStr s("abcdef");
  const ShortStr& alias = s;
  s = alias;
  EXPECT_EQ(s.str(), "abcdef");
  // Source and target overlap here: each byte moves one place down within the same storage, so the
  // copy must cope with overlap.
  s.assign(s.view().substr(1));
  EXPECT_EQ(s.str(), "bcdef");
  // The view was fixed at five bytes before the append, so the value doubles to ten and does not
  // chase its own growing end.
  s.append(s.view());
  EXPECT_EQ(s.str(), "bcdefbcdef");
}

// A default string_view has a null data pointer and length 0, so both calls must accept null when
// there is nothing to copy.
TEST(ShortStr, AssigningAnEmptyViewEmptiesTheValue) {
  ShortStr s("abc");
  s.assign(std::string_view{});
  EXPECT_TRUE(s.empty());
  s.append(std::string_view{});
  EXPECT_TRUE(s.empty());
}

// All four ways of appending must cut alike and keep the front of the added text: 250 bytes plus
// "bcdefgh" leaves room for "bcdef". Byte by byte, the characters after the limit are dropped one
// at a time.
TEST(ShortStr, AppendingCutsAtTheCapacity) {
  const struct {
    std::size_t capacity;
    std::string start;
    std::string added;
    std::string expected;
  } cases[] = {
      {10, "abc", "def", "abcdef"},
      {5, "abc", "def", "abcde"},
      {3, "abc", "def", "abc"},
      {255, std::string(250, 'a'), "bcdefgh", std::string(250, 'a') + "bcdef"},
      {4, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("capacity " + std::to_string(c.capacity));
    ShortStr byAppend(c.start, c.capacity);
    byAppend.append(c.added);
    EXPECT_EQ(byAppend.str(), c.expected);

    ShortStr byOperator(c.start, c.capacity);
    byOperator += std::string_view(c.added);
    EXPECT_EQ(byOperator.str(), c.expected);

    ShortStr byShortStr(c.start, c.capacity);
    byShortStr += ShortStr(c.added);
    EXPECT_EQ(byShortStr.str(), c.expected);

    ShortStr byChars(c.start, c.capacity);
    for (char ch : c.added) byChars += ch;
    EXPECT_EQ(byChars.str(), c.expected);
  }
}

TEST(ShortStr, PushBackOnAFullValueDoesNothing) {
  ShortStr s("ab", 2);
  s.push_back('c');
  EXPECT_EQ(s.str(), "ab");
  ShortStr full{std::string_view(k300)};
  full.push_back('y');
  EXPECT_EQ(full.size(), 255u);
  // Index 254 is the last byte of a full value, and it must still be the old one.
  EXPECT_EQ(full[254], 'x');
}

// A length past the end, such as 6 or 300 for five bytes, changes nothing.
TEST(ShortStr, CutKeepsTheFirstBytesAndNeverLengthens) {
  const struct {
    std::size_t n;
    std::string expected;
  } cases[] = {
      {0, ""}, {2, "ab"}, {5, "abcde"}, {6, "abcde"}, {300, "abcde"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    ShortStr s("abcde");
    s.cut(c.n);
    EXPECT_EQ(s.str(), c.expected);
  }
}

TEST(ShortStr, ClearEmptiesAndKeepsTheCapacity) {
  ShortStr s("abc", 7);
  s.clear();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.capacity(), 7u);
  // The limit of 7 outlives the clear, so ten digits are cut to seven.
  s = "0123456789";
  EXPECT_EQ(s.str(), "0123456");
}

TEST(ShortStr, HoldsAnyByteIncludingNulAndHighBytes) {
  // The s suffix keeps the NUL and what follows it, five bytes in all. A plain literal would stop
  // after the "a".
  const std::string bytes = "a\0\xFF\x80\x1B"s;
  ShortStr s(bytes);
  EXPECT_EQ(s.size(), 5u);
  EXPECT_EQ(s.view(), bytes);
  // byte() gives the unsigned value. A signed char would compare as -1 here, not 255.
  EXPECT_EQ(s.byte(2), 0xFF);
  EXPECT_EQ(s.byte(3), 0x80);
  EXPECT_EQ(s[1], '\0');
  s[1] = 'b';
  EXPECT_EQ(s.str(), "ab\xFF\x80\x1B");
  const std::string_view converted = s;
  EXPECT_EQ(converted, s.view());
}

// The left side is already full at capacity 2, yet the sum holds "abcd", since the result does not
// inherit that limit. Past 255 bytes it is cut like any other value.
TEST(ShortStr, ConcatenationGivesAFullCapacityValue) {
  const ShortStr small("ab", 2);
  const struct {
    ShortStr result;
    std::string expected;
  } cases[] = {
      {small + std::string_view("cd"), "abcd"},
      {small + ShortStr("cd"), "abcd"},
      {small + "cd", "abcd"},
      {small + 'c', "abc"},
      {ShortStr(std::string(250, 'a')) + "bcdefgh", std::string(250, 'a') + "bcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.result.str(), c.expected);
    EXPECT_EQ(c.result.capacity(), 255u);
  }
}

TEST(ShortStr, EqualityComparesTheTextOnly) {
  const ShortStr abc("abc");
  const ShortStr narrow("abc", 3);
  EXPECT_TRUE(abc == narrow);
  EXPECT_TRUE(abc == "abc");
  EXPECT_TRUE("abc" == abc);
  EXPECT_TRUE(abc == std::string_view("abc"));
  EXPECT_TRUE(abc == std::string("abc"));
  EXPECT_FALSE(abc == "abcd");
  EXPECT_FALSE(abc == "ab");
  EXPECT_FALSE(abc == ShortStr("abd"));
  // The lengths count too: a comparison that stopped at the NUL would call these two equal.
  EXPECT_FALSE(ShortStr("a\0b"s) == ShortStr("a"));
  EXPECT_TRUE(ShortStr() == "");
}

}  // namespace
}  // namespace nimb
