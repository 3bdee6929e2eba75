// What libtiff itself decodes from a file, in the reader's terms: for every
// pixel the red, green, blue (or grey) samples and the first extra sample,
// each taken as its most significant byte (samples under 8 bits with their
// bits repeated to fill it; WhiteIsZero grey inverted), read as raw scanlines
// (libtiff's RGBA interface would premultiply unassociated alpha, which the
// reader does not). Associated alpha is divided out of the colours, rounded.
// Palette indices give the most significant bytes of their ColorMap entry.
// Tiles and separate sample planes are read through libtiff's tile and
// per-sample scanline calls and put together into whole interleaved rows.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace libtiff_reference {

struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, photometric = 0, extra = 0;
  std::vector<uint8_t> rgb;    // 3 bytes a pixel
  std::vector<uint8_t> alpha;  // 1 byte a pixel when there is an extra sample
};

// One `bits`-bit sample copied from `from` (sample
// `fromIndex`) to `to` (sample `toIndex`).
inline void CopySample(const uint8_t* from, size_t fromIndex, uint8_t* to, size_t toIndex,
                       unsigned bits) {
  if (bits >= 8) {
    std::memcpy(to + toIndex * (bits / 8), from + fromIndex * (bits / 8), bits / 8);
    return;
  }
  const size_t in = fromIndex * bits, out = toIndex * bits;
  const unsigned mask = (1u << bits) - 1;
  const unsigned v = (from[in / 8] >> (8 - bits - in % 8)) & mask;
  const unsigned shift = 8 - bits - out % 8;
  to[out / 8] = static_cast<uint8_t>((to[out / 8] & ~(mask << shift)) | (v << shift));
}

// Every row of the image as contiguous samples (what a one-plane strip file
// would hold), however the file stores them. False when libtiff fails.
inline bool RawRows(TIFF* tif, uint32_t width, uint32_t height, unsigned samples, unsigned bits,
                    bool separate, std::vector<uint8_t>& raw) {
  const size_t rowBytes = (static_cast<size_t>(width) * samples * bits + 7) / 8;
  raw.assign(rowBytes * height, 0);
  const unsigned planes = separate ? samples : 1;
  const unsigned perPlane = separate ? 1 : samples;  // samples of a pixel in one plane
  if (!TIFFIsTiled(tif)) {
    std::vector<uint8_t> line(TIFFScanlineSize(tif));
    for (unsigned p = 0; p < planes; ++p) {
      for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, static_cast<uint16_t>(p)) < 0) return false;
        uint8_t* row = raw.data() + y * rowBytes;
        for (size_t x = 0; x < width; ++x) {
          for (unsigned s = 0; s < perPlane; ++s) {
            CopySample(line.data(), x * perPlane + s, row, x * samples + p + s, bits);
          }
        }
      }
    }
    return true;
  }
  uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  std::vector<uint8_t> tile(TIFFTileSize(tif));
  const size_t tileRow = TIFFTileRowSize(tif);
  for (unsigned p = 0; p < planes; ++p) {
    for (uint32_t ty = 0; ty < height; ty += tileLength) {
      for (uint32_t tx = 0; tx < width; tx += tileWidth) {
        if (TIFFReadTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(p)) < 0) return false;
        for (uint32_t r = 0; r < tileLength && ty + r < height; ++r) {
          uint8_t* row = raw.data() + (ty + r) * rowBytes;
          for (uint32_t c = 0; c < tileWidth && tx + c < width; ++c) {
            for (unsigned s = 0; s < perPlane; ++s) {
              CopySample(tile.data() + r * tileRow, c * perPlane + s, row,
                         (tx + c) * static_cast<size_t>(samples) + p + s, bits);
            }
          }
        }
      }
    }
  }
  return true;
}

inline Decoded Decode(const std::string& path) {
  Decoded d;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return d;
  uint16_t* extraTypes = nullptr;
  uint16_t planar = PLANARCONFIG_CONTIG;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &d.extra, &extraTypes);
  std::vector<uint8_t> raw;
  if (!RawRows(tif, d.width, d.height, d.samples, d.bits, planar == PLANARCONFIG_SEPARATE, raw)) {
    TIFFClose(tif);
    return d;
  }
  const size_t rowBytes = (static_cast<size_t>(d.width) * d.samples * d.bits + 7) / 8;
  const int colours = d.samples - d.extra;
  const bool associated = d.extra > 0 && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  const bool whiteIsZero = d.photometric == PHOTOMETRIC_MINISWHITE;
  uint16_t *mapRed = nullptr, *mapGreen = nullptr, *mapBlue = nullptr;
  if (d.photometric == PHOTOMETRIC_PALETTE &&
      !TIFFGetField(tif, TIFFTAG_COLORMAP, &mapRed, &mapGreen, &mapBlue)) {
    TIFFClose(tif);
    return d;
  }
  for (uint32_t y = 0; y < d.height; ++y) {
    const uint8_t* line = raw.data() + y * rowBytes;
    for (uint32_t x = 0; x < d.width; ++x) {
      if (mapRed != nullptr) {
        const size_t bit = static_cast<size_t>(x) * d.bits;
        const unsigned index = (line[bit / 8] >> (8 - d.bits - bit % 8)) & ((1u << d.bits) - 1);
        for (const uint16_t* map : {mapRed, mapGreen, mapBlue}) d.rgb.push_back(map[index] >> 8);
        continue;
      }
      uint8_t v[4] = {0, 0, 0, 0};
      for (int s = 0; s < d.samples && s < 4; ++s) {
        const size_t i = static_cast<size_t>(x) * d.samples + s;
        switch (d.bits) {
          case 1:
          case 2:
          case 4: {
            const size_t bit = i * d.bits;
            const unsigned mask = (1u << d.bits) - 1;
            const unsigned raw = (line[bit / 8] >> (8 - d.bits - bit % 8)) & mask;
            v[s] = static_cast<uint8_t>(raw * (255 / mask));
            break;
          }
          case 8:
            v[s] = line[i];
            break;
          case 16:
            v[s] = static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(line)[i] >> 8);
            break;
          case 32:
            v[s] = static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(line)[i] >> 24);
            break;
          case 64:
            v[s] = static_cast<uint8_t>(reinterpret_cast<const uint64_t*>(line)[i] >> 56);
            break;
        }
      }
      if (colours < 3 && whiteIsZero) v[0] = static_cast<uint8_t>(255 - v[0]);
      const unsigned a = d.extra > 0 ? v[colours] : 255;
      for (int c = 0; c < 3; ++c) {
        unsigned value = colours >= 3 ? v[c] : v[0];
        if (associated && a < 255) value = a == 0 ? 0 : std::min(255u, (value * 255 + a / 2) / a);
        d.rgb.push_back(static_cast<uint8_t>(value));
      }
      if (d.extra > 0) d.alpha.push_back(v[colours]);
    }
  }
  TIFFClose(tif);
  d.ok = true;
  return d;
}

}  // namespace libtiff_reference
