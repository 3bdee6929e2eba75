// The sound output of the sdl backend: one SDL audio device, signed 16-bit in
// native order, stereo, 44100 Hz or the rate the device prefers, whose audio
// thread pulls every buffer from the sink (the shared mixer). Where no device
// can be opened, a silent output pulls the sink at the same pace instead.
// Either pauses while the sink is idle and goes on at the next AudioActive.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

// Runs on SDL's audio thread, with the device locked.
void SDLCALL Fill(void* userdata, Uint8* stream, int len) {
  auto* audio = static_cast<AudioState*>(userdata);
  const int frameBytes = audio->format.channels * static_cast<int>(sizeof(int16_t));
  if (audio->sink == nullptr || frameBytes <= 0) {
    std::memset(stream, 0, static_cast<size_t>(len));
    return;
  }
  const int frames = len / frameBytes;
  audio->sink->Mix(reinterpret_cast<int16_t*>(stream), frames);
  // Any tail that is not a whole frame stays silent.
  std::memset(stream + static_cast<size_t>(frames) * frameBytes, 0,
              static_cast<size_t>(len - frames * frameBytes));
  // Nothing plays any more: the device pauses (SDL's lock is recursive, so
  // this may be asked from inside the callback) until AudioActive.
  if (!audio->sink->Active()) {
    audio->paused = true;
    SDL_PauseAudioDevice(audio->device, 1);
  }
}

// The silent output's thread: a buffer of kBufferFrames every
// kBufferFrames / rate seconds, on a clock that does not drift; no wake-up
// while the sink is idle.
void RunSilent(SilentOutput* out, AudioSink* sink, AudioFormat format) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(kBufferFrames) / format.rate));
  std::vector<int16_t> buffer(static_cast<size_t>(kBufferFrames) * format.channels);
  std::unique_lock<std::recursive_mutex> hold(out->lock);
  auto next = Clock::now();
  while (!out->stop) {
    if (out->idle) {
      out->wake.wait(hold, [&] { return out->stop || !out->idle; });
      next = Clock::now();
      continue;
    }
    sink->Mix(buffer.data(), kBufferFrames);
    out->idle = !sink->Active();
    next += period;
    out->wake.wait_until(hold, next, [&] { return out->stop; });
  }
}

}  // namespace

bool SdlBackend::OpenAudio(AudioSink* sink, AudioFormat* obtained) {
  SdlState& s = State();
  if (s.quit || sink == nullptr) return false;
  if (s.audio.device != 0 || s.audio.silent != nullptr) CloseAudio();
  SetProcessHints();
  s.audio.sink = sink;
  s.audio.format = {kRate, kChannels};
  s.audio.paused = false;
  // Closing the output at exit, before static destructors run, stops its
  // thread before the sink it pulls from goes away.
  RegisterExitHandler();

  const char* why = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = "cannot start audio";
  } else {
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kBufferFrames;
    want.callback = Fill;
    want.userdata = &s.audio;
    SDL_AudioSpec have;
    SDL_zero(have);
    // The format and channel count are fixed (SDL converts if the device
    // differs); only the rate may be the device's own.
    const SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
      why = "cannot open the sound output";
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else {
      // The callback reads the format only once the device runs, after this.
      s.audio.format = {have.freq, kChannels};
      s.audio.device = device;
      if (obtained != nullptr) *obtained = s.audio.format;
      SDL_PauseAudioDevice(device, 0);
      return true;
    }
  }

  std::fprintf(stderr, "sdl: %s (%s); sound plays silently\n", why, SDL_GetError());
  s.audio.format = {kRate, kChannels, true};
  try {
    s.audio.silent = std::make_unique<SilentOutput>();
    s.audio.silent->thread = std::thread(RunSilent, s.audio.silent.get(), sink, s.audio.format);
  } catch (const std::exception&) {
    s.audio.silent.reset();
    s.audio.sink = nullptr;
    return false;
  }
  if (obtained != nullptr) *obtained = s.audio.format;
  return true;
}

void StopSilentOutput(AudioState& audio) {
  if (audio.silent == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> hold(audio.silent->lock);
    audio.silent->stop = true;
  }
  audio.silent->wake.notify_all();
  audio.silent->thread.join();
  audio.silent.reset();
  audio.sink = nullptr;
}

void SdlBackend::CloseAudio() {
  SdlState& s = State();
  if (s.audio.silent != nullptr) {
    StopSilentOutput(s.audio);
    return;
  }
  if (s.audio.device == 0) return;
  SDL_CloseAudioDevice(s.audio.device);  // waits for the callback to finish
  s.audio.device = 0;
  s.audio.sink = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBackend::LockAudio() {
  AudioState& audio = State().audio;
  if (audio.silent != nullptr) {
    audio.silent->lock.lock();
  } else if (audio.device != 0) {
    SDL_LockAudioDevice(audio.device);
  }
}

void SdlBackend::UnlockAudio() {
  AudioState& audio = State().audio;
  if (audio.silent != nullptr) {
    audio.silent->lock.unlock();
  } else if (audio.device != 0) {
    SDL_UnlockAudioDevice(audio.device);
  }
}

void SdlBackend::AudioActive() {
  AudioState& audio = State().audio;
  if (audio.silent != nullptr) {
    std::lock_guard<std::recursive_mutex> hold(audio.silent->lock);
    if (audio.silent->idle) {
      audio.silent->idle = false;
      audio.silent->wake.notify_all();
    }
  } else if (audio.device != 0 && audio.paused) {
    audio.paused = false;
    SDL_PauseAudioDevice(audio.device, 0);
  }
}

}  // namespace platform::sdl
