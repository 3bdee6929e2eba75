/*
 * Gives a test a temporary working directory for an object's lifetime, plus whole-file reads and
 * writes whose relative paths resolve there.
 */
#include "tests/support/test_support.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testing_support {

ScopedWorkDir::ScopedWorkDir() {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
  std::string pattern = (std::filesystem::temp_directory_path() / "zorvo-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
    if (chdir(path_.c_str()) != 0) path_.clear();
  }
}

ScopedWorkDir::~ScopedWorkDir() {
  // If going back fails, the directory is still current and is kept.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) return;
  if (!path_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing from the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace testing_support
