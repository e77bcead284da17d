/*
 * Runs a sysop chat from the ALT-C key until the door's own screen is back. StartChat saves the
 * screen and the state it changes, then runs either the external command or one of the built-in
 * forms, and puts everything back afterwards. RunForms repeats RunForm until a form reports that
 * the chat has ended.
 */
#include "chat/chat.h"

#include "door/door.h"
#include "support/scan_codes.h"

namespace nimb {

Chat::Chat(Door& door)
    : door_(door),
      capture_({door.platform.os, door.Keys, door.Console, door.Dates, door.Caller}),
      line_(
          {door.Keys, door.Out, door.Console, capture_, door.Caller, door.Options, door.Language}),
      split_({door.Keys, door.Out, door.Screen, door.Port, door.SysopKeyTable, door.Caller,
              door.Bbs, door.Notices, door.platform.clock}),
      handshake_({door.Out, door.Port, door.platform.clock, door.Wait}),
      emsi_({handshake_, door.Keys, door.Out, door.Console, door.Screen, door.Port, door.Caller,
             door.Bbs}) {
  // The handler holds a bare this, so the Chat must stay at its address while the key table can
  // call it.
  door_.SysopKeyTable[kScanAltC] = [this] { StartChat(); };
}

bool Chat::ShiftHeld() {
  return (door_.platform.keyboard.ShiftFlags() & (kShiftLeft | kShiftRight)) != 0;
}

void Chat::StartChat() {
  // The Shift keys as they were when the chat was asked for.
  const bool shiftHeld = ShiftHeld();
  DoorState& state = door_.State;
  // A nested call leaves before anything is saved, so the outer chat's saved values stand.
  if (state.InChat) return;
  auto screen = door_.Screen.SaveScreenArea(1, 1, kScreenColumns, kScreenRows);
  door_.Record().WantsChat = 0;
  door_.Status.Redraw();
  door_.Keys.ToneOff();
  // The sysop's hotkeys work during the chat; ALT-C finds InChat set.
  state.HotkeysEnabled = true;
  // Time may already be frozen when the chat starts; the end restores this value instead of simply
  // unfreezing.
  const bool savedFrozen = state.TimeFrozen;
  state.TimeFrozen = true;
  state.InChat = true;
  const std::string activity = door_.platform.console.Activity();
  door_.platform.console.SetActivity("chatting");

  const ChatTerminal terminal = ChatTerminalOf(door_.Caller);
  const std::string nimbChat = door_.platform.os.GetEnv("NimbChat").value_or("");
  const ShortStr external = door_.Bbs.Config.ExternalChatCommand.get();
  const ChatFormChoice choice = ChooseChatForm(terminal, nimbChat, shiftHeld, !external.empty());
  if (choice.runExternal) {
    door_.Commands.RunCommand(external.view());
  } else {
    RunForms(choice, terminal);
  }

  door_.Screen.RestoreScreenArea(std::move(screen));
  door_.Replay.ReplayScreen();
  door_.platform.console.SetActivity(activity);
  // Cleared only after the restore and replay, so an ALT-C handled during them is still refused.
  state.InChat = false;
  state.TimeFrozen = savedFrozen;
}

void Chat::RunForms(ChatFormChoice choice, const ChatTerminal& terminal) {
  for (;;) {
    switch (RunForm(choice)) {
      case ChatEnd::Ended:
        return;
      case ChatEnd::Switch:
        // The mode is kept, so a second switch returns to it: SplitScreen goes to the line chat,
        // then back to SplitScreen.
        choice.screenModeAllowed = !choice.screenModeAllowed;
        break;
      case ChatEnd::CannotStart:
        choice.mode = FallbackMode(terminal);
        break;
    }
  }
}

ChatEnd Chat::RunForm(const ChatFormChoice& choice) {
  // The line chat runs when screen modes are off, whatever the mode says; a mode other than Line
  // or SplitScreen falls through to emsi_.
  if (!choice.screenModeAllowed || choice.mode == ChatMode::Line) return line_.Run();
  if (choice.mode == ChatMode::SplitScreen) return split_.Run();
  return emsi_.Run();
}

}  // namespace nimb
