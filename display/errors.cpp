// Reporting the display context's status through the status reports of core/.
#include "core/status_report.h"
#include "display/windx.h"

void WinDX::ReportError() {
  ReportStatus(status);
}

void WinDX::SetError(int code) {
  status = code;
  ReportError();
}
