// Fuzz target: LoadTiff on arbitrary bytes. The reader's fatal refusals
// (version, mode) go through the exit hook, which here throws so that fuzzing
// goes on past them. Whatever loads must be an image whose planes hold every
// pixel; every byte of them is read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fileio/exit_hook.h"
#include "fileio/tiff.h"
#include "fuzz/memory_input.h"
#include "platform/sim/sim.h"

namespace {

struct Refused {};

void ThrowOnExit(int) {
  throw Refused{};
}

fuzz_input::MemoryInput* input = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Message boxes are recorded, not shown; the reader's lines on standard
  // output go nowhere.
  platform::sim::Select();
  platform::sim::Reset();
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  fileio::SetExitHandler(ThrowOnExit);
  input = new fuzz_input::MemoryInput("fuzz_tiff");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!input->Set(data, size)) return 0;
  Image image;
  TiffFile tiff;
  try {
    tiff.LoadTiff(input->path(), image);
  } catch (const Refused&) {
  }
  if (image.pixels != nullptr) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixelBytes < 3 * pixels) std::abort();
    if ((image.flags & IMAGE_ALPHA) && (image.alpha == nullptr || image.alphaBytes < pixels)) {
      std::abort();
    }
    // An image is never bigger than its file allows: rows of at least one
    // byte, at most 8 pixels a byte.
    if (pixels > 8 * static_cast<size_t>(size) + 8) std::abort();
    unsigned sum = 0;
    for (size_t i = 0; i < image.pixelBytes; ++i) sum += image.pixels[i];
    if (image.alpha != nullptr) {
      for (size_t i = 0; i < image.alphaBytes; ++i) sum += image.alpha[i];
    }
    if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
  }
  if (platform::sim::MessageBoxes().size() > 1000) platform::sim::Reset();
  return 0;
}
