// The real operating system: /proc/self/exe, the process environment, the real current
// directory, stderr, and the termination signals.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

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
  // posix_spawn with the argument vector and the door's environment; the door ignores SIGINT
  // and SIGQUIT while it waits (so that Ctrl-C at the sysop's terminal reaches only the
  // program), and the program starts with default signal dispositions and an empty mask.
  int RunProgram(const std::vector<std::string>& argv, bool keepLine) override;

  // How the caller's line is handed to a program that keeps it (the line backend's
  // ShareWithProgram); without it a kept line is simply not inherited.
  void ShareLineWithPrograms(std::function<void(bool shared)> share) {
    shareLine_ = std::move(share);
  }

  // Installs the handlers of SIGHUP, SIGTERM and SIGINT, which only note the signal, and
  // ignores SIGPIPE so that a vanished caller is seen as a lost carrier, not a killed door.
  static void InstallSignalHandlers();

 protected:
  std::string HostCurrentDir() override;
  bool SetHostCurrentDir(const std::string& hostPath) override;

 private:
  std::mt19937 random_;
  std::function<void(bool)> shareLine_;
};

}  // namespace nimb
