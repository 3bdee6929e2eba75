// End to end on the real backend: the probe plays a sox-made tone through the
// sdl backend into SDL's disk audio driver; the captured stream must hold the
// tone three times, at full level, 25 dB down (volume 0.5), and on the left
// channel only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/sound_x.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScopedWorkDir;

// A run of frames whose samples are not all silent.
struct Segment {
  size_t first, last;  // frames, inclusive
};

// Splits `samples` (stereo) into runs of sound separated by at least `gap`
// silent frames.
std::vector<Segment> Segments(const std::vector<int16_t>& samples, size_t gap) {
  std::vector<Segment> out;
  const size_t frames = samples.size() / 2;
  size_t quiet = gap;
  for (size_t i = 0; i < frames; ++i) {
    const bool loud = std::abs(samples[2 * i]) > 8 || std::abs(samples[2 * i + 1]) > 8;
    if (!loud) {
      ++quiet;
      continue;
    }
    if (quiet >= gap) {
      out.push_back({i, i});
    } else {
      out.back().last = i;
    }
    quiet = 0;
  }
  return out;
}

// RMS level in dB (relative to full scale) of channel `channel` over the middle
// 80% of `segment`; -200 for digital silence.
double LevelDb(const std::vector<int16_t>& samples, const Segment& segment, int channel) {
  const size_t length = segment.last - segment.first + 1;
  const size_t from = segment.first + length / 10;
  const size_t to = segment.last - length / 10;
  double sum = 0;
  for (size_t i = from; i <= to; ++i) {
    const double v = samples[2 * i + channel] / 32768.0;
    sum += v * v;
  }
  const double rms = std::sqrt(sum / static_cast<double>(to - from + 1));
  return rms > 0 ? 20.0 * std::log10(rms) : -200.0;
}

}  // namespace

TEST(DiskOutputTest, PlaysAtFullVolumeAtHalfAndPannedLeft) {
  ScopedWorkDir dir;
  ASSERT_EQ(std::system("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.4 sine 1000 vol 0.5"), 0)
      << "sox is needed for this test";
  SoundX tone;
  ASSERT_TRUE(tone.LoadWav("tone.wav"));
  double sum = 0;
  const auto* source = reinterpret_cast<const int16_t*>(tone.data);
  for (int i = 0; i < tone.frames; ++i) sum += (source[i] / 32768.0) * (source[i] / 32768.0);
  const double sourceDb = 20.0 * std::log10(std::sqrt(sum / tone.frames));

  const std::string command =
      std::string("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw SDL_VIDEODRIVER=offscreen ") +
      "LSAN_OPTIONS=suppressions=" + SDL_LSAN_SUPPRESSIONS + " " + PROBE_PATH +
      " tone.wav 2>probe.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile("probe.err");

  const std::string raw = ReadFile("out.raw");
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  // The device runs at 44100 Hz: 0.4 s of tone is 17640 frames; the pauses
  // are 150 ms.
  const std::vector<Segment> segments = Segments(samples, 2000);
  ASSERT_EQ(segments.size(), 3u) << raw.size() << " bytes captured";
  for (const Segment& s : segments) {
    EXPECT_NEAR(static_cast<double>(s.last - s.first + 1), 17640.0, 60.0);
  }

  EXPECT_NEAR(LevelDb(samples, segments[0], 0), sourceDb, 0.5);
  EXPECT_NEAR(LevelDb(samples, segments[0], 1), sourceDb, 0.5);
  EXPECT_NEAR(LevelDb(samples, segments[1], 0), sourceDb - 25.0, 0.5);
  EXPECT_NEAR(LevelDb(samples, segments[1], 1), sourceDb - 25.0, 0.5);
  const double left = LevelDb(samples, segments[2], 0);
  EXPECT_NEAR(left, sourceDb, 0.5);
  EXPECT_LE(LevelDb(samples, segments[2], 1), left - 40.0);
}

// Without a device the same plays go to a silent output that pulls the mixer
// at the device's pace: each play ends, so the probe gets through all three.
TEST(DiskOutputTest, WithoutADeviceThePlaysEndSilently) {
  ScopedWorkDir dir;
  ASSERT_EQ(std::system("sox -n -r 22050 -c 1 -b 16 tone.wav synth 0.2 sine 1000 vol 0.5"), 0)
      << "sox is needed for this test";
  const std::string command =
      std::string("SDL_AUDIODRIVER=no-such-driver SDL_VIDEODRIVER=offscreen ") +
      "LSAN_OPTIONS=suppressions=" + SDL_LSAN_SUPPRESSIONS + " " + PROBE_PATH +
      " tone.wav 2>probe.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile("probe.err");
  EXPECT_NE(ReadFile("probe.err").find("sound plays silently"), std::string::npos);
  EXPECT_NE(ReadFile("debug.txt").find("sound plays silently"), std::string::npos);
}
