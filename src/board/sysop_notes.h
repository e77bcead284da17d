// Plain lines for the sysop that say what went wrong and how to mend it, beside the system's
// own messages: to the sysop's log reader (stderr) and, once the board's configuration is
// loaded, to the board's system log. The caller never sees them.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "platform/text_reader.h"

namespace nimb {

class DoorLog;
class Os;

class SysopNotes {
 public:
  explicit SysopNotes(Os& os) : os_(os) {}

  // The system log is built after the subsystems that explain their failures.
  void AttachLog(DoorLog& log) { log_ = &log; }

  void Explain(std::string_view line);
  // The same, but a line already explained in this run is not said again.
  void ExplainOnce(std::string_view line);
  // Once per file and bound: the file at `dosPath` was read only as far as `bound` (nothing
  // when it is kNone).
  void ExplainBound(std::string_view dosPath, ReadBound bound);

 private:
  Os& os_;
  DoorLog* log_ = nullptr;
  std::set<std::string, std::less<>> explained_;
};

}  // namespace nimb
