#include "support/dos_path.h"

#include <gtest/gtest.h>

#include <string>

namespace nimb {
namespace {

TEST(ExpandPath, MakesPathsAbsoluteAndCanonical) {
  const struct {
    std::string path;
    std::string currentDir;
    std::string expanded;
  } cases[] = {
      // Relative names against the current directory.
      {"EXITINFO.BBS", "C:\\RA", "C:\\RA\\EXITINFO.BBS"},
      {"ansis\\zombain.ans", "C:\\DOOR", "C:\\DOOR\\ANSIS\\ZOMBAIN.ANS"},
      {"EXITINFO.BBS", "C:\\", "C:\\EXITINFO.BBS"},
      {"FILE", "\\HOME\\SYSOP", "\\HOME\\SYSOP\\FILE"},
      {"file", "c:\\ra", "C:\\RA\\FILE"},
      // "." and "..".
      {"c:\\door\\sub\\..\\zombrel", "C:\\RA", "C:\\DOOR\\ZOMBREL"},
      {".\\ANSIS\\.\\FRAME.ANS", "C:\\DOOR", "C:\\DOOR\\ANSIS\\FRAME.ANS"},
      {"..\\NODE2", "C:\\RA", "C:\\NODE2"},
      {".", "C:\\RA", "C:\\RA"},
      {"..", "C:\\RA", "C:\\"},
      // ".." never goes above the root.
      {"..\\..\\..", "C:\\RA", "C:\\"},
      {"..\\..\\..\\X", "C:\\RA", "C:\\X"},
      {"C:\\..\\..\\RA", "D:\\", "C:\\RA"},
      {"..\\..\\..", "\\HOME\\SYSOP", "\\"},
      // Rooted without a drive: a host path from the root, whatever the current drive, as
      // the DOS form of a host directory outside every drive mapping has no drive.
      {"\\x\\y", "C:\\RA", "\\X\\Y"},
      {"\\x\\y", "\\HOME\\SYSOP", "\\X\\Y"},
      {"/x/y", "C:\\RA", "\\X\\Y"},
      {"\\home\\sysop\\..\\door", "C:\\RA", "\\HOME\\DOOR"},
      {"\\", "C:\\RA", "\\"},
      // A drive with a name: the current directory on the current drive, the root elsewhere.
      {"D:FILE", "C:\\RA", "D:\\FILE"},
      {"d:file", "C:\\RA", "D:\\FILE"},
      {"C:FILE", "C:\\RA", "C:\\RA\\FILE"},
      {"c:FILE", "C:\\RA", "C:\\RA\\FILE"},
      {"C:FILE", "\\HOME\\SYSOP", "C:\\FILE"},
      {"D:\\X\\Y", "C:\\RA", "D:\\X\\Y"},
      {"D:", "C:\\RA", "D:\\"},
      // A trailing backslash is kept; doubled ones fold.
      {"ansis\\", "C:\\DOOR", "C:\\DOOR\\ANSIS\\"},
      {"C:\\DOOR\\", "C:\\RA", "C:\\DOOR\\"},
      {"C:\\DOOR\\\\ANSIS", "C:\\RA", "C:\\DOOR\\ANSIS"},
      // Only a-z become capitals; other bytes stay.
      {"\x81"
       "ber\\caf\x82",
       "C:\\",
       "C:\\\x81"
       "BER\\CAF\x82"},
      {"a_b-c~1.$$$", "C:\\TMP", "C:\\TMP\\A_B-C~1.$$$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.currentDir);
    EXPECT_EQ(ExpandPath(c.path, c.currentDir).str(), c.expanded);
  }
}

TEST(ExpandPath, CutsAtTheLongestText) {
  const std::string name(300, 'n');
  const ShortStr expanded = ExpandPath(name, "C:\\RA");
  EXPECT_EQ(expanded.size(), ShortStr::kMaxLength);
  EXPECT_EQ(expanded.str().substr(0, 7), "C:\\RA\\N");
}

TEST(DirectoryOf, CutsAfterTheLastBackslash) {
  const struct {
    std::string path;
    std::string directory;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", "C:\\RA\\"},
      {"C:\\DOOR\\ZOMBREL", "C:\\DOOR\\"},
      {"C:\\RA\\", "C:\\RA\\"},
      {"C:\\", "C:\\"},
      {"\\HOME\\SYSOP\\ZOMBREL", "\\HOME\\SYSOP\\"},
      {"CONFIG.RA", ""},
      {"C:CONFIG.RA", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DirectoryOf(c.path).str(), c.directory);
  }
}

}  // namespace
}  // namespace nimb
