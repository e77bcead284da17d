// Files opened through the simulated platform, which keeps them in a real temporary directory:
// share modes as open-file-description locks, DOS error numbers, and the file operations.
#include "platform/host_files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/temp_dir.h"
#include "harness/unprivileged.h"
#include "platform/sim/sim_os.h"

namespace nimb {
namespace {

namespace fs = std::filesystem;

// Gives the word used in trace messages. The switch has no default, so a compiler that checks enum
// switches can point out an enumerator left out here; the "?" after it answers for a value outside
// the enumerators.
const char* AccessName(FileAccess access) {
  switch (access) {
    case FileAccess::Read:
      return "read";
    case FileAccess::Write:
      return "write";
    case FileAccess::ReadWrite:
      return "read/write";
  }
  return "?";
}

const char* ShareName(ShareMode share) {
  switch (share) {
    case ShareMode::Compatibility:
      return "compatibility";
    case ShareMode::DenyAll:
      return "deny-all";
    case ShareMode::DenyWrite:
      return "deny-write";
    case ShareMode::DenyRead:
      return "deny-read";
    case ShareMode::DenyNone:
      return "deny-none";
  }
  return "?";
}

// What one opening asks for, without its disposition: the tables of share modes vary these two and
// leave the rest to OpenExisting().
struct Opening {
  FileAccess access;
  ShareMode share;
};

// Joins both words for a trace, such as "read/write deny-all".
std::string Describe(Opening o) {
  return std::string(AccessName(o.access)) + " " + ShareName(o.share);
}

// googletest builds a new fixture for each test, so every test starts with its own simulated
// platform, holding RA/PAGESTAT.RA with the four bytes "keep" and an empty DOOR directory. Drive
// C: is the root of that tree: C:\RA\PAGESTAT.RA and RA/PAGESTAT.RA name the same file.
class HostFilesTest : public ::testing::Test {
 protected:
  HostFilesTest() {
    os.WriteFile("RA/PAGESTAT.RA", "keep");
    // DOOR holds no file, so it has to be made on its own. The tests use it as a directory
    // standing where a file is asked for.
    fs::create_directories(fs::path(os.Root()) / "DOOR");
  }

  OpenResult OpenExisting(Opening o) {
    return os.Open("C:\\RA\\PAGESTAT.RA", o.access, o.share, Disposition::OpenExisting);
  }

  // Reads up to n bytes from the current position. A short read shortens the string, the end of
  // the file gives an empty one, and a failure gives "<error>", so that a failed read cannot pass
  // for the end of the file.
  std::string Read(File& file, std::size_t n) {
    std::string bytes(n, '\0');
    const long got = file.Read(bytes.data(), n);
    if (got < 0) return "<error>";
    bytes.resize(static_cast<std::size_t>(got));
    return bytes;
  }

  // Lists the names as the disk spells them, which shows a second entry that differs in case
  // alone. directory_iterator promises no order; a test expecting more than one name would have to
  // sort the result first.
  std::vector<std::string> Entries(const std::string& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(os.Root()) / relative)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  SimOs os;
};

TEST_F(HostFilesTest, ShareModesAdmitOrRefuseASecondOpening) {
  using A = FileAccess;
  using S = ShareMode;
  // In these rows a reader that denies writing acts like the holder of a shared lock, and a
  // writing opening that denies something acts like the holder of an exclusive one. So two
  // deny-write readers get along, while a deny-write writer and a deny-write reader do not, in
  // spite of their equal share modes.
  const struct {
    Opening held;
    Opening second;
    bool opens;
  } cases[] = {
      // Readers that deny writing share the file.
      {{A::Read, S::DenyWrite}, {A::Read, S::DenyWrite}, true},
      // A reader denying writing keeps out anyone who denies all, and the other way round.
      {{A::Read, S::DenyWrite}, {A::ReadWrite, S::DenyAll}, false},
      {{A::Read, S::DenyWrite}, {A::Write, S::DenyAll}, false},
      {{A::ReadWrite, S::DenyAll}, {A::Read, S::DenyWrite}, false},
      {{A::ReadWrite, S::DenyAll}, {A::ReadWrite, S::DenyAll}, false},
      {{A::Write, S::DenyAll}, {A::Read, S::DenyWrite}, false},
      {{A::ReadWrite, S::DenyRead}, {A::Read, S::DenyWrite}, false},
      {{A::ReadWrite, S::DenyAll}, {A::ReadWrite, S::DenyRead}, false},
      // A writer that denies writing keeps out a reader that denies writing too.
      {{A::Write, S::DenyWrite}, {A::Read, S::DenyWrite}, false},
      {{A::ReadWrite, S::DenyWrite}, {A::ReadWrite, S::DenyAll}, false},
      // Deny-none and the compatibility mode take no lock: they open whatever others hold,
      // and hold off nobody.
      {{A::ReadWrite, S::DenyAll}, {A::Read, S::DenyNone}, true},
      {{A::ReadWrite, S::DenyAll}, {A::Write, S::DenyNone}, true},
      {{A::ReadWrite, S::DenyAll}, {A::ReadWrite, S::Compatibility}, true},
      {{A::Read, S::DenyWrite}, {A::ReadWrite, S::Compatibility}, true},
      {{A::ReadWrite, S::DenyNone}, {A::ReadWrite, S::DenyAll}, true},
      {{A::ReadWrite, S::Compatibility}, {A::ReadWrite, S::DenyAll}, true},
      {{A::Read, S::DenyNone}, {A::Write, S::DenyWrite}, true},
      {{A::Write, S::Compatibility}, {A::Write, S::DenyAll}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.held) + " held, then " + Describe(c.second));
    // Both results live until the end of the loop body, so the first opening is still held during
    // the second, and the next row starts with the file free. If the first one fails, the second
    // would prove nothing, hence the assertion.
    OpenResult held = OpenExisting(c.held);
    ASSERT_TRUE(held) << "error " << held.error;
    OpenResult second = OpenExisting(c.second);
    EXPECT_EQ(static_cast<bool>(second), c.opens);
    // The error number has to agree with the outcome both ways: a successful open reports kDosOk,
    // not a leftover value.
    EXPECT_EQ(second.error, c.opens ? kDosOk : kDosAccessDenied);
  }
}

// Runs all 15 pairs, among them read with deny-all and write with deny-write, which the table
// above does not hold alone. With fcntl locks these are the delicate ones: an exclusive lock needs
// a descriptor open for writing and a shared lock one open for reading. A lone opening must
// succeed even so.
TEST_F(HostFilesTest, EveryAccessOpensWithEveryShareModeWhenNobodyElseHasTheFile) {
  for (FileAccess access : {FileAccess::Read, FileAccess::Write, FileAccess::ReadWrite}) {
    for (ShareMode share : {ShareMode::Compatibility, ShareMode::DenyAll, ShareMode::DenyWrite,
                            ShareMode::DenyRead, ShareMode::DenyNone}) {
      SCOPED_TRACE(Describe({access, share}));
      OpenResult opened = OpenExisting({access, share});
      EXPECT_TRUE(opened) << "error " << opened.error;
    }
  }
}

// Classic fcntl locks belong to the process: they do not conflict within it, and closing any
// descriptor of the file drops them. This test would fail with such locks, since it opens and
// closes a second descriptor and then expects the first opening to keep others out still.
TEST_F(HostFilesTest, LockEndsWithItsOwnOpeningOnly) {
  {
    OpenResult held = OpenExisting({FileAccess::ReadWrite, ShareMode::DenyAll});
    ASSERT_TRUE(held);
    // Another descriptor of the same file, opened and closed, leaves the lock in place.
    EXPECT_TRUE(OpenExisting({FileAccess::Read, ShareMode::DenyNone}));
    EXPECT_EQ(OpenExisting({FileAccess::Read, ShareMode::DenyWrite}).error, kDosAccessDenied);
  }
  // The block above has ended and closed the holder, so the strictest opening must now succeed.
  EXPECT_TRUE(OpenExisting({FileAccess::ReadWrite, ShareMode::DenyAll}));
}

// The lock has to be won before the file is cut to nothing. An open that truncated at once would
// be refused too, but "keep" would already be gone from under the holder.
TEST_F(HostFilesTest, RefusedReplacementLeavesTheLockedFileAlone) {
  OpenResult held = OpenExisting({FileAccess::ReadWrite, ShareMode::DenyAll});
  ASSERT_TRUE(held);
  for (ShareMode share : {ShareMode::DenyAll, ShareMode::DenyWrite}) {
    SCOPED_TRACE(ShareName(share));
    OpenResult replacing =
        os.Open("C:\\RA\\PAGESTAT.RA", FileAccess::Write, share, Disposition::CreateTruncate);
    EXPECT_EQ(replacing.error, kDosAccessDenied);
    EXPECT_EQ(os.ReadFile("RA/PAGESTAT.RA"), "keep");
  }
}

TEST_F(HostFilesTest, FailedOpensGiveDosErrorNumbers) {
  // A regular file used as a directory in one of the paths below: the host reports that
  // differently from an absent directory, yet DOS has one number for both.
  os.WriteFile("NOTADIR", "x");
  // File not found is for a name absent from an existing directory; a gap earlier in the path, or
  // a drive without a mapping such as Q:, gives path not found. The creating dispositions follow
  // the same rule. The row with "C:\\door" also shows that a directory is recognised in another
  // spelling.
  const struct {
    const char* path;
    FileAccess access;
    Disposition disposition;
    int error;
  } cases[] = {
      {"C:\\RA\\MISSING.DAT", FileAccess::Read, Disposition::OpenExisting, kDosFileNotFound},
      {"C:\\RA\\MISSING.DAT", FileAccess::ReadWrite, Disposition::OpenExisting, kDosFileNotFound},
      {"C:\\NODIR\\FILE.DAT", FileAccess::Read, Disposition::OpenExisting, kDosPathNotFound},
      {"C:\\NODIR\\FILE.DAT", FileAccess::Write, Disposition::CreateTruncate, kDosPathNotFound},
      {"C:\\NODIR\\FILE.DAT", FileAccess::Write, Disposition::CreateOrAppend, kDosPathNotFound},
      {"C:\\NODIR\\DEEPER\\FILE.DAT", FileAccess::Read, Disposition::OpenExisting,
       kDosPathNotFound},
      {"C:\\NOTADIR\\FILE.DAT", FileAccess::Read, Disposition::OpenExisting, kDosPathNotFound},
      {"Q:\\FILE.DAT", FileAccess::Read, Disposition::OpenExisting, kDosPathNotFound},
      {"Q:\\FILE.DAT", FileAccess::Write, Disposition::CreateTruncate, kDosPathNotFound},
      {"C:\\DOOR", FileAccess::Read, Disposition::OpenExisting, kDosAccessDenied},
      {"C:\\door", FileAccess::Write, Disposition::OpenExisting, kDosAccessDenied},
      {"C:\\DOOR", FileAccess::ReadWrite, Disposition::CreateTruncate, kDosAccessDenied},
      {"C:\\DOOR", FileAccess::Write, Disposition::CreateOrAppend, kDosAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    OpenResult opened = os.Open(c.path, c.access, ShareMode::DenyNone, c.disposition);
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.error, c.error);
  }
  // The creating opens under C:\NODIR must fail without making the directory on the way.
  EXPECT_FALSE(os.Exists("NODIR"));
}

// What is no regular file cannot hold the door nor feed it for ever: a FIFO with nobody at its
// other end, /dev/zero through a symbolic link, a socket, a directory. Each is refused without
// a wait, as access denied; a character device opens only to be written (a log on /dev/null).
// A return of the blocking open would hang here: the alarm ends the test then.
TEST_F(HostFilesTest, WhatIsNoRegularFileIsRefusedWithoutWaitingButADeviceToWriteTo) {
  const fs::path dir = fs::path(os.Root()) / "RA";
  // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody does
  // here.
  ASSERT_EQ(mkfifo((dir / "FIFO.DAT").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "ZERO.DAT");
  fs::create_symlink("/dev/null", dir / "NULL.DAT");
  fs::create_directory(dir / "DIR.DAT");
  // Binding the socket below is enough to leave an entry of that kind in the directory; nothing
  // listens on it or connects to it.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (dir / "SOCK.DAT").string();
  // The comparison is strict to leave room for a terminating zero: copy() does not add one, but
  // the zeroed structure already has it behind the path.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const struct {
    FileAccess access;
    Disposition disposition;
  } openings[] = {
      {FileAccess::Read, Disposition::OpenExisting},
      {FileAccess::ReadWrite, Disposition::OpenExisting},
      {FileAccess::Write, Disposition::OpenExisting},
      {FileAccess::Write, Disposition::CreateOrAppend},
      {FileAccess::Write, Disposition::CreateTruncate},
      {FileAccess::ReadWrite, Disposition::CreateTruncate},
  };
  const struct {
    const char* name;
    bool writable;  // opens for writing only
  } kinds[] = {
      {"FIFO.DAT", false}, {"ZERO.DAT", true},  {"NULL.DAT", true},
      {"DIR.DAT", false},  {"SOCK.DAT", false},
  };
  // One alarm covers all 30 combinations of five kinds and six openings. SIGALRM by default ends
  // the whole process, not just this test.
  alarm(30);
  for (const auto& kind : kinds) {
    for (const auto& opening : openings) {
      SCOPED_TRACE(std::string(kind.name) + " " + AccessName(opening.access) + " " +
                   std::to_string(static_cast<int>(opening.disposition)));
      // The compatibility mode takes no lock, so a refusal here comes from the kind of entry and
      // not from sharing.
      OpenResult opened = os.Open(std::string("C:\\RA\\") + kind.name, opening.access,
                                  ShareMode::Compatibility, opening.disposition);
      // Read/write access to a device is refused as well, since it would allow reading without
      // end. That leaves the three write openings of each of the two devices to succeed.
      const bool opens = kind.writable && opening.access == FileAccess::Write;
      EXPECT_EQ(static_cast<bool>(opened), opens);
      if (opened) {
        EXPECT_TRUE(opened.file->Write("line\r\n", 6));
      } else {
        EXPECT_EQ(opened.error, kDosAccessDenied);
      }
    }
  }
  // Cancels the alarm; left running, it would strike in the middle of a later test.
  alarm(0);
  close(listener);
  // The creating and truncating openings must not have put a regular file in place of these
  // entries.
  EXPECT_TRUE(fs::is_fifo(dir / "FIFO.DAT"));
  EXPECT_TRUE(fs::is_symlink(dir / "ZERO.DAT"));
}

TEST_F(HostFilesTest, FileWithoutPermissionIsAccessDenied) {
  // As root this test would see the opens succeed. The test that hands files to an unprivileged
  // user covers that situation and is skipped in the opposite one.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not stop the superuser";
  ASSERT_EQ(chmod((os.Root() + "/RA/PAGESTAT.RA").c_str(), 0), 0);
  EXPECT_EQ(OpenExisting({FileAccess::Read, ShareMode::DenyNone}).error, kDosAccessDenied);
  EXPECT_EQ(OpenExisting({FileAccess::Write, ShareMode::DenyNone}).error, kDosAccessDenied);
  // Deleting needs write permission on the directory, whatever the mode of the file, so the
  // directory loses its write bit for this check.
  ASSERT_EQ(chmod((os.Root() + "/RA").c_str(), 0500), 0);
  EXPECT_EQ(os.Delete("C:\\RA\\PAGESTAT.RA"), kDosAccessDenied);
  // Gives the write bit back, without which the entries of the directory could not be removed
  // afterwards.
  chmod((os.Root() + "/RA").c_str(), 0700);
}

// Of the causes access denied stands for, a refused open names the one that holds.
TEST_F(HostFilesTest, RefusedOpensNameTheirCause) {
  // Stays open through the whole table, so that the row about another node's lock meets a lock
  // that is really held.
  OpenResult holder = OpenExisting({FileAccess::ReadWrite, ShareMode::DenyAll});
  ASSERT_TRUE(holder);
  const struct {
    const char* what;
    const char* path;
    FileAccess access;
    Disposition disposition;
    const char* cause;
  } cases[] = {
      {"a directory in the file's place", "C:\\DOOR", FileAccess::Write,
       Disposition::CreateOrAppend, "a directory, not a file"},
      {"another node's lock", "C:\\RA\\PAGESTAT.RA", FileAccess::Read, Disposition::OpenExisting,
       "locked: another node or program holds it"},
      // The DOS error says it all.
      {"no such file", "C:\\RA\\MISSING.DAT", FileAccess::Read, Disposition::OpenExisting, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Deny-write takes part in locking, which the locked row depends on: with deny-none the open
    // would pass the holder by and succeed.
    const OpenResult opened = os.Open(c.path, c.access, ShareMode::DenyWrite, c.disposition);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.cause, c.cause);
  }
}

// A permission names whom it stops and the file or directory with its mode and owner. Root
// passes every permission: the opens run as the unprivileged user, on root's files.
TEST(HostFilesPermission, RefusedOpensNameTheUserAndThePermission) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "only root can hand the files to another owner";
  test::TempDir dir("zombrel-refusal");
  const fs::path root = dir.Path();
  test::WriteFile(root / "secret.dat", "x");
  fs::create_directory(root / "shut");
  test::WriteFile(root / "shut/inside.dat", "x");
  // Sets the modes outright, so that neither the umask nor the defaults of the helpers decide
  // them. Others may enter the top directory but not write to it: the opens get as far as the
  // entry each row is about, and creating new.log still fails.
  chmod(root.c_str(), 0755);
  chmod((root / "secret.dat").c_str(), 0600);
  chmod((root / "shut").c_str(), 0700);
  const std::string r = root.string();
  // These are host paths, as OpenHostFile() is called directly without drive mapping. The cause
  // names the obstacle, which need not be the file: for new.log it is the directory that would
  // receive it, for inside.dat the directory that cannot be entered.
  const struct {
    std::string path;
    FileAccess access;
    Disposition disposition;
    std::string cause;
  } cases[] = {
      {r + "/secret.dat", FileAccess::Read, Disposition::OpenExisting,
       "permission denied: user nobody may not read it (mode 0600, owner root)"},
      {r + "/secret.dat", FileAccess::ReadWrite, Disposition::OpenExisting,
       "permission denied: user nobody may not read or write it (mode 0600, owner root)"},
      {r + "/new.log", FileAccess::Write, Disposition::CreateOrAppend,
       "permission denied: user nobody may not create files in " + r + " (mode 0755, owner root)"},
      {r + "/shut/inside.dat", FileAccess::Read, Disposition::OpenExisting,
       "permission denied: user nobody may not enter " + r + "/shut (mode 0700, owner root)"},
  };
  // Runs the opens as the unprivileged user. A wrong row is noted in the string and the loop goes
  // on, so one run reports all wrong rows with their paths; an empty string means that each was
  // refused as expected.
  const std::string verdict = test::CheckUnprivileged([&] {
    std::string wrong;
    for (const auto& c : cases) {
      const OpenResult opened = OpenHostFile(c.path, c.access, ShareMode::DenyNone, c.disposition);
      if (opened) {
        wrong += c.path + " opened; ";
      } else if (opened.error != kDosAccessDenied || opened.cause != c.cause) {
        wrong +=
            c.path + ": error " + std::to_string(opened.error) + ", \"" + opened.cause + "\"; ";
      }
    }
    return wrong;
  });
  EXPECT_EQ(verdict, "");
}

TEST_F(HostFilesTest, DeleteGivesDosErrorNumbers) {
  os.WriteFile("RA/OLD.BAK", "x");
  // The order of the last two rows matters: the first deletes OLD.BAK through a lower-case
  // spelling, and the second then expects the file to be gone.
  const struct {
    const char* path;
    int error;
  } cases[] = {
      {"C:\\RA\\MISSING.DAT", kDosFileNotFound},
      {"C:\\NODIR\\FILE.DAT", kDosPathNotFound},
      {"Q:\\FILE.DAT", kDosPathNotFound},
      {"C:\\DOOR", kDosAccessDenied},
      {"C:\\ra\\old.bak", kDosOk},
      {"C:\\RA\\OLD.BAK", kDosFileNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(os.Delete(c.path), c.error);
  }
  EXPECT_FALSE(os.Exists("RA/OLD.BAK"));
  // The refused delete of C:\DOOR has to leave the directory standing, although it is empty and
  // could be removed.
  EXPECT_TRUE(os.Exists("DOOR"));
}

// On a host that tells case apart, creating under the spelling given would put a second file
// beside PAGESTAT.RA. Both creating dispositions must find the existing entry instead: "keep" is
// replaced by "new", then "er" is added, which makes "newer" in a single entry.
TEST_F(HostFilesTest, WritesThroughAnotherSpellingReachTheExistingEntry) {
  {
    OpenResult replaced = os.Open("c:\\ra\\pagestat.ra", FileAccess::Write, ShareMode::DenyAll,
                                  Disposition::CreateTruncate);
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(replaced.file->Write("new", 3));
  }
  {
    OpenResult appended = os.Open("C:\\Ra\\PageStat.Ra", FileAccess::Write, ShareMode::DenyNone,
                                  Disposition::CreateOrAppend);
    ASSERT_TRUE(appended);
    ASSERT_TRUE(appended.file->Write("er", 2));
  }
  EXPECT_EQ(Entries("RA"), std::vector<std::string>{"PAGESTAT.RA"});
  EXPECT_EQ(os.ReadFile("RA/PAGESTAT.RA"), "newer");

  EXPECT_EQ(os.Delete("C:\\RA\\pagestat.RA"), kDosOk);
  EXPECT_TRUE(Entries("RA").empty());
}

// The directory part is matched without regard to case, so "ra" leads to RA, while a last name
// that matches nothing is created exactly as written. The final check relies on a host file system
// that tells RA from ra.
TEST_F(HostFilesTest, NewFileTakesTheNameAsGiven) {
  OpenResult created = os.Open("C:\\ra\\ZombLog.Txt", FileAccess::Write, ShareMode::DenyNone,
                               Disposition::CreateOrAppend);
  ASSERT_TRUE(created);
  EXPECT_TRUE(os.Exists("RA/ZombLog.Txt"));
  EXPECT_FALSE(os.Exists("ra"));
}

TEST_F(HostFilesTest, DispositionsAppendReplaceOrKeep) {
  // OpenExisting writes from the start without cutting, so "XY" over "keep" leaves "XYep".
  const struct {
    const char* name;
    Disposition disposition;
    bool existing;
    std::string after;
  } cases[] = {
      {"append to existing", Disposition::CreateOrAppend, true, "keepXY"},
      {"append to new", Disposition::CreateOrAppend, false, "XY"},
      {"replace existing", Disposition::CreateTruncate, true, "XY"},
      {"replace new", Disposition::CreateTruncate, false, "XY"},
      {"overwrite existing", Disposition::OpenExisting, true, "XYep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one file, so each sets its own starting point: the row "append to new" would
    // otherwise find the "keepXY" left by the row before it.
    if (c.existing) {
      os.WriteFile("RA/TARGET.DAT", "keep");
    } else {
      os.Delete("C:\\RA\\TARGET.DAT");
    }
    {
      // The block closes the file before its content is checked and before the next row writes or
      // deletes it.
      OpenResult opened =
          os.Open("C:\\RA\\TARGET.DAT", FileAccess::Write, ShareMode::DenyAll, c.disposition);
      ASSERT_TRUE(opened) << "error " << opened.error;
      ASSERT_TRUE(opened.file->Write("XY", 2));
    }
    EXPECT_EQ(os.ReadFile("RA/TARGET.DAT"), c.after);
  }
}

// A log shared by several nodes depends on this: another node may have added to the file since the
// last write. Seek(0) succeeds but does not steer the write, so the result is "keep!" and not
// "!eep".
TEST_F(HostFilesTest, AppendingWritesAtTheEndWhereverThePositionIs) {
  OpenResult opened = os.Open("C:\\RA\\PAGESTAT.RA", FileAccess::ReadWrite, ShareMode::DenyNone,
                              Disposition::CreateOrAppend);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(opened.file->Seek(0));
  ASSERT_TRUE(opened.file->Write("!", 1));
  EXPECT_EQ(os.ReadFile("RA/PAGESTAT.RA"), "keep!");
}

TEST_F(HostFilesTest, ReadsSeeksAndSizes) {
  os.WriteFile("RA/SHORT.DAT", "abc");
  OpenResult opened = os.Open("C:\\RA\\SHORT.DAT", FileAccess::ReadWrite, ShareMode::DenyWrite,
                              Disposition::OpenExisting);
  ASSERT_TRUE(opened);
  File& file = *opened.file;
  EXPECT_EQ(file.Size(), 3u);
  EXPECT_EQ(Read(file, 10), "abc");  // a short file gives what it has
  EXPECT_EQ(Read(file, 10), "");     // and nothing at its end
  ASSERT_TRUE(file.Seek(1));
  EXPECT_EQ(Read(file, 1), "b");
  EXPECT_EQ(Read(file, 5), "c");
  // Position 3 is the end of "abc", so the next write lengthens the file to 3 + 4 = 7 bytes, and
  // Size() must follow.
  ASSERT_TRUE(file.Seek(3));
  ASSERT_TRUE(file.Write("defg", 4));
  EXPECT_EQ(file.Size(), 7u);
  ASSERT_TRUE(file.Seek(2));
  EXPECT_EQ(Read(file, 3), "cde");
  ASSERT_TRUE(file.Seek(0));
  ASSERT_TRUE(file.Write("A", 1));
  EXPECT_EQ(Read(file, 100), "bcdefg");  // the position moves on with a write
  // The file is still open here, so what was written must have reached the host file without
  // waiting for the close.
  EXPECT_EQ(os.ReadFile("RA/SHORT.DAT"), "Abcdefg");
}

// The failure must come back as -1. A 0 would look like the end of an empty file.
TEST_F(HostFilesTest, ReadingAFileOpenedOnlyForWritingFails) {
  OpenResult opened = OpenExisting({FileAccess::Write, ShareMode::DenyNone});
  ASSERT_TRUE(opened);
  char byte = 0;
  EXPECT_EQ(opened.file->Read(&byte, 1), -1);
}

TEST(HostFilesErrno, MissingEntryIsAFileOrAPathAccordingToItsDirectory) {
  SimOs os;
  // ENOENT alone does not tell an absent file from an absent directory, so the answer depends on
  // whether the directory of the path exists. The two short paths are the edge cases: "/MISSING"
  // lies in the root directory, and "MISSING", with no slash, in the current one. The error
  // numbers are passed in by hand, so nothing has to fail for real.
  const struct {
    int error;
    std::string path;
    int dos;
  } cases[] = {
      {ENOENT, os.Root() + "/MISSING", kDosFileNotFound},
      {ENOENT, os.Root() + "/NODIR/MISSING", kDosPathNotFound},
      {ENOENT, "/MISSING", kDosFileNotFound},
      {ENOENT, "MISSING", kDosFileNotFound},
      {ENOTDIR, os.Root() + "/FILE/MISSING", kDosPathNotFound},
      {EACCES, os.Root() + "/FILE", kDosAccessDenied},
      {EISDIR, os.Root(), kDosAccessDenied},
      {EROFS, os.Root() + "/FILE", kDosAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " errno " + std::to_string(c.error));
    EXPECT_EQ(DosErrorFromErrno(c.error, c.path), c.dos);
  }
}

// Another node's line, appended through a descriptor of its own.
void AppendOther(const std::string& path, const std::string& text) {
  // The stream is a temporary that is flushed and closed at the end of the statement, so the text
  // is in the file when the function returns.
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// ---- an append lands whole or not at all ----

// How the disk takes an append of "NEW LINE\r\n" to a log that holds "OLD\r\n": each write
// call in turn puts out at most so many bytes (-1: it fails, a full disk), and another node's
// line may land between two of the calls.
struct AppendCase {
  const char* what;
  std::vector<int> takes;  // bytes each write call takes; -1 fails it
  bool otherNodeBetween;   // another node appends after the first call
  bool whole;              // AppendWhole answers that all went out
  const char* after;
};

TEST(AppendWhole, ALineThatDoesNotFitIsCutBackUnlessAnotherLineFollowsIt) {
  // The log starts with 5 bytes. In "full after a piece", "NEW " makes it 9 and the cut goes back
  // to 5. With another node's line behind the piece, a cut to 5 would destroy that line too, so
  // the torn piece stays. In the last row the other line lands before "LI", and both pieces stay.
  const AppendCase cases[] = {
      {"room for all", {100}, false, true, "OLD\r\nNEW LINE\r\n"},
      {"in pieces", {3, 4, 100}, false, true, "OLD\r\nNEW LINE\r\n"},
      {"full at once", {-1}, false, false, "OLD\r\n"},
      {"full after a piece", {4, -1}, false, false, "OLD\r\n"},
      {"full after two pieces", {3, 2, -1}, false, false, "OLD\r\n"},
      {"a piece and then nothing", {4, 0}, false, false, "OLD\r\n"},
      {"another line behind the piece", {4, -1}, true, false, "OLD\r\nNEW other\r\n"},
      {"another line between the pieces", {4, 2, -1}, true, false, "OLD\r\nNEW other\r\nLI"},
  };
  const std::string line = "NEW LINE\r\n";
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir dir;
    const std::string log = (dir / "ZOMB.LOG").string();
    test::WriteFile(log, "OLD\r\n");
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t call = 0;
    const WriteCall disk = [&](int to, const void* bytes, std::size_t n) -> ssize_t {
      // A call beyond the end of the list fails like a full disk, so a writer that keeps trying
      // after a 0 still comes to an end.
      const int takes = call < c.takes.size() ? c.takes[call] : -1;
      // The counter goes up on every call. The other node's line goes in at the second call,
      // before that call puts out its own bytes.
      if (call++ == 1 && c.otherNodeBetween) AppendOther(log, "other\r\n");
      if (takes < 0) {
        errno = ENOSPC;
        return -1;
      }
      // Writes for real, so the pieces are truly in the file and the cutting back is tested on it.
      // The smaller of both counts is taken, so 100 stands for whatever is left of the line.
      return write(to, bytes, std::min<std::size_t>(n, static_cast<std::size_t>(takes)));
    };
    EXPECT_EQ(AppendWhole(fd, line.data(), line.size(), disk), c.whole);
    close(fd);
    EXPECT_EQ(test::ReadFile(log), c.after);
  }
}

}  // namespace
}  // namespace nimb
