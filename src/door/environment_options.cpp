#include "door/environment_options.h"

#include <string>

#include "platform/os.h"
#include "support/text.h"

namespace nimb {

CallerDelKey ReadCallerDel(Os& os) {
  const auto value = os.GetEnv("NIMB_CALLER_DEL");
  if (!value || value->empty() || EqualIgnoringCase(*value, "delete")) return CallerDelKey::Delete;
  if (EqualIgnoringCase(*value, "backspace")) return CallerDelKey::Backspace;
  os.WriteDiagnostic("NIMB_CALLER_DEL=" + VisibleControls(*value) +
                     ": unknown value (known: delete, backspace); the caller's DEL stays Delete.");
  return CallerDelKey::Delete;
}

}  // namespace nimb
