// Helpers for the math tests: a working directory with a freshly opened debug
// log, and the allocation failure switch reset after every test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "core/debug_log.h"
#include "math/matrix_internal.h"
#include "tests/support/test_support.h"

class MathLogTest : public ::testing::Test {
 protected:
  void SetUp() override { debugLog.Open("debug.txt"); }
  void TearDown() override { matrix_internal::FailAllocationsAfter(-1); }

  // Empties the log.
  void ClearLog() { debugLog.Open("debug.txt"); }
  std::string Log() const { return testing_support::ReadFile("debug.txt"); }

  // The log text that the given messages leave, each written with an empty
  // extra text (the message, then two spaces).
  static std::string Entries(std::initializer_list<const char*> messages) {
    std::string text;
    for (const char* m : messages) text += std::string(m) + "  ";
    return text;
  }

  testing_support::ScopedWorkDir workDir;
};
