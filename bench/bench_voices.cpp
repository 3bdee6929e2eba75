// Mixing what a game plays: 8, 32 and 128 voices of mixed formats (8000,
// 22050 and 44100 Hz, mono and stereo, 8 and 16 bits) and one streamed
// track, into a 44100 Hz stereo stream, against SDL in the same run.
//
// Counter `cpu_per_audio_s`: seconds of one core per second of audio.
//   BM_Mixer/N            the library's mixer: N voices converted once when
//                         filled, plus one Music track decoded as it plays.
//   BM_SdlMixAudio/N      peer at its best: the same N voices converted to the
//                         device format beforehand, added with
//                         SDL_MixAudioFormat, plus the track decoded whole
//                         beforehand (so it costs only its mix).
//   BM_SdlMixer/N         peer: SDL2_mixer with N chunks (converted at load,
//                         as Mix_LoadWAV_RW does) and the track as Mix_Music,
//                         its own audio thread running as fast as SDL's disk
//                         driver lets it into /dev/null; the process's CPU
//                         time over the audio it produced.
//   BM_MusicDecode/KIND   streaming alone: one Music track (Ogg Vorbis or
//                         PCM WAV) decoded and converted per second of music.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "sound/music.h"

using namespace platform;

namespace {

constexpr AudioFormat kDevice{44100, 2};
constexpr int kBlock = 1024;  // frames per pull, as an audio callback asks

constexpr PcmFormat kFormats[] = {
    {8000, 1, 8},  {8000, 2, 16},  {22050, 1, 16}, {22050, 2, 8},
    {44100, 1, 8}, {44100, 2, 16}, {22050, 1, 8},  {44100, 1, 16},
};

// Two seconds of a tone in `format`.
std::vector<uint8_t> Tone(PcmFormat format, int voice) {
  const int frames = format.rate * 2;
  std::vector<uint8_t> bytes;
  const double step = 2.0 * M_PI * (220.0 + 37.0 * voice) / format.rate;
  for (int i = 0; i < frames; ++i) {
    const double v = 900.0 * std::sin(step * i);
    for (int c = 0; c < format.channels; ++c) {
      if (format.bits == 8) {
        bytes.push_back(static_cast<uint8_t>(std::lround(v / 256.0) + 128));
      } else {
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
        bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        bytes.push_back(static_cast<uint8_t>(s >> 8));
      }
    }
  }
  return bytes;
}

std::vector<int16_t> Converted(int voice) {
  const PcmFormat format = kFormats[voice % 8];
  const std::vector<uint8_t> tone = Tone(format, voice);
  std::vector<int16_t> out;
  ConvertToDevice(tone.data(), tone.size(), format, kDevice, &out);
  return out;
}

// A track of `seconds` at 44100 Hz stereo written through the sound-file
// library: Ogg Vorbis or PCM WAV. Its path.
std::string MakeTrack(const char* kind, int seconds) {
  const bool ogg = std::string(kind) == "ogg";
  const std::string path =
      std::string("/tmp/zorvo_bench_track_") + std::to_string(getpid()) + (ogg ? ".ogg" : ".wav");
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = ogg ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return "";
  std::vector<float> block(2 * 4410);
  for (int64_t at = 0; at < int64_t{44100} * seconds; at += 4410) {
    for (int i = 0; i < 4410; ++i) {
      const double t = static_cast<double>(at + i) / 44100.0;
      block[2 * i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 330.0 * t));
      block[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 440.0 * t));
    }
    sf_writef_float(file, block.data(), 4410);
  }
  sf_close(file);
  return path;
}

void SetAudioCounter(benchmark::State& state) {
  state.counters["cpu_per_audio_s"] = benchmark::Counter(
      static_cast<double>(kBlock) / kDevice.rate,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Mixer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Mixer& mixer = TheMixer();
  mixer.SetDeviceFormat(kDevice);
  std::vector<Voice> voices(count);
  for (int v = 0; v < count; ++v) {
    voices[v].samples = std::make_shared<const std::vector<int16_t>>(Converted(v));
    voices[v].frames = static_cast<int64_t>(voices[v].samples->size() / 2);
    voices[v].cursor = v * 997 % voices[v].frames;
    voices[v].playing = true;
    voices[v].looping = true;
    GainsOfVolumePan(-600, (v % 32 - 16) * 500, &voices[v].gainLeft, &voices[v].gainRight);
    mixer.Attach(&voices[v]);
  }
  const std::string path = MakeTrack("ogg", 20);
  Music music;
  if (!music.Open(path.c_str())) state.SkipWithError("no track");
  music.Play(true);
  std::vector<int16_t> out(kBlock * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  music.Stop();
  for (Voice& voice : voices) mixer.Detach(&voice);
  std::remove(path.c_str());
  SetAudioCounter(state);
}
BENCHMARK(BM_Mixer)->Arg(8)->Arg(32)->Arg(128);

void BM_SdlMixAudio(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::vector<int16_t>> voices;
  for (int v = 0; v < count; ++v) voices.push_back(Converted(v));
  // The track, decoded whole beforehand.
  {
    const std::string path = MakeTrack("ogg", 20);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<int16_t> track(static_cast<size_t>(info.frames) * 2);
    if (file != nullptr) sf_readf_short(file, track.data(), info.frames);
    sf_close(file);
    std::remove(path.c_str());
    voices.push_back(std::move(track));
  }
  std::vector<size_t> cursor(voices.size(), 0);
  std::vector<int16_t> out(kBlock * 2);
  const int volume = SDL_MIX_MAXVOLUME / 2;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), int16_t{0});
    for (size_t v = 0; v < voices.size(); ++v) {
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
BENCHMARK(BM_SdlMixAudio)->Arg(8)->Arg(32)->Arg(128);

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

std::atomic<long> g_mixedBytes{0};
void CountMixed(void*, Uint8*, int len) {
  g_mixedBytes += len;
}

void BM_SdlMixer(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(kDevice.rate, AUDIO_S16SYS, 2, kBlock) != 0) {
    state.SkipWithError("SDL2_mixer cannot open the disk driver");
    return;
  }
  Mix_AllocateChannels(count);
  std::vector<Mix_Chunk*> chunks;
  for (int v = 0; v < count; ++v) {
    const PcmFormat format = kFormats[v % 8];
    const std::vector<uint8_t> tone = Tone(format, v);
    // A WAV in memory, loaded (and converted) as a game loads its effects.
    std::vector<uint8_t> wav(44);
    auto put = [&](size_t at, uint32_t value, int bytes) {
      for (int b = 0; b < bytes; ++b) wav[at + b] = static_cast<uint8_t>(value >> (8 * b));
    };
    const uint32_t block = format.channels * format.bits / 8;
    std::memcpy(wav.data(), "RIFF", 4);
    put(4, static_cast<uint32_t>(36 + tone.size()), 4);
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, format.channels, 2);
    put(24, format.rate, 4);
    put(28, format.rate * block, 4);
    put(32, block, 2);
    put(34, format.bits, 2);
    std::memcpy(wav.data() + 36, "data", 4);
    put(40, static_cast<uint32_t>(tone.size()), 4);
    wav.insert(wav.end(), tone.begin(), tone.end());
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (chunk == nullptr) continue;
    Mix_VolumeChunk(chunk, MIX_MAX_VOLUME / 2);
    Mix_PlayChannel(v, chunk, -1);
    chunks.push_back(chunk);
  }
  const std::string path = MakeTrack("ogg", 20);
  Mix_Music* music = Mix_LoadMUS(path.c_str());
  if (music != nullptr) Mix_PlayMusic(music, -1);
  Mix_SetPostMix(CountMixed, nullptr);

  const long bytesPerBlock = kBlock * 4;
  double cpu = 0;
  long bytes = 0;
  for (auto _ : state) {
    // One iteration: as long as the mixer's thread takes for 16 blocks.
    const long start = g_mixedBytes.load();
    const double before = ProcessSeconds();
    while (g_mixedBytes.load() - start < 16 * bytesPerBlock) SDL_Delay(1);
    cpu += ProcessSeconds() - before;
    bytes += g_mixedBytes.load() - start;
  }
  Mix_SetPostMix(nullptr, nullptr);
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music != nullptr) Mix_FreeMusic(music);
  for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  std::remove(path.c_str());
  const double audioSeconds = static_cast<double>(bytes) / 4.0 / kDevice.rate;
  state.counters["cpu_per_audio_s"] = audioSeconds > 0 ? cpu / audioSeconds : 0.0;
}
BENCHMARK(BM_SdlMixer)->Arg(8)->Arg(32)->Arg(128)->UseRealTime()->Iterations(20);

void BM_MusicDecode(benchmark::State& state, const char* kind) {
  Mixer& mixer = TheMixer();
  mixer.SetDeviceFormat(kDevice);
  const std::string path = MakeTrack(kind, 20);
  Music music;
  if (!music.Open(path.c_str())) state.SkipWithError("no track");
  music.Play(true);
  std::vector<int16_t> out(static_cast<size_t>(kDevice.rate) * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), kDevice.rate);  // one second of music
    benchmark::DoNotOptimize(out.data());
  }
  music.Stop();
  std::remove(path.c_str());
  state.counters["cpu_per_music_s"] = benchmark::Counter(
      1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_MusicDecode, ogg, "ogg");
BENCHMARK_CAPTURE(BM_MusicDecode, wav, "wav");

}  // namespace

BENCHMARK_MAIN();
