// The caller's line as the door uses it: no port, local mode, the carrier before every byte,
// the purge's break.
#include "terminal/comm_port.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_line.h"
#include "platform/sim/sim_os.h"
#include "platform/waits.h"

namespace nimb::test {
namespace {

// Plain delays on the simulated clock, recorded.
struct RecordedWaits final : Waits {
  explicit RecordedWaits(SimClock& c) : clock(c) {}
  // Idle moves the clock but leaves no record, so the list holds just the pauses made through
  // Delay.
  void Idle(std::uint32_t ms) override { clock.Advance(ms); }
  void Delay(std::uint32_t ms) override {
    delays.push_back(ms);
    clock.Advance(ms);
  }
  SimClock& clock;
  std::vector<std::uint32_t> delays;
};

struct CommPortFixture : ::testing::Test {
  SimOs os;
  SimClock clock;
  // The line, the waits and the port are built from members declared above them, so this order
  // matters: clock and os must exist before port takes its references.
  SimLine line{&clock};
  RecordedWaits waits{clock};
  std::vector<std::uint32_t>& delays = waits.delays;
  CommPort port{line, os, waits};
};

TEST_F(CommPortFixture, LocalPortDoesNothingAndAsksNothing) {
  ASSERT_FALSE(port.HasPort());
  EXPECT_TRUE(port.InitPort());
  EXPECT_FALSE(port.CarrierPresent());
  EXPECT_FALSE(port.ByteWaiting());
  EXPECT_EQ(port.ReceiveByte(), 0);
  EXPECT_EQ(port.PortStatus(), 0);
  port.SendText("hello");
  port.SendByte('x');
  port.PurgeOutput();
  port.SetDtr(false);
  port.WaitOutputDrained();
  port.DeinitPort();
  port.Flush();
  // The line records the calls it gets, so an empty list shows that none of the methods above
  // reached it, not merely that no bytes went out.
  EXPECT_TRUE(line.calls.empty());
  EXPECT_TRUE(line.sent.empty());
}

// LocalMode holds back the output while the port stays open, so the carrier and the status are
// still read from the line.
TEST_F(CommPortFixture, LocalModeSendsNothingButStillAsksTheDriver) {
  port.SetPortIndex(0);
  ASSERT_TRUE(port.InitPort());
  port.LocalMode = true;
  port.SendText("hello");
  port.Flush();
  EXPECT_TRUE(line.sent.empty());
  EXPECT_TRUE(port.CarrierPresent());
  EXPECT_NE(port.PortStatus() & kStatusCarrier, 0);
}

TEST_F(CommPortFixture, SendsWhileTheCarrierIsThereAndDropsAfter) {
  port.SetPortIndex(1);
  ASSERT_TRUE(port.InitPort());
  EXPECT_EQ(line.initPort, 1);
  port.SendText("abc");
  port.SendByte('\xFF');
  port.Flush();
  EXPECT_EQ(line.sent, "abc\xFF");
  line.DropCarrier();
  // Flush must return although this text can no longer go out; the line keeps just the four bytes
  // sent before the carrier went.
  port.SendText(std::string(10000, 'x'));
  port.Flush();
  EXPECT_EQ(line.sent, "abc\xFF");
  EXPECT_FALSE(port.CarrierPresent());
  port.WaitOutputDrained();  // returns: no carrier
}

TEST_F(CommPortFixture, ReceivesWhatTheCallerTyped) {
  port.SetPortIndex(0);
  ASSERT_TRUE(port.InitPort());
  line.Type("hi");
  line.Refresh();  // the line looks at what has arrived
  ASSERT_TRUE(port.ByteWaiting());
  EXPECT_EQ(port.ReceiveByte(), 'h');
  EXPECT_EQ(port.ReceiveByte(), 'i');
  EXPECT_FALSE(port.ByteWaiting());
}

TEST_F(CommPortFixture, PurgeWithoutBreakIsOneCall) {
  port.SetPortIndex(0);
  ASSERT_TRUE(port.InitPort());
  line.calls.clear();
  port.PurgeOutput();
  // The number after the @ is the simulated time in milliseconds. Nothing has moved the clock yet,
  // so the purge stands at 0.
  EXPECT_EQ(line.calls, std::vector<std::string>{"purge@0"});
  EXPECT_TRUE(delays.empty());
}

TEST_F(CommPortFixture, PurgeWithBreakHoldsItAndPausesAfter) {
  port.SetPortIndex(0);
  port.SendBreak = true;
  ASSERT_TRUE(port.InitPort());
  line.calls.clear();
  port.SendText("queued, never sent");
  port.PurgeOutput();
  port.Flush();
  EXPECT_EQ(line.calls, (std::vector<std::string>{"purge@0", "break on@0", "break off@250"}));
  // The break is held from 0 to 250 ms and another 250 ms pass after it ends, which makes 500.
  EXPECT_EQ(clock.ElapsedMilliseconds(), 500u);
  EXPECT_TRUE(line.sent.empty());
}

TEST_F(CommPortFixture, SignalMeansNoCarrier) {
  port.SetPortIndex(0);
  ASSERT_TRUE(port.InitPort());
  // The line itself still has its carrier here. The signal alone makes the port report none, and
  // the text is dropped just as after a hang-up.
  os.RaiseSignal(SIGTERM);
  EXPECT_FALSE(port.CarrierPresent());
  port.SendText("lost");
  port.Flush();
  EXPECT_TRUE(line.sent.empty());
  port.WaitOutputDrained();
}

}  // namespace
}  // namespace nimb::test
