// The ends of every run: the colour wave over "PReSS eNTeR" that runs until a key, and the
// credits screen shown for a second before the door ends.
#pragma once

#include <cstdint>
#include <string_view>

namespace nimb {
class Door;
}

namespace zombrel {

struct PagerConfig;

inline constexpr std::string_view kCreditsLine1 = "`f10:\xFE `f3:vORNAX^sET zOMBREL pAGER V1.2b";
inline constexpr std::string_view kCreditsLine2 = "`f10:\xFE `f3:cODED bY pRAXUS & jUN7";

class SignOffScreens {
 public:
  SignOffScreens(nimb::Door& door, const PagerConfig& config) : door_(door), config_(config) {}

  // Runs the wave at the configured place until a key from either side, then SignOff.
  [[noreturn]] void PressEnterWave();
  // The credits, a second's pause, and the end of the door with exit code 0.
  [[noreturn]] void SignOff();

 private:
  void ShowWaveFrame(std::size_t frame);

  nimb::Door& door_;
  const PagerConfig& config_;
};

}  // namespace zombrel
