// Writes the coin-chase example's data: coin.png, a 16 x 16 gold coin with
// soft edges (8-bit RGBA), and coin.wav, a two-note chime of 0.2 s (22050 Hz,
// 16-bit mono PCM in the plain 44-byte WAV layout that LoadWav reads).
//   make_coin_assets OUT_DIR
#include <spng.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Both files are built completely in memory and then written in one go, the picture through the
// libspng encoder and the sound byte by byte. The picture goes first, and a failure there skips
// the sound; if only the sound fails, coin.png stays on disk. The output directory must already
// exist, as fopen does not create it.
constexpr int kCoin = 16;

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  // fclose comes first so that it runs even after a short write; it also flushes buffered data, so
  // its result counts as well.
  return std::fclose(f) == 0 && written;
}

bool WriteCoin(const std::string& path) {
  std::vector<uint8_t> rgba(kCoin * kCoin * 4);
  for (int y = 0; y < kCoin; ++y) {
    for (int x = 0; x < kCoin; ++x) {
      // Measured from pixel centres: column 0 lies at -7.5 and column 15 at 7.5, which keeps the
      // coin symmetric.
      const double dx = x + 0.5 - kCoin / 2.0, dy = y + 0.5 - kCoin / 2.0;
      const double r = std::sqrt(dx * dx + dy * dy);
      // Opaque up to radius 7 and clear from 8. Pixel (0, 7) has r of about 7.52, so cover is 0.48
      // and alpha 123.
      const double cover = std::fmin(1.0, std::fmax(0.0, kCoin / 2.0 - r));  // soft rim
      const bool rim = r > kCoin / 2.0 - 2.5;
      const double light = 1.0 - 0.25 * (dx + dy) / kCoin;  // lit from the top left
      uint8_t* p = &rgba[(y * kCoin + x) * 4];
      // Light exceeds 1 towards the top left, so the product is capped before the cast to a byte.
      p[0] = static_cast<uint8_t>(std::fmin(255.0, (rim ? 200 : 255) * light));
      p[1] = static_cast<uint8_t>(std::fmin(255.0, (rim ? 140 : 200) * light));
      p[2] = static_cast<uint8_t>(rim ? 20 : 40);
      p[3] = static_cast<uint8_t>(std::lround(255 * cover));
    }
  }
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (ctx == nullptr) return false;
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = kCoin;
  ihdr.height = kCoin;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  spng_set_ihdr(ctx, &ihdr);
  int error = spng_encode_image(ctx, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  size_t size = 0;
  // The caller owns the returned buffer, so it outlives the context and is released with free
  // below.
  void* png = error == 0 ? spng_get_png_buffer(ctx, &size, &error) : nullptr;
  spng_ctx_free(ctx);
  const bool ok = png != nullptr && WriteFile(path, png, size);
  std::free(png);
  return ok;
}

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Lowest byte first, as WAV requires: 22050 (0x5622) in 4 bytes becomes 22 56 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteChime(const std::string& path) {
  const uint32_t rate = 22050, frames = rate / 5;
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  // Counts the bytes after this field: 4410 frames give 36 + 8820 = 8856, for a file of 8864.
  Put(wav, 36 + frames * 2, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(wav, 16, 4);        // format chunk size
  Put(wav, 1, 2);         // PCM
  Put(wav, 1, 2);         // mono
  Put(wav, rate, 4);      // frames per second
  Put(wav, rate * 2, 4);  // bytes per second
  Put(wav, 2, 2);         // block align
  Put(wav, 16, 2);        // bits per sample
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put(wav, frames * 2, 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const double hz = i < frames / 3 ? 988 : 1319;  // B5, then E6
    const double decay = std::exp(-6.0 * i / frames);
    // Ramps up over the first 50 frames, about 2 ms, so the sound does not start with a click.
    const double attack = std::fmin(1.0, i / 50.0);
    const double v = 14000 * attack * decay * std::sin(2 * M_PI * hz * i / rate);
    // The peak of 14000 fits 16 bits, and the unsigned cast keeps the two's complement pattern: -1
    // is stored as FF FF.
    Put(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))), 2);
  }
  return WriteFile(path, wav.data(), wav.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 1;
  }
  const std::string dir = argv[1];
  if (!WriteCoin(dir + "/coin.png") || !WriteChime(dir + "/coin.wav")) {
    std::fprintf(stderr, "%s: cannot write coin.png and coin.wav in %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
