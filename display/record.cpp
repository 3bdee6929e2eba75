// Recording a run: the file a program asks for with Record or ZORVO_RECORD,
// armed before Initialize reads the clock and opened once the back buffer's
// size is known. The recording itself is the platform layer's
// (platform/recording.h), where every input message and clock reading passes.
#include <cstdlib>
#include <string>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/recording.h"

#ifndef ZORVO_VERSION_TEXT
#define ZORVO_VERSION_TEXT "unknown"
#endif

bool WinDX::Record(const char* path) {
  if (path == nullptr || *path == '\0') {
    debugLog.Write("WinDX::Record: No file named.\n", "");
    return false;
  }
  if (clockStarted) {
    debugLog.Write("WinDX::Record: Too late: Initialize has run.\n", "");
    return false;
  }
  platform::ArmRecording(path);
  return true;
}

void WinDX::ArmRecordingFromEnvironment() {
  const char* path = std::getenv("ZORVO_RECORD");
  if (path != nullptr && *path != '\0') platform::ArmRecording(path);
}

void WinDX::OpenRecording() {
  std::string why;
  if (!platform::StartRecording(width, height, ZORVO_VERSION_TEXT, &why)) {
    debugLog.Write(("WinDX::Record: Not recording: " + why + ".\n").c_str(), "");
  }
}
