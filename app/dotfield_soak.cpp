// Runs the Dotfield scene headless on the sim backend for many frames and
// reports the heap in use every so many frames, to show that a long run does
// not grow (the camera allocates and frees its matrices every frame).
//   dotfield_soak [FRAMES [EVERY]]      defaults: 100000 frames, every 10000
// Run it in a directory that holds dotfield-dot.tif. Prints one line per
// checkpoint and a summary; exits 0 when the demo ended normally and the heap
// in use was the same at every checkpoint, 1 otherwise.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/dotfield.h"
#include "display/app.h"
#include "platform/sim/sim.h"

namespace {

long frames = 100000;
long every = 10000;
std::vector<size_t> heapAtCheckpoint;

// Bytes handed out by malloc and not yet freed (small blocks and mapped ones).
size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Resident set size in KiB, from /proc.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Called by the scene in every frame, after sorting and before drawing.
void Checkpoint(const int*, int) {
  if (frameCount == 0 || frameCount % every != 0) return;
  const size_t heap = HeapInUse();
  heapAtCheckpoint.push_back(heap);
  std::printf("frame %8d  heap in use %9zu bytes  resident %7ld KiB\n", frameCount, heap,
              ResidentKiB());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) frames = std::atol(argv[1]);
  if (argc > 2) every = std::atol(argv[2]);
  if (frames <= 0 || every <= 0 || frames > 100000000) {
    std::fprintf(stderr, "usage: %s [FRAMES [EVERY]]\n", argv[0]);
    return 2;
  }
  if (!platform::sim::Select()) {
    std::fprintf(stderr, "dotfield_soak: the sim backend cannot be selected\n");
    return 2;
  }
  platform::sim::Reset();
  platform::sim::StopAfterFrames(static_cast<int>(frames));
  drawOrderObserver = &Checkpoint;
  // Everything the report itself needs is allocated before the run, so that
  // only the demo's own allocations change between checkpoints.
  heapAtCheckpoint.reserve(static_cast<size_t>(frames / every) + 1);
  std::printf("Dotfield on the sim backend, %ld frames, heap every %ld\n", frames, every);
  std::fflush(stdout);
  ResidentKiB();

  const int exitCode = WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);

  const bool imageMissing = !platform::sim::MessageBoxes().empty();
  bool flat = true;
  for (size_t heap : heapAtCheckpoint) flat = flat && heap == heapAtCheckpoint.front();
  std::printf("frames run %d, exit code %d, dot image %s\n", platform::sim::FramesRun(), exitCode,
              imageMissing ? "MISSING" : "loaded");
  if (!heapAtCheckpoint.empty() && heapAtCheckpoint.back() == 0) {
    // A memory tool that replaces malloc (valgrind) leaves malloc's own
    // statistics empty; the tool reports the heap instead.
    std::printf("heap at checkpoints: not known to malloc here\n");
  } else if (!heapAtCheckpoint.empty()) {
    std::printf("heap at checkpoints: first %zu, last %zu bytes: %s\n", heapAtCheckpoint.front(),
                heapAtCheckpoint.back(), flat ? "flat" : "GROWING");
  }
  return exitCode == 0 && !imageMissing && flat && platform::sim::FramesRun() == frames ? 0 : 1;
}
