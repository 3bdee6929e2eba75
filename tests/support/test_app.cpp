/*
 * Forwards the global initialize and frame functions to hooks that a test can install; an unset
 * hook is skipped.
 */
#include "tests/support/test_app.h"

#include "display/app.h"

namespace testing_support {

std::function<void()> initializeHook;
std::function<void()> frameHook;
int frameCalls = 0;

void ResetTestApp() {
  initializeHook = nullptr;
  frameHook = nullptr;
  frameCalls = 0;
}

}  // namespace testing_support

void initialize() {
  if (testing_support::initializeHook) testing_support::initializeHook();
}

void frame() {
  // Counted before the hook runs, so the first call sees 1.
  ++testing_support::frameCalls;
  if (testing_support::frameHook) testing_support::frameHook();
}
