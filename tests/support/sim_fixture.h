// A test fixture for code that runs on the platform layer: selects the sim
// backend, resets it to its defaults (1024 x 768 16-bit desktop, 5-6-5 masks,
// no faults, empty script and records) and gives the test a fresh working
// directory of its own, so debug.txt and written files do not collide.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim.h"
#include "tests/support/test_support.h"

namespace testing_support {

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScopedWorkDir workDir_;
};

}  // namespace testing_support
