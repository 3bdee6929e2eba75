// SoundX::LoadFile in the browser build, which has no sound-file library: the
// files the library's own WAV reader takes (PCM WAV, 8 or 16 bits, mono or
// stereo), as 16-bit PCM at the file's own rate. Anything else is refused
// with the reason, and the sound is left as it was.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/debug_log.h"
#include "sound/sound_x.h"

namespace {

bool Refuse(const char* path, const std::string& reason) {
  return LogRefusal("SoundX::LoadFile", path, reason);
}

}  // namespace

bool SoundX::LoadFile(const char* path) {
  if (path == nullptr) return Refuse("(null)", "No file named.");
  // Read into a sound of its own, so that a refusal changes nothing here.
  SoundX read;
  if (!read.LoadWav(path) || read.data == nullptr || read.frames <= 0) {
    return Refuse(path,
                  "Not a PCM WAV file the WAV reader takes; in the browser only those are read.");
  }
  const int64_t samples = int64_t{read.frames} * read.channels;
  if (samples * 2 > 0x7FFFFFFF) return Refuse(path, "The sound is too long.");
  uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(samples) * 2];
  if (block == nullptr) return Refuse(path, "Not enough memory for the samples.");
  if (read.bits == 8) {
    // Unsigned 8-bit b is (b - 128) / 128 of full scale: the high byte.
    for (int64_t i = 0; i < samples; ++i) {
      const auto v = static_cast<uint16_t>(static_cast<int16_t>((read.data[i] - 128) * 256));
      block[2 * i] = static_cast<uint8_t>(v & 0xFF);
      block[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  } else {
    std::memcpy(block, read.data, static_cast<size_t>(samples) * 2);
  }

  TakeSamples(block, static_cast<int32_t>(samples * 2), read.frames, read.channels, 16, read.rate);
  return true;
}
