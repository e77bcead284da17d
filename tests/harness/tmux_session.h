// A detached tmux server of its own running one program in an 80 x 25 pane: keys sent with
// send-keys, the screen read with capture-pane.
#pragma once

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/process.h"

namespace nimb::test {

class TmuxSession {
 public:
  TmuxSession() {
    static int serial = 0;
    socket_ = "zombrel-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
      if (access((std::string(dir) + "/tmux").c_str(), X_OK) == 0)
        tmux_ = std::string(dir) + "/tmux";
    }
  }
  ~TmuxSession() {
    if (started_) Run({"kill-server"});
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool Available() const { return !tmux_.empty(); }

  // Starts `command` (a shell command line) in the pane, in `directory`.
  bool Start(const std::string& directory, const std::string& command) {
    started_ = true;
    return Run({"new-session", "-d", "-x", "80", "-y", "25", "-s", "door", "-c", directory,
                command})
               .code == 0;
  }

  void Keys(std::vector<std::string> keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", "door"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Run(arguments);
  }

  // The pane's 25 rows as text.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream text(Run({"capture-pane", "-p", "-t", "door"}).out);
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }

  // Waits (a few seconds at most) until a row holds `text`; the rows as they were last seen.
  std::vector<std::string> RowsOnceShown(const std::string& text, int row = -1) {
    std::vector<std::string> rows;
    for (int tries = 0; tries < 100; ++tries) {
      rows = Rows();
      for (int i = 0; i < 25; ++i) {
        if ((row < 0 || i == row) && rows[i].find(text) != std::string::npos) return rows;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return rows;
  }

  bool PaneAlive() { return Run({"list-panes", "-t", "door", "-F", "#{pane_dead}"}).out == "0\n"; }

 private:
  ProcessResult Run(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {tmux_, "-L", socket_, "-f", "/dev/null", "-u"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env["LANG"] = "C.UTF-8";
    return RunProcess(argv, options);
  }

  std::string tmux_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace nimb::test
