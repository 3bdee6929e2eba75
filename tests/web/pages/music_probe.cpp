// A program for the browser test of streaming music: it opens /music.ogg as
// Music and plays it looping on L, once on O, and stops it on S. The title
// says "music: playing" or "music: stopped" (Music::Playing), and the length
// of the track is printed once opened. Escape ends it.
#include <zorvo.h>

#include <cstdio>

namespace {

Music track;
int shown = -1;

}  // namespace

void initialize() {
  Zorvo.Initialize(0, 160, 120);
  if (!track.Open("/music.ogg")) {
    Zorvo.Quit();
    return;
  }
  std::printf("music_probe: opened, %.3f s\n", track.Length());
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 'l' || c == 'L') track.Play(true);
    if (c == 'o' || c == 'O') track.Play(false);
    if (c == 's' || c == 'S') track.Stop();
  }
  if (Zorvo.KeyPressed(platform::VK_ESCAPE)) Zorvo.Quit();
  const int playing = track.Playing() ? 1 : 0;
  if (playing != shown) {
    shown = playing;
    Zorvo.SetTitle(playing ? "music: playing" : "music: stopped");
  }
  Zorvo.ViewUpdate();
}
