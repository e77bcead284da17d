// The sysop's hotkeys: a handler per scan code of the local keyboard's extended keys. The
// framework binds its keys at module initialisation; the heartbeat runs a bound key's handler
// when the sysop presses it.
#pragma once

#include <array>
#include <functional>

namespace nimb {

using SysopKeyHandler = std::function<void()>;
inline constexpr int kSysopKeyCount = 151;
using HotkeyTable = std::array<SysopKeyHandler, kSysopKeyCount>;

}  // namespace nimb
