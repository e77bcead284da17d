// The example page hooks in share/hooks, run as the door runs them, with a caller whose name
// and reason hold shell syntax and line breaks: the notification and the mail carry the text as
// it is, and no value becomes a command or a header. notify-send and sendmail are stand-ins
// that write down what they were given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/temp_dir.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

const std::string kName = "Jane $(touch pwned) `id`";
const std::string kReason = "help\nBcc: everyone@example.org";

class PageHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(bin());
    // Each stand-in writes its arguments, one a line, and what it reads.
    for (const char* name : {"notify-send", "sendmail"}) {
      WriteFile(bin() / name,
                "#!/bin/sh\n"
                "for arg in \"$@\"; do printf '[%s]\\n' \"$arg\"; done > \"$HEARD.args\"\n"
                "cat > \"$HEARD.stdin\"\n");
      fs::permissions(bin() / name, fs::perms::owner_all);
    }
  }

  fs::path bin() const { return dir.Path() / "bin"; }
  fs::path heard() const { return dir.Path() / "heard"; }

  ProcessResult RunHook(const std::string& hook, std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"/usr/bin/env", "PATH=" + bin().string() + ":/usr/bin:/bin",
                                     "HEARD=" + heard().string(),
                                     (fs::path(SOURCE_ROOT) / "share" / "hooks" / hook).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.directory = dir.Path().string();
    return RunProcess(argv, options);
  }

  TempDir dir;
};

TEST_F(PageHooks, TheNotificationShowsTheCallersTextAsItIs) {
  const ProcessResult result =
      RunHook("notify-send.sh", {"start", "--", "2", kName, "JC", kReason, "emergency"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(ReadFile(fs::path(heard().string() + ".args")),
            "[--app-name=zombrel]\n[--urgency=critical]\n[--]\n[Page on node 2 (emergency)]\n[" +
                kName + " (JC): " + kReason + "]\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
}

// Notification daemons render the body as markup: the caller's "&", "<" and ">" reach it as
// entities, so a name such as "<b>Eve</b>" shows as typed and cannot restyle or hide the text;
// every other byte, a trailing line break and the title's own text stay as they are.
TEST_F(PageHooks, TheNotificationsBodyShowsMarkupCharactersAsTyped) {
  const ProcessResult result =
      RunHook("notify-send.sh", {"end", "--", "2", "<b>Eve</b> & \"Co\" $(touch pwned)", "<i>",
                                 "a<b & c>d &amp;\n", "normal", "refused"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(ReadFile(fs::path(heard().string() + ".args")),
            "[--app-name=zombrel]\n[--urgency=low]\n[--]\n[Page on node 2 ended: refused]\n"
            "[&lt;b&gt;Eve&lt;/b&gt; &amp; \"Co\" $(touch pwned) (&lt;i&gt;): a&lt;b &amp; "
            "c&gt;d &amp;amp;\n]\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
}

TEST_F(PageHooks, TheMailHasItsOwnHeadersOnly) {
  const ProcessResult result = RunHook("sendmail.sh", {"sysop@example.org", "end", "--", "2", kName,
                                                       "JC", kReason, "normal", "unanswered"});
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(ReadFile(fs::path(heard().string() + ".args")), "[-t]\n");
  EXPECT_EQ(ReadFile(fs::path(heard().string() + ".stdin")),
            "To: sysop@example.org\n"
            "Subject: Page on node 2 ended: unanswered\n"
            "Content-Type: text/plain; charset=UTF-8\n\n"
            "Caller: " +
                kName +
                " (JC)\n"
                "Reason: help Bcc: everyone@example.org\n"
                "Node: 2\nPage: normal\nOutcome: unanswered\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "pwned"));
}

TEST_F(PageHooks, ACallThatIsNotTheDoorsIsRefused) {
  EXPECT_EQ(RunHook("notify-send.sh", {"start", "2", "Jane"}).code, 2);
  EXPECT_EQ(RunHook("sendmail.sh", {"sysop@example.org", "start", "2"}).code, 2);
  EXPECT_FALSE(fs::exists(fs::path(heard().string() + ".args")));
}

}  // namespace
}  // namespace nimb::test
