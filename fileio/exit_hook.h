// The one way the file and image code ends the process after a fatal misuse
// (contradictory open flags, a TIFF file of the wrong version or mode, an
// unsupported save). By default it is std::exit; a program that must observe
// these refusals without ending (a fuzz target, a test harness) installs its
// own handler. The library itself never throws.
#pragma once

namespace fileio {

using ExitHandler = void (*)(int status);  // Ends the process with `status`; must not return.

// Installs `handler` (null restores std::exit) and returns the previous one.
ExitHandler SetExitHandler(ExitHandler handler);

// Calls the installed handler with `status`. Should the handler return,
// std::exit ends the process all the same: a fatal refusal never continues.
[[noreturn]] void Exit(int status);

}  // namespace fileio
