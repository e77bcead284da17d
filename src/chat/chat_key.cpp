/*
 * Joins a leading 0 and the scan code after it into one ChatKey, whose side is taken from the
 * first read.
 */
#include "chat/chat_key.h"

#include "door/input.h"

namespace nimb {

ChatKey ReadChatKey(Input& keys) {
  ChatKey key;
  key.code = keys.ReadKey();
  key.local = keys.LastKeyLocal;
  if (key.code == 0) {
    key.extended = true;
    key.code = keys.ReadKey();
  }
  return key;
}

}  // namespace nimb
