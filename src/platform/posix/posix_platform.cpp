#include "platform/posix/posix_platform.h"

#include <unistd.h>

#include "platform/headless.h"
#include "platform/posix/merged_keyboard.h"
#include "platform/posix/speaker_choice.h"
#include "platform/posix/tee_screen.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_presenter.h"
#include "support/video_buffer.h"

namespace nimb {

namespace {

// The COM ports a board's drop file can name.
constexpr int kPorts = 8;

SysopTerminal::Note DiagnosticsOf(Os& os) {
  return [&os](std::string_view line) { os.WriteDiagnostic(line); };
}

}  // namespace

bool CallerOnStdio(Os& os) {
  for (int port = 0; port < kPorts; ++port) {
    const auto value = os.GetEnv(LineVariable(port));
    const auto setting = value ? ParseLineSetting(*value) : std::nullopt;
    if (setting && setting->kind == LineKind::kStdio) return true;
  }
  return false;
}

PosixPlatform::PosixPlatform()
    : terminal_(SysopTerminal::Choose(os_.GetEnv("NIMB_CONSOLE").value_or("auto"),
                                      CallerOnStdio(os_), DiagnosticsOf(os_))),
      speaker_(MakeSpeaker(os_.GetEnv("NIMB_SPEAKER").value_or("auto"), clock_,
                           terminal_.Descriptor(), {}, DiagnosticsOf(os_))),
      console_(MakeConsole()),
      screen_(MakeScreen()),
      keyboard_(MakeKeyboard()),
      line_([this](std::string_view name) { return os_.GetEnv(name); },
            [this] { return os_.PendingSignal() != 0; }),
      platform_{os_,
                clock_,
                *screen_,
                *keyboard_,
                *speaker_,
                line_,
                console_ ? static_cast<AttachableConsole&>(*console_) : Platform::NoConsole()} {
  PosixOs::InstallSignalHandlers();
  os_.SetProgramTerminal(terminal_.Descriptor());
  // A program run with the line kept (*H) inherits the caller's socket or device.
  os_.ShareLineWithPrograms(&line_);
  if (keyboard_->WaitDescriptor() >= 0) clock_.WatchDescriptor(keyboard_->WaitDescriptor());
  // The presenter takes the terminal now, before the keyboard looks at it, so that it is the
  // one that gives it back as it was found; all the above said on stderr stays above it.
  if (terminal_.Present()) screen_->Present(VideoBuffer{}, true);
}

PosixPlatform::~PosixPlatform() = default;

std::unique_ptr<ConsoleServer> PosixPlatform::MakeConsole() {
  const auto setting = os_.GetEnv("NIMB_CONSOLE_SOCKET");
  if (!setting || setting->empty()) return nullptr;
  return std::make_unique<ConsoleServer>(*setting, geteuid());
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
  if (!terminal_.Present()) return std::make_unique<HeadlessScreen>();
  auto presenter = std::make_unique<TerminalPresenter>(terminal_.OpenAnother());
  // Lines for stderr would land in the middle of the picture: they wait for the terminal.
  if (terminal_.Is(STDERR_FILENO)) {
    presenter->TellWhenDrawing([this](bool drawing) { os_.HoldDiagnostics(drawing); });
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
