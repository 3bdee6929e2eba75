// Kernel lists and the choice among them.
#include "draw/blit.h"
#include "draw/blit_internal.h"
#include "platform/fast_paths.h"

namespace blit {

namespace {

// Choose takes the first entry that qualifies, so the order of the lines is the order of
// preference, and a new form has to stand above the slower ones. The Emscripten build drops the
// AVX entries here, which leaves SSE2 and scalar.
constexpr KernelEntry kPlain[] = {
#ifndef __EMSCRIPTEN__
    {"plain_16_avx512", Isa::Avx512, plain_16_avx512},
    {"plain_16_avx2", Isa::Avx2, plain_16_avx2},
#endif
    {"plain_16_sse2", Isa::Sse2, plain_16_sse2},
    {"plain_16_scalar", Isa::None, plain_16_scalar},
};
constexpr KernelEntry kMasked[] = {
#ifndef __EMSCRIPTEN__
    {"masked_16_avx512", Isa::Avx512, masked_16_avx512},
    {"masked_16_avx2", Isa::Avx2, masked_16_avx2},
#endif
    {"masked_16_sse2", Isa::Sse2, masked_16_sse2},
    {"masked_16_scalar", Isa::None, masked_16_scalar},
};
constexpr KernelEntry kAlpha[] = {
#ifndef __EMSCRIPTEN__
    {"alpha_16_avx512", Isa::Avx512, alpha_16_avx512},
    {"alpha_16_avx2", Isa::Avx2, alpha_16_avx2},
#endif
    {"alpha_16_sse2", Isa::Sse2, alpha_16_sse2},
    {"alpha_16_scalar", Isa::None, alpha_16_scalar},
};
constexpr KernelEntry kAdditive[] = {
#ifndef __EMSCRIPTEN__
    {"additive_16_avx512", Isa::Avx512, additive_16_avx512},
    {"additive_16_avx2", Isa::Avx2, additive_16_avx2},
#endif
    {"additive_16_sse2", Isa::Sse2, additive_16_sse2},
    {"additive_16_scalar", Isa::None, additive_16_scalar},
};

// There is no AVX-512 form of this routine, nor of blend and coverage below, so a processor with
// AVX-512 gets the best form that its other instruction sets allow, normally the AVX2 one.
constexpr KernelEntry kFill[] = {
#ifndef __EMSCRIPTEN__
    {"fill_16_avx2", Isa::Avx2, fill_16_avx2},
#endif
    {"fill_16_sse2", Isa::Sse2, fill_16_sse2},
    {"fill_16_scalar", Isa::None, fill_16_scalar},
};
constexpr KernelEntry kBlend[] = {
#ifndef __EMSCRIPTEN__
    {"blend_16_avx2", Isa::Avx2, blend_16_avx2},
#endif
    {"blend_16_sse2", Isa::Sse2, blend_16_sse2},
    {"blend_16_scalar", Isa::None, blend_16_scalar},
};
constexpr KernelEntry kCoverage[] = {
#ifndef __EMSCRIPTEN__
    {"coverage_16_avx2", Isa::Avx2, coverage_16_avx2},
#endif
    {"coverage_16_sse2", Isa::Sse2, coverage_16_sse2},
    {"coverage_16_scalar", Isa::None, coverage_16_scalar},
};
// Cached glyphs: the fast forms mix through the glyph's weights, the others
// are the coverage kernels on its coverage bytes.
constexpr KernelEntry kGlyph[] = {
#ifndef __EMSCRIPTEN__
    {"glyph_16_avx512", Isa::Avx512, glyph_16_avx512},
    {"glyph_16_avx2", Isa::Avx2, glyph_16_avx2},
#endif
    {"glyph_16_sse2", Isa::Sse2, coverage_16_sse2},
    {"glyph_16_scalar", Isa::None, coverage_16_scalar},
};

constexpr RowsKernelEntry kFillRows[] = {
#ifndef __EMSCRIPTEN__
    {"fill_rows_16_avx512", Isa::Avx512, fill_rows_16_avx512},
    {"fill_rows_16_avx2", Isa::Avx2, fill_rows_16_avx2},
#endif
    {"fill_rows_16_sse2", Isa::Sse2, fill_rows_16_sse2},
    {"fill_rows_16_scalar", Isa::None, fill_rows_16_scalar},
};
// Null until Select has run, then the name text of a kFillRows entry; ActiveFillRowsKernel calls
// SelectOnce before it reads this.
const char* activeFillRowsName = nullptr;

constexpr MirrorKernelEntry kMirror[] = {
#ifndef __EMSCRIPTEN__
    {"mirror_16_avx512", Isa::Avx512, mirror_16_avx512},
    {"mirror_16_avx2", Isa::Avx2, mirror_16_avx2},
#endif
    {"mirror_16_sse2", Isa::Sse2, mirror_16_sse2},
    {"mirror_16_scalar", Isa::None, mirror_16_scalar},
};
const char* activeMirrorName = nullptr;

// N is deduced from the array, so the count follows the table when entries are added or compiled
// out. The list only points at the entries, which is fine for these tables because they last as
// long as the program.
template <typename Run, size_t N>
constexpr TableList<Run> ListOf(const TableEntry<Run> (&entries)[N]) {
  return {entries, static_cast<int>(N)};
}

// The names of the kernels in use, beside the pointers in `active`.
struct ActiveNames {
  const char* plain;
  const char* masked;
  const char* alpha;
  const char* additive;
  const char* fill;
  const char* blend;
  const char* coverage;
  const char* glyph;
};
// Zeroed at the start: a null `plain` is the mark by which SelectOnce knows that nothing has been
// chosen yet, so a kPlain entry must have a name.
ActiveNames activeNames = {};

// Walks the list from the front. With `fast` on a processor that has AVX2 but not AVX-512,
// kPlain's entry 0 is refused and entry 1 returned; without `fast` only an entry that needs
// Isa::None passes, which is the scalar one. The reference points into the table, not into the
// by-value list, so it stays valid after the return.
template <typename Run>
const TableEntry<Run>& Choose(TableList<Run> list, bool fast) {
  for (int i = 0; i < list.count; ++i) {
    const TableEntry<Run>& entry = list.entries[i];
    if (entry.requires_ == Isa::None || (fast && CpuHas(entry.requires_))) return entry;
  }
  // Reached only for a list without an Isa::None entry; each table above ends with one. An empty
  // list would index entry -1.
  return list.entries[list.count - 1];
}

// Replaces all kernel pointers and their names together, whatever was chosen before, so the names
// reported match the kernels that run.
void Select(bool fast) {
  const MirrorKernelEntry& mirror = Choose(ListOf(kMirror), fast);
  activeMirror = mirror.run;
  activeMirrorName = mirror.name;
  const RowsKernelEntry& fillRows = Choose(ListOf(kFillRows), fast);
  activeFillRows = fillRows.run;
  activeFillRowsName = fillRows.name;
  const KernelEntry& plain = Choose(ListOf(kPlain), fast);
  const KernelEntry& masked = Choose(ListOf(kMasked), fast);
  const KernelEntry& alpha = Choose(ListOf(kAlpha), fast);
  const KernelEntry& additive = Choose(ListOf(kAdditive), fast);
  const KernelEntry& fill = Choose(ListOf(kFill), fast);
  const KernelEntry& blend = Choose(ListOf(kBlend), fast);
  const KernelEntry& coverage = Choose(ListOf(kCoverage), fast);
  const KernelEntry& glyph = Choose(ListOf(kGlyph), fast);
  // Filled by position: the slots share one type, so two swapped here would still compile and draw
  // with the wrong kernel. The order must be that of Active, and below that of ActiveNames.
  active = {plain.run, masked.run, alpha.run, additive.run,
            fill.run,  blend.run,  coverage.run, glyph.run};
  activeNames = {plain.name, masked.name, alpha.name,    additive.name,
                 fill.name,  blend.name,  coverage.name, glyph.name};
}

// ZORVO_NO_SIMD=1 (any value but "0" or empty) turns the fast paths off.
void SelectOnce() {
  // Does nothing after any earlier Select, so a choice made through SetBlitFastPaths before the
  // first draw is kept.
  if (activeNames.plain == nullptr) Select(platform::FastPathsWanted());
}

// Until the first draw the slots point here: choose, then run the choice.
void FirstPlain(const Job& job) {
  // After this `active.plain` no longer points at this function, so the call below cannot recurse.
  // A caller that kept the old pointer still reaches the kernel in use.
  SelectOnce();
  active.plain(job);
}
void FirstMasked(const Job& job) {
  SelectOnce();
  active.masked(job);
}
void FirstAlpha(const Job& job) {
  SelectOnce();
  active.alpha(job);
}
void FirstAdditive(const Job& job) {
  SelectOnce();
  active.additive(job);
}
void FirstFill(const Job& job) {
  SelectOnce();
  active.fill(job);
}
void FirstBlend(const Job& job) {
  SelectOnce();
  active.blend(job);
}
void FirstCoverage(const Job& job) {
  SelectOnce();
  active.coverage(job);
}
void FirstGlyph(const Job& job) {
  SelectOnce();
  active.glyph(job);
}
// The first call of any kind fills the slots of all routines, these two separate ones included.
void FirstFillRows(const RowsJob& job) {
  SelectOnce();
  activeFillRows(job);
}
void FirstMirror(const MirrorJob& job) {
  SelectOnce();
  activeMirror(job);
}

}  // namespace

// Unlike SelectOnce this chooses even when a choice exists, and so overrides an earlier
// SetBlitFastPaths.
void SelectFromEnvironment() {
  Select(platform::FastPathsWanted());
}

// Function addresses are constant initialisers, so the slots are set before any constructor runs
// and a draw from one already works.
Active active = {FirstPlain, FirstMasked, FirstAlpha,    FirstAdditive,
                 FirstFill,  FirstBlend,  FirstCoverage, FirstGlyph};

RowsKernel activeFillRows = FirstFillRows;

MirrorKernel activeMirror = FirstMirror;

// Lists what was built, including forms this processor may lack: check CpuHas on an entry's
// `requires_` before running it.
MirrorKernelList MirrorKernels() {
  return ListOf(kMirror);
}

// Chooses first if need be, so the name is not null even before any draw.
const char* ActiveMirrorKernel() {
  SelectOnce();
  return activeMirrorName;
}

RowsKernelList FillRowsKernels() {
  return ListOf(kFillRows);
}

const char* ActiveFillRowsKernel() {
  SelectOnce();
  return activeFillRowsName;
}

KernelList PlainKernels() {
  return ListOf(kPlain);
}
KernelList MaskedKernels() {
  return ListOf(kMasked);
}
KernelList AlphaKernels() {
  return ListOf(kAlpha);
}
KernelList AdditiveKernels() {
  return ListOf(kAdditive);
}
KernelList FillKernels() {
  return ListOf(kFill);
}
KernelList BlendKernels() {
  return ListOf(kBlend);
}
KernelList CoverageKernels() {
  return ListOf(kCoverage);
}
KernelList GlyphKernels() {
  return ListOf(kGlyph);
}

bool CpuHas(Isa isa) {
#ifdef __EMSCRIPTEN__
  // WebAssembly: the SSE2 kernels were compiled to its 128-bit SIMD, which
  // every browser that runs the program has; there are no AVX2 kernels.
  return isa == Isa::None || isa == Isa::Sse2;
#else
  __builtin_cpu_init();  // may run before the constructors that set up the cpu model
  switch (isa) {
    case Isa::None:
      return true;
    case Isa::Sse2:
      return __builtin_cpu_supports("sse2");
    case Isa::Avx2:
      return __builtin_cpu_supports("avx2");
    case Isa::Avx512:
      // All three are needed, as the kernels mix their instructions; a processor with F alone is
      // refused.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl");
  }
  // For a value outside the enumerators: an unknown need counts as not met.
  return false;
#endif
}

}  // namespace blit

// False puts the scalar forms in use; true takes the best the processor has, without asking
// FastPathsWanted.
void SetBlitFastPaths(bool enabled) {
  blit::Select(enabled);
}

const char* ActivePlainKernel() {
  blit::SelectOnce();
  return blit::activeNames.plain;
}
const char* ActiveMaskedKernel() {
  blit::SelectOnce();
  return blit::activeNames.masked;
}
const char* ActiveAlphaKernel() {
  blit::SelectOnce();
  return blit::activeNames.alpha;
}
const char* ActiveAdditiveKernel() {
  blit::SelectOnce();
  return blit::activeNames.additive;
}
const char* ActiveFillKernel() {
  blit::SelectOnce();
  return blit::activeNames.fill;
}
const char* ActiveBlendKernel() {
  blit::SelectOnce();
  return blit::activeNames.blend;
}
const char* ActiveCoverageKernel() {
  blit::SelectOnce();
  return blit::activeNames.coverage;
}
// Names the table entry, not always the function that does the work: glyph_16_sse2 runs
// coverage_16_sse2, and glyph_16_avx512 hands jobs its mix does not take to glyph_16_avx2.
const char* ActiveGlyphKernel() {
  blit::SelectOnce();
  return blit::activeNames.glyph;
}
