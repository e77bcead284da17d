// The pager's run state, one per run: its settings, the no-page list, the reason, and the flags
// the page paths hand on to each other.
#pragma once

#include <cstdint>

#include "pager/pager_config.h"

namespace zombrel {

struct PagerState {
  PagerConfig Config;
  NoPageList NoPage;
  ShortStr Reason;
  // Starts as the configured mode; "Y" for a caller on the no-page list, "N" for a page outside
  // the paging hours, "V" for the emergency page.
  char PageMode = 0;
  bool InNoPage = false;
  // Scroll Lock was on at the start: the normal page plays no tone.
  bool ScrollLockQuiet = false;
  // The animation ran to its end without a key.
  bool PageUnanswered = false;

  // The reason and password fields' length, held to their row.
  std::uint8_t FieldLength() const { return FieldLengthOf(Config); }
};

// Coordinates and colours of DIE_ZOMB.CFG use only their low 8 bits.
inline std::uint8_t Low8(std::int16_t value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace zombrel
