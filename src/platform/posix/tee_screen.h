// The local screen of a door with an attachable console: what the sysop's terminal shows (or
// nothing, without one) and, beside it, the same screen for the attached clients.
#pragma once

#include <memory>

#include "platform/local_screen.h"
#include "platform/posix/console_server.h"

namespace nimb {

class TeeScreen final : public LocalScreen {
 public:
  TeeScreen(std::unique_ptr<LocalScreen> local, ConsoleServer& console)
      : local_(std::move(local)), console_(console) {}

  void Present(const VideoBuffer& buffer, bool urgent) override {
    local_->Present(buffer, urgent);
    console_.Show(buffer, urgent);
  }
  void Bell() override {
    local_->Bell();
    console_.Bell();
  }
  // Only the sysop's terminal is given to another program; the clients keep watching.
  void Suspend() override { local_->Suspend(); }
  void Resume() override { local_->Resume(); }

 private:
  std::unique_ptr<LocalScreen> local_;
  ConsoleServer& console_;
};

}  // namespace nimb
