#include "core/debug_log.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

// Built first and destroyed last of all static objects (the lowest priority
// number GCC and clang allow for user code), so every other static object may
// write to the log from its constructor or destructor.
__attribute__((init_priority(101))) DebugLog debugLog;

namespace {
// Constant-initialised before any constructor runs; atomic because natively
// the sound thread may write to the log too.
std::atomic<unsigned long> g_changes{0};
}  // namespace

unsigned long DebugLog::Changes() {
  return g_changes.load(std::memory_order_relaxed);
}

DebugLog::DebugLog() : stream(nullptr) {
  Open(DefaultPath().c_str());
  if (stream != nullptr) {
    std::fputs("* Debugging Output *\n", stream);
    std::fflush(stream);
  }
}

DebugLog::~DebugLog() {
  Close();
  stream = nullptr;
}

std::string DebugLog::DefaultPath() {
  const char* setting = std::getenv("ZORVO_LOG");
  if (setting == nullptr || *setting == '\0') return "debug.txt";
  std::string path = setting;
  struct stat info {};
  if (path.back() == '/') return path + "debug.txt";
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path + "/debug.txt";
  return path;
}

void DebugLog::Open(const char* name) {
  Close();
  g_changes.fetch_add(1, std::memory_order_relaxed);
  // glibc ignores 't'; text and binary are the same on this host.
  stream = std::fopen(name, "w+");
  if (stream == nullptr) {
    std::fputs("DEBUGGER ERROR: Unable to open debug log file.\n", stdout);
    std::fflush(stdout);
  }
}

void DebugLog::Write(const char* message, const char* extra) {
  if (stream == nullptr) return;
  std::fprintf(stream, "%s  %s", message ? message : "", extra ? extra : "");
  std::fflush(stream);
  g_changes.fetch_add(1, std::memory_order_relaxed);
}

void DebugLog::Close() {
  if (stream != nullptr) {
    g_changes.fetch_add(1, std::memory_order_relaxed);
    std::fclose(stream);
    stream = nullptr;
  }
}

bool LogRefusal(const char* who, const char* path, const std::string& reason) {
  const std::string line = std::string(who) + ": " + path + ": " + reason + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  debugLog.Write(line.c_str());
  return false;
}
