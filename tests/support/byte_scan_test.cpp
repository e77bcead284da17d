// Finding the first byte of a set a word at a time: the same answer as a look at every byte,
// for sets of every shape, every byte value at every place in a word and at the text's end.
#include "support/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimb {
namespace {

struct SetCase {
  const char* name;
  std::vector<int> members;
};

std::size_t FirstByHand(const std::array<bool, 256>& members, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (members[static_cast<unsigned char>(text[i])]) return i;
  }
  return text.size();
}

class ByteScanTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(ByteScanTest, FindsWhatALookAtEveryByteFinds) {
  std::array<bool, 256> members{};
  for (int byte : GetParam().members) members[static_cast<std::size_t>(byte)] = true;
  const ByteScan scan(members);
  // Each byte value alone at each place of a text of filler bytes that are no members, and
  // texts of each length up to three words.
  const std::string filler(24, 'q');
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(scan.Has(static_cast<std::uint8_t>(byte)), members[static_cast<std::size_t>(byte)]);
    for (std::size_t at = 0; at < filler.size(); ++at) {
      for (const std::size_t length : {at + 1, filler.size()}) {
        std::string text = filler.substr(0, length);
        text[at] = static_cast<char>(byte);
        ASSERT_EQ(scan.Find(text), FirstByHand(members, text))
            << GetParam().name << ": byte " << byte << " at " << at << " of " << length;
      }
    }
  }
  // Two members in one word, and a text of nothing but candidates that are not members.
  std::string mixed = "\x09\x0B\x1B\x60\x80\xFF\x3F\x40 ";
  for (int byte : GetParam().members) mixed += static_cast<char>(byte);
  for (std::size_t from = 0; from < mixed.size(); ++from) {
    const std::string_view text = std::string_view(mixed).substr(from);
    EXPECT_EQ(scan.Find(text), FirstByHand(members, text)) << GetParam().name << " from " << from;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, ByteScanTest,
    ::testing::Values(SetCase{"Empty", {}},
                      SetCase{"DeviceCodes",
                              {0x01, 0x06, 0x07, 0x0B, 0x0C, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x60}},
                      SetCase{"AvatarOnly", {0x0C, 0x16, 0x19}},
                      SetCase{"ConsoleControls", {7, 8, 10, 13}},
                      SetCase{"ZeroAndTheTopOfTheRange", {0x00, 0x3F}},
                      SetCase{"OneHighByte", {0xFF}}, SetCase{"OneByteAbove0x40", {0x40}},
                      SetCase{"TwoHighBytes", {0x60, 0xDB}}, SetCase{"Escape", {0x1B}}),
    [](const ::testing::TestParamInfo<SetCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace nimb
