// Exits with 0 when SDL can open an audio output device, 1 otherwise. The demo
// script uses it to decide whether the demo needs SDL's dummy audio driver.
#include <SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_AUDIO) != 0) return 1;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  int result = device != 0 ? 0 : 1;
  if (device != 0) SDL_CloseAudioDevice(device);
  SDL_Quit();
  return result;
}
