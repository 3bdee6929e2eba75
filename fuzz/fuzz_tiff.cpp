// Fuzz target: LoadTiff on arbitrary bytes. Reading never ends the process,
// so the exit hook aborts: an exit is a finding. Whatever loads must be an
// image whose planes hold every pixel (every byte of them is read); whatever
// is refused leaves the image empty and `loaded` 0; a load shows at most one
// message box. Inputs go up to the size in fuzz_tiff.options, past one row
// buffer of raw rows, so that large strips are converted from the mapped file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fileio/tiff.h"
#include "fileio/tiff_decode_internal.h"
#include "fuzz/memory_input.h"
#include "platform/sim/sim.h"

namespace {

fuzz_input::MemoryInput* input = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input = fuzz_input::StartQuiet("fuzz_tiff");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!input->Set(data, size)) return 0;
  Image image;
  TiffFile tiff;
  const size_t boxes = platform::sim::MessageBoxes().size();
  tiff.LoadTiff(input->path(), image);
  if (platform::sim::MessageBoxes().size() > boxes + 1) std::abort();
  if (tiff.loaded != 1 && (image.pixels != nullptr || tiff.refusal == nullptr)) std::abort();
  if (tiff.loaded == 1 && image.pixels == nullptr) std::abort();
  if (image.pixels != nullptr) {
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.pixelBytes < 3 * pixels) std::abort();
    if ((image.flags & IMAGE_ALPHA) && (image.alpha == nullptr || image.alphaBytes < pixels)) {
      std::abort();
    }
    // An image is never bigger than its file allows: rows of at least one
    // byte, at most 8 pixels a byte, as many bytes as the strongest
    // compression makes of the file.
    const size_t ratio = tiff_decode::LargestRatio();
    if (pixels > 8 * ratio * static_cast<size_t>(size) + 8 || pixels > TIFF_MAX_PIXELS) {
      std::abort();
    }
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
