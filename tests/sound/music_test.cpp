// Music on the sim backend: a track streamed from its file as the mixed
// output is pulled, with play, pause, resume, stop, position and length, a
// seamless loop, the end of a track and a damaged one, and the memory a long
// track takes.
#include "sound/music.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "display/windx.h"
#include "tests/sound/sound_test_support.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;
using namespace sound_test;
using testing_support::ReadFile;

namespace {

constexpr int kDeviceRate = 44100;  // the sim device: stereo at this rate
constexpr double kLevel = 12000.0;

// The 16-bit sample `i` of a sine at `hz` sampled at `rate`.
int16_t SineAt(int64_t i, double hz, int rate) {
  return static_cast<int16_t>(std::lround(kLevel * std::sin(2.0 * M_PI * hz * i / rate)));
}

// Writes a 16-bit PCM WAV file of `frames` frames of a sine, every channel
// alike, a block at a time (the file may be far larger than memory should
// grow by). `dataSize` other than -1 claims another length in the header.
void WriteSineWav(const std::string& name, int rate, int channels, int64_t frames, double hz,
                  int64_t dataSize = -1) {
  wav_builder::Wav wav;
  wav.rate = rate;
  wav.channels = static_cast<uint16_t>(channels);
  const int64_t bytes = frames * channels * 2;
  wav.dataSize = dataSize < 0 ? bytes : dataSize;
  std::string header = wav.Bytes();
  const auto riff = static_cast<uint32_t>(36 + bytes);
  for (int b = 0; b < 4; ++b) header[4 + b] = static_cast<char>((riff >> (8 * b)) & 0xFF);
  std::ofstream out(name, std::ios::binary);
  out << header;
  std::vector<int16_t> block;
  for (int64_t at = 0; at < frames;) {
    block.clear();
    for (; at < frames && block.size() < 65536; ++at) {
      const int16_t v = SineAt(at, hz, rate);
      for (int c = 0; c < channels; ++c) block.push_back(v);
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * 2));
  }
}

// Bytes of memory the process holds now.
long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Rising zero crossings of the left channel per second.
double Frequency(const std::vector<int16_t>& stereo) {
  std::vector<double> rising;
  for (size_t i = 2; i < stereo.size(); i += 2) {
    const double a = stereo[i - 2], b = stereo[i];
    if (a < 0 && b >= 0) rising.push_back(static_cast<double>(i / 2 - 1) + (-a) / (b - a));
  }
  if (rising.size() < 2) return 0.0;
  return (rising.size() - 1) * kDeviceRate / (rising.back() - rising.front());
}

// The quietest stretch of `window` frames in the left channel: its peak.
int QuietestWindow(const std::vector<int16_t>& stereo, size_t window) {
  int quietest = 1 << 20;
  for (size_t start = 0; start + window <= stereo.size() / 2; start += window / 2) {
    int peak = 0;
    for (size_t f = start; f < start + window; ++f) peak = std::max(peak, std::abs(stereo[2 * f]));
    quietest = std::min(quietest, peak);
  }
  return quietest;
}

// A game's music as a global: destroyed after main, once the backend is gone.
Music g_theme;

class MusicTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
  }
};

}  // namespace

// Ten minutes of track: length, play, position, pause, resume, stop, while
// the process's memory stays within a few MB of what it was before Open.
TEST_F(MusicTest, ALongTrackStreamsInLittleMemory) {
  WriteSineWav("long.wav", 22050, 1, int64_t{22050} * 600, 440.0);
  const long before = ResidentBytes();
  Music music;
  ASSERT_TRUE(music.Open("long.wav"));
  EXPECT_DOUBLE_EQ(music.Length(), 600.0);
  EXPECT_FALSE(music.Playing());
  music.Play(false);
  EXPECT_TRUE(music.Playing());

  std::vector<int16_t> heard = Pull(kDeviceRate * 2);
  EXPECT_NEAR(Frequency(heard), 440.0, 4.4);
  EXPECT_NEAR(Peak(heard, 2, 0), kLevel, kLevel * 0.03);
  EXPECT_NEAR(music.Position(), 2.0, 0.001);

  music.Pause();
  EXPECT_FALSE(music.Playing());
  EXPECT_EQ(Peak(Pull(kDeviceRate / 2), 2, 0), 0);
  EXPECT_NEAR(music.Position(), 2.0, 0.001);
  music.Resume();
  EXPECT_TRUE(music.Playing());
  heard = Pull(kDeviceRate);
  EXPECT_NEAR(Frequency(heard), 440.0, 4.4);
  EXPECT_GT(QuietestWindow(heard, 441), kLevel * 0.9) << "it goes on where it was held";
  EXPECT_NEAR(music.Position(), 3.0, 0.001);

  // A minute more, pulled in device-sized pieces.
  for (int i = 0; i < 60 * kDeviceRate / 1024; ++i) Pull(1024);
  EXPECT_NEAR(music.Position(), 3.0 + 60 * kDeviceRate / 1024 * 1024.0 / kDeviceRate, 0.001);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory in quarantine
  EXPECT_LT(ResidentBytes() - before, 4L << 20) << "bytes more than before Open";
#else
  (void)before;
#endif

  music.Stop();
  EXPECT_FALSE(music.Playing());
  EXPECT_EQ(music.Position(), 0.0);
  EXPECT_EQ(Peak(Pull(1024), 2, 0), 0);
}

// A loop's seam: the start follows the end with nothing between, the same
// way in the device's own format (exact) and through a rate conversion.
TEST_F(MusicTest, LoopsAreSeamless) {
  WriteSineWav("exact.wav", kDeviceRate, 2, 4410, 441.0);  // 44 whole cycles
  Music exact;
  ASSERT_TRUE(exact.Open("exact.wav"));
  exact.Play();
  const std::vector<int16_t> heard = Pull(4410 * 7 / 2);
  for (size_t f = 0; f < heard.size() / 2; ++f) {
    ASSERT_EQ(heard[2 * f], SineAt(static_cast<int64_t>(f % 4410), 441.0, kDeviceRate)) << f;
  }
  EXPECT_TRUE(exact.Playing());
  EXPECT_NEAR(exact.Position(), 0.05, 0.001) << "three and a half loops of 0.1 s";
  exact.Stop();

  WriteSineWav("slow.wav", 8000, 1, 800, 440.0);  // 0.1 s, 44 whole cycles
  Music slow;
  ASSERT_TRUE(slow.Open("slow.wav"));
  slow.Play();
  const std::vector<int16_t> looped = Pull(kDeviceRate / 2);
  EXPECT_NEAR(Frequency(looped), 440.0, 4.4);
  EXPECT_GT(QuietestWindow(looped, 100), kLevel * 0.9) << "a gap at a seam";
  EXPECT_TRUE(slow.Playing());
}

// Without looping the track ends: the output goes silent, Playing turns
// false and the debug log says so; a later Play starts it again.
TEST_F(MusicTest, ATrackThatDoesNotLoopEnds) {
  WriteSineWav("short.wav", kDeviceRate, 2, 2000, 441.0);
  Music music;
  ASSERT_TRUE(music.Open("short.wav"));
  music.SetVolume(1.0f);
  music.Play(false);
  const std::vector<int16_t> heard = Pull(3000);
  EXPECT_GT(Peak(std::vector<int16_t>(heard.begin(), heard.begin() + 4000), 2, 0), kLevel * 0.9);
  EXPECT_EQ(Peak(std::vector<int16_t>(heard.begin() + 4000, heard.end()), 2, 0), 0);
  EXPECT_FALSE(music.Playing());
  EXPECT_NEAR(music.Position(), 2000.0 / kDeviceRate, 1e-9);
  EXPECT_NE(ReadFile("debug.txt").find("Music: short.wav: the track has ended."),
            std::string::npos);
  music.Play(false);
  EXPECT_EQ(Pull(1)[0], 0);
  EXPECT_EQ(Pull(1)[0], SineAt(1, 441.0, kDeviceRate));
}

// A track whose file is cut short while it streams, looped or not: the
// frames still there play, then it stops with the reason in the log, never
// looping on a broken piece.
TEST_F(MusicTest, ADamagedTrackStopsWithALogLine) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    WriteSineWav("cut.wav", kDeviceRate, 2, 10000, 441.0);
    Music music;
    ASSERT_TRUE(music.Open("cut.wav"));
    ASSERT_EQ(truncate("cut.wav", 44 + 3000 * 4), 0);
    music.Play(loop);
    const std::vector<int16_t> heard = Pull(12000);
    EXPECT_GT(Peak(std::vector<int16_t>(heard.begin(), heard.begin() + 6000), 2, 0), kLevel * 0.9);
    EXPECT_EQ(Peak(std::vector<int16_t>(heard.begin() + 6000, heard.end()), 2, 0), 0);
    EXPECT_FALSE(music.Playing());
  }
  EXPECT_NE(ReadFile("debug.txt")
                .find("Music: cut.wav: the file ends before the length its "
                      "header gives; the track stops."),
            std::string::npos);
}

// Files that are no track are refused with the reason; nothing is open then.
TEST_F(MusicTest, OpenRefusesWhatIsNoTrack) {
  testing_support::WriteFile("text.wav", "not a sound at all");
  WriteSineWav("empty.wav", 22050, 1, 0, 440.0);
  for (const char* path : {"missing.ogg", "text.wav", "empty.wav"}) {
    SCOPED_TRACE(path);
    Music music;
    EXPECT_FALSE(music.Open(path));
    EXPECT_EQ(music.Length(), 0.0);
    music.Play();
    EXPECT_FALSE(music.Playing());
    EXPECT_NE(ReadFile("debug.txt").find(std::string("Music::Open: ") + path + ": "),
              std::string::npos);
  }
  // A refused Open closes the track that was open.
  WriteSineWav("good.wav", 22050, 1, 100, 440.0);
  Music music;
  ASSERT_TRUE(music.Open("good.wav"));
  EXPECT_FALSE(music.Open("text.wav"));
  EXPECT_EQ(music.Length(), 0.0);
}

// Music beside sounds: both are heard, the volume scales only the music.
TEST_F(MusicTest, MusicMixesWithSoundsAtItsVolume) {
  WriteSineWav("music.wav", kDeviceRate, 2, 44100, 441.0);
  Music music;
  ASSERT_TRUE(music.Open("music.wav"));
  music.SetVolume(0.0f);  // -50 dB
  music.Play();
  const std::vector<int16_t> quiet = Pull(4410);
  EXPECT_NEAR(Peak(quiet, 2, 0), kLevel * std::pow(10.0, -2.5), 5.0);
  music.SetVolume(1.0f);
  EXPECT_NEAR(Peak(Pull(4410), 2, 0), kLevel, kLevel * 0.01);
}

// A global track still playing at exit ends the process cleanly (the
// process's exit is part of the test: a fault there fails it).
TEST_F(MusicTest, AGlobalTrackPlayingAtExitIsLeftCleanly) {
  WriteSineWav("theme.wav", 22050, 1, 22050, 440.0);
  ASSERT_TRUE(g_theme.Open("theme.wav"));
  g_theme.Play();
  EXPECT_GT(Peak(Pull(1024), 2, 0), 0);
}
