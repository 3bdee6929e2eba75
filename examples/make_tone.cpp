// Writes the sound example's tone: 0.4 s of a 660 Hz sine with a short fade,
// 22050 Hz, 16-bit mono PCM, in the plain 44-byte WAV layout LoadWav reads.
//   make_tone OUT.wav
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "examples/wav_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.wav\n", argv[0]);
    return 1;
  }
  const uint32_t rate = 22050, frames = rate * 4 / 10;
  std::vector<int16_t> samples(frames);
  for (uint32_t i = 0; i < frames; ++i) {
    const double fade = std::fmin(1.0, std::fmin(i, frames - i) / 400.0);
    samples[i] =
        static_cast<int16_t>(std::lround(12000 * fade * std::sin(2 * M_PI * 660 * i / rate)));
  }
  if (!example_data::WriteWav16Mono(argv[1], rate, samples)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
