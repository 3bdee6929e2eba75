// Internal to the TIFF reader: the row kernels that turn 8-bit RGBA samples
// into the image's RGB plane and alpha plane. The SSSE3 kernel is chosen once
// when the processor has it; the plain kernel is the reference and the
// fallback. Both write exactly 3 * width RGB bytes and width alpha bytes.
#pragma once

#include <cstdint>

namespace tiff_convert {

using RgbaKernel = void (*)(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width);

void rgba8_to_rgb_alpha_scalar(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width);
// Requires SSSE3; null on other processors' builds.
extern const RgbaKernel rgba8_to_rgb_alpha_ssse3;

// The fastest kernel this processor runs.
RgbaKernel BestRgbaKernel();

}  // namespace tiff_convert
