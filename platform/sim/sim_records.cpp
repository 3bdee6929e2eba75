// Sim records: the message boxes shown and copies of what was presented.
#include <algorithm>
#include <cstring>

#include "platform/backend.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

bool EmptyRect(const RECT& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

RECT Union(const RECT& a, const RECT& b) {
  if (EmptyRect(a)) return b;
  if (EmptyRect(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The `part` of the surface at `pixels`, whose geometry `record` holds, into
// `record`. Rows are copied from the first byte of the part to the last, so
// any pixel size works.
void CopyPart(const uint8_t* pixels, const RECT& part, Snapshot* record) {
  const int64_t left = std::clamp<int64_t>(part.left, 0, record->width);
  const int64_t right = std::clamp<int64_t>(part.right, left, record->width);
  const int64_t top = std::clamp<int64_t>(part.top, 0, record->height);
  const int64_t bottom = std::clamp<int64_t>(part.bottom, top, record->height);
  const size_t bytesPerPixel = (static_cast<size_t>(record->format.bitsPerPixel) + 7) / 8;
  const size_t first = static_cast<size_t>(left) * bytesPerPixel;
  const size_t bytes = static_cast<size_t>(right - left) * bytesPerPixel;
  if (bytes == 0) return;
  for (int64_t y = top; y < bottom; ++y) {
    const size_t row = static_cast<size_t>(y) * static_cast<size_t>(record->pitch) + first;
    if (row + bytes > record->pixels.size()) return;
    std::memcpy(record->pixels.data() + row, pixels + row, bytes);
  }
}

// A "Present" rule waits (it may still let calls through first).
bool PresentFaultArmed() {
  return State().faults.count("Present") != 0;
}

bool Contains(const RECT& outer, const RECT& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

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

}  // namespace

void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  State().messageBoxes.push_back({owner, text, caption, type});
}

// The record follows the desktop by its presented rectangles alone while no
// other write reached the desktop since the last present (its version is the
// same); otherwise, and for a new desktop, all of it is taken. Either way the
// copy waits until the record is read or the desktop is about to change other
// than by a present (DesktopSurfaceChanging): until then the desktop's memory
// holds exactly what was presented there.
void RecordDesktop(const PixelView& desktop, const RECT& changed) {
  SimState& s = State();
  ++s.presentCount;
  s.frontLast = false;
  Snapshot& record = s.desktop;
  const size_t bytes = static_cast<size_t>(desktop.pitch) * static_cast<size_t>(desktop.height);
  const bool same = !record.empty() && desktop.version != 0 &&
                    s.desktopVersion == desktop.version && s.pendingPixels == desktop.pixels &&
                    record.width == desktop.width && record.height == desktop.height &&
                    record.pitch == desktop.pitch &&
                    record.format.bitsPerPixel == desktop.format.bitsPerPixel &&
                    record.pixels.size() == bytes;
  if (same) {
    s.pending = Union(s.pending, changed);
  } else {
    record.width = desktop.width;
    record.height = desktop.height;
    record.pitch = desktop.pitch;
    record.format = desktop.format;
    record.pixels.resize(bytes);
    s.pending = RECT{0, 0, desktop.width, desktop.height};
    s.pendingPixels = desktop.pixels;
  }
  record.changed = changed;
  record.frame = s.framesRun;
  s.desktopVersion = desktop.version;
}

void FlushStaged() {
  SimState& s = State();
  if (s.stagedDesktop == nullptr) return;
  const uint8_t* from = s.staged.data();
  uint8_t* to = s.stagedFirst;
  for (int r = 0; r < s.stagedRows; ++r) {
    std::memcpy(to, from, s.stagedRowBytes);
    from += s.stagedRowBytes;
    to += s.stagedPitch;
  }
  s.stagedDesktop = nullptr;
}

bool StageDesktopCopy(const PixelView& source, int64_t sourceX, int64_t sourceY,
                      const PixelView& desktop, uint8_t* desktopPixels, const RECT& changed) {
  SimState& s = State();
  const bool covered = s.stagedDesktop == desktopPixels && Contains(changed, s.stagedRect);
  if (!covered) FlushStaged();
  if (PresentFaultArmed() || source.format.bitsPerPixel != desktop.format.bitsPerPixel ||
      EmptyRect(changed)) {
    FlushStaged();
    return false;
  }
  const size_t bytesPerPixel = (static_cast<size_t>(desktop.format.bitsPerPixel) + 7) / 8;
  const size_t rowBytes = static_cast<size_t>(changed.right - changed.left) * bytesPerPixel;
  const int rows = changed.bottom - changed.top;
  s.staged.resize(rowBytes * static_cast<size_t>(rows));
  const uint8_t* from = source.pixels + static_cast<size_t>(sourceY) * source.pitch +
                        static_cast<size_t>(sourceX) * bytesPerPixel;
  if (static_cast<size_t>(source.pitch) == rowBytes) {
    std::memcpy(s.staged.data(), from, s.staged.size());  // the rows follow each other
  } else {
    for (int r = 0; r < rows; ++r) {
      std::memcpy(s.staged.data() + static_cast<size_t>(r) * rowBytes,
                  from + static_cast<size_t>(r) * source.pitch, rowBytes);
    }
  }
  s.stagedDesktop = desktopPixels;
  s.stagedFirst = desktopPixels + static_cast<size_t>(changed.top) * desktop.pitch +
                  static_cast<size_t>(changed.left) * bytesPerPixel;
  s.stagedPitch = desktop.pitch;
  s.stagedRowBytes = rowBytes;
  s.stagedRows = rows;
  s.stagedRect = changed;
  TakeFault("Present");  // counted as PresentDesktop counts it; no rule is armed
  RecordDesktop(desktop, changed);
  return true;
}

void CatchUpDesktop() {
  FlushStaged();
  SimState& s = State();
  if (s.pendingPixels == nullptr || EmptyRect(s.pending)) return;
  CopyPart(s.pendingPixels, s.pending, &s.desktop);
  s.pending = RECT{};
}

void DesktopSurfaceChanging(const PixelView& surface, bool copyIn) {
  SimState& s = State();
  if (surface.pixels == nullptr) return;
  // A copy in comes to StageDesktopCopy, or to the shared layer's copy only
  // from the desktop itself, which reads it first (DesktopSurfaceReading).
  if (!copyIn && surface.pixels == s.stagedDesktop) FlushStaged();
  if (surface.pixels != s.pendingPixels) return;
  // A copy in is presented right after and joins what waits, unless the
  // present is made to fail: then the copied pixels must not reach the record.
  if (copyIn && !PresentFaultArmed()) return;
  CatchUpDesktop();
  if (!copyIn) s.pendingPixels = nullptr;  // the memory may change or go
}

void DesktopSurfaceReading(const PixelView& surface) {
  if (surface.pixels != nullptr && surface.pixels == State().stagedDesktop) FlushStaged();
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
  CatchUpDesktop();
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
