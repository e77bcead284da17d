#include "platform/host_os.h"

#include <sys/stat.h>

#include "platform/host_files.h"

namespace nimb {

HostOs::HostOs() : resolver_([this](std::string_view name) { return GetEnv(name); }) {}

std::string HostOs::CurrentDir() {
  return resolver_.ToDos(HostCurrentDir());
}

bool HostOs::ChangeDir(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return false;
  struct stat info {};
  if (stat(host->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return SetHostCurrentDir(*host);
}

OpenResult HostOs::Open(std::string_view dosPath, FileAccess access, ShareMode share,
                        Disposition disposition) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return OpenResult{nullptr, kDosPathNotFound, {}};
  return OpenHostFile(*host, access, share, disposition);
}

int HostOs::Delete(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  if (!host) return kDosPathNotFound;
  return DeleteHostFile(*host);
}

std::string HostOs::HostPath(std::string_view dosPath) {
  return resolver_.ToHost(dosPath, HostCurrentDir()).value_or(std::string(dosPath));
}

}  // namespace nimb

namespace nimb {

bool HostOs::FileExists(std::string_view dosPath) {
  auto host = resolver_.ToHost(dosPath, HostCurrentDir());
  struct stat info {};
  return host && stat(host->c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace nimb
