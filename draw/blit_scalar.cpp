// The plain scalar kernels: the per-pixel rules as written, one pixel at a
// time. They are the reference every fast kernel is compared with.
#include <cstring>

#include "draw/blit_internal.h"

namespace blit {

void plain_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, src += job.srcStride) {
    // Copies w pixels of two bytes each, so the words between w and the stride keep their contents
    // on the destination side. The two rows must not overlap.
    std::memcpy(dst, src, static_cast<size_t>(job.w) * 2);
  }
}

void masked_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, src += job.srcStride) {
    for (int32_t x = 0; x < job.w; ++x) {
      // A source word of 0 is the transparent key, so a masked image can never write the value 0.
      if (src[x] != 0) dst[x] = src[x];
    }
  }
}

void alpha_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  // Alpha holds one byte per source pixel and shares the source's stride, so both pointers step by
  // the same count.
  for (int32_t y = 0; y < job.h;
       ++y, dst += job.dstStride, src += job.srcStride, alpha += job.srcStride) {
    for (int32_t x = 0; x < job.w; ++x) dst[x] = AlphaPixel(dst[x], src[x], alpha[x], job);
  }
}

void additive_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  for (int32_t y = 0; y < job.h;
       ++y, dst += job.dstStride, src += job.srcStride, alpha += job.srcStride) {
    for (int32_t x = 0; x < job.w; ++x) dst[x] = AdditivePixel(dst[x], src[x], alpha[x], job);
  }
}

void fill_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
    for (int32_t x = 0; x < job.w; ++x) dst[x] = job.color;
  }
}

void fill_rows_16_scalar(const RowsJob& job) {
  ForEachSolidRow(job, [&](uint16_t* dst, int32_t n) {
    for (int32_t x = 0; x < n; ++x) dst[x] = job.color;
  });
}

void blend_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
    for (int32_t x = 0; x < job.w; ++x) dst[x] = MixPixel(dst[x], job.color, job.level, job);
  }
}

void coverage_16_scalar(const Job& job) {
  uint16_t* dst = job.dst;
  const uint8_t* alpha = job.alpha;
  // No source image is read here; srcStride is the row length of the coverage bytes.
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, alpha += job.srcStride) {
    for (int32_t x = 0; x < job.w; ++x) {
      if (alpha[x] != 0) dst[x] = MixPixel(dst[x], job.color, alpha[x], job);
    }
  }
}

// The word run serves the pixels and the byte run the alpha plane.
void mirror_16_scalar(const MirrorJob& job) {
  ForEachMirroredRow(job, MirrorRun<uint16_t>, MirrorRun<uint8_t>);
}

// Writes h * (w / kStepPixels) entries to kinds without gaps, the layout DrawAlpha indexes through
// stepStride. Alpha rows must lie exactly w bytes apart. Pixels past the last whole step get no
// entry.
void BuildAlphaSteps(const uint8_t* alpha, int32_t w, int32_t h, uint8_t* kinds) {
  const int32_t steps = w / kStepPixels;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = alpha + static_cast<size_t>(y) * w;
    for (int32_t s = 0; s < steps; ++s) {
      // Alpha is inverted: 255 leaves the destination, 0 is solid source. The full counts are
      // tested first, so one 255 among zeros gives kStepMixed, while zeros with a single 128 give
      // kStepCover, which promises no 255 in the step.
      int clear = 0, opaque = 0;
      for (int32_t i = 0; i < kStepPixels; ++i) {
        clear += row[s * kStepPixels + i] == 255;
        opaque += row[s * kStepPixels + i] == 0;
      }
      *kinds++ = clear == kStepPixels    ? kStepClear
                 : opaque == kStepPixels ? kStepOpaque
                 : clear > 0             ? kStepMixed
                                         : kStepCover;
    }
  }
}

}  // namespace blit
