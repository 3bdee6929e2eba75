// Fuzz target: SoundX::LoadFile on arbitrary bytes (WAV, FLAC, Ogg and AIFF
// seeds), then Truncate on what loaded. A loaded sound must be 16-bit PCM of
// one or two channels whose counts fit its data, every byte of which is
// read; a refused file must leave the sound as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debug_log.h"
#include "fuzz/memory_input.h"
#include "sound/sound_x.h"

namespace {

fuzz_input::MemoryInput* input = nullptr;

void CheckConsistent(const SoundX& sound) {
  if (sound.bits != 16 || sound.channels < 1 || sound.channels > 2 || sound.rate <= 0 ||
      sound.frames <= 0 || sound.data == nullptr ||
      static_cast<int64_t>(sound.frames) * sound.channels * 2 != sound.dataBytes) {
    std::abort();
  }
  unsigned sum = 0;
  for (int32_t i = 0; i < sound.dataBytes; ++i) sum += sound.data[i];
  if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
}

}  // namespace

// The sound-file library leaves the Vorbis decoder's state of an Ogg file
// whose headers are cut short unreleased (allocated in vorbis_info_init);
// it is not ours to free. Read only by the leak checker of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  input = new fuzz_input::MemoryInput("fuzz_sndfile");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!input->Set(data, size)) return 0;
  // A sound that holds something already.
  static uint8_t known[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SoundX sound;
  sound.rate = 8000;
  sound.bits = 16;
  sound.channels = 1;
  sound.frames = 4;
  sound.dataBytes = 8;
  sound.data = new uint8_t[8];
  std::memcpy(sound.data, known, 8);
  sound.needsFill = 0;

  const uint8_t* before = sound.data;
  if (sound.LoadFile(input->path())) {
    CheckConsistent(sound);
    sound.Truncate(sound.duration * static_cast<float>(size % 7) / 7.0f);
    if (sound.frames > 0) CheckConsistent(sound);
  } else if (sound.data != before || std::memcmp(sound.data, known, 8) != 0 ||
             sound.dataBytes != 8 || sound.frames != 4 || sound.rate != 8000 ||
             sound.channels != 1 || sound.needsFill != 0) {
    std::abort();
  }
  static int runs = 0;
  if (++runs % 1000 == 0) debugLog.Open("debug.txt");
  return 0;
}
