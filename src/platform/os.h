// The operating system as the door sees it: its own path, the environment, the current
// directory, files opened with DOS share modes, programs, random numbers. Every path handed in
// or out is in DOS form (C:\RA\CONFIG.RA); only the implementation sees host paths.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimb {

// DOS error numbers as the platform's runtime reports them.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosAccessDenied = 5,  // also a sharing violation
  kDosReadError = 100,
  kDosWriteError = 101,
  kDosFileNotOpen = 103,
  kDosInvalidNumber = 106,
};

enum class FileAccess { Read, Write, ReadWrite };

// DOS share modes. DenyWrite takes a shared lock and DenyAll an exclusive one; the others none.
enum class ShareMode { Compatibility, DenyAll, DenyWrite, DenyRead, DenyNone };

enum class Disposition {
  OpenExisting,    // fail when missing
  CreateOrAppend,  // open for appending, create when missing
  CreateTruncate,  // create or replace
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to n bytes at the current position; returns the count, or -1 on a read error.
  virtual long Read(void* buffer, std::size_t n) = 0;
  // Writes all n bytes; false on a write error.
  virtual bool Write(const void* buffer, std::size_t n) = 0;
  virtual bool Seek(std::uint64_t position) = 0;
  virtual std::uint64_t Size() = 0;
  // Closes the file; false when the close reports an error (a write the disk could not take
  // after all). The file is closed either way, and closing it again does nothing.
  virtual bool Close() = 0;
};

struct OpenResult {
  std::unique_ptr<File> file;
  int error = kDosOk;  // a DosError when file is null
  // When file is null and the platform knows it: which of the causes `error` stands for holds,
  // in the sysop's words ("a directory, not a file"); empty when the number says all.
  std::string cause;
  explicit operator bool() const { return file != nullptr; }
};

// What tells one state of a file from another without reading it: which file it is, its size
// and when it was last changed. A stamp is `settled` when that change lies far enough back that
// a change since could not have left the same stamp (time stamps are coarse).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedNanoseconds = 0;
  bool settled = false;

  bool SameState(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modifiedNanoseconds == other.modifiedNanoseconds &&
           changedNanoseconds == other.changedNanoseconds;
  }
};

// Variables a program gets in its environment beside the door's own: name and value.
using ProgramEnvironment = std::vector<std::pair<std::string, std::string>>;

class Os {
 public:
  virtual ~Os() = default;
  // DOS form of the program's own file.
  virtual std::string ProgramPath() = 0;
  // Environment names are matched without regard to letter case.
  virtual std::optional<std::string> GetEnv(std::string_view name) = 0;
  // DOS form of the current directory, without a trailing backslash (C:\RA, \HOME\SYSOP).
  virtual std::string CurrentDir() = 0;
  virtual bool ChangeDir(std::string_view dosPath) = 0;
  virtual OpenResult Open(std::string_view dosPath, FileAccess access, ShareMode share,
                          Disposition disposition) = 0;
  virtual int Delete(std::string_view dosPath) = 0;
  // True when the path names an existing file (not a directory), whatever locks others hold.
  virtual bool FileExists(std::string_view dosPath) = 0;
  // The stamp of the file at `dosPath`, cheaply enough to ask often; nullopt when there is no
  // such file.
  virtual std::optional<FileStamp> StampOf(std::string_view dosPath) = 0;
  // DOS form of an absolute host path (a directory from the environment, say).
  virtual std::string DosForm(std::string_view hostPath) = 0;
  // Host path a DOS path resolves to, for messages to the sysop (stderr) and for programs.
  virtual std::string HostPath(std::string_view dosPath) = 0;
  virtual std::uint32_t Random(std::uint32_t range) = 0;
  // The door's own process id, for the sysop to find it by; 0 where there is none to name.
  virtual long ProcessId() { return 0; }
  // A termination signal (SIGHUP, SIGTERM, SIGINT) that has arrived, or 0; the end of the board
  // that started the door counts as SIGHUP. It is only noted in the handler; the door acts on it
  // at its next idle point.
  virtual int PendingSignal() = 0;
  // Where that answer is kept, for the caller's line to read before every byte it sends.
  virtual const volatile std::sig_atomic_t& PendingSignalFlag() const = 0;
  // Written to the sysop's log reader (stderr), already converted to UTF-8.
  virtual void WriteDiagnostic(std::string_view utf8Line) = 0;
  // Starts a program and waits for it to end. argv[0] names the program's file in DOS form
  // (resolved like every other path, the search path is not consulted); the other elements are
  // passed to it as they are, one argument each, with no command processor in between. With
  // keepLine the caller's line is handed to the program open; otherwise its standard streams
  // are the sysop's terminal (or nothing when there is none) and it sees none of the door's
  // descriptors, nor the caller's. `environment` is added to the door's own environment for
  // it. Returns the program's exit code, 128 + the signal that ended it, or -1 when it could not
  // be started.
  virtual int RunProgram(const std::vector<std::string>& argv, bool keepLine,
                         const ProgramEnvironment& environment) = 0;
  // Whether the sysop sits at a terminal: the one a program without the line is started on.
  virtual bool HasSysopTerminal() = 0;

  // Starts a program and does not wait for it (a notification of the sysop). argv[0] is a host
  // path; the program's standard streams are /dev/null and it gets no other descriptor;
  // `environment` is added to the door's own. Returns an empty text, or why it did not start.
  virtual std::string StartDetached(const std::vector<std::string>& argv,
                                    const ProgramEnvironment& environment) = 0;
  // The programs StartDetached started that have ended since the last call, with their exit
  // codes (128 + the signal that ended one). Never blocks, and reaps each program by its own
  // process id, so a RunProgram waiting meanwhile is not disturbed.
  struct DetachedEnd {
    std::string program;
    int code = 0;
  };
  virtual std::vector<DetachedEnd> ReapDetached() = 0;
};

}  // namespace nimb
