/*
 * Turns a speaker setting into a working Speaker. MakeSpeaker splits the setting into a kind and
 * an argument, builds the backend of that kind and keeps it only if it reports itself usable. A
 * named backend that fails is replaced by a silent speaker with a note saying why, while an
 * automatic or unknown setting tries several backends in turn. The caller thus gets a speaker
 * object in every case, never null.
 */
#include "platform/posix/speaker_choice.h"

#include <unistd.h>

#include <string>

#include "platform/posix/alsa_speaker.h"
#include "platform/posix/bell_speaker.h"
#include "platform/posix/console_speaker.h"
#include "platform/posix/descriptor_io.h"
#include "platform/posix/wav_speaker.h"
#include "platform/silent_speaker.h"
#include "support/text.h"

namespace nimb {

namespace {

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int year, int month, int day) {
  // January and February count as months 10 and 11 of the year before, so a leap day falls at the
  // end of its year. For 1 January 1970, y is 1969, era 4, yearOfEra 369 and dayOfYear 306, which
  // comes to day 0.
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero; taking off 399 first rounds negative years down, so that
  // yearOfEra stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The function returned holds the clock by reference, so the clock must outlive it. Its values
// move in steps of 10 ms.
std::function<std::uint64_t()> MillisecondsOf(Clock& clock) {
  return [&clock]() -> std::uint64_t {
    const DateTime t = clock.Now();
    const std::int64_t milliseconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400000 +
        ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 +
        static_cast<std::int64_t>(t.hundredths) * 10;
    // A time before 1970 would wrap to a huge unsigned number; it becomes 0.
    return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) : 0;
  };
}

void Say(const SpeakerNote& note, const std::string& line) {
  if (note) {
    note(line);
  } else {
    const std::string text = line + "\n";
    posix_io::WriteAll(STDERR_FILENO, text.data(), text.size());
  }
}

std::unique_ptr<Speaker> SilentBecause(std::string_view setting, const char* reason,
                                       const SpeakerNote& note) {
  Say(note,
      "NIMB_SPEAKER=" + VisibleControls(setting) + ": " + reason + "; the speaker is silent.");
  return std::make_unique<SilentSpeaker>();
}

}  // namespace

std::unique_ptr<Speaker> MakeSpeaker(std::string_view setting, Clock& clock, int terminalFd,
                                     std::function<std::uint64_t()> milliseconds,
                                     const SpeakerNote& note) {
  // Only the first colon splits: "alsa:hw:0" gives the kind "ALSA" and the argument "hw:0", its
  // case kept.
  const std::size_t colon = setting.find(':');
  const std::string kind(UpperCase(setting.substr(0, colon)).view());
  const std::string argument(colon == std::string_view::npos ? std::string_view{}
                                                             : setting.substr(colon + 1));
  if (kind == "OFF") return std::make_unique<SilentSpeaker>();
  // A bare "wav" has no path and falls through to the unknown values.
  if (kind == "WAV" && colon != std::string_view::npos) {
    auto wav = std::make_unique<WavSpeaker>(
        argument, milliseconds ? std::move(milliseconds) : MillisecondsOf(clock));
    if (!wav->Usable()) return SilentBecause(setting, "the file cannot be written", note);
    return wav;
  }
  if (kind == "ALSA") {
    auto alsa = std::make_unique<AlsaSpeaker>(argument.empty() ? "default" : argument);
    if (!alsa->Usable()) return SilentBecause(setting, "no ALSA playback device", note);
    return alsa;
  }
  if (kind == "CONSOLE") {
    auto console = std::make_unique<ConsoleSpeaker>(terminalFd);
    if (!console->Usable()) return SilentBecause(setting, "no console tone", note);
    return console;
  }
  if (kind == "BELL") {
    auto bell = std::make_unique<BellSpeaker>(terminalFd);
    if (!bell->Usable()) return SilentBecause(setting, "no terminal", note);
    return bell;
  }
  if (!kind.empty() && kind != "AUTO") {
    Say(note, "NIMB_SPEAKER=" + VisibleControls(setting) +
                  ": unknown value (known: alsa, alsa:DEVICE, console, bell, wav:PATH, off, "
                  "auto); the door goes on as with auto (the first that works of alsa, console "
                  "and bell).");
  }
  // auto, empty or unknown: the first that works.
  if (auto alsa = std::make_unique<AlsaSpeaker>(); alsa->Usable()) return alsa;
  // A backend that failed is destroyed at the end of its own if, before the next is tried.
  if (auto console = std::make_unique<ConsoleSpeaker>(terminalFd); console->Usable())
    return console;
  if (auto bell = std::make_unique<BellSpeaker>(terminalFd); bell->Usable()) return bell;
  // Unlike a named backend's failure, this is silent without a note.
  return std::make_unique<SilentSpeaker>();
}

}  // namespace nimb
