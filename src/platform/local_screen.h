// The sysop's screen: shows the 80 x 25 video buffer and rings the bell.
#pragma once

namespace nimb {

class VideoBuffer;

class LocalScreen {
 public:
  virtual ~LocalScreen() = default;
  // Brings the visible screen up to the buffer; `urgent` at every wait, otherwise the
  // implementation may hold back to about 30 frames a second.
  virtual void Present(const VideoBuffer& buffer, bool urgent) = 0;
  virtual void Bell() = 0;
  // Gives the terminal to another program and takes it back afterwards.
  virtual void Suspend() {}
  virtual void Resume() {}
};

}  // namespace nimb
