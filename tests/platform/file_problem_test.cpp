// How a file the door could not use is named to the sysop.
#include "platform/file_problem.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os.h"
#include "platform/sim/sim_os.h"
#include "support/failures.h"

namespace nimb {
namespace {

TEST(FileProblemTest, NamesTheFileItsHostDirectoryAndTheCause) {
  SimOs os;
  EXPECT_EQ(FileProblem(os, "C:\\DOOR\\ZOMB.LOG", kDosAccessDenied),
            "ZOMB.LOG in " + os.Root() +
                "/DOOR: permission denied, a directory, or locked by another node "
                "[C:\\DOOR\\ZOMB.LOG]");
  // A drive with no mapping cannot be shown as a host path: the fix is named instead.
  EXPECT_EQ(FileProblem(os, "D:\\RA\\CONFIG.RA", kDosFileNotFound),
            "D:\\RA\\CONFIG.RA (drive D: is not mapped: set NIMB_DRIVE_D to its directory): no "
            "such file");
  // A path off the drives is its host path; its DOS form would add nothing.
  EXPECT_EQ(FileProblem(os, "\\NO-SUCH\\DOOR\\NOPAGE.DAT", "read error"),
            "NOPAGE.DAT in /NO-SUCH/DOOR: read error");
  EXPECT_EQ(FileProblem(os, "\\NOPAGE.DAT", kDosPathNotFound),
            "NOPAGE.DAT in /: no such directory");
}

TEST(FileProblemTest, SysopPathShowsTheDosFormOfADrivesPath) {
  SimOs os;
  EXPECT_EQ(SysopPath(os, "C:\\RA"), os.Root() + "/RA [C:\\RA]");
  EXPECT_EQ(SysopPath(os, "\\NO-SUCH\\SYSOP"), "/NO-SUCH/SYSOP");
  os.SetEnv("NIMB_DRIVE_C", "");
  EXPECT_EQ(SysopPath(os, "c:\\RA"),
            "c:\\RA (drive C: is not mapped: set NIMB_DRIVE_C to its directory)");
}

TEST(FileProblemTest, FailureCarriesTheCauseAndTheCallersPlace) {
  SimOs os;
  try {
    FailOnFile(os, "C:\\RA\\PAGESTAT.RA", kDosWriteError);
    FAIL() << "no failure raised";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.number(), kDosWriteError);
    EXPECT_EQ(failure.cause(), "PAGESTAT.RA in " + os.Root() +
                                   "/RA: write error (disk full or not writable) "
                                   "[C:\\RA\\PAGESTAT.RA]");
    EXPECT_NE(failure.source().find("file_problem_test.cpp:"), std::string::npos)
        << failure.source();
  }
}

}  // namespace
}  // namespace nimb
