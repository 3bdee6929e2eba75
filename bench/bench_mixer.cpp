// The mixer at work: 32 simultaneous 22050 Hz 16-bit mono voices into a
// 48000 Hz stereo stream, against SDL in the same run.
//
// Counter `cpu_per_audio_s`: seconds of one core per second of audio (0.02 is
// 2% of a core).
//   BM_Mixer32Voices         the library's mixer: voices converted once, mixed
//                            with their gains.
//   BM_SdlMixAudio32Voices   peer: SDL_MixAudioFormat adding the same 32
//                            converted voices at the same volume.
//   BM_SdlStreamPerVoice     peer design: every voice resampled while it plays,
//                            one SDL_AudioStream each, then SDL_MixAudioFormat.
//   BM_ConvertOneSecond      the one-off conversion a buffer pays when its
//                            samples change (per second of sound).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/mixer.h"

using namespace platform;

namespace {

constexpr int kVoices = 32;
constexpr int kSourceRate = 22050;
constexpr int kDeviceRate = 48000;
// At 48000 Hz a block is 1024 / 48000, about 21.3 ms of sound.
constexpr int kBlock = 1024;  // frames per pull, as an audio callback asks

// Each voice gets its own pitch, from 220 Hz for voice 0 to 1367 Hz for voice 31. The amplitude of
// 900 leaves headroom: 32 tones peaking together reach 28800, still inside the 16-bit range.
std::vector<int16_t> Tone(int voice, int seconds) {
  std::vector<int16_t> samples(static_cast<size_t>(kSourceRate) * seconds);
  const double step = 2.0 * M_PI * (220.0 + 37.0 * voice) / kSourceRate;
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(900.0 * std::sin(step * static_cast<double>(i)));
  }
  return samples;
}

// The result is interleaved stereo at the device rate, so its size counts values and a caller
// halves it to get frames. The source length is passed in bytes, hence the `* 2`.
std::vector<int16_t> Converted(int voice) {
  std::vector<int16_t> tone = Tone(voice, 2);
  std::vector<int16_t> out;
  ConvertToDevice(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2,
                  {kSourceRate, 1, 16}, {kDeviceRate, 2}, &out);
  return out;
}

// One iteration yields kBlock frames. The invariant rate gives audio seconds per CPU second and
// kInvert turns that over: a block mixed in 0.2133 ms reads 0.01. It fits only loops that produce
// exactly one block per iteration.
void SetAudioCounter(benchmark::State& state) {
  state.counters["cpu_per_audio_s"] = benchmark::Counter(
      static_cast<double>(kBlock) / kDeviceRate,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Mixer32Voices(benchmark::State& state) {
  Mixer mixer;
  mixer.SetDeviceFormat({kDeviceRate, 2});
  std::vector<Voice> voices(kVoices);
  for (int v = 0; v < kVoices; ++v) {
    voices[v].samples = std::make_shared<const std::vector<int16_t>>(Converted(v));
    voices[v].frames = static_cast<int64_t>(voices[v].samples->size() / 2);
    // Staggered starts keep the voices from reading the same position: voice 1 begins at frame
    // 997, voice 31 at 30907. The modulo keeps the cursor inside the voice and needs a voice that
    // is not empty.
    voices[v].cursor = v * 997 % voices[v].frames;
    voices[v].playing = true;
    voices[v].looping = true;
    GainsOfVolumePan(-600, (v - 16) * 500, &voices[v].gainLeft, &voices[v].gainRight);
    // Attach receives the address of a vector element, so `voices` is given its full size up
    // front; growing it after this point could move the voices.
    mixer.Attach(&voices[v]);
  }
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  SetAudioCounter(state);
}
BENCHMARK(BM_Mixer32Voices);

void BM_SdlMixAudio32Voices(benchmark::State& state) {
  std::vector<std::vector<int16_t>> voices;
  for (int v = 0; v < kVoices; ++v) voices.push_back(Converted(v));
  std::vector<size_t> cursor(kVoices, 0);
  std::vector<int16_t> out(kBlock * 2);
  // Half of SDL's full volume of 128, so a peak of 900 adds at most about 450.
  const int volume = SDL_MIX_MAXVOLUME / 2;
  for (auto _ : state) {
    // SDL_MixAudioFormat adds to what the destination holds, so without clearing, each block would
    // pile onto the previous one until it saturated.
    std::fill(out.begin(), out.end(), int16_t{0});
    for (int v = 0; v < kVoices; ++v) {
      // Cursors count 16-bit values, 2048 per block. A tail shorter than a block is skipped: a
      // voice of 192000 values plays 93 blocks, then restarts. A voice must hold at least one
      // whole block.
      if (cursor[v] + out.size() > voices[v].size()) cursor[v] = 0;
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                         reinterpret_cast<const Uint8*>(voices[v].data() + cursor[v]), AUDIO_S16SYS,
                         static_cast<Uint32>(out.size() * 2), volume);
      cursor[v] += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  SetAudioCounter(state);
}
BENCHMARK(BM_SdlMixAudio32Voices);

void BM_SdlStreamPerVoice(benchmark::State& state) {
  std::vector<std::vector<int16_t>> tones;
  std::vector<SDL_AudioStream*> streams;
  for (int v = 0; v < kVoices; ++v) {
    tones.push_back(Tone(v, 2));
    streams.push_back(
        SDL_NewAudioStream(AUDIO_S16SYS, 1, kSourceRate, AUDIO_S16SYS, 2, kDeviceRate));
  }
  std::vector<size_t> fed(kVoices, 0);
  std::vector<int16_t> block(kBlock * 2), out(kBlock * 2);
  // Two channels of two bytes each: 4096 bytes per block.
  const int bytes = kBlock * 4;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), int16_t{0});
    for (int v = 0; v < kVoices; ++v) {
      // 512 mono samples become about 1114 stereo frames, slightly more than a block, so one put
      // usually suffices and the surplus stays in the stream. Testing what is available, not
      // counting puts, also covers input the resampler holds back.
      while (SDL_AudioStreamAvailable(streams[v]) < bytes) {
        // The tone has 44100 samples, so after 86 puts (44032 samples) it restarts and the last 68
        // are never fed.
        if (fed[v] + 512 > tones[v].size()) fed[v] = 0;
        SDL_AudioStreamPut(streams[v], tones[v].data() + fed[v], 512 * 2);
        fed[v] += 512;
      }
      SDL_AudioStreamGet(streams[v], block.data(), bytes);
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                         reinterpret_cast<const Uint8*>(block.data()), AUDIO_S16SYS, bytes,
                         SDL_MIX_MAXVOLUME / 2);
    }
    benchmark::DoNotOptimize(out.data());
  }
  for (SDL_AudioStream* stream : streams) SDL_FreeAudioStream(stream);
  SetAudioCounter(state);
}
BENCHMARK(BM_SdlStreamPerVoice);

void BM_ConvertOneSecond(benchmark::State& state) {
  std::vector<int16_t> tone = Tone(0, 1);
  std::vector<int16_t> out;
  for (auto _ : state) {
    ConvertToDevice(reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * 2,
                    {kSourceRate, 1, 16}, {kDeviceRate, 2}, &out);
    benchmark::DoNotOptimize(out.data());
  }
  // Each iteration converts one second of sound, hence 1.0: a conversion taking 2 ms reads 0.002.
  state.counters["cpu_per_sound_s"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConvertOneSecond);

}  // namespace

BENCHMARK_MAIN();
