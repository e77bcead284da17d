// The output device's filter between the AVATAR collector and the caller: the markup layer
// above implements it (backtick and control codes).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/short_str.h"

namespace nimb {

class ByteFilter {
 public:
  // The text that stands in the byte's place; empty while a code is being collected. It stays
  // valid until the next call.
  virtual std::string_view FilterChar(std::uint8_t byte) = 0;
  // True while a code is open: every byte must then come here one by one.
  virtual bool Collecting() const = 0;
  // True for the bytes that open a code or act on their own; any other byte passes unchanged
  // while nothing is being collected.
  virtual bool Special(std::uint8_t byte) const = 0;
  // True when the byte would pass unchanged now: no code is open and the byte opens none (one
  // question for a write of one byte, in place of Collecting and Special).
  virtual bool PassesAsIs(std::uint8_t byte) const = 0;
  // Changes whenever the bytes that are Special may have changed (the options that switch the
  // codes on and off).
  virtual unsigned SpecialBytesKey() const = 0;
  // The text a two-byte data code (a control byte and its code character) stands for, measured
  // without acting; empty for any other pair.
  virtual ShortStr DataText(std::uint8_t control, char code) const = 0;
  // Forgets a code that was begun and not finished (a screen file that ended inside one).
  virtual void DropUnfinished() = 0;

  // True when no part of a code is held. Codes open only with a control byte or the grave
  // accent, so any other byte from ' ' up then passes unchanged, whatever the options say.
  bool HoldsNothing() const { return holdsNothing_; }

 protected:
  ~ByteFilter() = default;
  // Kept by the filter: false from the start of each step that may take a byte into a code
  // until the outermost such step has ended.
  bool holdsNothing_ = true;
};

}  // namespace nimb
