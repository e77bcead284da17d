#include "board/sysop_notes.h"

#include "board/door_log.h"
#include "platform/file_problem.h"
#include "platform/os.h"
#include "support/text.h"

namespace nimb {

void SysopNotes::Explain(std::string_view line) {
  // The names, paths and lines of files it quotes are the board's or the environment's.
  const std::string visible = VisibleControls(line);
  os_.WriteDiagnostic(visible);
  if (log_ && log_->BoardLogKnown()) log_->WriteDoorLog(visible);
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
