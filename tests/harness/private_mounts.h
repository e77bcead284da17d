// Mounts a test makes as root, where a disk must fill up or a file be read-only whoever writes
// it. They are made in a mount namespace of the test's own (a private copy of the machine's,
// entered once), so the programs the test starts see them and nothing outside does; each goes
// when its object goes, and all of them with the test's process. Without root (or the right to
// mount) none can be made, and a test that needs one is skipped.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace nimb::test {

// Why mounts cannot be made here, or empty when they can.
std::string MountsUnavailable();

// A small tmpfs mounted on a directory (empty beforehand): a disk that fills up.
class SmallDisk {
 public:
  SmallDisk(std::filesystem::path dir, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Empty once mounted, else why not.
  const std::string& Problem() const { return problem_; }
  // Takes every free block with a file of its own: from then on a write that needs another block
  // fails as on a full disk, and one that fits in the last block of its file still lands.
  void Fill();
  // The unit the disk gives its files space in.
  static std::size_t BlockSize();

 private:
  std::filesystem::path dir_;
  std::string problem_;
};

// A file made read-only where it lies (a read-only bind mount of it on itself): even root's
// write-open of it fails, as on a read-only disk.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::filesystem::path file);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  const std::string& Problem() const { return problem_; }

 private:
  std::filesystem::path file_;
  std::string problem_;
};

}  // namespace nimb::test
