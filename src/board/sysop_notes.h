// Plain lines for the sysop that say what went wrong and how to mend it, beside the system's
// own messages: to the sysop's log reader (stderr) and, once the board's configuration is
// loaded, to the board's system log. The caller never sees them.
#pragma once

#include <string_view>

namespace nimb {

class DoorLog;
class Os;

class SysopNotes {
 public:
  explicit SysopNotes(Os& os) : os_(os) {}

  // The system log is built after the subsystems that explain their failures.
  void AttachLog(DoorLog& log) { log_ = &log; }

  void Explain(std::string_view line);

 private:
  Os& os_;
  DoorLog* log_ = nullptr;
};

}  // namespace nimb
