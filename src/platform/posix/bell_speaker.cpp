/*
 * Sends one BEL byte per tone; ToneOff must come before the next ring.
 */
#include "platform/posix/bell_speaker.h"

#include "platform/posix/descriptor_io.h"

namespace nimb {

void BellSpeaker::ToneOn(unsigned hertz) {
  if (hertz == 0) {
    ToneOff();
    return;
  }
  if (!on_ && fd_ >= 0) posix_io::WriteAll(fd_, "\a", 1);
  on_ = true;
}

}  // namespace nimb
