// The node's lock: one holder at a time, let go and taken back, a lock file a killed door left
// is no lock, and a lock file that cannot be made lets the door run without one.
#include "board/node_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/sim/sim_os.h"

namespace nimb::test {
namespace {

namespace fs = std::filesystem;

TEST(NodeLockTest, OneDoorHoldsTheNodeUntilItLetsGo) {
  SimOs os;
  fs::create_directories(os.Root() + "/NODE1");
  NodeLock first(os);
  NodeLock second(os);
  ASSERT_EQ(first.Take("C:\\NODE1\\"), NodeLock::Outcome::kHeld) << first.Problem();
  EXPECT_EQ(os.ReadFile("NODE1/NIMBNODE.LCK"), "4242\r\n");
  EXPECT_EQ(second.Take("C:\\NODE1\\"), NodeLock::Outcome::kHeldElsewhere);
  EXPECT_EQ(second.Problem(), "NIMBNODE.LCK in " + os.Root() +
                                  "/NODE1: locked by process 4242, a door that runs on this "
                                  "node; this door does not start beside it, which would lose a "
                                  "caller's record [C:\\NODE1\\NIMBNODE.LCK]");
  EXPECT_EQ(os.ReadFile("NODE1/NIMBNODE.LCK"), "4242\r\n") << "the holder's file was touched";
  first.Release();
  EXPECT_FALSE(os.Exists("NODE1/NIMBNODE.LCK"));
  EXPECT_EQ(second.TakeBack(), NodeLock::Outcome::kHeld) << second.Problem();
}

// What a door finds where the node's lock goes, and what it does: a file left by a door that
// was killed is no lock, and a lock file that cannot be made lets the door run without it.
TEST(NodeLockTest, WhatTheDoorFindsBesideTheNodesFiles) {
  const struct {
    const char* what;
    std::function<void(SimOs&)> make;
    NodeLock::Outcome outcome;
    const char* problem;
  } cases[] = {
      {"nothing", [](SimOs&) {}, NodeLock::Outcome::kHeld, ""},
      {"a killed door's file", [](SimOs& os) { os.WriteFile("NODE1/NIMBNODE.LCK", "999\r\n"); },
       NodeLock::Outcome::kHeld, ""},
      {"a directory in its place",
       [](SimOs& os) { fs::create_directories(os.Root() + "/NODE1/NIMBNODE.LCK"); },
       NodeLock::Outcome::kUnguarded, "permission denied, a directory, or locked by another node"},
      {"no node directory", [](SimOs& os) { fs::remove_all(os.Root() + "/NODE1"); },
       NodeLock::Outcome::kUnguarded, "no such directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SimOs os;
    fs::create_directories(os.Root() + "/NODE1");
    c.make(os);
    NodeLock lock(os);
    EXPECT_EQ(lock.Take("C:\\NODE1\\"), c.outcome);
    if (c.outcome == NodeLock::Outcome::kHeld) {
      EXPECT_EQ(os.ReadFile("NODE1/NIMBNODE.LCK"), "4242\r\n");
      EXPECT_EQ(lock.Problem(), "");
    } else {
      EXPECT_TRUE(
          lock.Problem().starts_with("NIMBNODE.LCK in " + os.Root() + "/NODE1: " + c.problem))
          << lock.Problem();
      EXPECT_NE(lock.Problem().find("a second door on this node is not kept away"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace nimb::test
