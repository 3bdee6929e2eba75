// The entry point's steps, for hosts that run the frame loop themselves (the
// browser calls one pass per animation frame). WinMain is StartApplication
// followed by RunLoopPass until it returns false; a host that runs the passes
// sees the same order: `initialize` once, then the waiting messages first and
// `frame` when none waits.
#pragma once

#include "platform/platform.h"

// Stores the instance and show command in Zorvo and calls `initialize`. A
// start-up that did not reach READY is reported (a message box and a log
// entry) and gives false: the process should end with -1.
bool StartApplication(platform::HINSTANCE instance, int showCommand);

// One pass of the loop: takes and dispatches every waiting message, then runs
// one frame. When the quit message arrives it cleans the display up, stores
// the quit code in `exitCode` and returns false (no frame runs then).
bool RunLoopPass(int* exitCode);
