// Loading a 4096 x 4096 RGBA TIFF (8-bit samples, uncompressed, libtiff's
// default strips) through LoadTiff and through libtiff's TIFFReadRGBAImage,
// in the same run. The file is written once by libtiff and stays in the page
// cache, so both measure decoding, not the disk.
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/tiff.h"

namespace {

constexpr uint32_t kSize = 4096;

const std::string& FixturePath() {
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() /
                     ("zorvo-bench-" + std::to_string(getpid()) + ".tif"))
                        .string();
    TIFF* tif = TIFFOpen(p.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSize);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSize);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    std::vector<uint8_t> row(kSize * 4);
    uint32_t state = 12345;
    for (uint32_t y = 0; y < kSize; ++y) {
      for (auto& b : row) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
      }
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    std::atexit([] { std::remove(FixturePath().c_str()); });
    return p;
  }();
  return path;
}

// A fresh image each time (`fresh`), or the same image loaded again, whose
// planes are kept.
void BM_LoadTiff(benchmark::State& state) {
  const std::string& path = FixturePath();
  const bool fresh = state.range(0) != 0;
  TiffFile tiff;
  Image kept;
  for (auto _ : state) {
    Image newImage;
    Image& image = fresh ? newImage : kept;
    tiff.LoadTiff(path.c_str(), image);
    benchmark::DoNotOptimize(image.pixels);
    if (tiff.loaded != 1 || image.width != static_cast<int32_t>(kSize)) {
      state.SkipWithError("LoadTiff failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

// As an application loads an image with libtiff: open, a raster (fresh, or
// the same one again), decode.
void BM_TIFFReadRGBAImage(benchmark::State& state) {
  const std::string& path = FixturePath();
  const bool fresh = state.range(0) != 0;
  const tmsize_t bytes = static_cast<tmsize_t>(kSize) * kSize * sizeof(uint32_t);
  uint32_t* kept = static_cast<uint32_t*>(_TIFFmalloc(bytes));
  for (auto _ : state) {
    uint32_t* raster = fresh ? static_cast<uint32_t*>(_TIFFmalloc(bytes)) : kept;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    const bool ok =
        tif != nullptr && raster != nullptr && TIFFReadRGBAImage(tif, kSize, kSize, raster, 0) != 0;
    benchmark::DoNotOptimize(raster);
    if (tif != nullptr) TIFFClose(tif);
    if (fresh) _TIFFfree(raster);
    if (!ok) {
      state.SkipWithError("TIFFReadRGBAImage failed");
      break;
    }
  }
  _TIFFfree(kept);
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

BENCHMARK(BM_LoadTiff)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TIFFReadRGBAImage)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
