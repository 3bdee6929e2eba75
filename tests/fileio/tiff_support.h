// Shared set-up of the TIFF tests: a work directory that receives the log,
// the sim backend (the reader shows message boxes), and an exit hook that
// turns the reader's fatal refusals into an exception the test can catch.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/debug_log.h"
#include "fileio/exit_hook.h"
#include "platform/sim/sim.h"
#include "tests/support/test_support.h"

namespace tiff_support {

struct Exited {
  int status;
};

inline void ThrowOnExit(int status) {
  throw Exited{status};
}

class TiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::sim::Select());
    platform::sim::Reset();
    debugLog.Open("debug.txt");
    previous_ = fileio::SetExitHandler(ThrowOnExit);
  }
  void TearDown() override {
    fileio::SetExitHandler(previous_);
    debugLog.Close();
  }
  static size_t Boxes() { return platform::sim::MessageBoxes().size(); }

  testing_support::ScopedWorkDir dir;

 private:
  fileio::ExitHandler previous_ = nullptr;
};

using testing_support::Shell;

}  // namespace tiff_support
