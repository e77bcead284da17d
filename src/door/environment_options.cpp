/*
 * Turns the NIMB_CALLER_DEL environment variable into the choice of what the caller's DEL means,
 * with ByLine as the fallback.
 */
#include "door/environment_options.h"

#include <string>

#include "platform/os.h"
#include "support/text.h"

namespace nimb {

CallerDelKey ReadCallerDel(Os& os) {
  const auto value = os.GetEnv("NIMB_CALLER_DEL");
  // Unset and empty fall back silently; only an unrecognised value goes on to the diagnostic
  // below.
  if (!value || value->empty()) return CallerDelKey::ByLine;
  if (EqualIgnoringCase(*value, "delete")) return CallerDelKey::Delete;
  if (EqualIgnoringCase(*value, "backspace")) return CallerDelKey::Backspace;
  os.WriteDiagnostic("NIMB_CALLER_DEL=" + VisibleControls(*value) +
                     ": unknown value (known: delete, backspace); the caller's line decides what "
                     "DEL is (Backspace on a socket or stdio, Delete on a device).");
  return CallerDelKey::ByLine;
}

}  // namespace nimb
