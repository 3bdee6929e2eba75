// Kernel selection of the image draw routines.
//
// DrawPlain, DrawMasked, DrawAlpha and DrawAdditive clip once per call and
// hand the visible rectangle to a kernel. For each routine there is a short
// list of kernels, the most specific first (AVX2, then SSE2) and the plain
// scalar kernel last; the first one the processor can run is chosen on first
// use. Every kernel gives the same bytes as the scalar one.
//
// Setting ZORVO_NO_SIMD=1 in the environment turns the fast paths off for the
// whole run; SetBlitFastPaths does the same from code.
#pragma once

// Chooses the kernels again: the fastest the processor runs when `enabled`,
// the scalar ones otherwise.
void SetBlitFastPaths(bool enabled);

// Name of the kernel currently used by each routine, e.g. "masked_16_avx2".
const char* ActivePlainKernel();
const char* ActiveMaskedKernel();
const char* ActiveAlphaKernel();
const char* ActiveAdditiveKernel();
// The shape and text kernels: solid spans, blended spans, coverage, and
// cached glyphs (coverage with its weights prepared).
const char* ActiveFillKernel();
const char* ActiveBlendKernel();
const char* ActiveCoverageKernel();
const char* ActiveGlyphKernel();
