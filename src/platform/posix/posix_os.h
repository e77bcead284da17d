// The real operating system: /proc/self/exe, the process environment, the real current
// directory, stderr, and the termination signals.
#pragma once

#include <random>

#include "platform/host_os.h"

namespace nimb {

class PosixOs final : public HostOs {
 public:
  PosixOs();
  std::string ProgramPath() override;
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::uint32_t Random(std::uint32_t range) override;
  int PendingSignal() override;
  void WriteDiagnostic(std::string_view utf8Line) override;

  // Installs the handlers of SIGHUP, SIGTERM and SIGINT, which only note the signal, and
  // ignores SIGPIPE so that a vanished caller is seen as a lost carrier, not a killed door.
  static void InstallSignalHandlers();

 protected:
  std::string HostCurrentDir() override;
  bool SetHostCurrentDir(const std::string& hostPath) override;

 private:
  std::mt19937 random_;
};

}  // namespace nimb
