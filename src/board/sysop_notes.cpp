#include "board/sysop_notes.h"

#include "board/door_log.h"
#include "platform/file_problem.h"
#include "platform/os.h"

namespace nimb {

void SysopNotes::Explain(std::string_view line) {
  os_.WriteDiagnostic(line);
  if (log_ && log_->BoardLogKnown()) log_->WriteDoorLog(line);
}

void SysopNotes::ExplainOnce(std::string_view line) {
  if (explained_.contains(line)) return;
  explained_.emplace(line);
  Explain(line);
}

void SysopNotes::ExplainBound(std::string_view dosPath, ReadBound bound) {
  if (bound == ReadBound::kNone) return;
  ExplainOnce(FileProblem(os_, dosPath, ReadBoundText(bound)));
}

}  // namespace nimb
