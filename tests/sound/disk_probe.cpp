// Plays one WAV file three times on the real (sdl) backend: at full volume,
// at volume 0.5 and panned hard left, each followed by a pause, then closes
// the output. Run with SDL's disk audio driver, the output lands in a file.
//   sound_disk_probe FILE.wav
// Exit status: 0 after the three plays, 2 when start-up fails, 3 when the file
// does not load, 4 when a play does not end in time.
#include <SDL.h>

#include <cstdio>

#include "display/windx.h"
#include "platform/backend.h"
#include "sound/sound_x.h"

namespace {

// Waits until the sound's buffer stops playing; false after `limitMs`.
bool WaitForEnd(const SoundX& sound, int limitMs) {
  platform::IDirectSoundBuffer* buffer = Zorvo.sounds.bufferList[sound.bufferIndex];
  for (int waited = 0; waited < limitMs; waited += 5) {
    platform::DWORD status = 0;
    buffer->GetStatus(&status);
    if ((status & platform::DSBSTATUS_PLAYING) == 0) return true;
    SDL_Delay(5);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sound_disk_probe FILE.wav\n");
    return 1;
  }
  if (!Zorvo.Initialize(0, 160, 120)) return 2;
  SoundX sound;
  if (!sound.LoadWav(argv[1])) return 3;
  struct Setting {
    float volume, pan;
  };
  for (Setting s : {Setting{1.0f, 0.0f}, Setting{0.5f, 0.0f}, Setting{1.0f, -1.0f}}) {
    if (Zorvo.PlayVolumePan(sound, 0, s.volume, s.pan) != platform::DS_OK) return 4;
    if (!WaitForEnd(sound, 10000)) return 4;
    SDL_Delay(150);  // a pause of silence between the plays
  }
  platform::CurrentBackend().CloseAudio();
  return 0;
}
