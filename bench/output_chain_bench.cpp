// The whole output chain (device, AVATAR collector, send to the caller, local ANSI) in bytes per
// second, beside libvterm parsing the same bytes into an 80 x 25 screen; the same chain for a
// UTF-8 caller, whose line translates what goes out, and that translation alone.
//
//   output_chain_bench                      Google Benchmark run
//   output_chain_bench --chain FILE|-gen    one pass of the chain over the input, for callgrind
//   output_chain_bench --chain-utf8 ...     the same for a UTF-8 caller
#include <benchmark/benchmark.h>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "door/door.h"
#include "platform/caller_charset.h"
#include "platform/headless.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_os.h"

namespace {

using namespace nimb;

// A line that takes everything and keeps nothing: the cost of the wire is not measured.
class DiscardingLine final : public SerialDriver {
 public:
  std::uint16_t Init(int) override {
    Refresh();
    return kFossilSignature;
  }
  void Deinit() override {}
  std::uint8_t Receive() override { return 0; }
  void SetDtr(bool) override {}
  void PurgeOutput() override { DropQueued(); }
  void Break(bool) override {}
  std::size_t written = 0;
  // For a UTF-8 caller: the translation the POSIX line makes before it writes.
  std::optional<Utf8CallerOutput> utf8;

 protected:
  std::uint16_t ReadStatus() override { return kStatusCarrier | kStatusOutputEmpty; }
  bool WaitUntilSent() override { return true; }
  void WriteOut(const std::uint8_t* bytes, std::size_t n) override {
    written += utf8 ? utf8->Translate(bytes, n).size() : n;
  }
};

struct Chain {
  SimOs os;
  SimClock clock;
  HeadlessScreen screen;
  NoKeyboard keyboard;
  SilentSpeaker speaker;
  DiscardingLine line;
  Platform platform{os, clock, screen, keyboard, speaker, line};
  Door door{platform};

  explicit Chain(bool utf8Caller = false) {
    if (utf8Caller) line.utf8.emplace();
    // Art files hold control bytes that the board's codes would act on (Ctrl-A waits for
    // Enter): the chain passes them as text here, with the backtick codes still looked at.
    door.Options.ControlCodesOn = false;
    door.Record().TimeLeftMinutes = 1000;
    door.Keys.InactivityHandler = nullptr;
    door.State.DoorStarted = true;
    door.Caller.AnsiEnabled = true;
    door.Port.SetPortIndex(0);
    door.Port.InitPort();
    door.Out.Install(door.Device);
  }
  void Write(std::string_view text) {
    door.Out.Write(text);
    door.Port.Flush();
  }
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The art of the tests: our own fixtures, always there, and the corpus of other people's art
// when it is (read where it lies).
std::string ArtText() {
  std::string all;
  std::vector<std::filesystem::path> files;
  for (const auto& dir :
       {std::filesystem::path(ART_FIXTURES_DIR), std::filesystem::path(CORPUS_DIR) / "ansi"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
      const auto ext = entry.path().extension().string();
      if (ext == ".ans" || ext == ".ANS" || ext == ".asc" || ext == ".ASC")
        files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string text = Slurp(file);
    if (auto eof = text.find('\x1A'); eof != std::string::npos) text.resize(eof);
    all += text;
  }
  return all;
}

// ANSI art as boards send it: colour changes, cursor moves, block characters, line ends.
std::string GeneratedAnsi(std::size_t size) {
  std::string text;
  unsigned seed = 1;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  while (text.size() < size) {
    switch (next() % 8) {
      case 0:
        text +=
            "\x1B[" + std::to_string(30 + next() % 8) + ";" + std::to_string(40 + next() % 8) + "m";
        break;
      case 1:
        text += "\x1B[1;" + std::to_string(30 + next() % 8) + "m";
        break;
      case 2:
        text +=
            "\x1B[" + std::to_string(1 + next() % 24) + ";" + std::to_string(1 + next() % 79) + "H";
        break;
      case 3:
        text += "\r\n";
        break;
      default: {
        const char blocks[] = "\xDB\xDC\xDF\xB0\xB1\xB2 abcdefghij";
        for (unsigned i = 0, n = 4 + next() % 20; i < n; ++i)
          text += blocks[next() % (sizeof blocks - 1)];
      }
    }
  }
  return text;
}

std::string PlainText(std::size_t size) {
  std::string text;
  const std::string line =
      "The quick brown fox jumps over the lazy dog, and the sysop answers the page.\r\n";
  while (text.size() < size) text += line;
  return text;
}

const std::string& Input(int which) {
  static const std::string corpus = ArtText();
  static const std::string ansi = GeneratedAnsi(1 << 20);
  static const std::string plain = PlainText(1 << 20);
  return which == 0 ? corpus : which == 1 ? ansi : plain;
}

void BM_OutputChain(benchmark::State& state) {
  const std::string& input = Input(static_cast<int>(state.range(0)));
  Chain chain;
  for (auto _ : state) chain.Write(input);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_OutputChainUtf8(benchmark::State& state) {
  const std::string& input = Input(static_cast<int>(state.range(0)));
  Chain chain(true);
  for (auto _ : state) chain.Write(input);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// The translation for a UTF-8 caller alone, over what the chain sends.
void BM_Utf8Translation(benchmark::State& state) {
  const std::string& input = Input(static_cast<int>(state.range(0)));
  Utf8CallerOutput output;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  for (auto _ : state) {
    // In the line's pieces: the driver writes out what it collected, 4096 bytes at most.
    for (std::size_t at = 0; at < input.size(); at += 4096) {
      benchmark::DoNotOptimize(
          output.Translate(bytes + at, std::min<std::size_t>(4096, input.size() - at)));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_Libvterm(benchmark::State& state) {
  const std::string& input = Input(static_cast<int>(state.range(0)));
  VTerm* vt = vterm_new(25, 80);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) vterm_input_write(vt, input.data(), input.size());
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

// 0 the art (fixtures and corpus), 1 generated ANSI art, 2 plain text.
BENCHMARK(BM_OutputChain)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_OutputChainUtf8)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Utf8Translation)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Libvterm)->Arg(0)->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv) {
  const bool utf8 = argc == 3 && std::strcmp(argv[1], "--chain-utf8") == 0;
  if (argc == 3 && (std::strcmp(argv[1], "--chain") == 0 || utf8)) {
    const std::string which = argv[2];
    const std::string input = which == "-gen-ansi"    ? GeneratedAnsi(1 << 20)
                              : which == "-gen-plain" ? PlainText(1 << 20)
                              : which == "-corpus"    ? ArtText()
                              : which == "-none"      ? std::string()
                                                      : Slurp(which);
    Chain chain(utf8);
    chain.Write(input);
    std::cout << input.size() << " bytes\n";
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
