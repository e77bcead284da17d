// The pager's configuration readers: arbitrary text as DIE_ZOMB.CFG or NOPAGE.DAT, read alone
// and then by a whole pager run (the caller gives no reason). A file that cannot be used is a
// run-time failure inside the door's run, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "door_rig.h"
#include "fuzz_input.h"
#include "pager/pager.h"
#include "pager/pager_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nimb::fuzz::FuzzInput input(data, size);
  const bool noPageList = input.Flag();
  const bool wholeRun = input.Flag();
  const std::string text(input.Rest());
  nimb::fuzz::DoorRig rig;
  if (!noPageList) rig.board.dieZombCfg = text;
  rig.sim.keyboard.Type("\r");
  rig.sim.line.Type("\r\r");
  rig.Run(
      [&](nimb::Door& door) {
        zombrel::PagerFiles files(door);
        files.ReadNoPageList();
        files.ReadPagerConfig();
        if (wholeRun) zombrel::Pager(door).PagerMain();
      },
      [&] {
        if (noPageList) rig.sim.os.WriteFile("DOOR/NOPAGE.DAT", text);
      });
  nimb::fuzz::Require(nimb::fuzz::RanNoProgram(rig.sim), "a configuration started a program");
  return 0;
}
