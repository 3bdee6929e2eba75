// Status reports: the texts of every status code (core/status.h) and the
// report that shows one, a modal message box captioned "Zorvo" plus a
// debug-log entry. Zorvo.ReportError reports its current status through here.
#pragma once

#include <string>

// The error-name text of `code`: "Error: UNREGISTERED" for a code without texts.
const char* StatusName(int code);
// The explanation text of `code`.
std::string StatusExplanation(int code);
// Shows "Unable to start Zorvo." with both texts of `code` in a modal message
// box without owner and writes "Zorvo <name>" to the debug log; returns when
// the box is closed. A `failedCall` (the platform operation that failed) is
// named in a last paragraph of the box and on a log line of its own.
void ReportStatus(int code, const char* failedCall = nullptr);
