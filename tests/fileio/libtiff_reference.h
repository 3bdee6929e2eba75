// What libtiff itself decodes from a file, in the reader's terms: for every
// pixel the red, green, blue (or grey) samples and the first extra sample,
// each taken as its most significant byte, read as raw scanlines (libtiff's
// RGBA interface would premultiply unassociated alpha, which the reader does
// not).
#pragma once

#include <tiffio.h>

#include <cstdint>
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

inline Decoded Decode(const std::string& path) {
  Decoded d;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return d;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &d.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &d.extra, &extraTypes);
  std::vector<uint8_t> line(TIFFScanlineSize(tif));
  const int colours = d.samples - d.extra;
  for (uint32_t y = 0; y < d.height; ++y) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) {
      TIFFClose(tif);
      return d;
    }
    for (uint32_t x = 0; x < d.width; ++x) {
      uint8_t v[4] = {0, 0, 0, 0};
      for (int s = 0; s < d.samples && s < 4; ++s) {
        const size_t i = static_cast<size_t>(x) * d.samples + s;
        switch (d.bits) {
          case 1: {
            const bool set = (line[i / 8] >> (7 - i % 8)) & 1;
            v[s] = (set != (d.photometric == PHOTOMETRIC_MINISWHITE)) ? 255 : 0;
            break;
          }
          case 8:
            v[s] = line[i];
            break;
          case 16:
            v[s] = static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(line.data())[i] >> 8);
            break;
          case 32:
            v[s] = static_cast<uint8_t>(reinterpret_cast<const uint32_t*>(line.data())[i] >> 24);
            break;
        }
      }
      for (int c = 0; c < 3; ++c) d.rgb.push_back(colours >= 3 ? v[c] : v[0]);
      if (d.extra > 0) d.alpha.push_back(v[colours]);
    }
  }
  TIFFClose(tif);
  d.ok = true;
  return d;
}

}  // namespace libtiff_reference
