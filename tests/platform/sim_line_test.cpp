// The simulated caller's line answers from what it saw at its last look, as the real lines do:
// what the caller types or a hang-up shows only from the next look on.
#include "platform/sim/sim_line.h"

#include <gtest/gtest.h>

#include <string>

#include "harness/call_rig.h"
#include "platform/sim/sim_clock.h"

namespace nimb {
namespace {

class SimLineLooks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(line_.Init(0), kFossilSignature); }

  bool DataWaiting() { return (line_.Status() & kStatusDataWaiting) != 0; }
  bool Carrier() { return (line_.Status() & kStatusCarrier) != 0; }

  SimLine line_;
};

TEST_F(SimLineLooks, TypedBytesShowFromTheNextLookOn) {
  line_.Type("ab");
  EXPECT_FALSE(DataWaiting()) << "not looked at since";
  line_.Refresh();
  ASSERT_TRUE(DataWaiting());
  EXPECT_EQ(line_.Receive(), 'a');
  EXPECT_TRUE(DataWaiting());
  EXPECT_EQ(line_.Receive(), 'b');
  EXPECT_FALSE(DataWaiting()) << "the last byte read empties it at once";
  EXPECT_EQ(line_.Unread(), 0u);
}

TEST_F(SimLineLooks, AReceiveThatEmptiesTheQueueTakesInWhatHasArrived) {
  line_.Type("a");
  line_.Refresh();
  line_.Type("b");
  EXPECT_EQ(line_.Receive(), 'a');
  EXPECT_TRUE(DataWaiting());
  EXPECT_EQ(line_.Receive(), 'b');
  EXPECT_FALSE(DataWaiting());
}

TEST_F(SimLineLooks, AHangUpShowsFromTheNextLookOn) {
  line_.Refresh();
  line_.DropCarrier();
  EXPECT_TRUE(Carrier()) << "not looked at since";
  line_.Refresh();
  EXPECT_FALSE(Carrier());
}

TEST_F(SimLineLooks, EverySoManyStatusRequestsAreALook) {
  line_.Refresh();
  line_.Type("z");
  int requests = 0;
  while (!DataWaiting() && requests < 1000) ++requests;
  EXPECT_GT(requests, 0);
  EXPECT_LT(requests, 1000) << "the line never looked again";
}

// A cursor key from a slow caller: ESC, then "[A" 15 ms later (2400 bps). The door's check for
// the rest of an escape sequence waits in plain delays; each looks at the line again, so the
// bytes are one key.
TEST(SimLineDoor, ACursorKeyWhoseBytesArriveApartIsStillACursorKey) {
  test::CallRig t(test::CallerMode::Ansi);
  std::string keys;
  t.RunCall([&](test::CallRig& d) {
    t.sim.line.Type("\x1B");
    t.sim.line.Refresh();
    const auto now = t.sim.clock.ElapsedMilliseconds();
    t.sim.clock.At(now + 15, [&] { t.sim.line.Type("[A"); });
    keys += static_cast<char>(d.Keys.ReadKey());
    keys += static_cast<char>(d.Keys.ReadKey());
  });
  EXPECT_EQ(keys, std::string("\0H", 2)) << "Up";
}

}  // namespace
}  // namespace nimb
