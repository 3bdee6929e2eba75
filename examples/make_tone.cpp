// Writes the sound example's tone: 0.4 s of a 660 Hz sine with a short fade,
// 22050 Hz, 16-bit mono PCM, in the plain 44-byte WAV layout LoadWav reads.
//   make_tone OUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 1;
  }
  const uint32_t rate = 22050, frames = rate * 4 / 10;
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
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
    const double fade = std::fmin(1.0, std::fmin(i, frames - i) / 400.0);
    const double v = 12000 * fade * std::sin(2 * M_PI * 660 * i / rate);
    Put(wav, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))), 2);
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr || std::fwrite(wav.data(), 1, wav.size(), f) != wav.size()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    if (f != nullptr) std::fclose(f);
    return 1;
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
