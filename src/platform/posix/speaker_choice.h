// The PC speaker on this machine, chosen by NIMB_SPEAKER: a square wave through ALSA, the Linux
// console's tone, a WAV file of what would be played, the terminal bell, or nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace nimb {

// Hears why a chosen speaker stays silent (a line for the sysop's log reader).
using SpeakerNote = std::function<void(std::string_view line)>;

// The speaker for a NIMB_SPEAKER setting: `alsa` (or `alsa:DEVICE`), `console`, `bell`,
// `wav:PATH`, `off`, or `auto` (also empty or unknown: the first that works of alsa, console,
// bell, else silent), the kinds in any letter case, the device and path as they are. A chosen
// backend that cannot work gives a silent speaker and a line to `note` (stderr when empty); an
// unknown value is named there too. `terminalFd` is the sysop's terminal (-1: none), not taken
// over. `milliseconds` times the WAV file's tones and silences; when empty, the clock's Now() is
// used (hundredths).
std::unique_ptr<Speaker> MakeSpeaker(std::string_view setting, Clock& clock, int terminalFd,
                                     std::function<std::uint64_t()> milliseconds = {},
                                     const SpeakerNote& note = {});

}  // namespace nimb
