// The sysop's terminal: a tmux server of the test's own with one session and one pane of
// exactly 80 x 25 running the program under test. Keys go in with send-keys, the screen comes
// back with capture-pane; the pane stays when the program ends, for its exit status. The server
// and everything in it go with the object.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/process.h"
#include "harness/screen_rows.h"
#include "harness/temp_dir.h"
#include "harness/wait.h"

namespace nimb::test {

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Installed();

  // Starts argv (its first word a path) in the pane, in `directory`, with `env` added to the
  // server's clean environment; throws when tmux will not.
  void Start(const std::vector<std::string>& argv, const std::string& directory = {},
             const std::map<std::string, std::string>& env = {});

  // Keys by tmux's names ("F1", "M-j", "Enter").
  void Keys(const std::vector<std::string>& keys);
  // Text typed as it is.
  void Type(std::string_view text);

  // The 25 rows shown now.
  ScreenRows Rows();
  // The cells shown now, with their colours.
  ScreenCells Cells();
  // Every line the program left in the pane, its history included, blank lines left out.
  std::vector<std::string> Lines();
  // The cursor's 0-based column and row.
  std::pair<int, int> Cursor();

  // Waits until the screen satisfies `shown`; the rows as last seen.
  ScreenRows RowsOnceShown(const std::function<bool(const ScreenRows&)>& shown,
                           const Deadline& deadline = Deadline());
  // Waits until the screen is `expected` (trailing blanks aside); the rows as last seen.
  ScreenRows RowsOnceShown(const ScreenRows& expected, const Deadline& deadline = Deadline());
  // Waits until `text` shows on the 0-based `row`, or on any row when it is negative.
  ScreenRows RowsOnceShown(std::string_view text, int row = -1,
                           const Deadline& deadline = Deadline());

  // Waits until `text` shows on the 0-based `row`, or on any row when it is negative; false
  // when it never did.
  bool WaitForText(std::string_view text, int row = -1, const Deadline& deadline = Deadline());

  // Waits for the program's end; its exit status (128 + the signal that ended it), or nothing
  // when it did not end in time.
  std::optional<int> WaitForExit(const Deadline& deadline = Deadline());

  // A format's value for the pane (display-message), without the line end.
  std::string Query(const std::string& format);
  // Any tmux command on this session's server.
  ProcessResult Run(const std::vector<std::string>& arguments);

 private:
  std::string Capture(const std::vector<std::string>& flags);
  void SendKeys(const std::vector<std::string>& arguments);

  TempDir dir_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace nimb::test
