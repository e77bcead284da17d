#include "console/paging_tone.h"

#include "board/door_state.h"
#include "board/status_files.h"
#include "platform/speaker.h"

namespace nimb {

void PagingTone::ToneOn(std::uint16_t hertz) {
  if (parts_.state.DoorStarted && !parts_.files.SysopAvailable()) return;
  parts_.speaker.ToneOn(hertz);
}

void PagingTone::ToneOff() {
  parts_.speaker.ToneOff();
}

}  // namespace nimb
