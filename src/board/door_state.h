// The flags the framework's layers share: each layer that reads or sets one is given this
// object, so who touches which flag shows at its constructor.
#pragma once

namespace nimb {

struct DoorState {
  // DoorStart has run: output reaches the caller, and every wait polls the heartbeat.
  bool DoorStarted = false;
  // No hotkey handler is running, so another may start.
  bool HotkeysEnabled = true;
  // The hotkey whose handler runs came from a console attached to the door, whose keys start
  // no program unless the sysop allows it.
  bool HotkeyFromConsole = false;
  // The caller's inactivity is counted (the paged chat turns it off for the rest of the run).
  bool IdleCountingOn = true;
  // No minutes are charged (during a chat and an external program).
  bool TimeFrozen = false;
  // A chat is open.
  bool InChat = false;
  // Text another user wrote (a node message) is being shown: the markup's codes that would run
  // a program, show a file or hang up are shown as text meanwhile.
  bool ShowingOthersText = false;
};

}  // namespace nimb
