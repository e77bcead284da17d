/*
 * Hands each acting code to the key input, the caller's port or the screen control; no state is
 * kept between calls.
 */
#include "markup/control_codes.h"

#include "support/text.h"
#include "terminal/comm_port.h"
#include "terminal/console_emulator.h"
#include "terminal/key_input.h"
#include "terminal/screen_control.h"

namespace nimb {

namespace {

constexpr std::uint16_t kPauseMilliseconds = 1000;

}  // namespace

void ControlCodes::WaitForEnter() {
  parts_.keys.WaitForKey("\r");
}

void ControlCodes::Bell() {
  parts_.port.SendByte(7);
}

void ControlCodes::ClearScreen() {
  parts_.screen.ClearScreen();
}

void ControlCodes::Pause() {
  parts_.keys.Pause(kPauseMilliseconds);
}

void ControlCodes::Colour(std::string_view hexDigits) {
  // SyncColour takes no argument, so the new attribute has to stand in the console before the
  // call.
  parts_.console.TextAttr = HexToByte(hexDigits);
  parts_.screen.SyncColour();
}

void ControlCodes::HangUp() {
  if (!parts_.port.LocalMode) parts_.port.SetDtr(false);
}

void ControlCodes::ClearToEndOfLine() {
  parts_.screen.ClearToEol();
}

}  // namespace nimb
