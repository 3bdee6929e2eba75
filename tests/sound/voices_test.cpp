// What a game hears on the sim backend: sounds of every format beside one
// another at their own pitch, looping, overlapping voices of one sound and
// their stop, pulled from the mixed output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/dsound.h"
#include "sound/music.h"
#include "sound/sound_x.h"
#include "tests/sound/sound_test_support.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;
using namespace sound_test;

namespace {

constexpr int kDeviceRate = 44100;  // the sim device's default: stereo at this rate
constexpr double kTone = 440.0;
constexpr double kLevel = 12000.0;  // the tone's amplitude in 16-bit units

struct Format {
  uint16_t channels;
  int32_t rate;
  uint16_t bits;
};

std::string Name(const Format& f) {
  return std::to_string(f.rate) + (f.channels == 1 ? " mono " : " stereo ") +
         std::to_string(f.bits) + "-bit";
}

// `seconds` of a sine at `hz` in `format`, every channel alike.
std::string Sine(const Format& format, double hz, double seconds) {
  const int frames = static_cast<int>(format.rate * seconds);
  std::string bytes;
  for (int i = 0; i < frames; ++i) {
    const double v = kLevel * std::sin(2.0 * M_PI * hz * i / format.rate);
    for (int c = 0; c < format.channels; ++c) {
      if (format.bits == 8) {
        bytes += static_cast<char>(static_cast<uint8_t>(std::lround(v / 256.0) + 128));
      } else {
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(std::lround(v)));
        bytes += static_cast<char>(s & 0xFF);
        bytes += static_cast<char>(s >> 8);
      }
    }
  }
  return bytes;
}

// The frequency of the tone in channel `channel` of stereo `samples`, from
// its rising zero crossings (interpolated) between the first and the last.
double Frequency(const std::vector<int16_t>& samples, int channel) {
  std::vector<double> rising;
  for (size_t i = 2 + channel; i < samples.size(); i += 2) {
    const double a = samples[i - 2], b = samples[i];
    if (a < 0 && b >= 0) rising.push_back(static_cast<double>(i / 2 - 1) + (-a) / (b - a));
  }
  if (rising.size() < 2) return 0.0;
  return (rising.size() - 1) * kDeviceRate / (rising.back() - rising.front());
}

class VoicesTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
  }

  void Load(SoundX& sound, const Format& format, const std::string& samples) {
    wav_builder::Wav wav;
    wav.channels = format.channels;
    wav.rate = format.rate;
    wav.bits = format.bits;
    wav.samples = samples;
    const std::string name = "sound" + std::to_string(files_++) + ".wav";
    testing_support::WriteFile(name, wav.Bytes());
    ASSERT_TRUE(sound.LoadWav(name.c_str()));
  }

  int files_ = 0;
};

const Format kFormats[] = {
    {1, 8000, 8},   {2, 8000, 8},   {1, 8000, 16}, {2, 8000, 16}, {1, 22050, 8},  {2, 22050, 8},
    {1, 22050, 16}, {2, 22050, 16}, {1, 44100, 8}, {2, 44100, 8}, {1, 44100, 16}, {2, 44100, 16},
};

}  // namespace

// Every format after a first sound of every other format: the first sets the
// shared format, the second is converted into it and still heard at 440 Hz
// and at its level, with a line in the debug log and no message box.
TEST_F(VoicesTest, EveryFormatIsHeardAtItsPitchAfterAnyOther) {
  for (const Format& first : kFormats) {
    for (const Format& second : kFormats) {
      if (&first == &second) continue;
      SCOPED_TRACE(Name(first) + " then " + Name(second));
      Zorvo.sounds.soundCount = 0;  // a fresh registry: `first` sets the format
      Zorvo.sounds.bits = 0;
      SoundX opener, tone;
      Load(opener, first, Sine(first, kTone, 0.01));
      ASSERT_EQ(Zorvo.Play(opener, 0), DS_OK);
      Pull(kDeviceRate / 50);  // plays to its end
      Load(tone, second, Sine(second, kTone, 0.25));
      ASSERT_EQ(Zorvo.Play(tone, 0), DS_OK);
      const std::vector<int16_t> heard = Pull(kDeviceRate / 5);
      for (int channel : {0, 1}) {
        EXPECT_NEAR(Frequency(heard, channel), kTone, kTone * 0.01) << "channel " << channel;
        EXPECT_NEAR(Peak(heard, 2, channel), kLevel, kLevel * 0.05) << "channel " << channel;
      }
      Zorvo.Stop(tone);  // its buffer outlives it in the registry
    }
  }
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(Zorvo.status, READY);
  const std::string log = testing_support::ReadFile("debug.txt");
  EXPECT_NE(log.find("Zorvo: sound 1 (8000 Hz, stereo, 8 bits) plays converted to the shared "
                     "format (8000 Hz, mono, 8 bits).\n"),
            std::string::npos);
  EXPECT_EQ(log.find("SOUNDMATCH_FAILED"), std::string::npos);
}

// A converted sound's buffer holds its frames at the shared rate.
TEST_F(VoicesTest, AConvertedBufferHoldsTheSoundAtTheSharedRate) {
  SoundX first, second;
  Load(first, {2, 22050, 16}, Sine({2, 22050, 16}, kTone, 0.01));
  Load(second, {1, 11025, 8}, Sine({1, 11025, 8}, kTone, 0.1));
  Zorvo.Play(first, 0);
  Zorvo.Play(second, 0);
  DSBCAPS caps{};
  caps.dwSize = kBufferCapsSize;
  ASSERT_EQ(Zorvo.sounds.bufferList[second.bufferIndex]->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwBufferBytes, 2u * 2 * 2 * second.frames);
  EXPECT_EQ(Zorvo.status, READY);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// A sound no buffer can hold is still a mismatch with the shared format.
TEST_F(VoicesTest, ASoundNoBufferCanHoldIsStillAMismatch) {
  SoundX first, odd;
  Load(first, {2, 22050, 16}, Sine({2, 22050, 16}, kTone, 0.01));
  Zorvo.Play(first, 0);
  Load(odd, {1, 22050, 16}, Sine({1, 22050, 16}, kTone, 0.01));
  odd.rate = 50;  // below what a buffer plays
  Zorvo.Play(odd, 0);
  EXPECT_EQ(Zorvo.status, SOUNDMATCH_FAILED);
}

// ---------------------------------------------------------------------------
// Looping

TEST_F(VoicesTest, ALoopIsHeardPastThreeLengthsWithoutAGapUntilStopped) {
  // A whole number of cycles in the device's own format: the loop's output is
  // the sound repeated exactly, seam after seam.
  const Format device{2, kDeviceRate, 16};
  SoundX loop;
  Load(loop, device, Sine(device, 441.0, 0.1));
  const size_t length = static_cast<size_t>(loop.frames) * 2;
  ASSERT_EQ(Zorvo.PlayLooping(loop), DS_OK);
  const std::vector<int16_t> heard = Pull(loop.frames * 7 / 2);
  const auto* own = reinterpret_cast<const int16_t*>(loop.data);
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], own[i % length]) << i;
  EXPECT_TRUE(IsPlaying(Zorvo.sounds.bufferList[loop.bufferIndex]));

  // A converted loop is heard after three lengths as well.
  SoundX slow;
  Load(slow, {1, 8000, 8}, Sine({1, 8000, 8}, kTone, 0.05));
  ASSERT_EQ(Zorvo.PlayLooping(slow, 1.0f, 0.0f), DS_OK);
  Zorvo.Stop(loop);
  Pull(kDeviceRate * 3 / 20);
  const std::vector<int16_t> later = Pull(kDeviceRate / 20);
  EXPECT_NEAR(Frequency(later, 0), kTone, kTone * 0.01);
  EXPECT_GT(Peak(later, 2, 0), kLevel * 0.9);

  Zorvo.Stop(slow);
  EXPECT_EQ(Peak(Pull(100), 2, 0), 0);
}

// Volume and pan of a loop are those of PlayVolumePan.
TEST_F(VoicesTest, ALoopTakesItsVolumeAndPan) {
  const Format device{2, kDeviceRate, 16};
  SoundX loop;
  Load(loop, device, Sine(device, 441.0, 0.1));
  ASSERT_EQ(Zorvo.PlayLooping(loop, 1.0f, 1.0f), DS_OK);  // all the way right
  const std::vector<int16_t> heard = Pull(4410);
  EXPECT_LT(Peak(heard, 2, 0), 10);
  EXPECT_NEAR(Peak(heard, 2, 1), kLevel, kLevel * 0.01);
}

// ---------------------------------------------------------------------------
// Overlapping voices

TEST_F(VoicesTest, EightOverlappingPlaysAreAllHeardAndANinthCutsTheOldest) {
  const Format device{2, kDeviceRate, 16};
  SoundX shot;
  Load(shot, device, [] {
    std::vector<uint8_t> bytes = Bytes16(Constant(1000, 2, 1000));
    return std::string(bytes.begin(), bytes.end());
  }());
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(Zorvo.PlayOverlapping(shot), DS_OK);
    EXPECT_EQ(Pull(10)[0], 1000 * (i + 1)) << "voices heard after play " << i + 1;
  }
  // All eight at once; a ninth restarts the oldest (started 80 frames ago).
  ASSERT_EQ(Zorvo.PlayOverlapping(shot), DS_OK);
  EXPECT_EQ(Pull(1)[0], 8000);
  Pull(1000 - 81 + 70 - 1);  // to frame 1069: the voice started at 70 still plays
  EXPECT_EQ(Pull(1)[0], 2000);
  EXPECT_EQ(Pull(10)[0], 1000) << "the restarted voice runs on to frame 1080";
  EXPECT_EQ(Pull(1)[0], 0);

  // Stop silences every voice of the sound.
  for (int i = 0; i < 3; ++i) Zorvo.PlayOverlapping(shot);
  EXPECT_EQ(Pull(1)[0], 3000);
  Zorvo.Stop(shot);
  EXPECT_EQ(Pull(1)[0], 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// The voices share the sound's samples: a refill is heard in all of them.
TEST_F(VoicesTest, OverlappingVoicesShareTheSamples) {
  const Format device{2, kDeviceRate, 16};
  SoundX shot;
  std::vector<uint8_t> bytes = Bytes16(Constant(100, 2, 100));
  Load(shot, device, std::string(bytes.begin(), bytes.end()));
  Zorvo.PlayOverlapping(shot);
  Zorvo.PlayOverlapping(shot);
  EXPECT_EQ(Pull(1)[0], 200);
  std::memcpy(shot.data, Bytes16(Constant(100, 2, 7)).data(), 400);
  shot.needsFill = 1;
  Zorvo.FillBuffer(shot);
  EXPECT_EQ(Pull(1)[0], 14);
}

// Before Initialize there is no sound device: the play calls are refused
// alike (one box for the run, however many sounds and calls), Stop and the
// input queries do nothing, and music logs one line. After CleanUp the
// device lives on, so every play call works as Play does.
class SoundCallsOutsideTheRun : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    debugLog.Open("debug.txt");
  }
};

TEST_F(SoundCallsOutsideTheRun, BehaveLikePlayBeforeInitializeAndAfterCleanUp) {
  wav_builder::Wav wav;
  wav.channels = 2;
  wav.rate = kDeviceRate;
  wav.bits = 16;
  wav.samples = Sine({2, kDeviceRate, 16}, kTone, 0.05);
  testing_support::WriteFile("tone.wav", wav.Bytes());
  SoundX first, second;
  ASSERT_TRUE(first.LoadWav("tone.wav"));
  ASSERT_TRUE(second.LoadWav("tone.wav"));
  Music music;
  ASSERT_TRUE(music.Open("tone.wav"));

  for (int round = 0; round < 3; ++round) {
    for (SoundX* sound : {&first, &second}) {
      SCOPED_TRACE(round);
      EXPECT_EQ(Zorvo.Play(*sound, 0), DSERR_INVALIDCALL);
      EXPECT_EQ(Zorvo.PlayLooping(*sound), DSERR_INVALIDCALL);
      EXPECT_EQ(Zorvo.PlayOverlapping(*sound, 0.5f, -1.0f), DSERR_INVALIDCALL);
      EXPECT_EQ(Zorvo.Rewind(*sound), DSERR_INVALIDCALL);
      Zorvo.Stop(*sound);
    }
    music.Play();
    EXPECT_FALSE(music.Playing());
    music.Pause();
    music.Resume();
    music.Stop();
    EXPECT_EQ(music.Position(), 0.0);
    EXPECT_FALSE(Zorvo.MousePressed(0) || Zorvo.MousePressed(-1) || Zorvo.MousePressed(1 << 20));
    EXPECT_EQ(Zorvo.MouseWheel(), 0.0);
    EXPECT_EQ(Zorvo.GamepadCount(), 0);
    for (int pad : {-1, 0, 1 << 20}) {
      EXPECT_FALSE(Zorvo.GamepadConnected(pad) || Zorvo.GamepadDown(pad, 0) ||
                   Zorvo.GamepadPressed(pad, 0) || Zorvo.GamepadReleased(pad, -1));
      EXPECT_EQ(Zorvo.GamepadAxis(pad, 0), 0.0);
      EXPECT_STREQ(Zorvo.GamepadName(pad), "");
    }
  }
  EXPECT_EQ(platform::sim::MessageBoxes().size(), 1u);
  const std::string log = testing_support::ReadFile("debug.txt");
  size_t lines = 0;
  for (size_t at = log.find("Music::Play"); at != std::string::npos;
       at = log.find("Music::Play", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;

  ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
  Zorvo.CleanUp();
  EXPECT_EQ(Zorvo.PlayLooping(first), DS_OK);
  EXPECT_EQ(Zorvo.PlayOverlapping(second), DS_OK);
  EXPECT_GT(Peak(Pull(kDeviceRate / 100), 2, 0), kLevel / 2);
  Zorvo.Stop(first);
  Zorvo.Stop(second);
  EXPECT_EQ(Peak(Pull(kDeviceRate / 100), 2, 0), 0);
  music.Play(false);
  EXPECT_TRUE(music.Playing());
  EXPECT_GT(Peak(Pull(kDeviceRate / 100), 2, 0), kLevel / 2);
  music.Stop();
  EXPECT_EQ(Peak(Pull(kDeviceRate / 100), 2, 0), 0);
  EXPECT_EQ(platform::sim::MessageBoxes().size(), 1u);
}
