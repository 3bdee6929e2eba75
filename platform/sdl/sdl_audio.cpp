// The sound output of the sdl backend: one SDL audio device, signed 16-bit in
// native order, stereo, 44100 Hz or the rate the device prefers, whose audio
// thread pulls every buffer from the sink (the shared mixer).
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 1024;

// Runs on SDL's audio thread.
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
}

}  // namespace

bool SdlBackend::OpenAudio(AudioSink* sink, AudioFormat* obtained) {
  SdlState& s = State();
  if (s.quit || sink == nullptr) return false;
  if (s.audio.device != 0) CloseAudio();
  SetProcessHints();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "sdl: cannot start audio: %s\n", SDL_GetError());
    return false;
  }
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
  s.audio.sink = sink;
  s.audio.format = {kRate, kChannels};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    std::fprintf(stderr, "sdl: cannot open the sound output: %s\n", SDL_GetError());
    s.audio.sink = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The callback reads the format only once the device runs, after this.
  s.audio.format = {have.freq, kChannels};
  s.audio.device = device;
  // Closing the device at exit, before static destructors run, stops the
  // audio thread before the sink it pulls from goes away.
  RegisterExitHandler();
  if (obtained != nullptr) *obtained = s.audio.format;
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SdlBackend::CloseAudio() {
  SdlState& s = State();
  if (s.audio.device == 0) return;
  SDL_CloseAudioDevice(s.audio.device);  // waits for the callback to finish
  s.audio.device = 0;
  s.audio.sink = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBackend::LockAudio() {
  if (State().audio.device != 0) SDL_LockAudioDevice(State().audio.device);
}

void SdlBackend::UnlockAudio() {
  if (State().audio.device != 0) SDL_UnlockAudioDevice(State().audio.device);
}

}  // namespace platform::sdl
