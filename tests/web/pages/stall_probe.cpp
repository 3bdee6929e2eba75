// A program for the browser test of the sound output under a busy page: on
// P it plays a 440 Hz tone of four seconds (written as a WAV file at run
// time), and from then on every tenth frame keeps the page's thread busy for
// 50 ms. Escape ends it.
#include <emscripten.h>
#include <zorvo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

SoundX tone;
bool playing = false;
int frames = 0;

void Put16(std::FILE* f, uint32_t v) { std::fputc(v & 0xFF, f), std::fputc(v >> 8 & 0xFF, f); }
void Put32(std::FILE* f, uint32_t v) { Put16(f, v & 0xFFFF), Put16(f, v >> 16); }

// A mono 16-bit WAV file of `seconds` of a sine at `hz`, at 48000 Hz.
bool WriteTone(const char* path, double hz, double seconds) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  const uint32_t rate = 48000, count = static_cast<uint32_t>(rate * seconds);
  std::fwrite("RIFF", 1, 4, f), Put32(f, 36 + 2 * count), std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16), Put16(f, 1), Put16(f, 1), Put32(f, rate), Put32(f, 2 * rate), Put16(f, 2);
  Put16(f, 16), std::fwrite("data", 1, 4, f), Put32(f, 2 * count);
  for (uint32_t i = 0; i < count; ++i) {
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * i / rate))));
  }
  return std::fclose(f) == 0;
}

}  // namespace

void initialize() {
  Zorvo.Initialize(0, 160, 120);
  if (!WriteTone("/tmp/tone.wav", 440, 4) || !tone.LoadFile("/tmp/tone.wav")) Zorvo.Quit();
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if ((c == 'p' || c == 'P') && !playing) {
      playing = true;
      Zorvo.Play(tone, 0);
      std::printf("stall_probe: playing\n");
    }
  }
  if (Zorvo.KeyPressed(platform::VK_ESCAPE)) Zorvo.Quit();
  if (playing && ++frames % 10 == 0) {
    const double until = emscripten_get_now() + 50;
    while (emscripten_get_now() < until) {
    }
    std::printf("stall_probe: stalled 50 ms\n");
  }
  Zorvo.ViewUpdate();
}
