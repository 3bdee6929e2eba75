// Writes the demo's dot image: a small shaded round dot with an alpha channel,
// as an uncompressed little-endian RGBA TIFF.
//   make_dot OUTPUT.tif
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 9;

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// A directory entry: SHORT values of count 1 sit in the first two bytes of
// the value field, everything else is a 4-byte value or offset.
void Entry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, count);
  if (type == 3 && count == 1) {
    Put16(out, value);
    Put16(out, 0);
  } else {
    Put32(out, value);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.tif\n", argv[0]);
    return 2;
  }
  constexpr uint16_t kShort = 3, kLong = 4;
  constexpr int kEntries = 11;
  constexpr uint32_t kDirectory = 8;
  constexpr uint32_t kBits = kDirectory + 2 + kEntries * 12 + 4;
  constexpr uint32_t kPixels = kBits + 8;
  constexpr uint32_t kBytes = kSize * kSize * 4;

  std::vector<uint8_t> out;
  out.push_back('I');
  out.push_back('I');
  Put16(out, 42);
  Put32(out, kDirectory);
  Put16(out, kEntries);
  Entry(out, 256, kShort, 1, kSize);  // ImageWidth
  Entry(out, 257, kShort, 1, kSize);  // ImageLength
  Entry(out, 258, kShort, 4, kBits);  // BitsPerSample: 8, 8, 8, 8
  Entry(out, 259, kShort, 1, 1);      // no compression
  Entry(out, 262, kShort, 1, 2);      // RGB
  Entry(out, 273, kLong, 1, kPixels);  // StripOffsets
  Entry(out, 277, kShort, 1, 4);       // SamplesPerPixel
  Entry(out, 278, kShort, 1, kSize);   // RowsPerStrip: one strip
  Entry(out, 279, kLong, 1, kBytes);   // StripByteCounts
  Entry(out, 284, kShort, 1, 1);       // contiguous samples
  Entry(out, 338, kShort, 1, 2);       // ExtraSamples: unassociated alpha
  Put32(out, 0);                       // no further directory
  for (int i = 0; i < 4; ++i) Put16(out, 8);

  // A sphere lit from the upper left: bright core, blue rim, transparent
  // outside the disc.
  const double centre = (kSize - 1) / 2.0;
  const double radius = kSize / 2.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      double dx = x - centre, dy = y - centre;
      double d = std::sqrt(dx * dx + dy * dy);
      double light = std::sqrt(std::pow(x - centre + 1.5, 2) + std::pow(y - centre + 1.5, 2));
      double shade = std::fmax(0.0, 1.0 - light / (radius * 1.6));
      bool inside = d <= radius - 0.25;
      out.push_back(static_cast<uint8_t>(70 + 185 * shade));
      out.push_back(static_cast<uint8_t>(140 + 115 * shade));
      out.push_back(255);
      out.push_back(inside ? 255 : 0);
    }
  }

  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size()) {
    std::fprintf(stderr, "make_dot: cannot write %s\n", argv[1]);
    if (f != nullptr) std::fclose(f);
    return 1;
  }
  std::fclose(f);
  return 0;
}
