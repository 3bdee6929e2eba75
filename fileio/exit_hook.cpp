/*
 * Keeps one process-wide handler pointer that Exit reads on every call, so a swap affects all
 * later refusals.
 */
#include "fileio/exit_hook.h"

#include <cstdlib>

namespace fileio {

namespace {
ExitHandler exitHandler = nullptr;
}  // namespace

ExitHandler SetExitHandler(ExitHandler handler) {
  ExitHandler previous = exitHandler;
  exitHandler = handler;
  return previous;
}

void Exit(int status) {
  if (exitHandler != nullptr) exitHandler(status);
  std::exit(status);
}

}  // namespace fileio
