// Reporting the display context's status through the status reports of core/,
// and run-time faults reported once per kind.
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"
#include "core/status_report.h"
#include "display/windx.h"

void WinDX::ReportError() {
  ReportStatus(status, failedCall);
}

void WinDX::SetError(int code, const char* call) {
  status = code;
  failedCall = call;
  ReportError();
}

void WinDX::ReportFault(int code, const char* call, platform::HRESULT result) {
  status = code;
  failedCall = call;
  // A lost surface is one fault whichever call meets it: one report.
  const bool first = result == platform::DDERR_SURFACELOST
                         ? FirstOfKind(kLostKind, "", result)
                         : FirstOfKind(kStatusKind + code, call, result);
  if (!first) return;
  ReportError();
  // A fault without a failed call (a mismatch found by the library itself)
  // has no result to describe.
  if (call == nullptr) {
    debugLog.Write("Zorvo: reported once; later faults of this kind are not shown.\n", "");
    return;
  }
  char line[160];
  std::snprintf(line, sizeof line, "Zorvo %s returned 0x%08X; reported once.\n", call,
                static_cast<unsigned>(result));
  debugLog.Write(line, "");
  ReportDirectXResult(result);
}

bool WinDX::StepFailed(int code, const char* call) {
  status = code;
  failedCall = call;
  return false;
}

bool WinDX::FirstOfKind(int kind, const char* operation, platform::HRESULT result) {
  const char* name = operation != nullptr ? operation : "";
  for (int32_t i = 0; i < failureKindCount; ++i) {
    const FailureKind& seen = failureKinds[i];
    if (seen.kind == kind && seen.result == result && std::strcmp(seen.operation, name) == 0) {
      return false;
    }
  }
  constexpr int32_t kKinds = static_cast<int32_t>(sizeof failureKinds / sizeof failureKinds[0]);
  if (failureKindCount >= kKinds) return false;
  failureKinds[failureKindCount++] = {kind, name, result};
  return true;
}

bool WinDX::CanDraw(const char* what, bool needsLock) {
  // Drawing needs the locked screen's address and rows; the other calls the
  // surfaces themselves.
  if (needsLock ? screen != nullptr && !rowOffset.empty() : backSurface != nullptr) return true;
  if (!drawRefusalLogged) {
    drawRefusalLogged = true;
    char line[160];
    std::snprintf(line, sizeof line,
                  "WinDX::%s: There is no screen to draw on (before Initialize or after "
                  "CleanUp); nothing drawn.\n",
                  what != nullptr ? what : "Draw");
    debugLog.Write(line, "");
  }
  return false;
}
