/*
 * Runs the RGBA-splitting kernels over random rows and requires the same colour and alpha bytes
 * from each as from the scalar kernel, which is itself checked against the input.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fileio/tiff_convert_internal.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every kernel against the plain one, on seeded rows of every short width and
// some long ones, with guard bytes after both outputs.
TEST(TiffConvertTest, KernelsMatchThePlainKernel) {
  std::vector<tiff_convert::RgbaKernel> kernels = {tiff_convert::BestRgbaKernel()};
  // The pointer can be null and the processor can lack SSSE3; calling the kernel in either case
  // would crash the test.
  if (tiff_convert::rgba8_to_rgb_alpha_ssse3 != nullptr && __builtin_cpu_supports("ssse3")) {
    kernels.push_back(tiff_convert::rgba8_to_rgb_alpha_ssse3);
  }
  testing_support::SeededRandom random(3);
  std::vector<int> widths;
  for (int w = 0; w <= 40; ++w) widths.push_back(w);
  for (int w : {255, 256, 257, 4093}) widths.push_back(w);
  for (int width : widths) {
    Bytes in(4 * width);
    for (auto& b : in) b = static_cast<uint8_t>(random.Int(0, 255));
    Bytes rgbWant(3 * width + 16, 0xEE), alphaWant(width + 16, 0xEE);
    tiff_convert::rgba8_to_rgb_alpha_scalar(in.data(), rgbWant.data(), alphaWant.data(), width);
    // Ties the reference to the input through the third colour byte and the alpha, so kernels that
    // agree on misplaced alpha still fail.
    for (int x = 0; x < width; ++x) {
      ASSERT_EQ(rgbWant[3 * x + 2], in[4 * x + 2]);
      ASSERT_EQ(alphaWant[x], in[4 * x + 3]);
    }
    for (auto kernel : kernels) {
      Bytes rgb(3 * width + 16, 0xEE), alpha(width + 16, 0xEE);
      kernel(in.data(), rgb.data(), alpha.data(), width);
      EXPECT_EQ(rgb, rgbWant) << width;
      EXPECT_EQ(alpha, alphaWant) << width;
    }
  }
}

}  // namespace
