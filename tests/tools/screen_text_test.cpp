// screen_text: the caller's screen as text, from the bytes the door sent, as a terminal of
// 80 x 25 shows them.
#include <gtest/gtest.h>

#include <string>

#include "harness/process.h"
#include "harness/temp_dir.h"

namespace nimb::test {
namespace {

TEST(ScreenText, PrintsTheScreenTheBytesLeave) {
  // The sent bytes are CP437 with escape sequences and the expected text is UTF-8. In the
  // scrolling case "last" stands on row 25 and the line feed pushes it up to row 24, which leaves
  // 23 empty lines above it and "new" on row 25.
  const struct {
    const char* name;
    std::string sent;
    std::string shown;
  } cases[] = {
      {"Cp437InUtf8", "\xC9\xCD\xBB\r\n\xBA\xDB\xBA", "╔═╗\n║█║\n"},
      {"CursorMovesAndTrailingBlanksDropped", "\x1B[3;5Hthree\x1B[1;1Hone   ",
       "one\n\n    three\n"},
      {"ClearedScreenKeepsOnlyWhatFollows", "gone\x1B[2J\x1B[Hkept", "kept\n"},
      {"LongLineWraps", std::string(83, 'x'), std::string(80, 'x') + "\nxxx\n"},
      {"ScrollsAtTheBottom", "\x1B[25;1Hlast\r\nnew", std::string(23, '\n') + "last\nnew\n"},
      {"NothingShowsNothing", "", ""},
  };
  TempDir dir("screen-text");
  for (const auto& c : cases) {
    WriteFile(dir / "sent", c.sent);
    const ProcessResult result = RunProcess({SCREEN_TEXT_BINARY, (dir / "sent").string()});
    EXPECT_EQ(result.code, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, c.shown) << c.name;
  }
}

TEST(ScreenText, ReadsStandardInputAndRefusesWhatItCannotRead) {
  TempDir dir("screen-text");
  WriteFile(dir / "sent", "on stdin");
  // A shell runs the tool here because the redirection supplies the standard input that the "-"
  // argument asks for.
  const ProcessResult fromStdin = RunProcess(
      {"/bin/sh", "-c", std::string(SCREEN_TEXT_BINARY) + " - < " + (dir / "sent").string()});
  EXPECT_EQ(fromStdin.code, 0) << fromStdin.err;
  EXPECT_EQ(fromStdin.out, "on stdin\n");

  // A file that can't be read gives exit code 1 and an error naming its path.
  const ProcessResult missing = RunProcess({SCREEN_TEXT_BINARY, (dir / "none").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("cannot read " + (dir / "none").string()), std::string::npos)
      << missing.err;
  // Two file names are a usage error, told apart from an unreadable file by exit code 2.
  EXPECT_EQ(RunProcess({SCREEN_TEXT_BINARY, "a", "b"}).code, 2);
}

}  // namespace
}  // namespace nimb::test
