// The sysop terminal's key decoder fed arbitrary bytes in pieces, with pauses between them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::KeyDecoder decoder;
  std::size_t fed = 0;
  std::size_t keys = 0;
  while (!input.Empty()) {
    const std::string_view piece = input.Piece();
    decoder.Feed(piece);
    fed += piece.size();
    if (input.Flag()) decoder.NoMoreBytes();
    // Its reader stops feeding once it is full: it says so exactly when it holds that many.
    const bool full = decoder.Full();
    std::size_t held = 0;
    while (decoder.HasKey()) {
      decoder.TakeKey();
      ++held;
    }
    nimb::fuzz::Require(full == (held >= nimb::KeyDecoder::kMaxKeys), "Full() says otherwise");
    nimb::fuzz::Require(!decoder.Full(), "full with no key held");
    keys += held;
    nimb::fuzz::Require(keys <= fed, "more keys than bytes fed");
  }
  decoder.NoMoreBytes();
  nimb::fuzz::Require(!decoder.Waiting(), "a pause leaves a sequence open");
  return 0;
}
