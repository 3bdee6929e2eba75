// Fixture for display tests: the sim desktop, a working directory of the
// test's own, a fresh Zorvo and the settable application, plus helpers that
// read the records the sim keeps.
#pragma once

#include <new>
#include <string>

#include "display/app.h"
#include "core/debug_log.h"
#include "display/windx.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_app.h"

namespace display_test {

namespace sim = platform::sim;

class DisplayTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    ReleaseDisplay();
    SimTest::SetUp();
    FreshDisplay();
  }

  // A new start within one test: a fresh sim desktop and display context.
  static void Restart() {
    ReleaseDisplay();
    sim::Reset();
    FreshDisplay();
  }

  // Releases what an earlier start created (the platform keeps a single
  // primary surface and sound device per process).
  static void ReleaseDisplay() {
    Zorvo.CleanUp();
    if (Zorvo.directSound != nullptr) {
      Zorvo.directSound->Release();
      Zorvo.directSound = nullptr;
    }
  }

  // Each test starts from a just-constructed display context, also when the
  // tests of a program run in one process.
  static void FreshDisplay() {
    Zorvo.~WinDX();
    new (&Zorvo) WinDX();
    testing_support::ResetTestApp();
    debugLog.Open("debug.txt");
  }

  // Runs the entry point with `init` as the application's initialize.
  static int Run(std::function<void()> init) {
    testing_support::initializeHook = std::move(init);
    return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
  }

  // Starts the display directly and expects it ready.
  static void Start(int fullscreen, int xres, int yres) {
    Zorvo.showCommand = platform::SW_SHOWNORMAL;
    Zorvo.Initialize(fullscreen, xres, yres);
    ASSERT_EQ(Zorvo.status, READY);
  }

  static std::string Log() { return testing_support::ReadFile("debug.txt"); }

  static bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
  }

  static int Occurrences(const std::string& haystack, const std::string& needle) {
    int count = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
      ++count;
    }
    return count;
  }
};

}  // namespace display_test
