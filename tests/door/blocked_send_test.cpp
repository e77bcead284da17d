// A caller who stops reading: the door's send blocks, and it waits like every other wait. A
// signal and the sysop's hang-up key act at once, the time limit and the inactivity timeout
// once due; other keys wait in the type-ahead, and the record is written back.
#include <gtest/gtest.h>

#include <csignal>

#include "door/send_guard.h"
#include "harness/hotkeys_rig.h"
#include "support/scan_codes.h"

namespace nimb::test {
namespace {

class BlockedSendTest : public ::testing::Test, public HotkeysRig {
 protected:
  // A send to a caller who reads nothing waits as the door's sends do.
  BlockedSendTest() { sim.line.SetBlockedSendCheck(&sending); }

  // Writes until the door ends; fails the test if it never does.
  void WriteForEver(HotkeysRig& d) {
    sim.line.readerStopped = true;
    for (int i = 0; i < 100000; ++i) d.Out.Write(std::string(200, 'x'));
    ADD_FAILURE() << "the door kept writing to a caller who reads nothing";
  }
  ExitInfoRecord OnDisk() { return FromBytes<ExitInfoRecord>(sim.os.ReadFile("RA/EXITINFO.BBS")); }

  SendGuard sending{{Signals, Time, Keys, Wait}};
};

TEST_F(BlockedSendTest, TheHangUpKeyActsWhileTheSendIsBlocked) {
  sim.clock.At(sim.clock.ElapsedMilliseconds() + 5000,
               [&] { sim.keyboard.Type(std::string("\0\x23", 2)); });
  const int code = RunCall([&](HotkeysRig& d) { WriteForEver(d); });
  EXPECT_EQ(code, 0);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 10000u);
  EXPECT_NE(std::find_if(sim.line.calls.begin(), sim.line.calls.end(),
                         [](const std::string& call) { return call.starts_with("dtr 0"); }),
            sim.line.calls.end());
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find("Carrier lost."), std::string::npos);
}

TEST_F(BlockedSendTest, TheTimeLimitEndsTheDoor) {
  board.exitInfo.TimeLeftMinutes = 2;
  const int code = RunCall([&](HotkeysRig& d) {
    d.Inactivity.Handler = nullptr;
    WriteForEver(d);
  });
  EXPECT_EQ(code, 0);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 4u * 60000);
  EXPECT_EQ(OnDisk().MinutesUsedToday, 2);
}

TEST_F(BlockedSendTest, TheInactivityTimeoutEndsTheDoor) {
  board.exitInfo.TimeLeftMinutes = 60;
  const int code = RunCall([&](HotkeysRig& d) { WriteForEver(d); });
  EXPECT_EQ(code, 0);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 7u * 60000);
  EXPECT_NE(sim.os.ReadFile("RA/RA.LOG").find("Keyboard inactivity timeout"), std::string::npos);
}

TEST_F(BlockedSendTest, ASignalEndsTheDoor) {
  sim.clock.At(sim.clock.ElapsedMilliseconds() + 3000, [&] { sim.os.RaiseSignal(SIGTERM); });
  const int code = RunCall([&](HotkeysRig& d) { WriteForEver(d); });
  EXPECT_EQ(code, 0);
  EXPECT_LT(sim.clock.ElapsedMilliseconds(), 6000u);
  EXPECT_EQ(OnDisk().TimeOfCreation.view(), "14:05");
}

// Other keys are not run or lost while the send waits: they come once the caller reads again.
TEST_F(BlockedSendTest, OtherKeysWaitInTheTypeAhead) {
  std::uint64_t hotkeyAt = 0;
  const std::uint64_t start = sim.clock.ElapsedMilliseconds();
  sim.clock.At(start + 1000, [&] { sim.keyboard.Type(std::string("k\0\x22", 3)); });
  sim.clock.At(start + 1500, [&] { sim.line.readerStopped = false; });
  RunCall([&](HotkeysRig& d) {
    d.SysopKeyTable[kScanAltG] = [&] { hotkeyAt = sim.clock.ElapsedMilliseconds(); };
    sim.line.readerStopped = true;
    d.Out.Write(std::string(5000, 'x'));
    EXPECT_EQ(d.Keys.ReadKey(), 'k');
  });
  EXPECT_GE(hotkeyAt, start + 1500);
  EXPECT_EQ(sim.line.sent.size(), 5000u);
}

}  // namespace
}  // namespace nimb::test
