// Fuzz target: LoadWav on arbitrary bytes, then playback of what loaded on the
// sim backend with the mixed output pulled. Every loaded sound must be
// self-consistent (its counts fit its data, every byte of it can be read).
// Most inputs are then cut to a short stretch before they are played (below).
// Played first on an empty registry it may set only a shared format that a
// buffer can have, and a plain sound played after it must be heard; played
// after a sound of another format it is converted into that format. Truncate
// on the loaded sound, then the same again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "fuzz/memory_input.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "sound/sound_x.h"

namespace {

// Frames pulled from the device after each play.
constexpr int kPullFrames = 1024;

// Most inputs are played for at most this long. Converting a long sound of a
// low rate to the device's 44100 frames a second was nearly all the time an
// input took (a 40 s sound of 4000 bytes becomes 1.7 million frames), and the
// same conversion and mixing code runs for a short stretch of it; the reader
// still parses every input whole. One input in kWholeEvery plays in full.
constexpr float kBoundedSeconds = 0.05f;
constexpr unsigned kWholeEvery = 16;

// A cheap hash of the input's first bytes, so that which inputs play in full
// follows their content rather than their length.
unsigned Hash(const uint8_t* data, size_t size) {
  unsigned h = 2166136261u;
  for (size_t i = 0; i < size && i < 64; ++i) h = (h ^ data[i]) * 16777619u;
  return h ^ static_cast<unsigned>(size);
}

int SampleBytes(int bits) {
  return bits <= 8 ? 1 : bits <= 16 ? 2 : (bits + 7) / 8;
}

void CheckConsistent(const SoundX& sound, size_t fileSize) {
  if (sound.dataBytes < 0 || sound.channels == 0 || sound.bits < 8 || sound.bits > 32 ||
      sound.rate < SoundX::kMinRate || sound.rate > SoundX::kMaxRate || sound.frames < 0 ||
      static_cast<int64_t>(sound.frames) * sound.channels * SampleBytes(sound.bits) >
          sound.dataBytes ||
      static_cast<size_t>(sound.dataBytes) > fileSize) {
    std::abort();
  }
  unsigned sum = 0;
  for (int32_t i = 0; i < sound.dataBytes; ++i) sum += sound.data[i];
  if (sum == 0xFFFFFFFFu) std::fputc(' ', stderr);  // keeps the reads
}

// A sound of the given format whose samples (not its own) are all of one
// level, 12000 in 16-bit terms, so that any conversion keeps it loud.
struct MadeSound {
  MadeSound(int channels, int bits, int rate, int frames) {
    const int frameBytes = channels * bits / 8;
    bytes.resize(static_cast<size_t>(frames) * frameBytes);
    for (int i = 0; i < frames * channels; ++i) {
      const int16_t value = 12000;
      if (bits == 8) {
        bytes[i] = static_cast<uint8_t>((value >> 8) + 128);
      } else {
        bytes[2 * i] = static_cast<uint8_t>(value & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
      }
    }
    sound.channels = static_cast<uint16_t>(channels);
    sound.bits = static_cast<uint16_t>(bits);
    sound.rate = rate;
    sound.frames = frames;
    sound.dataBytes = static_cast<int32_t>(bytes.size());
    sound.duration = static_cast<float>(frames) / static_cast<float>(rate);
    sound.data = bytes.data();
  }
  ~MadeSound() { sound.data = nullptr; }  // not its own

  std::vector<uint8_t> bytes;
  SoundX sound;
};

// A fresh sound device with an empty registry for one round of plays; the
// device and every buffer made from it go when the round ends.
class Round {
 public:
  Round() {
    platform::sim::Reset();
    platform::sim::SetAudioFormat(deviceFormat);
    platform::IDirectSound* device = nullptr;
    if (platform::DirectSoundCreate(nullptr, &device, nullptr) != platform::DS_OK) std::abort();
    Zorvo.directSound = device;
    Zorvo.status = READY;
    SoundRegistry& r = Zorvo.sounds;
    r.rate = r.bits = r.channels = 0;
    r.soundCount = 0;
  }
  ~Round() {
    SoundRegistry& r = Zorvo.sounds;
    for (int32_t i = 0; i < r.soundCount; ++i) r.bufferList[i] = nullptr;
    r.soundCount = 0;
    Zorvo.directSound->Release();  // the last reference: frees the buffers
    Zorvo.directSound = nullptr;
    // Reports are recorded by the sim backend and logged: keep both small.
    platform::sim::Reset();
    static int rounds = 0;
    if (++rounds % 1000 == 0) debugLog.Open("debug.txt");
  }
  Round(const Round&) = delete;
  Round& operator=(const Round&) = delete;

  // The device format of the rounds from now on.
  static inline platform::AudioFormat deviceFormat{44100, 2};

  // Mixes kPullFrames frames; the largest magnitude of the first channel.
  static int Pull() {
    static std::vector<int16_t> out(2 * kPullFrames);
    if (!platform::sim::PullAudio(out.data(), kPullFrames)) std::abort();
    int peak = 0;
    const int channels = deviceFormat.channels;
    for (int i = 0; i < kPullFrames; ++i) {
      peak = std::max(peak, std::abs(int{out[static_cast<size_t>(channels) * i]}));
    }
    return peak;
  }
};

// `sound` played first: the shared format it leaves is one a buffer can
// have (or none), and a plain sound played after it is heard.
void PlayFirst(SoundX& sound) {
  Round round;
  sound.bufferIndex = -1;
  Zorvo.Play(sound, 0);
  Round::Pull();
  const SoundRegistry& r = Zorvo.sounds;
  if (r.bits != 0 && ((r.bits != 8 && r.bits != 16) || (r.channels != 1 && r.channels != 2) ||
                      r.rate < SoundX::kMinRate || r.rate > SoundX::kMaxRate)) {
    std::abort();
  }
  Zorvo.Stop(sound);
  MadeSound plain(2, 16, 22050, 512);
  if (Zorvo.Play(plain.sound, 0) != platform::DS_OK) std::abort();
  if (Round::Pull() < 6000) std::abort();  // the plain sound is not heard
}

// A small sound of a format picked by `pick` (8 or 16 bits, mono or stereo)
// sets the shared format; `sound` is then filled in that format and played.
void PlayAfterReference(SoundX& sound, unsigned pick) {
  Round round;
  MadeSound reference(1 + (pick & 1), (pick & 2) != 0 ? 16 : 8, 22050, 32);
  sound.bufferIndex = -1;
  Zorvo.Rewind(reference.sound);
  Zorvo.Play(sound, 0);
  Round::Pull();
  Zorvo.Stop(sound);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool selected = platform::sim::Select();
  if (!selected) return 0;
  static fuzz_input::MemoryInput input("fuzz_wav");
  if (!input.Set(data, size)) return 0;

  SoundX sound;
  if (sound.LoadWav(input.path())) {
    CheckConsistent(sound, size);
    // The bulk of inputs: a short stretch, to a device of a low rate. The
    // conversion's output (and its padding while the resampler drains) grows
    // with the device's rate over the sound's, which is 441 for a 100 Hz sound
    // played at 44100 Hz; at 8000 Hz mono it is 80 and the frames are halved.
    const bool whole = Hash(data, size) % kWholeEvery == 0;
    Round::deviceFormat = whole ? platform::AudioFormat{44100, 2} : platform::AudioFormat{8000, 1};
    if (!whole) {
      sound.Truncate(kBoundedSeconds);
      CheckConsistent(sound, size);
    }
    PlayFirst(sound);
    PlayAfterReference(sound, static_cast<unsigned>(size));
    sound.Truncate(sound.duration * static_cast<float>(size % 7) / 7.0f);
    CheckConsistent(sound, size);
    PlayAfterReference(sound, static_cast<unsigned>(size >> 2));
  }
  return 0;
}
