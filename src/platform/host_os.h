// The file side of Os on a host file system: DOS paths resolved against a host current
// directory. The POSIX and the simulated platform differ in where the environment, the
// current directory and the program's path come from.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/dos_path_resolver.h"
#include "platform/os.h"

namespace nimb {

class HostOs : public Os {
 public:
  HostOs();

  std::string CurrentDir() override;
  bool ChangeDir(std::string_view dosPath) override;
  OpenResult Open(std::string_view dosPath, FileAccess access, ShareMode share,
                  Disposition disposition) override;
  int Delete(std::string_view dosPath) override;
  std::string HostPath(std::string_view dosPath) override;
  bool FileExists(std::string_view dosPath) override;
  // A relative host path's spelling is remembered as the path it names from the current
  // directory.
  std::string DosForm(std::string_view hostPath) override;
  // The host path found for an absolute DOS path is looked at first the next time: while the
  // file is there, a stamp costs one system call.
  std::optional<FileStamp> StampOf(std::string_view dosPath) override;

 protected:
  // The host current directory, absolute.
  virtual std::string HostCurrentDir() = 0;
  virtual bool SetHostCurrentDir(const std::string& hostPath) = 0;

 private:
  // A DOS path resolved for a file operation: the host path (nullopt on a drive without a
  // mapping), and the DOS error of a path that names an entry only letter case aside among
  // several (kDosOk when it does not). Each such clash is told to the sysop once.
  struct Resolved {
    std::optional<std::string> host;
    int clash = kDosOk;
  };
  Resolved Resolve(std::string_view dosPath);

  DosPathResolver resolver_;
  std::set<std::string> toldClashes_;
  std::map<std::string, std::string, std::less<>> stampedPaths_;
};

}  // namespace nimb
