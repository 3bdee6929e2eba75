// Internal: the kernel interface shared by draw_routines.cpp, the kernel
// translation units (blit_scalar.cpp, blit_sse2.cpp, blit_avx2.cpp,
// blit_avx512.cpp) and the
// differential tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace blit {

// One clipped draw: h rows of w pixels. Strides count elements (16-bit words
// for the destination and the pixel plane, bytes for the alpha plane, which
// has the pixel plane's stride). `alpha` is null for plain and masked draws.
// The shape kernels (fill, blend) write `color` over the destination and read
// no source; the coverage kernel reads only the alpha plane, as ink coverage.
struct Job {
  uint16_t* dst;
  const uint16_t* src;
  const uint8_t* alpha;
  int32_t dstStride;
  int32_t srcStride;
  int32_t w;
  int32_t h;
  uint16_t redMask;
  uint16_t greenMask;
  uint16_t blueMask;
  uint16_t color;  // fill, blend and coverage: the colour drawn
  uint8_t level;   // blend: 0 (nothing) to 255 (the colour alone)
  // glyph: the coverage of `alpha` again, each level as its CoverageWeight,
  // with alpha's stride. Forms that mix through weights read these, the
  // others `alpha`; both give the same pixels.
  const int16_t* weights;
  // glyph: how many pixels of each row, from the first, a kernel may read
  // and write back unchanged (w or more): the glyph's padding that lies
  // inside the clip rectangle, which lets a row take whole steps.
  int32_t reach;
  // alpha: what each whole step of kStepPixels pixels of the rows drawn holds
  // (StepKind), the kinds of the first row here and each next row
  // `stepStride` further; null when the draw has none. Only set when every
  // row drawn is a whole row of the image, so that the steps start at its
  // first column.
  const uint8_t* steps = nullptr;
  int32_t stepStride = 0;
};

using Kernel = void (*)(const Job& job);

enum class Isa { None, Sse2, Avx2, Avx512 };  // Avx512: F, BW and VL

// A fast-path table's entry and list, for each kind of kernel: the list of
// a routine runs from the fastest form to the scalar one, last; `count`
// entries.
template <typename Run>
struct TableEntry {
  const char* name;
  Isa requires_;
  Run run;
};
template <typename Run>
struct TableList {
  const TableEntry<Run>* entries;
  int count;
};

using KernelEntry = TableEntry<Kernel>;
using KernelList = TableList<Kernel>;
KernelList PlainKernels();
KernelList MaskedKernels();
KernelList AlphaKernels();
KernelList AdditiveKernels();
KernelList FillKernels();
KernelList BlendKernels();
KernelList CoverageKernels();
KernelList GlyphKernels();

// Solid rows about a column, as a filled circle or ellipse is made: row i
// (0 <= i < rows) starts at centre + i * stride and covers the pixels from
// -half[i] to +half[i] around it (half[i] >= 0), each set to `color`.
struct RowsJob {
  uint16_t* centre;
  const int32_t* half;
  int32_t stride;
  int32_t rows;
  uint16_t color;
};

using RowsKernel = void (*)(const RowsJob& job);

using RowsKernelEntry = TableEntry<RowsKernel>;
using RowsKernelList = TableList<RowsKernel>;
RowsKernelList FillRowsKernels();

// The rows kernel in use, chosen with the others (`active`).
extern RowsKernel activeFillRows;
const char* ActiveFillRowsKernel();

// Rows mirrored left to right into a row buffer, as a sprite flipped across
// is drawn: row r (0 <= r < h) of `out` (stride w) holds the w pixels from
// src + r * srcStride in reverse order, and so do the alpha bytes when
// `alpha` is not null (into `outAlpha`, stride w). srcStride may be negative
// (rows taken upwards). `out` does not overlap the source.
struct MirrorJob {
  uint16_t* out;
  uint8_t* outAlpha;
  const uint16_t* src;
  const uint8_t* alpha;
  ptrdiff_t srcStride;
  int32_t w;
  int32_t h;
};

using MirrorKernel = void (*)(const MirrorJob& job);

using MirrorKernelEntry = TableEntry<MirrorKernel>;
using MirrorKernelList = TableList<MirrorKernel>;
MirrorKernelList MirrorKernels();

// The mirror kernel in use, chosen with the others (`active`).
extern MirrorKernel activeMirror;
const char* ActiveMirrorKernel();

// ---- step tables of alpha images: made when an image is prepared for alpha
// drawing, so that the kernels need not look at the alpha of a step to learn
// whether it draws nothing, copies or mixes.
constexpr int32_t kStepPixels = 16;
enum StepKind : uint8_t {
  kStepClear = 0,   // every alpha byte 255: the destination stays
  kStepOpaque = 1,  // every alpha byte 0: the source as it is
  kStepMixed = 2,   // anything else, some bytes 255
  kStepCover = 3,   // anything else, no byte 255
};
// Kinds of the w / kStepPixels whole steps of each of the h rows of `alpha`
// (w bytes a row), row after row, into `kinds`, which holds (w / kStepPixels) * h.
void BuildAlphaSteps(const uint8_t* alpha, int32_t w, int32_t h, uint8_t* kinds);

// True when this processor can run kernels that need `isa`.
bool CpuHas(Isa isa);

// The kernels in use, reached by the routines through one indirect call.
struct Active {
  Kernel plain;
  Kernel masked;
  Kernel alpha;
  Kernel additive;
  Kernel fill;
  Kernel blend;
  Kernel coverage;
  Kernel glyph;
};
extern Active active;

// Chooses again as on first use, reading ZORVO_NO_SIMD afresh.
void SelectFromEnvironment();

// ---- per-pixel rules, shared by the scalar kernels and the SIMD loop tails.
// Static so that every translation unit keeps its own copy, compiled with its
// own instruction-set flags (a shared out-of-line copy built with -mavx2 could
// otherwise end up in the scalar path).

static inline uint16_t MaskedPixel(uint16_t d, uint16_t s) {
  return s == 0 ? d : s;
}

static inline uint16_t AlphaPixel(uint16_t d, uint16_t s, uint8_t a, const Job& job) {
  if (a == 255) return d;
  const uint32_t blue = (static_cast<uint32_t>(d & job.blueMask) * a) >> 8;
  const uint32_t green = ((static_cast<uint32_t>(d & job.greenMask) * a) >> 8) & job.greenMask;
  const uint32_t red = ((static_cast<uint32_t>(d & job.redMask) * a) >> 8) & job.redMask;
  return static_cast<uint16_t>((blue | green | red) + s);
}

static inline uint32_t SaturatedChannel(uint16_t d, uint16_t s, uint16_t mask) {
  const uint32_t t = static_cast<uint32_t>(s & mask) + static_cast<uint32_t>(d & mask);
  return t > mask ? mask : t;
}

static inline uint16_t AdditivePixel(uint16_t d, uint16_t s, uint8_t a, const Job& job) {
  if (a == 255 || s == 0) return d;
  return static_cast<uint16_t>(SaturatedChannel(d, s, job.blueMask) |
                               SaturatedChannel(d, s, job.greenMask) |
                               SaturatedChannel(d, s, job.redMask));
}

// Mixes one channel of `colour` over the same channel of `d` at `level`
// (0..255): (c * level + d * (255 - level)) / 255, rounded, computed as
// v = c * level + d * (255 - level) + 128, (v + (v >> 8)) >> 8, which stays in
// 16 bits for channels of up to 8 bits and which the SIMD kernels repeat.
static inline uint32_t MixChannel(uint16_t d, uint16_t colour, uint32_t level, uint16_t mask) {
  const int shift = __builtin_ctz(static_cast<uint32_t>(mask) | 0x10000u);
  const uint32_t c = static_cast<uint32_t>(colour & mask) >> shift;
  const uint32_t b = static_cast<uint32_t>(d & mask) >> shift;
  const uint32_t v = c * level + b * (255 - level) + 128;
  return (((v + (v >> 8)) >> 8) << shift) & mask;
}

// A solid row of n < 8 pixels (fill_rows_16): two overlapping stores of four
// pixels, or the ends and the middle of a row of one to three. `four` holds
// the colour four times.
static inline void ShortSolidRow(uint16_t* dst, int32_t n, uint64_t four, uint16_t color) {
  if (n >= 4) {
    std::memcpy(dst, &four, 8);
    std::memcpy(dst + n - 4, &four, 8);
  } else {
    dst[0] = dst[n >> 1] = dst[n - 1] = color;  // n is 1 or 3
  }
}

// Runs row(dst, n) for each row of a rows job: its first pixel and its length.
template <typename Row>
static inline void ForEachSolidRow(const RowsJob& job, Row row) {
  const int32_t* half = job.half;
  const ptrdiff_t stride = job.stride;
  uint16_t* centre = job.centre;
  for (int32_t i = 0, rows = job.rows; i < rows; ++i, centre += stride) {
    row(centre - half[i], 2 * half[i] + 1);
  }
}

// The first n pixels (or bytes) of `in` into `out` in reverse order: the
// scalar form and the tail of the SIMD forms of the mirror kernels.
template <typename T>
static inline void MirrorRun(T* out, const T* in, int32_t n) {
  for (int32_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
}

// Runs words(out, in, w) for each row of a mirror job and, when it has
// alpha, bytes(outAlpha, alpha, w).
template <typename Words, typename Bytes>
static inline void ForEachMirroredRow(const MirrorJob& job, Words words, Bytes bytes) {
  const int32_t w = job.w;
  const ptrdiff_t stride = job.srcStride;
  uint16_t* out = job.out;
  const uint16_t* src = job.src;
  for (int32_t r = 0; r < job.h; ++r, out += w, src += stride) words(out, src, w);
  if (job.alpha == nullptr) return;
  uint8_t* outAlpha = job.outAlpha;
  const uint8_t* alpha = job.alpha;
  for (int32_t r = 0; r < job.h; ++r, outAlpha += w, alpha += stride) bytes(outAlpha, alpha, w);
}

static inline uint16_t MixPixel(uint16_t d, uint16_t colour, uint32_t level, const Job& job) {
  const uint16_t rest = static_cast<uint16_t>(d & ~(job.redMask | job.greenMask | job.blueMask));
  return static_cast<uint16_t>(rest | MixChannel(d, colour, level, job.redMask) |
                               MixChannel(d, colour, level, job.greenMask) |
                               MixChannel(d, colour, level, job.blueMask));
}

// A coverage level 0..255 as a weight out of 32768, rounded (255 gives
// 32767, the largest that fits). For a channel of up to 6 bits, the mix of
// MixChannel at level a equals d + round((c - d) * w / 32768): one rounded
// multiply-high per channel, signed, with no division left to do. A weight
// gives its level back as (w * 255 + 16384) >> 15.
static inline int16_t CoverageWeight(uint8_t level) {
  return static_cast<int16_t>(level == 255 ? 32767 : (level * 32768 + 127) / 255);
}

// ---- kernels (one translation unit per instruction set)

void plain_16_scalar(const Job& job);
void masked_16_scalar(const Job& job);
void alpha_16_scalar(const Job& job);
void additive_16_scalar(const Job& job);
void fill_16_scalar(const Job& job);
void blend_16_scalar(const Job& job);
void coverage_16_scalar(const Job& job);

void fill_rows_16_scalar(const RowsJob& job);
void fill_rows_16_sse2(const RowsJob& job);
void fill_rows_16_avx2(const RowsJob& job);
void fill_rows_16_avx512(const RowsJob& job);

void mirror_16_scalar(const MirrorJob& job);
void mirror_16_sse2(const MirrorJob& job);
void mirror_16_avx2(const MirrorJob& job);
void mirror_16_avx512(const MirrorJob& job);

void plain_16_sse2(const Job& job);
void masked_16_sse2(const Job& job);
void alpha_16_sse2(const Job& job);
void additive_16_sse2(const Job& job);
void fill_16_sse2(const Job& job);
void blend_16_sse2(const Job& job);
void coverage_16_sse2(const Job& job);

void plain_16_avx2(const Job& job);
void masked_16_avx2(const Job& job);
void alpha_16_avx2(const Job& job);
void additive_16_avx2(const Job& job);
void fill_16_avx2(const Job& job);
void blend_16_avx2(const Job& job);
void coverage_16_avx2(const Job& job);
void glyph_16_avx2(const Job& job);
void glyph_16_avx512(const Job& job);

void plain_16_avx512(const Job& job);
void masked_16_avx512(const Job& job);
void alpha_16_avx512(const Job& job);
void additive_16_avx512(const Job& job);

}  // namespace blit
