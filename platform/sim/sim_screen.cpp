// Sim screen and surface settings, and the fault rules with call counts.
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/shared_internal.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

// ---------------------------------------------------------------------------
// Screen and surfaces

void SetScreen(int width, int height, int bitsPerPixel) {
  State().screen = {width, height, bitsPerPixel};
}

ScreenInfo GetScreen() {
  return State().screen;
}

void SetPixelMasks(Masks masks) {
  State().masks = masks;
}

void SetRowPitch(int width, int pitchBytes) {
  // Keyed by width alone, so the override holds at every depth; setting the same width again
  // replaces it.
  State().pitchForWidth[width] = pitchBytes;
}

void SetFrameExtents(FrameExtents frame) {
  State().frame = frame;
}

void SetVideoMemory(SurfaceRole role, bool inVideoMemory) {
  State().videoMemory[static_cast<size_t>(role)] = inVideoMemory;
}

void MarkLost(SurfaceRole role) {
  MarkSurfacesLost(role);
}

// Surfaces follow the screen's depth; 16-bit ones (and 15-bit screens) use
// the chosen masks.
PixelFormat SurfaceFormatFor(SurfaceRole role) {
  (void)role;
  const SimState& s = State();
  switch (s.screen.bitsPerPixel) {
    case 15:
    case 16:
      // A 15-bit screen still reports 16 bits per pixel; only the masks tell the two layouts
      // apart.
      return {16, s.masks.red, s.masks.green, s.masks.blue};
    case 24:
      return {24, 0xFF0000, 0x00FF00, 0x0000FF};
    case 32:
      return {32, 0xFF0000, 0x00FF00, 0x0000FF};
    default:
      return {s.screen.bitsPerPixel, 0, 0, 0};
  }
}

int PitchFor(int width, int bitsPerPixel) {
  const auto& pitches = State().pitchForWidth;
  auto it = pitches.find(width);
  if (it != pitches.end()) return it->second;
  // Without an override rows are packed with no padding, depth rounded up to whole bytes: 15 bits
  // give (15 + 7) / 8 = 2, so 101 pixels take 202 bytes.
  return width * ((bitsPerPixel + 7) / 8);
}

// ---------------------------------------------------------------------------
// Faults

void FailOperation(const std::string& operation, HRESULT result, int times, int after) {
  if (times == 0 || times < kAlways) {
    State().faults.erase(operation);
    return;
  }
  // Replaces any earlier rule for the operation, so its countdowns start afresh; a negative
  // `after` counts as 0.
  State().faults[operation] = {result, times, after < 0 ? 0 : after};
}

void ClearFaults() {
  // The call counts are kept.
  State().faults.clear();
}

int CallCount(const std::string& operation) {
  auto& calls = State().calls;
  auto it = calls.find(operation);
  return it != calls.end() ? it->second : 0;
}

HRESULT TakeFault(const char* operation) {
  SimState& s = State();
  const std::string_view name = operation != nullptr ? operation : "";
  auto counted = s.calls.find(name);
  if (counted == s.calls.end()) counted = s.calls.emplace(name, 0).first;
  // Counted before any rule is looked at, so calls that are made to fail count too.
  ++counted->second;
  if (s.faults.empty()) return 0;
  auto it = s.faults.find(name);
  if (it == s.faults.end()) return 0;
  FaultRule& rule = it->second;
  // Calls let through first: with after = 2 and times = 1, calls one and two return 0, the third
  // fails and the rule is gone.
  if (rule.after > 0) {
    --rule.after;
    return 0;
  }
  // Copied out first, since the erase below leaves `rule` dangling.
  const HRESULT result = rule.result;
  if (rule.times != kAlways && --rule.times == 0) s.faults.erase(it);
  return result;
}

}  // namespace platform::sim
