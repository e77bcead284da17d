// The file side of Os on a host file system: DOS paths resolved against a host current
// directory. The POSIX and the simulated platform differ in where the environment, the
// current directory and the program's path come from.
#pragma once

#include <functional>
#include <map>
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
  // The host path found for an absolute DOS path is looked at first the next time: while the
  // file is there, a stamp costs one system call.
  std::optional<FileStamp> StampOf(std::string_view dosPath) override;
  std::string DosForm(std::string_view hostPath) override { return resolver_.ToDos(hostPath); }

 protected:
  // The host current directory, absolute.
  virtual std::string HostCurrentDir() = 0;
  virtual bool SetHostCurrentDir(const std::string& hostPath) = 0;

 private:
  DosPathResolver resolver_;
  std::map<std::string, std::string, std::less<>> stampedPaths_;
};

}  // namespace nimb
