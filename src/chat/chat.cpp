#include "chat/chat.h"

#include "door/door.h"
#include "support/scan_codes.h"

namespace nimb {

Chat::Chat(Door& door) : door_(door) {
  door_.SysopKeyTable[kScanAltC] = [this] { StartChat(); };
}

void Chat::StartChat() {}

}  // namespace nimb
