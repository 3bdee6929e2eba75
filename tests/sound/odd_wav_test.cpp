// WAV files in less common shapes, made by sox or built byte by byte, each
// played first on a fresh registry (every case is its own process): it either
// loads to the samples sox reads from it or is refused with its reason in the
// debug log, it never leaves a shared format that no buffer can have, and a
// plain 16-bit stereo sound played after it is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "display/windx.h"
#include "platform/mixer.h"
#include "sound/sound_x.h"
#include "tests/sound/sound_test_support.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;
using namespace sound_test;
using testing_support::ReadFile;
using testing_support::WriteFile;
using wav_builder::Samples;
using wav_builder::Wav;

namespace {

constexpr int kDeviceRate = 44100;  // the sim device: 44100 Hz stereo
constexpr int16_t kLevel = 12000;

// A square wave of `frames` frames and `channels` channels, 16-bit values
// with their low `zeroBits` bits clear, every channel alike; as `bytes`
// bytes per sample (the value in the top two), little-endian.
std::string Square(int frames, int channels, int bytes, int zeroBits = 0) {
  std::string out;
  const int16_t mask = static_cast<int16_t>(~((1 << zeroBits) - 1));
  for (int i = 0; i < frames; ++i) {
    const int16_t value = static_cast<int16_t>(((i / 8) % 2 == 0 ? kLevel : -kLevel) & mask);
    for (int c = 0; c < channels; ++c) {
      out.append(static_cast<size_t>(bytes - 2), '\0');
      out.push_back(static_cast<char>(value & 0xFF));
      out.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
  }
  return out;
}

Wav Header(uint16_t channels, int32_t rate, uint16_t bits, std::string samples) {
  Wav wav;
  wav.channels = channels;
  wav.rate = rate;
  wav.bits = bits;
  wav.samples = std::move(samples);
  return wav;
}

struct Case {
  const char* name;
  // sox options of the output file, for `sox -n OPTIONS odd.wav synth ...`;
  // null for a file built by `build`.
  const char* sox;
  const char* synth;
  Wav (*build)();
  // What the debug log says after "SoundX::LoadWav: "; null when it loads.
  const char* refusal;
};

const char* const kExtended = "The format chunk is not 16 bytes long (an extended format header).";
const char* const kRates = "Only rates of 100 to 200000 samples per second can be played.";
const char* const kBits = "Only 8 to 32 bits per sample can be read.";

const Case kCases[] = {
    // Made by sox. Its plain "wav" type writes an extended header for more
    // than 16 bits or 2 channels; "wavpcm" writes the 16-byte one.
    {"Stereo24Bit", "-r 44100 -c 2 -b 24 -e signed-integer -t wavpcm", "sine 440 sine 660", nullptr,
     nullptr},
    {"Stereo24BitExtensible", "-r 44100 -c 2 -b 24 -e signed-integer -t wav", "sine 440", nullptr,
     kExtended},
    {"Mono32Bit", "-r 44100 -c 1 -b 32 -e signed-integer -t wavpcm", "sine 440", nullptr, nullptr},
    {"Mono32BitFloat", "-r 44100 -c 1 -b 32 -e floating-point", "sine 440", nullptr, kExtended},
    {"Mono64BitFloat", "-r 44100 -c 1 -b 64 -e floating-point", "sine 440", nullptr, kExtended},
    {"MuLaw", "-r 8000 -c 1 -e u-law", "sine 440", nullptr, kExtended},
    {"ImaAdpcm", "-r 8000 -c 1 -e ima-adpcm", "sine 440", nullptr, kExtended},
    {"ThreeChannels16Bit", "-r 44100 -c 3 -b 16 -e signed-integer -t wavpcm",
     "sine 440 sine 660 square 220", nullptr, nullptr},
    {"ThreeChannels8Bit", "-r 44100 -c 3 -b 8 -e unsigned-integer -t wavpcm",
     "sine 440 square 330 sine 880", nullptr, nullptr},
    {"SixChannels24BitAt48000", "-r 48000 -c 6 -b 24 -e signed-integer -t wavpcm", "sine 440",
     nullptr, nullptr},
    {"Mono8BitAt11025", "-r 11025 -c 1 -b 8 -e unsigned-integer", "sine 440", nullptr, nullptr},
    {"Mono16BitAt7350", "-r 7350 -c 1 -b 16 -e signed-integer", "sine 440", nullptr, nullptr},
    {"Stereo16BitAt192000", "-r 192000 -c 2 -b 16 -e signed-integer", "sine 440", nullptr, nullptr},
    {"Rate250000", "-r 250000 -c 1 -b 16 -e signed-integer", "sine 440", nullptr, kRates},
    {"Rate50", "-r 50 -c 1 -b 16 -e signed-integer", "sine 10", nullptr, kRates},
    // Built by hand: fields sox does not write.
    {"TwelveBitsInTwoBytes", nullptr, nullptr,
     [] { return Header(1, 44100, 12, Square(2000, 1, 2, 4)); }, nullptr},
    {"TwentyBitsInThreeBytes", nullptr, nullptr,
     [] { return Header(2, 44100, 20, Square(2000, 2, 3)); }, nullptr},
    {"Channels65535", nullptr, nullptr,
     [] { return Header(65535, 44100, 16, Square(4, 65535, 2)); }, nullptr},
    {"Rate1", nullptr, nullptr, [] { return Header(2, 1, 16, Square(100, 2, 2)); }, kRates},
    {"Rate0x7FFFFFFF", nullptr, nullptr,
     [] { return Header(2, 0x7FFFFFFF, 16, Square(100, 2, 2)); }, kRates},
    {"NoChannels", nullptr, nullptr, [] { return Header(0, 44100, 16, Square(100, 2, 2)); },
     "The format has no channels."},
    {"FourBits", nullptr, nullptr, [] { return Header(1, 44100, 4, Square(100, 1, 2)); }, kBits},
    {"FortyBits", nullptr, nullptr, [] { return Header(1, 44100, 40, Square(100, 1, 5)); }, kBits},
    {"ListChunkBeforeData", nullptr, nullptr,
     [] {
       Wav wav = Header(2, 44100, 16, Square(100, 2, 2));
       wav.between = std::string("LIST\4\0\0\0INFO", 12);
       return wav;
     },
     "The data chunk does not follow the format chunk."},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class OddWavTest : public testing_support::SimTest, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
  }

  static bool Sox(const std::string& arguments) {
    return std::system(("sox " + arguments + " 2>/dev/null").c_str()) == 0;
  }

  // Message boxes whose text names `name`.
  static int Reports(const std::string& name) {
    int count = 0;
    for (const sim::MessageBoxRecord& box : sim::MessageBoxes()) {
      if (box.text.find("Error: " + name + " (") != std::string::npos) ++count;
    }
    return count;
  }
};

}  // namespace

TEST_P(OddWavTest, LoadsToSoxSamplesOrIsRefusedAndAPlainSoundIsHeardAfterIt) {
  const Case& c = GetParam();
  std::string expected;  // the samples the file holds
  if (c.sox != nullptr) {
    ASSERT_TRUE(Sox(std::string("-n ") + c.sox + " odd.wav synth 0.1 " + c.synth + " vol 0.8"))
        << "sox is needed for this test";
    if (c.refusal == nullptr) {
      ASSERT_TRUE(Sox("odd.wav -t raw odd.raw"));
      expected = ReadFile("odd.raw");
    }
  } else {
    const Wav wav = c.build();
    WriteFile("odd.wav", wav.Bytes());
    expected = wav.samples;
  }

  SoundX odd;
  const size_t logged = ReadFile("debug.txt").size();
  if (c.refusal != nullptr) {
    EXPECT_FALSE(odd.LoadWav("odd.wav"));
    EXPECT_NE(ReadFile("debug.txt").find(std::string("SoundX::LoadWav: ") + c.refusal, logged),
              std::string::npos)
        << ReadFile("debug.txt").substr(logged);
    EXPECT_EQ(odd.data, nullptr);
    EXPECT_EQ(odd.channels, 0);
    // Played anyway: no buffer can hold a sound without samples, and it
    // leaves the shared format unset.
    EXPECT_EQ(Zorvo.Play(odd, 0), DSERR_INVALIDCALL);
    EXPECT_EQ(Reports("SOUNDCREATE_FAILED"), 1);
    EXPECT_EQ(Zorvo.sounds.bits, 0);
  } else {
    ASSERT_TRUE(odd.LoadWav("odd.wav"));
    EXPECT_TRUE(Samples(odd) == expected)
        << odd.dataBytes << " bytes, " << expected.size() << " expected";
    ASSERT_EQ(Zorvo.Play(odd, 0), DS_OK);
    EXPECT_TRUE(sim::MessageBoxes().empty());
    // The shared format is what a buffer of the sound holds.
    EXPECT_EQ(Zorvo.sounds.channels, std::min<int>(odd.channels, 2));
    EXPECT_EQ(Zorvo.sounds.bits, odd.bits == 8 ? 8 : 16);
    EXPECT_EQ(Zorvo.sounds.rate, odd.rate);

    const int64_t frames = DeviceFramesFor(odd.frames, odd.rate, kDeviceRate);
    const std::vector<int16_t> heard = Pull(static_cast<int>(frames));
    if (c.sox != nullptr && odd.rate == kDeviceRate) {
      // At the device's rate nothing is resampled: what plays is sox's own
      // conversion to 16-bit stereo, but for rounding (in an 8-bit buffer,
      // to one 8-bit step).
      ASSERT_TRUE(Sox("odd.wav -t raw -e signed-integer -b 16 -c 2 -D reference.raw"));
      const std::string raw = ReadFile("reference.raw");
      std::vector<int16_t> reference(raw.size() / 2);
      std::memcpy(reference.data(), raw.data(), reference.size() * 2);
      ASSERT_EQ(reference.size(), heard.size());
      int worst = 0;
      for (size_t i = 0; i < heard.size(); ++i) {
        worst = std::max(worst, std::abs(heard[i] - reference[i]));
      }
      EXPECT_LE(worst, Zorvo.sounds.bits == 8 ? 256 : 2);
    }
    EXPECT_GT(Peak(heard, 2, 0), kLevel / 2);
    EXPECT_GT(Peak(heard, 2, 1), kLevel / 2);
    Zorvo.Stop(odd);
  }

  // The plain sound: converted into the shared format when that differs (a
  // line in the debug log, no report), and heard; exactly as it is when the
  // formats agree.
  const bool converted = Zorvo.sounds.bits != 0 &&
                         (Zorvo.sounds.channels != 2 || Zorvo.sounds.bits != 16 ||
                          Zorvo.sounds.rate != kDeviceRate);
  const size_t boxes = sim::MessageBoxes().size();
  SoundX plain;
  const Wav wav = Header(2, kDeviceRate, 16, Square(4410, 2, 2));
  WriteFile("plain.wav", wav.Bytes());
  ASSERT_TRUE(plain.LoadWav("plain.wav"));
  ASSERT_EQ(Zorvo.Play(plain, 0), DS_OK);
  EXPECT_EQ(sim::MessageBoxes().size(), boxes);
  EXPECT_EQ(ReadFile("debug.txt").find("plays converted to the shared format") != std::string::npos,
            converted);
  const std::vector<int16_t> heard = Pull(4410);
  if (!converted) {
    EXPECT_TRUE(heard == std::vector<int16_t>(reinterpret_cast<const int16_t*>(plain.data),
                                              reinterpret_cast<const int16_t*>(plain.data) + 8820));
  }
  EXPECT_GT(Peak(heard, 2, 0), kLevel / 2);
  EXPECT_GT(Peak(heard, 2, 1), kLevel / 2);
}

INSTANTIATE_TEST_SUITE_P(Files, OddWavTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });
