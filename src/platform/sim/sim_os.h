// The simulated operating system: files in a temporary directory of its own, an environment
// of the test's choosing, a current directory that is the simulation's alone, and faults to
// inject (a file that will not open, a signal that arrives at a chosen file operation).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_os.h"

namespace nimb {

class SimOs final : public HostOs {
 public:
  SimOs();
  ~SimOs() override;
  SimOs(const SimOs&) = delete;
  SimOs& operator=(const SimOs&) = delete;

  // The temporary directory; NIMB_DRIVE_C points here unless the test changes it.
  const std::string& Root() const { return root_; }

  std::string ProgramPath() override { return programPath_; }
  std::optional<std::string> GetEnv(std::string_view name) override;
  std::uint32_t Random(std::uint32_t range) override;
  long ProcessId() override { return processId; }
  int PendingSignal() override { return pendingSignal_; }
  const volatile std::sig_atomic_t& PendingSignalFlag() const override { return pendingSignal_; }
  void WriteDiagnostic(std::string_view utf8Line) override { diagnostics_.emplace_back(utf8Line); }
  OpenResult Open(std::string_view dosPath, FileAccess access, ShareMode share,
                  Disposition disposition) override;
  int Delete(std::string_view dosPath) override;
  // Records the program run and answers with programExitCode after running onProgram (which
  // may change files, EXITINFO.BBS say, as a real program would); a program whose file is
  // listed in missingPrograms, or an empty argument vector, cannot be started (-1).
  int RunProgram(const std::vector<std::string>& argv, bool keepLine,
                 const ProgramEnvironment& environment) override;
  bool HasSysopTerminal() override { return sysopTerminal; }
  // Records the start; a program listed in missingPrograms does not start. Each start ends at
  // once with detachedExitCode, reported at the next ReapDetached.
  std::string StartDetached(const std::vector<std::string>& argv,
                            const ProgramEnvironment& environment) override;
  std::vector<DetachedEnd> ReapDetached() override { return std::exchange(detachedEnds_, {}); }

  void SetProgramPath(std::string dosPath) { programPath_ = std::move(dosPath); }
  void SetEnv(const std::string& name, std::string value) { env_[name] = std::move(value); }
  void UnsetEnv(const std::string& name) { env_.erase(name); }
  void SetHostDir(std::string hostPath) { cwd_ = std::move(hostPath); }
  void RaiseSignal(int signal) { pendingSignal_ = signal; }
  const std::vector<std::string>& Diagnostics() const { return diagnostics_; }

  // Called before every open and delete with the DOS path; a nonzero result fails the call
  // with that DOS error.
  std::function<int(std::string_view dosPath)> beforeFileOperation;
  // Asked with the DOS path a file was opened under at each of its writes; true fails the write
  // (a full disk).
  std::function<bool(std::string_view dosPath)> writeFails;
  // Asked the same way when a file is closed on purpose (File::Close): true reports the close
  // as failed, the file closed all the same.
  std::function<bool(std::string_view dosPath)> closeFails;
  int FileOperations() const { return fileOperations_; }

  struct ProgramRun {
    std::vector<std::string> argv;
    bool keepLine = false;
    std::string currentDir;  // DOS form, as the program started in it
    ProgramEnvironment environment;
  };
  const std::vector<ProgramRun>& ProgramRuns() const { return programRuns_; }
  struct DetachedStart {
    std::vector<std::string> argv;
    ProgramEnvironment environment;
  };
  const std::vector<DetachedStart>& DetachedStarts() const { return detachedStarts_; }
  int detachedExitCode = 0;
  // The simulated door's process id.
  long processId = 4242;
  std::function<void(const ProgramRun&)> onProgram;
  int programExitCode = 0;
  std::vector<std::string> missingPrograms;
  // The simulated sysop sits at a terminal unless a test says otherwise.
  bool sysopTerminal = true;

  // The numbers Random answers next, each taken modulo the range asked for; the generator's
  // once they have run out.
  std::deque<std::uint32_t> randomScript;

  // Writes and reads whole files under the root, for fixtures (host paths relative to Root).
  void WriteFile(const std::string& relative, std::string_view bytes) const;
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 protected:
  std::string HostCurrentDir() override { return cwd_; }
  bool SetHostCurrentDir(const std::string& hostPath) override {
    // Without "." and "..", as the real current directory is.
    cwd_ = std::filesystem::path(hostPath).lexically_normal().string();
    if (cwd_.size() > 1 && cwd_.back() == '/') cwd_.pop_back();
    return true;
  }

 private:
  int BeforeOperation(std::string_view dosPath);

  std::string root_;
  std::string cwd_;
  std::string programPath_;
  std::map<std::string, std::string> env_;
  std::vector<std::string> diagnostics_;
  std::vector<ProgramRun> programRuns_;
  std::vector<DetachedStart> detachedStarts_;
  std::vector<DetachedEnd> detachedEnds_;
  std::sig_atomic_t pendingSignal_ = 0;
  int fileOperations_ = 0;
  std::uint32_t randomState_ = 12345;
};

}  // namespace nimb
