// The sysop terminal's key decoder fed arbitrary bytes in pieces, with pauses between them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::KeyDecoder decoder;
  while (!input.Empty()) {
    decoder.Feed(input.Piece());
    if (input.Flag()) decoder.NoMoreBytes();
    std::size_t keys = 0;
    while (decoder.HasKey()) {
      decoder.TakeKey();
      ++keys;
    }
    nimb::fuzz::Require(keys <= nimb::KeyDecoder::kMaxKeys, "more keys held than the buffer has");
  }
  decoder.NoMoreBytes();
  nimb::fuzz::Require(!decoder.Waiting(), "a pause leaves a sequence open");
  return 0;
}
