// A detached tmux server of its own running one program in an 80 x 25 pane: keys sent with
// send-keys, the screen read with capture-pane.
#pragma once

#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace nimb::test {

class TmuxSession {
 public:
  // `name` is the session's (and its pane's) target for the commands below.
  explicit TmuxSession(std::string name = "door") : name_(std::move(name)) {
    static int serial = 0;
    socket_ = "zombrel-tmux-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
      if (access((std::string(dir) + "/tmux").c_str(), X_OK) == 0)
        tmux_ = std::string(dir) + "/tmux";
    }
  }
  ~TmuxSession() {
    if (!started_) return;
    const std::string socketPath = Query("#{socket_path}");
    Run({"kill-server"});
    if (!socketPath.empty()) unlink(socketPath.c_str());  // tmux leaves the socket file behind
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
    std::vector<std::string> arguments = {"send-keys", "-t", name_};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    Run(arguments);
  }

  // The pane's 25 rows as text.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream text(Run({"capture-pane", "-p", "-t", name_}).out);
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

  bool PaneAlive() { return Run({"list-panes", "-t", name_, "-F", "#{pane_dead}"}).out == "0\n"; }

  // A format's value for the pane (display-message), without the line end.
  std::string Query(const std::string& format) {
    std::string value = Run({"display-message", "-p", "-t", name_, format}).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  // Any tmux command on this session's own server.
  ProcessResult Run(std::vector<std::string> arguments) {
    started_ = true;
    std::vector<std::string> argv = {tmux_, "-L", socket_, "-f", "/dev/null", "-u"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessOptions options;
    options.env["LANG"] = "C.UTF-8";
    return RunProcess(argv, options);
  }

  std::string name_;
  std::string tmux_;
  std::string socket_;
  bool started_ = false;
};

}  // namespace nimb::test
