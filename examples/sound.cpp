// A sound played with volume and pan on a key: 1 to 5 play "tone.wav" from
// fully left to fully right, + and - change the volume. The build makes
// tone.wav next to the program. Ctrl+S saves sound.tif; Escape ends.
#include <cstdio>

#include <zorvo.h>

SoundX tone;
bool loaded = false;
float volume = 1.0f;  // 1 is full volume, 0 is -50 dB
float pan = 0.0f;     // -1 fully left, 1 fully right

void initialize() {
  Zorvo.Initialize(0, 480, 200);
  loaded = tone.LoadWav("tone.wav");
  Zorvo.SetColor(230, 230, 230);
}

void frame() {
  // GetKey hands out the newest character first: take them all, act oldest first.
  char typed[1000];
  int count = 0;
  for (char c; count < 1000 && (c = Zorvo.GetKey()) != 0;) typed[count++] = c;
  bool save = false;
  while (count > 0) {
    const char c = typed[--count];
    if (c >= '1' && c <= '5') {
      pan = (c - '3') * 0.5f;
      if (loaded) Zorvo.PlayVolumePan(tone, 0, volume, pan);  // 0: from the start
    } else if (c == '+' || c == '=') {
      volume = volume + 0.1f > 1.0f ? 1.0f : volume + 0.1f;
    } else if (c == '-') {
      volume = volume - 0.1f < 0.0f ? 0.0f : volume - 0.1f;
    } else if (c == 27) {
      Zorvo.Quit();
    } else if (c == 19) {  // Ctrl+S
      save = true;
    }
  }

  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    Zorvo.FillBox(40, 60, 40 + static_cast<int>(400 * volume), 80, 60, 200, 90);  // volume
    const int x = 240 + static_cast<int>(200 * pan);
    Zorvo.FillBox(x - 4, 100, x + 4, 130, 240, 200, 60);  // pan
    Zorvo.UnlockScreen();
  }
  char line[100];
  std::snprintf(line, sizeof line, "volume %.1f   pan %+.1f", volume, pan);
  Zorvo.DrawText(40, 20, line);
  Zorvo.DrawText(40, 150,
                 loaded ? "keys 1 to 5 play, + and - set the volume"
                        : "tone.wav is missing: run from the program's folder");

  if (save) SaveScreenshot("sound.tif");  // what this frame shows
  Zorvo.ViewUpdate();
}
