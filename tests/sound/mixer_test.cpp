// The sound device, its buffers and the shared mixer on the sim backend: a
// test pulls mixed frames and checks them against the buffers' samples.
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dsound.h"
#include "platform/sim/sim.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/sim_fixture.h"

using namespace platform;
using namespace sound_test;

namespace {

// Every test here works on the one shared device, opened through Open with the output format it
// needs, and pulls mixed frames from it by hand, so playback advances only by the frames asked
// for.
class SoundDeviceTest : public testing_support::SimTest {
 protected:
  // Each Release drops one reference, and the loop ends when the last one makes CurrentSoundDevice
  // null. This covers tests that never release the device or stop early at a failed assertion, and
  // it runs before the base class takes down the sim underneath.
  void TearDown() override {
    while (SoundDevice* device = CurrentSoundDevice()) device->Release();
    SimTest::TearDown();
  }
  // Opens the device with the sim output at `rate` and `channels`.
  IDirectSound* Open(int rate = 44100, int channels = 2) {
    // Must come before DirectSoundCreate, which opens the output; a device that is already open is
    // simply shared.
    sim::SetAudioFormat({rate, channels});
    IDirectSound* device = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    return device;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Device

TEST_F(SoundDeviceTest, CreateOpensOneOutputUntilReleased) {
  IDirectSound* device = Open();
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(sim::AudioOpen());
  // A second create shares the one device; the output stays open until the
  // last reference goes.
  IDirectSound* second = nullptr;
  EXPECT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);
  EXPECT_EQ(second, device);
  // Release returns the references that remain, here the one held through `device`.
  EXPECT_EQ(second->Release(), 1u);
  EXPECT_TRUE(sim::AudioOpen());

  // Releasing the device frees the buffers it still owns (the leak checker of
  // the sanitizer build sees any it does not).
  MakeBuffer(device, 1, 44100, 16, Bytes16(Ramp(64)))->Play(0, 0, 0);
  // Released at once, so only the first buffer is still owned by the device when the count is
  // checked below.
  MakeBuffer(device, 2, 22050, 8, std::vector<uint8_t>(64, 1))->Release();
  EXPECT_EQ(static_cast<SoundDevice*>(device)->buffers().size(), 1u);
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_FALSE(sim::AudioOpen());
  EXPECT_EQ(CurrentSoundDevice(), nullptr);

  // Once the last reference is gone, a create opens a new output, here with another rate and
  // channel count.
  device = Open(22050, 1);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->Release(), 0u);
}

TEST_F(SoundDeviceTest, CreateFailures) {
  struct Case {
    const char* fault;
    HRESULT injected;
    HRESULT expected;
  };
  // A failure to open the output is reported as DSERR_NODRIVER whatever code was injected, while a
  // fault on DirectSoundCreate itself is passed on unchanged.
  const Case cases[] = {
      {"OpenAudio", 1, DSERR_NODRIVER},  // no output device
      {"DirectSoundCreate", DSERR_OUTOFMEMORY, DSERR_OUTOFMEMORY},
      {"DirectSoundCreate", DSERR_NODRIVER, DSERR_NODRIVER},
  };
  for (const Case& c : cases) {
    sim::FailOperation(c.fault, c.injected);
    IDirectSound* device = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), c.expected) << c.fault;
    // A failed create hands out no device and leaves no output open, so the next case starts from
    // nothing.
    EXPECT_EQ(device, nullptr);
    EXPECT_FALSE(sim::AudioOpen()) << c.fault;
  }
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  // Only the default device, asked for with a null GUID, exists here.
  GUID other{1, 2, 3, {4}};
  IDirectSound* device = nullptr;
  EXPECT_EQ(DirectSoundCreate(&other, &device, nullptr), DSERR_NODRIVER);
}

TEST_F(SoundDeviceTest, CreateSoundBufferRefusesWhatItCannotHold) {
  IDirectSound* device = Open();
  struct Case {
    const char* what;
    // Applied to a fresh valid description, so each case differs from a working one only in what
    // it changes. The lambdas capture nothing, which lets them convert to this plain function
    // pointer.
    void (*change)(DSBUFFERDESC&, WAVEFORMATEX&);
    HRESULT expected;
  };
  const Case cases[] = {
      {"valid", [](DSBUFFERDESC&, WAVEFORMATEX&) {}, DS_OK},
      {"description size", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = 20; },
       DSERR_INVALIDPARAM},
      {"no format", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.lpwfxFormat = nullptr; },
       DSERR_INVALIDPARAM},
      {"primary buffer", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= 1; }, DSERR_UNSUPPORTED},
      {"3 bytes", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 3; }, DSERR_INVALIDPARAM},
      {"0 bytes", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 0; }, DSERR_INVALIDPARAM},
      {"4 GB", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 0xFFFFFFFFu; },
       DSERR_INVALIDPARAM},
      {"float tag", [](DSBUFFERDESC&, WAVEFORMATEX& w) { w.wFormatTag = 3; }, DSERR_BADFORMAT},
      {"no channels",
       [](DSBUFFERDESC&, WAVEFORMATEX& w) {
         // Block align and byte rate follow the channel count, so the format agrees with itself
         // and zero channels is the only fault. The 24-bit and zero-rate cases keep their derived
         // fields in step for the same reason.
         w.nChannels = 0;
         w.nBlockAlign = 0;
         w.nAvgBytesPerSec = 0;
       },
       DSERR_BADFORMAT},
      {"24 bits",
       [](DSBUFFERDESC&, WAVEFORMATEX& w) {
         w.wBitsPerSample = 24;
         // Two channels of three bytes each.
         w.nBlockAlign = 6;
         w.nAvgBytesPerSec = w.nSamplesPerSec * 6;
       },
       DSERR_BADFORMAT},
      {"rate 0",
       [](DSBUFFERDESC&, WAVEFORMATEX& w) {
         w.nSamplesPerSec = 0;
         w.nAvgBytesPerSec = 0;
       },
       DSERR_BADFORMAT},
      {"block align", [](DSBUFFERDESC&, WAVEFORMATEX& w) { w.nBlockAlign = 3; }, DSERR_BADFORMAT},
      // 100 Hz 8-bit mono would need 441 times its size at the device.
      {"copy too large",
       [](DSBUFFERDESC& d, WAVEFORMATEX& w) {
         w.nChannels = 1;
         w.wBitsPerSample = 8;
         w.nBlockAlign = 1;
         w.nSamplesPerSec = 100;
         w.nAvgBytesPerSec = 100;
         // The format is valid here, so the refusal is about memory: 268435455 one-byte frames
         // times 441 is about 118 billion frames at the device, far more than 32 bits can count.
         d.dwBufferBytes = 0x0FFFFFFF;
       },
       DSERR_OUTOFMEMORY},
  };
  for (const Case& c : cases) {
    // 16-bit stereo at 22050 Hz: 2 channels of 2 bytes give a block align of 4, and 22050 * 4 =
    // 88200 bytes per second. Built anew for each case, so no change carries over to the next.
    WAVEFORMATEX format{1, 2, 22050, 88200, 4, 16, 0};
    DSBUFFERDESC desc{kBufferDescSize, DSBCAPS_CTRLVOLUME, 4096, 0, &format, {}};
    c.change(desc, format);
    // A value that is neither null nor a real buffer, never dereferenced: it shows that a refused
    // call writes null instead of leaving the pointer alone.
    IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
    EXPECT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.what;
    if (c.expected == DS_OK) {
      ASSERT_NE(buffer, nullptr);
      DSBCAPS caps{kBufferCapsSize, 0, 0, 0, 0};
      EXPECT_EQ(buffer->GetCaps(&caps), DS_OK);
      EXPECT_EQ(caps.dwBufferBytes, 4096u);
      EXPECT_NE(caps.dwFlags & DSBCAPS_CTRLVOLUME, 0u);
      // GetCaps goes by the size the caller states and refuses one it does not expect.
      caps.dwSize = 24;
      EXPECT_EQ(buffer->GetCaps(&caps), DSERR_INVALIDPARAM);
    } else {
      EXPECT_EQ(buffer, nullptr) << c.what;
    }
  }
  sim::FailOperation("CreateSoundBuffer", DSERR_OUTOFMEMORY);
  // A description that would be accepted, so the error can only be the injected one.
  WAVEFORMATEX format{1, 1, 8000, 16000, 2, 16, 0};
  DSBUFFERDESC desc{kBufferDescSize, 0, 64, 0, &format, {}};
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), DSERR_OUTOFMEMORY);
}

// ---------------------------------------------------------------------------
// Playback

TEST_F(SoundDeviceTest, PlaysOnceThenStopsAtTheStart) {
  IDirectSound* device = Open();
  // Source and device have the same rate and channel count, so samples come through unchanged and
  // can be compared exactly.
  const std::vector<int16_t> ramp = StereoRamp(1000);
  IDirectSoundBuffer* buffer = MakeBuffer(device, 2, 44100, 16, Bytes16(ramp));
  EXPECT_EQ(Peak(Pull(300), 2, 0), 0) << "nothing plays before Play";

  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_TRUE(IsPlaying(buffer));
  // 1500 frames from a 1000-frame buffer: 2000 samples of the ramp, then 1000 samples of silence.
  const std::vector<int16_t> out = Pull(1500);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(out[i], ramp[i]) << i;
  for (int i = 2000; i < 3000; ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_FALSE(IsPlaying(buffer));
  // Running to the end rewinds the buffer, unlike Stop, which keeps the position.
  EXPECT_EQ(PlayPosition(buffer), 0u);

  // Played again, it starts from the beginning.
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_EQ(Pull(1)[0], ramp[0]);
}

TEST_F(SoundDeviceTest, LoopingWrapsAround) {
  IDirectSound* device = Open();
  const std::vector<int16_t> ramp = StereoRamp(100);
  IDirectSoundBuffer* buffer = MakeBuffer(device, 2, 44100, 16, Bytes16(ramp));
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Three and a half rounds of 100 frames. One round is 200 samples, hence the modulo, and the
  // position ends at frame 50, or byte 200.
  const std::vector<int16_t> out = Pull(350);
  for (int i = 0; i < 700; ++i) ASSERT_EQ(out[i], ramp[i % 200]) << i;
  DWORD status = 0;
  buffer->GetStatus(&status);
  EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
  EXPECT_EQ(PlayPosition(buffer), 50u * 4);
  // The first argument must be 0 and the flags may hold only known bits.
  EXPECT_EQ(buffer->Play(1, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Play(0, 0, 0x10), DSERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
  IDirectSound* device = Open();
  const std::vector<int16_t> ramp = StereoRamp(1000);
  IDirectSoundBuffer* buffer = MakeBuffer(device, 2, 44100, 16, Bytes16(ramp));
  buffer->Play(0, 0, 0);
  Pull(300);
  EXPECT_EQ(buffer->Stop(), DS_OK);
  // Positions are in bytes: 300 frames of 4 bytes each. The pull while stopped below must not move
  // it.
  EXPECT_EQ(PlayPosition(buffer), 1200u);
  EXPECT_EQ(Peak(Pull(100), 2, 0), 0);
  EXPECT_EQ(PlayPosition(buffer), 1200u);

  buffer->Play(0, 0, 0);
  // The left sample of frame 300, the first one not yet played.
  EXPECT_EQ(Pull(1)[0], ramp[600]);
  buffer->Stop();
  EXPECT_EQ(buffer->SetCurrentPosition(0), DS_OK);
  buffer->Play(0, 0, 0);
  EXPECT_EQ(Pull(1)[0], ramp[0]);
  // Set while playing, the position takes effect at once; a position inside a
  // frame goes back to the frame's start; beyond the end is refused.
  EXPECT_EQ(buffer->SetCurrentPosition(1602), DS_OK);
  // Byte 1602 lies inside frame 400, which starts at byte 1600; its left sample is ramp[800].
  EXPECT_EQ(Pull(1)[0], ramp[800]);
  // 4000 is the buffer's length in bytes, so it is the first position out of range.
  EXPECT_EQ(buffer->SetCurrentPosition(4000), DSERR_INVALIDPARAM);
  // The refused call changed nothing: playback goes on with frame 401, the one after the frame
  // just pulled.
  EXPECT_EQ(Pull(1)[0], ramp[802]);
}

TEST_F(SoundDeviceTest, PositionsCountSourceFramesWhenResampled) {
  IDirectSound* device = Open(44100, 2);
  IDirectSoundBuffer* buffer =
      MakeBuffer(device, 2, 22050, 8, std::vector<uint8_t>(2 * 22050, 200));
  buffer->Play(0, 0, 0);
  Pull(4410);  // 0.1 s
  buffer->Stop();
  // 4410 device frames at 44100 Hz are 2205 source frames at 22050 Hz, and a source frame of 8-bit
  // stereo takes 2 bytes.
  EXPECT_EQ(PlayPosition(buffer), 2205u * 2);
  EXPECT_EQ(buffer->SetCurrentPosition(2 * 11025), DS_OK);
  EXPECT_EQ(PlayPosition(buffer), 2u * 11025);
}

// Every source format reaches the device at its own pitch and level: a 441 Hz
// sine of a known amplitude in the left channel and half of it in the right.
TEST_F(SoundDeviceTest, ConvertsEveryFormatToTheDevice) {
  struct Device {
    int rate, channels;
  };
  // The output format is fixed when the device opens, so every combination below releases the old
  // device and opens a new one.
  for (Device dev : {Device{44100, 2}, Device{48000, 1}}) {
    for (int bits : {8, 16}) {
      for (int channels : {1, 2}) {
        for (int rate : {11025, 22050, 44100, 48000}) {
          const std::string what = std::to_string(bits) + " bits, " + std::to_string(channels) +
                                   " ch, " + std::to_string(rate) + " Hz to " +
                                   std::to_string(dev.rate) + "/" + std::to_string(dev.channels);
          while (SoundDevice* open = CurrentSoundDevice()) open->Release();
          IDirectSound* device = Open(dev.rate, dev.channels);
          // Half a second of source at any rate, so the expected length at the device depends on
          // the device rate alone.
          const int frames = rate / 2;  // half a second
          std::vector<uint8_t> bytes;
          for (int i = 0; i < frames; ++i) {
            double s = std::sin(2.0 * M_PI * 441.0 * i / rate);
            for (int c = 0; c < channels; ++c) {
              double v = s * (c == 0 ? 0.5 : 0.25);
              if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so the sine swings around that
                // value.
                bytes.push_back(static_cast<uint8_t>(std::lround(128 + 127 * v)));
              } else {
                int16_t x = static_cast<int16_t>(std::lround(32767 * v));
                // 16-bit samples are signed and stored low byte first.
                bytes.push_back(static_cast<uint8_t>(x & 0xFF));
                bytes.push_back(static_cast<uint8_t>((x >> 8) & 0xFF));
              }
            }
          }
          IDirectSoundBuffer* buffer = MakeBuffer(device, channels, rate, bits, bytes);
          ASSERT_NE(buffer, nullptr) << what;
          buffer->Play(0, 0, 0);
          const int expected = dev.rate / 2;
          // The 2000 extra frames let the sound run out inside this pull, so the buffer has
          // stopped and the end can be located.
          std::vector<int16_t> out = Pull(expected + 2000, dev.channels);
          EXPECT_FALSE(IsPlaying(buffer)) << what;
          // Length: where the sound ends, within a few frames.
          int last = 0;
          for (int i = 0; i < expected + 2000; ++i) {
            // The threshold ignores small remains of conversion. The sine also passes near zero at
            // its end, so the last loud frame can lie slightly before the true end; the tolerance
            // of 40 frames covers both.
            if (std::abs(out[i * dev.channels]) > 300) last = i;
          }
          EXPECT_NEAR(last, expected, 40) << what;
          // Pitch: zero crossings of the left channel over the middle part.
          int crossings = 0;
          // Leaves out a twentieth of a second at each end, where starting and stopping could
          // disturb the count.
          for (int i = dev.rate / 20; i < expected - dev.rate / 20; ++i) {
            if ((out[i * dev.channels] < 0) != (out[(i + 1) * dev.channels] < 0)) ++crossings;
          }
          // Both skipped ends together are a tenth of a second, which leaves 0.4 s. A sine crosses
          // zero twice per cycle, so 441 Hz gives about 353 crossings: 353 / 2 / 0.4 = 441.25.
          const double seconds = (expected - dev.rate / 10) / static_cast<double>(dev.rate);
          EXPECT_NEAR(crossings / 2.0 / seconds, 441.0, 441.0 * 0.01) << what;
          // Level: each channel keeps its amplitude; a mono device gets the
          // average of a stereo source.
          const double full = 32767 * 0.5, half = 32767 * 0.25;
          // Stereo into mono gives about (16384 + 8192) / 2 = 12288; in the other cases the left
          // channel keeps its full 16384.
          const double left = dev.channels == 1 && channels == 2 ? (full + half) / 2 : full;
          EXPECT_NEAR(Peak(out, dev.channels, 0), left, left * 0.03) << what;
          if (dev.channels == 2) {
            // A mono source is played on both sides at the same level.
            const double right = channels == 2 ? half : full;
            EXPECT_NEAR(Peak(out, 2, 1), right, right * 0.03) << what;
          }
        }
      }
    }
  }
}

TEST_F(SoundDeviceTest, EightBitSilenceIsSilent) {
  IDirectSound* device = Open();
  IDirectSoundBuffer* buffer = MakeBuffer(device, 1, 22050, 8, std::vector<uint8_t>(4000, 128));
  buffer->Play(0, 0, 0);
  // 4000 source frames become 8000 at the device, so this pull covers the whole sound and what
  // follows it. The samples must be exactly 0: a wrong midpoint would show up as a constant
  // offset.
  std::vector<int16_t> out = Pull(9000);
  EXPECT_EQ(Peak(out, 2, 0), 0);
  EXPECT_EQ(Peak(out, 2, 1), 0);
}

// Volume and pan in hundredths of a decibel: the pan attenuates the other
// side; -10000 is silence. A constant source needs no resampling, so the
// output is the gain times the sample.
TEST_F(SoundDeviceTest, VolumeAndPanFollowTheAttenuationLaw) {
  struct Case {
    LONG volume, pan;
    double left, right;
  };
  // The gain is 10^(hundredths / 2000), so -600 gives 0.50119. Pan adds to the volume on the side
  // it turns away from: with volume -1000 and pan -1000 the left gets 10^(-0.5) = 0.31623 and the
  // right 10^(-1) = 0.1.
  const Case cases[] = {
      {0, 0, 1.0, 1.0},      {-600, 0, 0.50119, 0.50119},  {-2500, 0, 0.056234, 0.056234},
      {-10000, 0, 0.0, 0.0}, {0, -10000, 1.0, 0.0},        {0, 10000, 0.0, 1.0},
      {0, 2000, 0.1, 1.0},   {-1000, -1000, 0.31623, 0.1},
  };
  IDirectSound* device = Open();
  IDirectSoundBuffer* buffer = MakeBuffer(device, 1, 44100, 16, Bytes16(Constant(4000, 1, 20000)));
  for (const Case& c : cases) {
    EXPECT_EQ(buffer->SetVolume(c.volume), DS_OK);
    EXPECT_EQ(buffer->SetPan(c.pan), DS_OK);
    // Stop keeps the position, so without this each case would continue where the one before
    // stopped.
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, 0);
    std::vector<int16_t> out = Pull(10);
    buffer->Stop();
    EXPECT_NEAR(out[0], 20000 * c.left, 1.5) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], 20000 * c.right, 1.5) << c.volume << " " << c.pan;
  }
  // Out of range: refused, the previous values stay.
  buffer->SetVolume(-600);
  buffer->SetPan(0);
  // Volume only attenuates, so anything above 0 is refused. Both scales end at 10000 hundredths,
  // and one step beyond is already out of range.
  for (LONG volume : {1, 1000, -10001}) EXPECT_EQ(buffer->SetVolume(volume), DSERR_INVALIDPARAM);
  for (LONG pan : {10001, -10001}) EXPECT_EQ(buffer->SetPan(pan), DSERR_INVALIDPARAM);
  auto* own = static_cast<SoundBuffer*>(buffer);
  EXPECT_EQ(own->volume(), -600);
  EXPECT_EQ(own->pan(), 0);
  buffer->SetCurrentPosition(0);
  buffer->Play(0, 0, 0);
  // The refused values did not reach the mixer either: the gain heard is still that of -600.
  EXPECT_NEAR(Pull(1)[0], 20000 * 0.50119, 1.5);

  // Made with flags of 0, that is, without volume or pan control, so even values within range are
  // refused.
  IDirectSoundBuffer* plain = MakeBuffer(device, 1, 44100, 16, Bytes16(Ramp(16)), 0);
  EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(plain->SetPan(100), DSERR_CONTROLUNAVAIL);
}

TEST_F(SoundDeviceTest, VoicesAddAndSaturate) {
  IDirectSound* device = Open();
  struct Case {
    int16_t a, b, sum;
  };
  // The sum is clamped to the 16-bit range rather than wrapped: 20000 + 20000 gives 32767, and
  // -40000 gives -32768.
  for (Case c : {Case{1000, 2000, 3000}, Case{20000, 20000, 32767}, Case{-20000, -20000, -32768},
                 Case{-300, 300, 0}}) {
    IDirectSoundBuffer* a = MakeBuffer(device, 2, 44100, 16, Bytes16(Constant(64, 2, c.a)));
    IDirectSoundBuffer* b = MakeBuffer(device, 2, 44100, 16, Bytes16(Constant(64, 2, c.b)));
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    EXPECT_EQ(Pull(1)[0], c.sum) << c.a << " + " << c.b;
    // Both voices must go before the next case, or they would be added into its sum.
    a->Release();
    b->Release();
    EXPECT_EQ(Pull(1)[0], 0) << "released buffers are no longer mixed";
  }
}

// ---------------------------------------------------------------------------
// Buffer memory

TEST_F(SoundDeviceTest, LockHandsOutTheRequestedRegions) {
  IDirectSound* device = Open();
  IDirectSoundBuffer* buffer = MakeBuffer(device, 1, 44100, 16, Bytes16(Ramp(64)));
  void *r1 = nullptr, *r2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A region that runs past the end wraps to the start.
  ASSERT_EQ(buffer->Lock(96, 64, &r1, &n1, &r2, &n2, 0), DS_OK);
  // The buffer holds 128 bytes: 32 from offset 96 to the end, and the other 32 of the 64 from the
  // start.
  EXPECT_EQ(n1, 32u);
  EXPECT_EQ(n2, 32u);
  // The regions lie in the same memory, the second at its beginning and the first 96 bytes further
  // on.
  EXPECT_EQ(static_cast<uint8_t*>(r1) - static_cast<uint8_t*>(r2), 96);
  EXPECT_EQ(buffer->Lock(0, 8, &r1, &n1, nullptr, nullptr, 0), DSERR_INVALIDCALL)
      << "one lock at a time";
  // Unlock accepts only the pointers and lengths Lock gave out. A refused Unlock leaves the lock
  // held, which is why the correct call below still succeeds.
  EXPECT_EQ(buffer->Unlock(r2, n1, nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(r1, n1 + 1, r2, n2), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Unlock(r1, n1, r2, n2), DS_OK);
  EXPECT_EQ(buffer->Unlock(r1, n1, r2, n2), DSERR_INVALIDCALL);

  struct Case {
    DWORD offset, bytes;
    // Whether the caller passes pointers for a second region; without them a request that wraps is
    // refused.
    bool second;
    DWORD flags;
    HRESULT expected;
  };
  const Case cases[] = {
      {0, 128, false, 0, DS_OK},
      {0, 0, false, DSBLOCK_ENTIREBUFFER, DS_OK},
      {100, 64, false, 0, DSERR_INVALIDPARAM},  // wraps, but no second region given
      {128, 4, true, 0, DSERR_INVALIDPARAM},
      {0, 0, true, 0, DSERR_INVALIDPARAM},
      {0, 129, true, 0, DSERR_INVALIDPARAM},
      {0, 4, true, 0x8, DSERR_INVALIDPARAM},
  };
  for (const Case& c : cases) {
    r1 = r2 = nullptr;
    HRESULT result = c.second
                         ? buffer->Lock(c.offset, c.bytes, &r1, &n1, &r2, &n2, c.flags)
                         : buffer->Lock(c.offset, c.bytes, &r1, &n1, nullptr, nullptr, c.flags);
    EXPECT_EQ(result, c.expected) << c.offset << " " << c.bytes;
    if (result == DS_OK) {
      // Both accepted cases cover the whole buffer. With DSBLOCK_ENTIREBUFFER the requested byte
      // count of 0 is ignored.
      EXPECT_EQ(n1, 128u);
      // Only one lock can be held at a time, so a lock kept here would spoil the cases after it.
      buffer->Unlock(r1, n1, nullptr, 0);
    }
  }
  // The pointer for the first region is required; only the second is optional.
  EXPECT_EQ(buffer->Lock(0, 4, nullptr, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(SoundDeviceTest, UnlockedSamplesReplaceWhatPlays) {
  IDirectSound* device = Open();
  const std::vector<int16_t> ramp = StereoRamp(1000);
  IDirectSoundBuffer* buffer = MakeBuffer(device, 2, 44100, 16, Bytes16(ramp));
  buffer->Play(0, 0, 0);
  Pull(10);
  void* region = nullptr;
  DWORD length = 0;
  ASSERT_EQ(buffer->Lock(0, 4000, &region, &length, nullptr, nullptr, 0), DS_OK);
  std::vector<int16_t> dc = Constant(1000, 2, 500);
  std::memcpy(region, dc.data(), length);
  // Ten frames are gone, so this is frame 10, whose left sample is ramp[20]. The writes are
  // already in the locked region, yet the mixer does not use them before Unlock.
  EXPECT_EQ(Pull(1)[0], ramp[20]) << "the old samples play until Unlock";
  buffer->Unlock(region, length, nullptr, 0);
  EXPECT_EQ(Pull(1)[0], 500);
  // Replacing the samples did not move playback: 10 frames, one under the lock and one after it
  // make 12 frames of 4 bytes.
  EXPECT_EQ(PlayPosition(buffer), 12u * 4);
}

TEST_F(SoundDeviceTest, LostMemoryComesBackSilentOnRestore) {
  IDirectSound* device = Open();
  IDirectSoundBuffer* buffer = MakeBuffer(device, 1, 44100, 16, Bytes16(Ramp(100)));
  buffer->Play(0, 0, 0);
  MarkSoundBuffersLost();
  DWORD status = 0;
  buffer->GetStatus(&status);
  // The lost flag stands alone: the buffer was playing and no longer counts as such.
  EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
  void* region = nullptr;
  DWORD length = 0;
  EXPECT_EQ(buffer->Lock(0, 200, &region, &length, nullptr, nullptr, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(Peak(Pull(50), 2, 0), 0);

  // Fails the first Restore only; the buffer stays lost and can be restored by trying again.
  sim::FailOperation("SoundBuffer.Restore", DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Restore(), DSERR_BUFFERLOST);
  EXPECT_EQ(buffer->Restore(), DS_OK);
  ASSERT_EQ(buffer->Lock(0, 200, &region, &length, nullptr, nullptr, 0), DS_OK);
  // Zero bytes are 16-bit silence. Restore brings back the memory but not the ramp, so a caller
  // has to write its samples again.
  EXPECT_EQ(
      std::vector<uint8_t>(static_cast<uint8_t*>(region), static_cast<uint8_t*>(region) + 200),
      std::vector<uint8_t>(200, 0));
  buffer->Unlock(region, length, nullptr, 0);
  EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // Play works again, but what it plays is the empty memory.
  EXPECT_EQ(Peak(Pull(50), 2, 0), 0);
}

TEST_F(SoundDeviceTest, FaultHooksOfBufferOperations) {
  IDirectSound* device = Open();
  IDirectSoundBuffer* buffer = MakeBuffer(device, 1, 44100, 16, Bytes16(Ramp(100)));
  sim::FailOperation("SoundBuffer.Lock", DSERR_PRIOLEVELNEEDED);
  void* region = nullptr;
  DWORD length = 0;
  EXPECT_EQ(buffer->Lock(0, 200, &region, &length, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);
  // The failed Lock left no lock behind; otherwise this one would be refused as a second lock.
  EXPECT_EQ(buffer->Lock(0, 200, &region, &length, nullptr, nullptr, 0), DS_OK);
  buffer->Unlock(region, length, nullptr, 0);
  sim::FailOperation("GetCaps", DSERR_INVALIDCALL);
  DSBCAPS caps{kBufferCapsSize, 0, 0, 0, 0};
  EXPECT_EQ(buffer->GetCaps(&caps), DSERR_INVALIDCALL);
  // A failing GetCaps leaves the caller's structure as it was.
  EXPECT_EQ(caps.dwBufferBytes, 0u);
}

// ---------------------------------------------------------------------------
// Gains

TEST(GainTest, AttenuationLaw) {
  EXPECT_FLOAT_EQ(GainOfAttenuation(0), 1.0f);
  // -2000 hundredths are -20 dB, an amplitude ratio of 10^(-2000 / 2000) = 0.1.
  EXPECT_FLOAT_EQ(GainOfAttenuation(-2000), 0.1f);
  EXPECT_NEAR(GainOfAttenuation(-9999), 1.0e-5, 1e-7);
  // The formula would give 0.00001 here, but the bottom of the scale is defined as true silence.
  // One step above it, the formula still holds.
  EXPECT_EQ(GainOfAttenuation(-10000), 0.0f);
  float left = 0, right = 0;
  // Full right pan silences the left completely, while the right gets the volume alone, 0.1.
  GainsOfVolumePan(-2000, 10000, &left, &right);
  EXPECT_EQ(left, 0.0f);
  EXPECT_FLOAT_EQ(right, 0.1f);
}
