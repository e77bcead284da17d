/*
 * Both calls do nothing, so callers can sound tones without checking first.
 */
#include "platform/silent_speaker.h"

namespace nimb {

void SilentSpeaker::ToneOn(unsigned) {}

void SilentSpeaker::ToneOff() {}

}  // namespace nimb
