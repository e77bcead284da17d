/*
 * Turns a byte into eight characters, bit 0 first: 0x05 gives "X-X-----".
 */
#include "markup/filter_char.h"

namespace nimb {

ShortStr FlagsText(std::uint8_t flags) {
  ShortStr text;
  for (int bit = 0; bit < 8; ++bit) text += ((flags >> bit) & 1) != 0 ? 'X' : '-';
  return text;
}

}  // namespace nimb
