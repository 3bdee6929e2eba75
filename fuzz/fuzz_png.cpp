// Fuzz target: LoadImage on arbitrary bytes (PNG seeds; TIFF inputs reach the
// TIFF reader through the same call), prepared for a purpose the input picks.
// LoadImage must never end the process: the exit hook aborts, so a fatal
// refusal that slips through is a finding. An image that loads must hold
// every pixel of its size in 16-bit words, with an alpha plane where its
// flags say so; every byte of it is read. A refused file must leave the
// image as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "core/pixel_layout.h"
#include "fileio/load_image.h"
#include "fuzz/memory_input.h"
#include "platform/sim/sim.h"

namespace {

fuzz_input::MemoryInput* input = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input = fuzz_input::StartQuiet("fuzz_png");
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!input->Set(data, size)) return 0;
  Image image;
  image.CreateBlank(2, 2, DRAW_ALPHA);
  image.Fill(1, 2, 3);
  const uint8_t before[8] = {image.pixels[0], image.pixels[1], image.pixels[6], image.pixels[7],
                             image.alpha[0],  image.alpha[3],  image.flags,     image.purpose};
  const uint8_t* oldPixels = image.pixels;
  const int purpose = static_cast<int>(size % 5);

  if (LoadImage(input->path(), image, purpose)) {
    const size_t pixels = image.PixelCount();
    if (pixels == 0 || pixels > LOAD_IMAGE_MAX_PIXELS || !image.HasWords()) std::abort();
    if ((image.flags & IMAGE_16) == 0 || image.purpose != purpose) std::abort();
    if ((image.flags & IMAGE_ALPHA) && !image.HasAlphaBytes()) std::abort();
    unsigned sum = 0;
    for (size_t i = 0; i < image.pixelBytes; ++i) sum += image.pixels[i];
    if (image.alpha != nullptr) {
      for (size_t i = 0; i < image.alphaBytes; ++i) sum += image.alpha[i];
    }
    if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
  } else {
    const uint8_t after[8] = {image.pixels[0], image.pixels[1], image.pixels[6], image.pixels[7],
                              image.alpha[0],  image.alpha[3],  image.flags,     image.purpose};
    if (image.pixels != oldPixels || image.width != 2 || image.height != 2 ||
        std::memcmp(before, after, sizeof before) != 0) {
      std::abort();
    }
  }
  // Refusals are logged and compressed TIFF files show a box: keep both small.
  if (platform::sim::MessageBoxes().size() > 1000) platform::sim::Reset();
  static int runs = 0;
  if (++runs % 1000 == 0) debugLog.Open("debug.txt");
  return 0;
}
