// The whole output chain (device, AVATAR collector, markup filter, send to the caller, local
// ANSI) fed as the screen display feeds it: the input in pieces cut at every 128-byte offset,
// each one write. Beside it libvterm parses the same pieces into an 80 x 25 screen.
//
//   output_chain_bench [--size MB] [--runs N]
//       what each input holds (colour changes, cursor moves and clears per KB, the share of high
//       CP437 glyphs), then one pass of each through the chain and through libvterm, N times:
//       bytes per second of each (medians) and how many times faster the chain is (the median
//       of the runs' ratios)
//   output_chain_bench --feed ansi|editor|corpus|plain|colour|FILE [--size MB] [--piece N]
//       [--stop-keys]
//       one pass through the chain for callgrind, in pieces of N bytes (128 unless given), with
//       the display's stop keys set or not; FeedChain is the chain's own cost, so count with
//       --toggle-collect='*FeedChain*'. Prints the input's size.
//   --utf8 with either: the caller takes UTF-8, so the line translates what goes out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
#include <vterm.h>
}

#include "bench_inputs.h"
#include "bench_process.h"
#include "door/door.h"
#include "platform/caller_charset.h"
#include "platform/headless.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_os.h"

namespace {

using namespace nimb;
using bench::Median;

constexpr std::size_t kDisplayPiece = 128;
constexpr std::size_t kMegabyte = 1 << 20;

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

// A started door with an ANSI caller on a line that discards, its clock standing still.
struct Chain {
  SimOs os;
  SimClock clock;
  HeadlessScreen screen;
  NoKeyboard keyboard;
  SilentSpeaker speaker;
  DiscardingLine line;
  Platform platform{os, clock, screen, keyboard, speaker, line};
  Door door{platform};

  explicit Chain(bool utf8Caller) {
    if (utf8Caller) line.utf8.emplace();
    // Art files hold control bytes that the board's codes would act on (Ctrl-A waits for
    // Enter): the chain passes them as text here, with the backtick codes still looked at.
    door.Options.ControlCodesOn = false;
    door.Record().TimeLeftMinutes = 1000;
    door.Inactivity.Handler = nullptr;
    door.State.DoorStarted = true;
    door.Caller.AnsiEnabled = true;
    door.Port.SetPortIndex(0);
    door.Port.InitPort();
    door.Out.Install(door.Device);
  }
};

// The chain's own work: the input written in pieces as the display writes them, then what the
// line collected written out.
[[gnu::noinline]] void FeedChain(Chain& chain, std::string_view input, std::size_t piece) {
  for (std::size_t at = 0; at < input.size(); at += piece) {
    chain.door.Out.Write(input.substr(at, piece));
  }
  chain.door.Port.Flush();
}

void FeedLibvterm(VTerm* vt, std::string_view input, std::size_t piece) {
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::string_view part = input.substr(at, piece);
    vterm_input_write(vt, part.data(), part.size());
  }
}

// The inputs timed: the art kinds, colour-dense art and plain text.
constexpr const char* kInputs[] = {"ansi", "editor", "colour", "corpus", "plain"};

std::string BenchInput(std::string_view name, std::size_t size) {
  if (std::string art = bench::ArtOfKind(name, size, CORPUS_DIR); !art.empty()) return art;
  if (name == "plain") return bench::PlainText(size);
  if (name == "colour") return bench::ColourDense(size);
  return bench::Slurp(std::string(name));
}

template <typename F>
double Seconds(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass of the chain and one of libvterm per run, in turn, so that a drift of the machine's
// speed reaches both; the ratio is taken run by run.
void TimeInput(std::string_view name, std::size_t size, int runs, bool utf8) {
  const std::string input = BenchInput(name, size);
  if (input.empty()) {
    std::printf("%-7s not there (the corpus is read from %s)\n", std::string(name).c_str(),
                CORPUS_DIR);
    return;
  }
  Chain chain(utf8);
  VTerm* vt = vterm_new(25, 80);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  FeedChain(chain, input, kDisplayPiece);  // warm-up
  FeedLibvterm(vt, input, kDisplayPiece);
  std::vector<double> chainSeconds;
  std::vector<double> vtermSeconds;
  std::vector<double> ratios;
  for (int run = 0; run < runs; ++run) {
    chainSeconds.push_back(Seconds([&] { FeedChain(chain, input, kDisplayPiece); }));
    vtermSeconds.push_back(Seconds([&] { FeedLibvterm(vt, input, kDisplayPiece); }));
    ratios.push_back(vtermSeconds.back() / chainSeconds.back());
  }
  vterm_free(vt);
  const double megabytes = static_cast<double>(input.size()) / kMegabyte;
  std::printf("%-7s %6.1f MB  chain %8.1f MB/s  libvterm %7.1f MB/s  chain/libvterm %5.2fx\n",
              std::string(name).c_str(), megabytes, megabytes / Median(chainSeconds),
              megabytes / Median(vtermSeconds), Median(ratios));
}

struct Options {
  std::string feed;
  std::size_t size = 20 * kMegabyte;
  std::size_t piece = kDisplayPiece;
  bool stopKeys = false;
  bool utf8 = false;
  int runs = 5;
};

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--feed" && hasValue) {
      options.feed = argv[++i];
    } else if (arg == "--size" && hasValue) {
      options.size = static_cast<std::size_t>(std::atof(argv[++i]) * kMegabyte);
    } else if (arg == "--piece" && hasValue) {
      options.piece = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--runs" && hasValue) {
      options.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--stop-keys") {
      options.stopKeys = true;
    } else if (arg == "--utf8") {
      options.utf8 = true;
    } else {
      std::fprintf(stderr, "output_chain_bench: unknown argument %s\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) return 2;
  if (!options.feed.empty()) {
    const std::string input = BenchInput(options.feed, options.size);
    Chain chain(options.utf8);
    // The stop keys of a display: every byte is then looked at for one.
    if (options.stopKeys) chain.door.Keys.SetStopKeys("sS");
    FeedChain(chain, input, options.piece);
    std::printf("%zu bytes\n", input.size());
    return 0;
  }
  std::printf("what the inputs hold (the first MB of each):\n");
  for (const char* name : kInputs) {
    std::printf(
        "  %s\n",
        bench::DescribeDensity(name, bench::DensityOf(BenchInput(name, kMegabyte))).c_str());
  }
  std::printf("one pass of %d runs each, %zu-byte writes%s, medians:\n", options.runs,
              kDisplayPiece, options.utf8 ? ", a UTF-8 caller" : "");
  for (const char* name : kInputs) TimeInput(name, options.size, options.runs, options.utf8);
  return 0;
}
