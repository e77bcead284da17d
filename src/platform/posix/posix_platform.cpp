#include "platform/posix/posix_platform.h"

#include <unistd.h>

#include "platform/headless.h"
#include "platform/posix/merged_keyboard.h"
#include "platform/posix/speaker_choice.h"
#include "platform/posix/tee_screen.h"
#include "platform/posix/tee_speaker.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_presenter.h"
#include "support/text.h"
#include "support/video_buffer.h"

namespace nimb {

namespace {

SysopTerminal::Note DiagnosticsOf(Os& os) {
  return [&os](std::string_view line) { os.WriteDiagnostic(line); };
}

}  // namespace

PosixPlatform::PosixPlatform(const Setup& setup)
    : callerLine_(ChooseCallerLine(setup)),
      charset_(ReadCharset(setup)),
      terminal_(ChooseTerminal()),
      speaker_(MakeSpeaker(os_.GetEnv("NIMB_SPEAKER").value_or("auto"), clock_,
                           terminal_.Descriptor(), {}, DiagnosticsOf(os_))),
      console_(MakeConsole()),
      toldSpeaker_(console_ ? std::make_unique<TeeSpeaker>(*speaker_, *console_) : nullptr),
      screen_(MakeScreen()),
      keyboard_(MakeKeyboard()),
      line_([this](std::string_view name) { return os_.GetEnv(name); },
            [this] { return os_.PendingSignal() != 0; }),
      platform_{os_,
                clock_,
                *screen_,
                *keyboard_,
                toldSpeaker_ ? *toldSpeaker_ : *speaker_,
                line_,
                console_ ? static_cast<AttachableConsole&>(*console_) : Platform::NoConsole()} {
  PosixOs::InstallSignalHandlers();
  if (callerLine_.named) line_.NameLine(*callerLine_.named);
  line_.KnowClosedAtStart(callerLine_.place.ClosedDescriptors());
  line_.SetCharset(charset_);
  os_.SetProgramTerminal(terminal_.Descriptor());
  // A program run with the line kept (*H) inherits the caller's socket or device.
  os_.ShareLineWithPrograms(&line_);
  if (keyboard_->WaitDescriptor() >= 0) clock_.WatchDescriptor(keyboard_->WaitDescriptor());
  // The presenter takes the terminal now, before the keyboard looks at it, so that it is the
  // one that gives it back as it was found; all the above said on stderr stays above it.
  if (terminal_.Present()) screen_->Present(VideoBuffer{}, true);
}

PosixPlatform::~PosixPlatform() = default;

void PosixPlatform::SayWhenLineDefaults() {
  line_.SayWhenLineDefaults(DiagnosticsOf(os_));
}

std::unique_ptr<ConsoleServer> PosixPlatform::MakeConsole() {
  const auto setting = os_.GetEnv("NIMB_CONSOLE_SOCKET");
  if (!setting || setting->empty()) return nullptr;
  return std::make_unique<ConsoleServer>(*setting, geteuid());
}

PosixPlatform::CallerLineChoice PosixPlatform::ChooseCallerLine(const Setup& setup) {
  // What is said while the line is being named waits until it is known whether stderr is on it.
  os_.HoldDiagnostics(true);
  CallerLineChoice choice;
  if (setup.nameLine) choice.named = setup.nameLine(os_);
  if (choice.named) {
    if (choice.named->setting) choice.place = CallerLinePlace::Of(*choice.named->setting);
  } else {
    choice.place =
        CallerLinePlace::OfPorts([this](std::string_view name) { return os_.GetEnv(name); });
  }
  if (choice.place.Uses(STDERR_FILENO)) os_.KeepDiagnosticsOffStderr();
  os_.HoldDiagnostics(false);
  return choice;
}

CallerCharset PosixPlatform::ReadCharset(const Setup& setup) {
  if (setup.charset) return *setup.charset;
  const auto value = os_.GetEnv("NIMB_CHARSET");
  if (!value || value->empty()) return CallerCharset::kCp437;
  if (const auto charset = ParseCallerCharset(*value)) return *charset;
  os_.WriteDiagnostic("NIMB_CHARSET=" + VisibleControls(*value) +
                      ": unknown value (known: cp437, utf-8); the caller's line carries CP437.");
  return CallerCharset::kCp437;
}

SysopTerminal PosixPlatform::ChooseTerminal() {
  const CallerLinePlace& place = callerLine_.place;
  SysopTerminal terminal = SysopTerminal::Choose(os_.GetEnv("NIMB_CONSOLE").value_or("auto"),
                                                 place.OnStandardStreams(), DiagnosticsOf(os_));
  if (!terminal.Present() || !place.Uses(terminal.Descriptor())) return terminal;
  os_.WriteDiagnostic(
      "The sysop's terminal is the caller's line; nothing is drawn there and no keys are read.");
  return {};
}

std::unique_ptr<LocalScreen> PosixPlatform::MakeScreen() {
  if (!console_) return MakeTerminalScreen();
  return std::make_unique<TeeScreen>(MakeTerminalScreen(), *console_);
}

std::unique_ptr<Keyboard> PosixPlatform::MakeKeyboard() {
  if (!console_) return MakeTerminalKeyboard();
  return std::make_unique<MergedKeyboard>(MakeTerminalKeyboard(), *console_);
}

std::unique_ptr<LocalScreen> PosixPlatform::MakeTerminalScreen() {
  if (!terminal_.Present()) {
    os_.CopyDiagnosticsTo(-1);
    return std::make_unique<HeadlessScreen>();
  }
  auto presenter = std::make_unique<TerminalPresenter>(terminal_.OpenAnother());
  // Lines for stderr would land in the middle of the picture: they wait for the terminal.
  if (terminal_.Is(STDERR_FILENO)) {
    os_.CopyDiagnosticsTo(-1);
    presenter->TellWhenDrawing([this](bool drawing) { os_.HoldDiagnostics(drawing); });
  } else {
    // Stderr goes elsewhere: the sysop at the terminal reads the same lines there.
    os_.CopyDiagnosticsTo(terminal_.Descriptor());
    presenter->TellWhenDrawing([this](bool drawing) { os_.HoldTerminalCopies(drawing); });
  }
  return presenter;
}

std::unique_ptr<Keyboard> PosixPlatform::MakeTerminalKeyboard() {
  const auto scrollLockSetting = os_.GetEnv("NIMB_SCROLLLOCK");
  const bool scrollLock = scrollLockSetting && *scrollLockSetting == "1";
  // The sysop types on the terminal the local screen is drawn on.
  if (terminal_.Present()) {
    return std::make_unique<TerminalKeyboard>(terminal_.OpenAnother(), scrollLock);
  }
  return std::make_unique<NoKeyboard>(scrollLock ? kScrollLock : 0);
}

}  // namespace nimb
