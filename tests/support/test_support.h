// Helpers shared by the tests of every subsystem.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace testing_support {

// Creates a fresh directory under the system's temporary folder, makes it the
// current directory, and on destruction goes back and removes it. Tests that
// read debug.txt or write files use one so that parallel tests do not collide.
class ScopedWorkDir {
 public:
  ScopedWorkDir();
  ~ScopedWorkDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Runs a shell command in the current directory; the test fails when it fails.
inline void Shell(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Seeded random numbers, the same sequence on every run.
class SeededRandom {
 public:
  explicit SeededRandom(uint32_t seed = 12345) : engine_(seed) {}
  int32_t Int(int32_t lo, int32_t hi) {  // inclusive
    return std::uniform_int_distribution<int32_t>(lo, hi)(engine_);
  }
  double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }

 private:
  std::mt19937 engine_;
};

}  // namespace testing_support
