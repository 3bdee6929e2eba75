// The stream converter music plays through: what comes out does not depend
// on how the input was split, keeps the timeline, and keeps the tone's
// pitch; and the sound device's duplicate buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/dsound.h"
#include "platform/mixer.h"
#include "tests/sound/sound_test_support.h"
#include "tests/support/sim_fixture.h"

using namespace platform;
using namespace sound_test;

namespace {

// Everything `converter` gives for `input` put in pieces of `piece` frames,
// then flushed.
std::vector<int16_t> Convert(StreamConverter& converter, const std::vector<int16_t>& input,
                         int channels, int piece, int deviceChannels) {
  std::vector<int16_t> out;
  std::vector<int16_t> got(4096 * 2);
  const int frames = static_cast<int>(input.size()) / channels;
  auto drain = [&] {
    for (int n; (n = converter.Get(got.data(), 4096)) > 0;) {
      out.insert(out.end(), got.begin(), got.begin() + n * deviceChannels);
    }
  };
  for (int at = 0; at < frames; at += piece) {
    const int count = std::min(piece, frames - at);
    EXPECT_TRUE(converter.Put(input.data() + at * channels, count));
    drain();
  }
  converter.Flush();
  drain();
  return out;
}

double Frequency(const std::vector<int16_t>& samples, int channels, int rate) {
  std::vector<double> rising;
  for (size_t i = channels; i < samples.size(); i += channels) {
    const double a = samples[i - channels], b = samples[i];
    if (a < 0 && b >= 0) rising.push_back(static_cast<double>(i / channels - 1) + (-a) / (b - a));
  }
  if (rising.size() < 2) return 0.0;
  return (rising.size() - 1) * rate / (rising.back() - rising.front());
}

}  // namespace

TEST(StreamConverterTest, OutputIsTheSameWhateverThePiecesAndKeepsThePitch) {
  struct Case {
    const char* name;
    PcmFormat source;
    AudioFormat device;
  };
  const Case cases[] = {
      {"22050 mono to 44100 stereo", {22050, 1, 16}, {44100, 2}},
      {"8000 stereo to 44100 stereo", {8000, 2, 16}, {44100, 2}},
      {"48000 stereo to 44100 mono", {48000, 2, 16}, {44100, 1}},
      {"44100 stereo to 44100 stereo", {44100, 2, 16}, {44100, 2}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames = c.source.rate / 2;  // half a second of 440 Hz
    std::vector<int16_t> input;
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * 440.0 * i / c.source.rate)));
      for (int ch = 0; ch < c.source.channels; ++ch) input.push_back(v);
    }
    std::unique_ptr<StreamConverter> whole = MakeStreamConverter(c.source, c.device);
    std::unique_ptr<StreamConverter> split = MakeStreamConverter(c.source, c.device);
    ASSERT_NE(whole, nullptr);
    const std::vector<int16_t> once = Convert(*whole, input, c.source.channels, frames, c.device.channels);
    const std::vector<int16_t> pieces = Convert(*split, input, c.source.channels, 37, c.device.channels);
    const int64_t expected = DeviceFramesFor(frames, c.source.rate, c.device.rate);
    EXPECT_EQ(static_cast<int64_t>(once.size() / c.device.channels), expected);
    EXPECT_EQ(pieces, once);
    EXPECT_NEAR(Frequency(once, c.device.channels, c.device.rate), 440.0, 1.0);

    // Cleared, it starts over as new.
    split->Clear();
    const std::vector<int16_t> again = Convert(*split, input, c.source.channels, frames, c.device.channels);
    EXPECT_EQ(again, once);
  }
  EXPECT_EQ(MakeStreamConverter({22050, 1, 8}, {44100, 2}), nullptr) << "16-bit input only";
  EXPECT_EQ(MakeStreamConverter({22050, 3, 16}, {44100, 2}), nullptr);
}

class DuplicateBufferTest : public testing_support::SimTest {};

// A duplicate plays the original's memory with a state of its own; it is
// refused for what is no buffer of the device.
TEST_F(DuplicateBufferTest, ADuplicateSharesTheMemoryAndHasItsOwnState) {
  IDirectSound* device = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
  IDirectSoundBuffer* original = MakeBuffer(device, 2, 44100, 16, Bytes16(Constant(100, 2, 50)));
  IDirectSoundBuffer* copy = nullptr;
  ASSERT_EQ(device->DuplicateSoundBuffer(original, &copy), DS_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Play(0, 0, 0), DS_OK);
  EXPECT_FALSE(IsPlaying(original));
  EXPECT_EQ(Pull(1)[0], 50);

  // A write through the original is heard from the duplicate.
  void* region = nullptr;
  DWORD bytes = 0;
  ASSERT_EQ(original->Lock(0, 400, &region, &bytes, nullptr, nullptr, 0), DS_OK);
  std::memcpy(region, Bytes16(Constant(100, 2, 9)).data(), 400);
  original->Unlock(region, bytes, nullptr, 0);
  EXPECT_EQ(Pull(1)[0], 9);
  EXPECT_EQ(PlayPosition(copy), 8u);
  EXPECT_EQ(PlayPosition(original), 0u);

  // The original released, the duplicate still plays the memory.
  original->Release();
  EXPECT_EQ(Pull(1)[0], 9);

  IDirectSoundBuffer* none = nullptr;
  EXPECT_EQ(device->DuplicateSoundBuffer(nullptr, &none), DSERR_INVALIDPARAM);
  EXPECT_EQ(device->DuplicateSoundBuffer(original, &none), DSERR_INVALIDPARAM) << "released";
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(device->DuplicateSoundBuffer(copy, nullptr), DSERR_INVALIDPARAM);
  device->Release();
}
