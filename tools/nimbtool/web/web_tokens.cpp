/*
 * Makes, stores and checks two secret tokens, one for full access and one for viewing. Load() or
 * Renew() has to come first, since both tokens start empty; Check() then compares against the
 * copies in memory and never touches the disk. Load(), Renew() and ReloadIfChanged() all end in
 * Read(), the one place that sets the file's inode and modification time, by which
 * ReloadIfChanged() notices a later replacement.
 */
#include "web/web_tokens.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "errors.h"
#include "platform/posix/descriptor_io.h"

namespace nimbtool::web {

namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::string_view kSysopLabel = "sysop ";
constexpr std::string_view kViewLabel = "view ";

// Capital digits are refused, as NewToken() writes small ones and SameSecret() compares byte for
// byte.
bool IsToken(std::string_view text) {
  return text.size() == 2 * kTokenBytes &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

std::string NewToken() {
  unsigned char bytes[kTokenBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom() may give fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from what it has.
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw FileError("the system's random source gives nothing: " +
                      std::string(std::strerror(errno)));
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    // High half first: 0xA7 gives "a7", so 32 bytes make 64 digits.
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0x0F];
  }
  return token;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // The length of a token is no secret; its digits are.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A differing bit stays set to the end: '3' against '1' leaves 0x02, whatever follows.
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

void TokenStore::Load() {
  struct stat info {};
  if (stat(file_.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      throw FileError(file_.string() + " cannot be read: " + std::strerror(errno));
    }
    Renew();
    return;
  }
  Read();
}

void TokenStore::Renew() {
  sysop_ = NewToken();
  view_ = NewToken();
  Write();
}

bool TokenStore::ReloadIfChanged() {
  struct stat info {};
  if (stat(file_.c_str(), &info) != 0) return false;
  // The inode counts too, because a file renamed into place can bear the same time as the old one.
  if (info.st_ino == inode_ && info.st_mtim.tv_sec == changed_.tv_sec &&
      info.st_mtim.tv_nsec == changed_.tv_nsec) {
    return false;
  }
  // Kept to compare with, as Read() overwrites both; a file merely touched gives false.
  const std::string sysop = sysop_;
  const std::string view = view_;
  try {
    Read();
  } catch (const FileError&) {
    // A file being written is read at the next look; the tokens in force stay.
    return false;
  }
  return sysop != sysop_ || view != view_;
}

Access TokenStore::Check(std::string_view presented) const {
  // Both are compared whatever the first gives, so the time tells nothing either.
  const bool sysop = SameSecret(presented, sysop_);
  const bool view = SameSecret(presented, view_);
  if (sysop) return Access::Sysop;
  if (view) return Access::ViewOnly;
  return Access::None;
}

void TokenStore::Write() {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  // Made anew under another name and moved into place, so a reader never sees half of it.
  const std::filesystem::path temporary = file_.string() + ".new";
  // A leftover of an interrupted write would make O_EXCL fail.
  unlink(temporary.c_str());
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw FileError(temporary.string() + " cannot be written: " + std::strerror(errno));
  }
  const std::string text =
      std::string(kSysopLabel) + sysop_ + "\n" + std::string(kViewLabel) + view_ + "\n";
  const bool written =
      nimb::posix_io::WriteAll(fd, text.data(), text.size()) == nimb::posix_io::WriteEnd::kWritten;
  const bool closed = close(fd) == 0;
  // The rename comes last and only after a full write and close, so a failure before it leaves the
  // old file in force.
  if (!written || !closed || rename(temporary.c_str(), file_.c_str()) != 0) {
    unlink(temporary.c_str());
    throw FileError(file_.string() + " cannot be written: " + std::strerror(errno));
  }
  // Takes over the new file's inode and time, so ReloadIfChanged() does not take this write for a
  // foreign one.
  Read();
}

void TokenStore::Read() {
  const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw FileError(file_.string() + " cannot be read: " + std::strerror(errno));
  struct stat info {};
  // Asks the open descriptor, not the path, so the checks concern the very file that is read. Mode
  // 0640 fails: 0640 & 077 is 040.
  fstat(fd, &info);
  if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
    close(fd);
    throw FileError(file_.string() +
                    " is not a file of this user's that only it may read (mode 0600): its "
                    "tokens may be known to others; remove it and start again");
  }
  // A valid file takes 141 bytes: 71 for the first line, 70 for the second.
  char bytes[512];
  const ssize_t got = read(fd, bytes, sizeof bytes);
  close(fd);
  std::istringstream lines(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0));
  std::string sysop;
  std::string view;
  std::getline(lines, sysop);
  std::getline(lines, view);
  if (!sysop.starts_with(kSysopLabel) || !view.starts_with(kViewLabel) ||
      !IsToken(sysop.substr(kSysopLabel.size())) || !IsToken(view.substr(kViewLabel.size()))) {
    throw FileError(file_.string() + " does not hold the two tokens of nimbtool web");
  }
  // Set only once everything has passed: after a throw the old tokens and the old stamp remain, so
  // ReloadIfChanged() tries again at its next call.
  sysop_ = sysop.substr(kSysopLabel.size());
  view_ = view.substr(kViewLabel.size());
  changed_ = info.st_mtim;
  inode_ = info.st_ino;
}

}  // namespace nimbtool::web
