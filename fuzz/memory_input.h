// The fuzz input as a file that lives in memory and is opened by name like
// any other, for the readers that take a path; and the quiet start of the
// targets whose readers show message boxes or may end the process.
#pragma once

// memfd_create: C++ compilers on Linux define _GNU_SOURCE, which declares it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fileio/exit_hook.h"
#include "platform/sim/sim.h"

namespace fuzz_input {

class MemoryInput {
 public:
  // Creates the file; ends the process when it cannot.
  explicit MemoryInput(const char* name) {
    fd_ = memfd_create(name, 0);
    if (fd_ < 0) std::abort();
    std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
  }
  // Makes `data` the whole content of the file; false when it could not.
  bool Set(const uint8_t* data, size_t size) {
    return ftruncate(fd_, 0) == 0 && pwrite(fd_, data, size, 0) == static_cast<ssize_t>(size);
  }
  const char* path() const { return path_; }

 private:
  int fd_ = -1;
  char path_[64] = {};
};

[[noreturn]] inline void AbortOnExit(int) {
  std::abort();
}

// Message boxes are recorded by the sim backend, not shown; lines on
// standard output go nowhere; a fatal refusal that would end the process
// aborts instead, so that it is a finding. Returns the input file `name`.
inline MemoryInput* StartQuiet(const char* name) {
  platform::sim::Select();
  platform::sim::Reset();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  fileio::SetExitHandler(AbortOnExit);
  return new MemoryInput(name);
}

}  // namespace fuzz_input
