// Fuzz target: LoadWav on arbitrary bytes, Truncate on what loaded, and a
// refill of a sound buffer from it. Every loaded sound must be
// self-consistent (its counts fit its data, every byte of it can be read),
// and filling a buffer of another format from it must stay inside both.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "sound/sound_x.h"

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/fuzz_wav_" + std::to_string(getpid()) + ".wav";
  return path;
}

void CheckConsistent(const SoundX& sound, size_t fileSize) {
  if (sound.dataBytes < 0 || sound.channels == 0 || sound.bits < 8 || sound.rate <= 0 ||
      static_cast<int64_t>(sound.frames) * sound.channels * (sound.bits / 8) > sound.dataBytes ||
      static_cast<size_t>(sound.dataBytes) > fileSize) {
    std::abort();
  }
  unsigned sum = 0;
  for (int32_t i = 0; i < sound.dataBytes; ++i) sum += sound.data[i];
  if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
}

// The sim backend's sound device, opened once.
bool OpenDevice() {
  static const bool open = [] {
    if (!platform::sim::Select()) return false;
    platform::sim::Reset();
    platform::IDirectSound* device = nullptr;
    if (platform::DirectSoundCreate(nullptr, &device, nullptr) != platform::DS_OK) return false;
    Zorvo.directSound = device;
    return true;
  }();
  return open;
}

// Plays a small sound of a format picked by `pick` (8 or 16 bits, mono or
// stereo) so that it sets the shared format, then `sound`, whose buffer is
// filled from its samples in that format. The registry is emptied again.
void PlayAfterReference(SoundX& sound, unsigned pick) {
  if (!OpenDevice()) return;
  static uint8_t referenceData[64] = {};
  SoundX reference;
  reference.channels = static_cast<uint16_t>(1 + (pick & 1));
  reference.bits = static_cast<uint16_t>((pick & 2) != 0 ? 16 : 8);
  reference.rate = 22050;
  reference.frames = 64 / (reference.channels * reference.bits / 8);
  reference.dataBytes = 64;
  reference.data = referenceData;

  Zorvo.sounds.soundCount = 0;
  sound.bufferIndex = -1;
  Zorvo.Rewind(reference);
  Zorvo.Play(sound, 0);
  Zorvo.Stop(sound);
  reference.data = nullptr;  // not its own
  for (int32_t i = 0; i < Zorvo.sounds.soundCount; ++i) {
    if (Zorvo.sounds.bufferList[i] != nullptr) Zorvo.sounds.bufferList[i]->Release();
    Zorvo.sounds.bufferList[i] = nullptr;
  }
  Zorvo.sounds.soundCount = 0;
  // Reports are recorded by the sim backend and logged: keep both small.
  platform::sim::Reset();
  static int runs = 0;
  if (++runs % 1000 == 0) debugLog.Open("debug.txt");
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
    CheckConsistent(sound, size);
    PlayAfterReference(sound, static_cast<unsigned>(size));
    sound.Truncate(sound.duration * static_cast<float>(size % 7) / 7.0f);
    CheckConsistent(sound, size);
    PlayAfterReference(sound, static_cast<unsigned>(size >> 2));
  }
  std::remove(path.c_str());
  return 0;
}
