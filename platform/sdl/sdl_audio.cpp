// The sound output of the sdl backend: one SDL audio device, signed 16-bit in
// native order, stereo, 44100 Hz or the rate the device prefers, whose audio
// thread pulls every buffer from the sink (the shared mixer). Where no device
// can be opened, a silent output pulls the sink at the same pace instead.
//
// Idle: once the sink has had nothing to play for kIdleSeconds, the frame
// loop's pass closes the device, so that no thread wakes for sound at all;
// the next AudioActive opens it again (at the same rate) once the caller
// lets go of the lock, and the sound starts from its first frame. The silent
// output simply waits while the sink is idle.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;
constexpr double kIdleSeconds = 0.5;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// After a pull: notes when the sink became idle. Under `audio.lock`.
void NoteIdle(AudioState& audio) {
  const bool idle = !audio.sink->Active();
  if (idle && !audio.idle) audio.idleSince = Now();
  audio.idle = idle;
}

// Runs on SDL's audio thread.
void SDLCALL Fill(void* userdata, Uint8* stream, int len) {
  auto* audio = static_cast<AudioState*>(userdata);
  std::lock_guard<std::recursive_mutex> hold(audio->lock);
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
  NoteIdle(*audio);
}

// The silent output's thread: a buffer of kBufferFrames every
// kBufferFrames / rate seconds, on a clock that does not drift; no wake-up
// while the sink is idle.
void RunSilent(AudioState* audio) {
  using Clock = std::chrono::steady_clock;
  SilentOutput* out = audio->silent.get();
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(kBufferFrames) / audio->format.rate));
  std::vector<int16_t> buffer(static_cast<size_t>(kBufferFrames) * audio->format.channels);
  std::unique_lock<std::recursive_mutex> hold(audio->lock);
  auto next = Clock::now();
  while (!out->stop) {
    if (out->idle) {
      out->wake.wait(hold, [&] { return out->stop || !out->idle; });
      next = Clock::now();
      continue;
    }
    audio->sink->Mix(buffer.data(), kBufferFrames);
    NoteIdle(*audio);
    out->idle = audio->idle;
    next += period;
    out->wake.wait_until(hold, next, [&] { return out->stop; });
  }
}

// Opens the device for `audio.sink`: at `rate`, or the device's own rate
// where `anyRate`. 0 when it cannot be opened (the reason in `why`).
SDL_AudioDeviceID OpenDevice(AudioState& audio, int rate, bool anyRate, const char** why) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = kChannels;
  want.samples = kBufferFrames;
  want.callback = Fill;
  want.userdata = &audio;
  SDL_AudioSpec have;
  SDL_zero(have);
  // The format and channel count are fixed (SDL converts if the device
  // differs); only the rate may be the device's own.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, anyRate ? SDL_AUDIO_ALLOW_FREQUENCY_CHANGE : 0);
  if (device == 0) {
    *why = "cannot open the sound output";
    return 0;
  }
  // The callback reads the format only once the device runs, after this.
  audio.format = {anyRate ? have.freq : rate, kChannels};
  audio.idle = false;
  return device;
}

// Starts the silent output in place of a device. False without a thread.
bool StartSilent(AudioState& audio, const char* why) {
  std::fprintf(stderr, "sdl: %s (%s); sound plays silently\n", why, SDL_GetError());
  audio.format = {audio.format.rate > 0 ? audio.format.rate : kRate, kChannels, true};
  try {
    audio.silent = std::make_unique<SilentOutput>();
    audio.silent->thread = std::thread(RunSilent, &audio);
  } catch (const std::exception&) {
    audio.silent.reset();
    return false;
  }
  return true;
}

// Opens the device closed while idle again, at the rate the mixer was told.
void Reopen(AudioState& audio) {
  const char* why = nullptr;
  const SDL_AudioDeviceID device = OpenDevice(audio, audio.format.rate, false, &why);
  audio.closedIdle = false;
  if (device == 0) {
    StartSilent(audio, why);
    return;
  }
  audio.device = device;
  SDL_PauseAudioDevice(device, 0);
}

}  // namespace

void StopSilentOutput(AudioState& audio) {
  if (audio.silent == nullptr) return;
  {
    std::lock_guard<std::recursive_mutex> hold(audio.lock);
    audio.silent->stop = true;
  }
  audio.silent->wake.notify_all();
  audio.silent->thread.join();
  audio.silent.reset();
  audio.sink = nullptr;
}

void CloseIdleAudio() {
  AudioState& audio = State().audio;
  if (audio.device == 0 || audio.lockDepth > 0) return;
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(audio.lock);
    if (!audio.idle || Now() - audio.idleSince < kIdleSeconds) return;
    device = audio.device;
    audio.device = 0;
    audio.closedIdle = true;
  }
  SDL_CloseAudioDevice(device);  // waits for the callback; the lock is free
}

bool SdlBackend::OpenAudio(AudioSink* sink, AudioFormat* obtained) {
  SdlState& s = State();
  if (s.quit || sink == nullptr) return false;
  if (s.audio.device != 0 || s.audio.silent != nullptr || s.audio.closedIdle) CloseAudio();
  SetProcessHints();
  s.audio.sink = sink;
  s.audio.format = {kRate, kChannels};
  s.audio.idle = false;
  // Closing the output at exit, before static destructors run, stops its
  // thread before the sink it pulls from goes away.
  RegisterExitHandler();

  const char* why = "cannot start audio";
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    const SDL_AudioDeviceID device = OpenDevice(s.audio, kRate, true, &why);
    if (device != 0) {
      s.audio.device = device;
      if (obtained != nullptr) *obtained = s.audio.format;
      SDL_PauseAudioDevice(device, 0);
      return true;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (!StartSilent(s.audio, why)) {
    s.audio.sink = nullptr;
    return false;
  }
  if (obtained != nullptr) *obtained = s.audio.format;
  return true;
}

void SdlBackend::CloseAudio() {
  SdlState& s = State();
  const bool device = s.audio.device != 0 || s.audio.closedIdle;
  if (s.audio.silent != nullptr) StopSilentOutput(s.audio);
  if (s.audio.device != 0) SDL_CloseAudioDevice(s.audio.device);  // waits for the callback
  s.audio.device = 0;
  s.audio.closedIdle = false;
  s.audio.reopen = false;
  s.audio.sink = nullptr;
  if (device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBackend::LockAudio() {
  AudioState& audio = State().audio;
  audio.lock.lock();
  ++audio.lockDepth;
}

void SdlBackend::UnlockAudio() {
  AudioState& audio = State().audio;
  const bool reopen = --audio.lockDepth == 0 && audio.reopen;
  if (reopen) audio.reopen = false;
  audio.lock.unlock();
  // Opened only now: its callback takes the lock the caller held.
  if (reopen && audio.sink != nullptr) Reopen(audio);
}

void SdlBackend::AudioActive() {
  AudioState& audio = State().audio;
  std::lock_guard<std::recursive_mutex> hold(audio.lock);
  audio.idle = false;
  if (audio.silent != nullptr) {
    if (audio.silent->idle) {
      audio.silent->idle = false;
      audio.silent->wake.notify_all();
    }
  } else if (audio.closedIdle) {
    audio.reopen = true;
  }
}

}  // namespace platform::sdl
