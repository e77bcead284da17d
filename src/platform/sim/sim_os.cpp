/*
 * Gives a test an operating system it controls, with real files kept under a temporary root. Opens
 * and deletes first pass a hook that can refuse them, then go to the host's own code, and opened
 * files come back wrapped so that writes and closes can fail on demand. Programs are not run: each
 * start is recorded and answered from preset values.
 */
#include "platform/sim/sim_os.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/text.h"

namespace nimb {

SimOs::SimOs() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nimb-sim-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a writable string
  // and afterwards holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  root_ = pattern;
  cwd_ = root_;
  env_["NIMB_DRIVE_C"] = root_;
  programPath_ = "C:\\DOOR\\ZOMBREL";
}

SimOs::~SimOs() {
  std::error_code ignored;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::optional<std::string> SimOs::GetEnv(std::string_view name) {
  for (const auto& [key, value] : env_) {
    // The map itself tells case apart, so names differing just in case can both be stored; the
    // first in map order answers.
    if (EqualIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::uint32_t SimOs::Random(std::uint32_t range) {
  if (!randomScript.empty()) {
    const std::uint32_t scripted = randomScript.front();
    randomScript.pop_front();
    // A scripted number is used up even when the range is 0. With 17 scripted and a range of 6 the
    // answer is 5.
    return range == 0 ? 0 : scripted % range;
  }
  randomState_ = randomState_ * 1103515245u + 12345u;
  // The low bits of a generator of this kind repeat in short cycles, so the lowest eight are
  // dropped. The fixed first state gives each simulation the same sequence.
  return range == 0 ? 0 : (randomState_ >> 8) % range;
}

int SimOs::BeforeOperation(std::string_view dosPath) {
  // Counted before the hook is asked, so a hook reading FileOperations sees the current operation
  // included, and refused ones count too.
  ++fileOperations_;
  return beforeFileOperation ? beforeFileOperation(dosPath) : 0;
}

namespace {

// A file whose writes the test may make fail.
class FaultyFile final : public File {
 public:
  // The two fault functions are held by reference: a test can set them after the file is open, and
  // the SimOs must outlive the file.
  FaultyFile(std::unique_ptr<File> file, std::string dosPath,
             const std::function<bool(std::string_view)>& writeFails,
             const std::function<bool(std::string_view)>& closeFails)
      : file_(std::move(file)),
        dosPath_(std::move(dosPath)),
        writeFails_(writeFails),
        closeFails_(closeFails) {}
  long Read(void* buffer, std::size_t n) override { return file_->Read(buffer, n); }
  bool Write(const void* buffer, std::size_t n) override {
    if (writeFails_ && writeFails_(dosPath_)) return false;
    return file_->Write(buffer, n);
  }
  bool Seek(std::uint64_t position) override { return file_->Seek(position); }
  std::uint64_t Size() override { return file_->Size(); }
  bool Close() override {
    // A second Close reports success without asking again, even if the first was reported as
    // failed.
    if (closed_) return true;
    closed_ = true;
    const bool closed = file_->Close();
    return closed && !(closeFails_ && closeFails_(dosPath_));
  }

 private:
  std::unique_ptr<File> file_;
  std::string dosPath_;
  const std::function<bool(std::string_view)>& writeFails_;
  const std::function<bool(std::string_view)>& closeFails_;
  bool closed_ = false;
};

}  // namespace

OpenResult SimOs::Open(std::string_view dosPath, FileAccess access, ShareMode share,
                       Disposition disposition) {
  if (int error = BeforeOperation(dosPath)) return OpenResult{nullptr, error, {}};
  OpenResult opened = HostOs::Open(dosPath, access, share, disposition);
  if (opened) {
    opened.file = std::make_unique<FaultyFile>(std::move(opened.file), std::string(dosPath),
                                               writeFails, closeFails);
  }
  return opened;
}

int SimOs::Delete(std::string_view dosPath) {
  if (int error = BeforeOperation(dosPath)) return error;
  return HostOs::Delete(dosPath);
}

int SimOs::RunProgram(const std::vector<std::string>& argv, bool keepLine,
                      const ProgramEnvironment& environment) {
  if (argv.empty() || argv.front().empty()) return -1;
  for (const std::string& missing : missingPrograms) {
    if (missing == argv.front()) return -1;
  }
  const ProgramRun run{argv, keepLine, CurrentDir(), environment};
  // The list gets a copy and the hook the local one, so a hook that runs another program cannot
  // invalidate its argument when the list grows.
  programRuns_.push_back(run);
  if (onProgram) onProgram(run);
  return programExitCode;
}

std::string SimOs::StartDetached(const std::vector<std::string>& argv,
                                 const ProgramEnvironment& environment) {
  if (argv.empty() || argv.front().empty()) return "no program named";
  for (const std::string& missing : missingPrograms) {
    if (missing == argv.front()) return "No such file or directory";
  }
  detachedStarts_.push_back({argv, environment});
  // The exit code is fixed here, at the start; changing detachedExitCode before the next reap does
  // not alter it.
  detachedEnds_.push_back({argv.front(), detachedExitCode});
  return {};
}

void SimOs::WriteFile(const std::string& relative, std::string_view bytes) const {
  // The path must not begin with a slash, since joining an absolute path would discard the root.
  const auto path = std::filesystem::path(root_) / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SimOs::ReadFile(const std::string& relative) const {
  // A file that cannot be opened reads as an empty string, just like an empty file; Exists tells
  // them apart.
  std::ifstream in(std::filesystem::path(root_) / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool SimOs::Exists(const std::string& relative) const {
  return std::filesystem::exists(std::filesystem::path(root_) / relative);
}

}  // namespace nimb
