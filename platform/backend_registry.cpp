// The run-time choice among the backends of the build's table (backends.cpp
// natively, web/web_backends.cpp in the browser).
//
// The table's first row is the default, used unless a program selects another
// before the entry point runs. A backend named but not in the table is
// replaced by a stand-in that refuses to create windows, so start-up fails
// with a report instead of crashing.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

namespace {

// Stands in for a backend that is not built into this program: a 16-bit
// desktop on which no window, draw device or sound output can be created.
class UnavailableBackend final : public Backend {
 public:
  explicit UnavailableBackend(std::string wanted) : wanted_(std::move(wanted)) {}
  const char* Name() const override { return "unavailable"; }
  ScreenInfo Screen() override { return {640, 480, 16}; }
  HRESULT Fault(const char* operation) override {
    if (!warned_) {
      std::fprintf(stderr, "platform: backend \"%s\" is not available in this program\n",
                   wanted_.c_str());
      warned_ = true;
    }
    if (std::strcmp(operation, "RegisterClassA") == 0 || std::strcmp(operation, "GetDC") == 0) {
      return 0;
    }
    return E_FAIL;
  }

 private:
  std::string wanted_;
  bool warned_ = false;
};

struct Selection {
  std::unique_ptr<Backend> backend;
  std::string name;
};

Selection& Current() {
  static Selection selection;
  return selection;
}

const BackendEntry* Find(const char* name) {
  for (const BackendEntry* e = kBackends; e->name != nullptr; ++e) {
    if (std::strcmp(e->name, name) == 0) return e;
  }
  return nullptr;
}

void Create(const char* name) {
  Selection& s = Current();
  const BackendEntry* entry = Find(name);
  if (entry != nullptr) s.backend = entry->create();
  if (!s.backend) s.backend = std::make_unique<UnavailableBackend>(name);
  s.name = name;
}

}  // namespace

Backend& CurrentBackend() {
  Selection& s = Current();
  if (!s.backend) Create(kBackends[0].name);
  return *s.backend;
}

bool UseBackend(const char* name) {
  if (name == nullptr || Find(name) == nullptr) return false;
  Selection& s = Current();
  if (s.backend) return s.name == name;
  Create(name);
  return true;
}

// ---------------------------------------------------------------------------
// Defaults of the backend interface that need more than a line

std::string Backend::ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "" : exe.substr(0, slash + 1);
}

std::string Backend::UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is to be ignored, as if it were not set.
  if (data != nullptr && data[0] == '/') {
    std::string folder = data;
    return folder.back() == '/' ? folder : folder + '/';
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return "";
  std::string folder = home;
  if (folder.back() != '/') folder += '/';
  return folder + ".local/share/";
}

double Backend::Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform
