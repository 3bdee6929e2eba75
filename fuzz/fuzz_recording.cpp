// Fuzz target: the recording reader over arbitrary bytes. Whatever it reads
// must hold together: frames never go back, a refused file keeps no events,
// and every kept event written again reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::Recording r = platform::ParseRecording(reinterpret_cast<const char*>(data), size);
  if (r.refused && (!r.events.empty() || r.problem.empty())) std::abort();
  int frame = 0;
  for (const platform::RecordedEvent& e : r.events) {
    if (e.frame < frame || e.frame > r.lastFrame) std::abort();
    frame = e.frame;
    const std::string line = platform::RecordingLine(e);
    const std::string again = platform::RecordingHeader(r.width, r.height, "x") + line;
    const platform::Recording back = platform::ParseRecording(again.data(), again.size());
    if (back.events.size() != 1 || !back.problem.empty()) std::abort();
    const platform::RecordedEvent& b = back.events[0];
    if (b.kind != e.kind || b.frame != e.frame || b.seconds != e.seconds ||
        b.message != e.message || b.wParam != e.wParam || b.lParam != e.lParam ||
        b.name != e.name) {
      std::abort();
    }
  }
  return 0;
}
