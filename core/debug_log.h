// The debug log: one process-wide text file, "debug.txt" in the current
// directory unless the environment variable ZORVO_LOG names another place
// (a file, or a folder to hold debug.txt), that any library code may write a
// diagnostic entry to.
//
// The log object is built before every other static object of the library and
// the application and destroyed after them, so nothing can write to it before
// it exists or after it is gone. Each entry is flushed at once.
#pragma once

#include <cstdio>
#include <string>

// The debug log, "debug.txt"; one object, debugLog.
class DebugLog {
 public:
  // Opens DefaultPath() (created or emptied) and writes the header line.
  DebugLog();
  // Closes the file.
  ~DebugLog();

  DebugLog(const DebugLog&) = delete;
  DebugLog& operator=(const DebugLog&) = delete;

  // Closes the current file, if any, and opens `name` for reading and writing
  // in text mode, created or emptied. On failure prints
  // "DEBUGGER ERROR: Unable to open debug log file.\n" on standard output and
  // leaves the log without a file, so that later writes are skipped.
  void Open(const char* name);

  // Writes `message`, two spaces and `extra`, then flushes. The message is
  // written literally (it is never used as a format).
  void Write(const char* message, const char* extra = "");

  // Closes the file, if one is open.
  void Close();

  // Where the log goes: ZORVO_LOG when it is set and not empty (a path ending
  // in '/', or naming an existing folder, gets "debug.txt" inside), otherwise
  // "debug.txt" in the current directory.
  static std::string DefaultPath();

  // Goes up by one with every Open, Write and Close: whoever copies the log
  // elsewhere (the browser's console) looks at the file only when it moved.
  static unsigned long Changes();

 private:
  std::FILE* stream;
};

// The one log object.
extern DebugLog debugLog;

// Tells why a file was not loaded: "<who>: <path>: <reason>" and a line end on
// standard output (flushed) and in the debug log. False, for the loader to
// return.
bool LogRefusal(const char* who, const char* path, const std::string& reason);
