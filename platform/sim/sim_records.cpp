// Sim records: the message boxes shown and copies of what was presented.
#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

// `view` whole into `out`.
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

// The `changed` part of `view` into `out`, which holds the same surface as it
// was before that part changed. Rows are copied from the first changed byte
// to the last, so any pixel size works.
void CopyChanged(const PixelView& view, const RECT& changed, Snapshot* out) {
  out->changed = changed;
  out->frame = State().framesRun;
  const int64_t left = std::clamp<int64_t>(changed.left, 0, view.width);
  const int64_t right = std::clamp<int64_t>(changed.right, left, view.width);
  const int64_t top = std::clamp<int64_t>(changed.top, 0, view.height);
  const int64_t bottom = std::clamp<int64_t>(changed.bottom, top, view.height);
  const size_t bytesPerPixel = (static_cast<size_t>(view.format.bitsPerPixel) + 7) / 8;
  const size_t first = static_cast<size_t>(left) * bytesPerPixel;
  const size_t bytes = static_cast<size_t>(right - left) * bytesPerPixel;
  if (bytes == 0) return;
  for (int64_t y = top; y < bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(view.pitch) + first;
    std::memcpy(out->pixels.data() + row, view.pixels + row, bytes);
  }
}

}  // namespace

void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  State().messageBoxes.push_back({owner, text, caption, type});
}

// The record follows the desktop by its presented rectangles alone while no
// other write reached the desktop since the last present (its version is the
// same); otherwise, and for a new desktop, it is copied whole.
void RecordDesktop(const PixelView& desktop, const RECT& changed) {
  SimState& s = State();
  ++s.presentCount;
  s.frontLast = false;
  Snapshot& record = s.desktop;
  const bool same = !record.empty() && desktop.version != 0 &&
                    s.desktopVersion == desktop.version && record.width == desktop.width &&
                    record.height == desktop.height && record.pitch == desktop.pitch &&
                    record.format.bitsPerPixel == desktop.format.bitsPerPixel &&
                    record.pixels.size() ==
                        static_cast<size_t>(desktop.pitch) * static_cast<size_t>(desktop.height);
  if (same) {
    CopyChanged(desktop, changed, &record);
  } else {
    Copy(desktop, changed, &record);
  }
  s.desktopVersion = desktop.version;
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
