// A settable application for tests: links the application's `initialize` and
// `frame` to hooks, so a test can run WinMain with any application behaviour.
// Link the zorvo_test_app library; set the hooks before calling WinMain.
#pragma once

#include <functional>

namespace testing_support {

// Called by `initialize()`; when empty, initialize does nothing.
extern std::function<void()> initializeHook;
// Called by `frame()`; when empty, frame does nothing.
extern std::function<void()> frameHook;
// Number of times `frame()` has run.
extern int frameCalls;

// Empties both hooks and zeroes the frame count.
void ResetTestApp();

}  // namespace testing_support
