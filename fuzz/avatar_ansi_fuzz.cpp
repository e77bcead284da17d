// The local interpreters of the caller's terminal codes: every byte through AvatarFilter, what
// it passes on and what a pattern repeat expands to through AnsiLocal, as the output device
// chains them. The local screen is checked to keep its cursor inside it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/headless.h"
#include "support/video_buffer.h"
#include "terminal/console_emulator.h"
#include "terminal/local_emulation.h"
#include "terminal/terminal_state.h"

namespace {

// A repeat may hold another; the output device bounds the nesting and what the repeats of one
// write expand to, and so does this chain.
constexpr int kRepeatDepth = 4;
constexpr std::size_t kRepeatBudget = 64 * 1024;

void Feed(nimb::AvatarFilter& avatar, nimb::AnsiLocal& ansi, std::string_view bytes, int depth,
          std::size_t& budget) {
  for (const char c : bytes) {
    std::string toCaller;
    std::string rewrite;
    const nimb::ShortStr passed = avatar.Feed(static_cast<std::uint8_t>(c), toCaller, rewrite);
    ansi.Feed(std::string_view(passed.data(), passed.size()));
    if (rewrite.empty() || depth >= kRepeatDepth || rewrite.size() > budget) continue;
    budget -= rewrite.size();
    Feed(avatar, ansi, rewrite, depth + 1, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  nimb::VideoBuffer video;
  nimb::HeadlessScreen screen;
  nimb::ConsoleEmulator console(video, screen);
  nimb::TerminalState state;
  if (input.Flag()) state.StatusLineMode = 0;
  nimb::AvatarFilter avatar(console, state);
  nimb::AnsiLocal ansi(console, state);
  while (!input.Empty()) {
    std::size_t budget = kRepeatBudget;
    Feed(avatar, ansi, input.Piece(), 0, budget);
    if (input.Byte() == 0xFF) avatar.DropUnfinished();
    nimb::fuzz::Require(video.CursorColumn() >= 0 && video.CursorColumn() < nimb::kScreenColumns,
                        "cursor column off the screen");
    nimb::fuzz::Require(video.CursorRow() >= 0 && video.CursorRow() < nimb::kScreenRows,
                        "cursor row off the screen");
  }
  return 0;
}
