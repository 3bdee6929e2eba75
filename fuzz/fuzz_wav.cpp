// Fuzz target: LoadWav on arbitrary bytes, then Truncate on what loaded.
// Every loaded sound must be self-consistent: its counts fit its data, and
// every byte of the data can be read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sound/sound_x.h"

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/fuzz_wav_" + std::to_string(getpid()) + ".wav";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  SoundX sound;
  if (sound.LoadWav(path.c_str())) {
    if (sound.dataBytes < 0 || sound.channels == 0 || sound.bits < 8 || sound.rate <= 0 ||
        static_cast<int64_t>(sound.frames) * sound.channels * (sound.bits / 8) > sound.dataBytes ||
        static_cast<size_t>(sound.dataBytes) > size) {
      std::abort();
    }
    unsigned sum = 0;
    for (int32_t i = 0; i < sound.dataBytes; ++i) sum += sound.data[i];
    if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
    const float seconds = sound.duration * static_cast<float>(size % 7) / 7.0f;
    sound.Truncate(seconds);
    if (static_cast<int64_t>(sound.frames) * sound.channels * (sound.bits / 8) > sound.dataBytes) {
      std::abort();
    }
    for (int32_t i = 0; i < sound.dataBytes; ++i) sum += sound.data[i];
    if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);
  }
  std::remove(path.c_str());
  return 0;
}
