// The page's tone on the speaker: sounding only while the sysop may be paged (the board's
// paging status), and at any time before the door has started.
#pragma once

#include <cstdint>

namespace nimb {

class Speaker;
class StatusFiles;
struct DoorState;

class PagingTone {
 public:
  struct Parts {
    const DoorState& state;
    Speaker& speaker;
    StatusFiles& files;
  };
  explicit PagingTone(const Parts& parts) : parts_(parts) {}

  void ToneOn(std::uint16_t hertz);
  void ToneOff();

 private:
  Parts parts_;
};

}  // namespace nimb
