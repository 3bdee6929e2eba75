// Sim records: the message boxes shown and copies of what was presented.
#include <cstring>

#include "platform/backend.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

void Copy(const PixelView& view, const RECT& changed, Snapshot* out) {
  out->width = view.width;
  out->height = view.height;
  out->pitch = view.pitch;
  out->format = view.format;
  out->changed = changed;
  out->frame = State().framesRun;
  const size_t bytes = static_cast<size_t>(view.pitch) * static_cast<size_t>(view.height);
  out->pixels.resize(bytes);
  if (bytes != 0) std::memcpy(out->pixels.data(), view.pixels, bytes);
}

}  // namespace

void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  State().messageBoxes.push_back({owner, text, caption, type});
}

void RecordDesktop(const PixelView& desktop, const RECT& changed) {
  ++State().presentCount;
  State().frontLast = false;
  Copy(desktop, changed, &State().desktop);
}

void RecordFront(const PixelView& front) {
  ++State().presentCount;
  State().frontLast = true;
  Copy(front, RECT{0, 0, front.width, front.height}, &State().front);
}

const std::vector<MessageBoxRecord>& MessageBoxes() {
  return State().messageBoxes;
}

int PresentCount() {
  return State().presentCount;
}

const Snapshot& LastDesktop() {
  return State().desktop;
}

const Snapshot& LastFront() {
  return State().front;
}

uint16_t Snapshot::Pixel16(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t offset = static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * 2;
  if (offset + 2 > pixels.size()) return 0;
  uint16_t v;
  std::memcpy(&v, pixels.data() + offset, 2);
  return v;
}

}  // namespace platform::sim
