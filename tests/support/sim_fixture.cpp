/*
 * Selects the simulated platform for each test and resets it both before and after.
 */
#include "tests/support/sim_fixture.h"

namespace testing_support {

void SimTest::SetUp() {
  ASSERT_TRUE(platform::sim::Select()) << "another backend was already in use";
  platform::sim::Reset();
}

void SimTest::TearDown() {
  platform::sim::Reset();
}

}  // namespace testing_support
