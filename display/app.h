// The application contract. An application supplies these two functions; the
// library's entry point calls `initialize` once and `frame` whenever no window
// message is waiting.
#pragma once

#include "platform/platform.h"

void initialize();  // The application's start: called once; must call Zorvo.Initialize.
void frame();       // One frame of the application's work, whenever no message waits.

// The library's entry point: starts the application, runs the message loop and
// returns the process exit code (0 after the window closed, -1 after a failed
// start-up). `main` in the zorvo_main target calls it.
int WinMain(platform::HINSTANCE instance, platform::HINSTANCE previous, char* commandLine,
            int showCommand);
