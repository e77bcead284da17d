/*
 * Writes a line to diagnostics first, then to the log once known.
 */
#include "board/sysop_notes.h"

#include "board/door_log.h"
#include "platform/os.h"

namespace nimb {

void SysopNotes::Explain(std::string_view line) {
  os_.WriteDiagnostic(line);
  if (log_ && log_->BoardLogKnown()) log_->WriteDoorLog(line);
}

}  // namespace nimb
