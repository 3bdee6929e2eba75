// SoundX::LoadFile against files written by sox: every sample format of WAV
// (plain and extensible), FLAC, Ogg Vorbis and AIFF load to the samples sox
// decodes from them, within the rounding to 16 bits; more than two channels
// are mixed down to stereo by their positions; what cannot be loaded leaves
// the sound as it was; a loaded sound plays on the sim backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/dsound.h"
#include "sound/sound_x.h"
#include "tests/sound/sound_test_support.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::Shell;
using testing_support::WriteFile;

// The sound-file library leaves the Vorbis decoder's state of an Ogg file
// whose headers are cut short unreleased (allocated in vorbis_info_init);
// it is not ours to free. Read only by the leak checker of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

namespace {

class SoundFileTest : public testing_support::SimTest {};

// The samples sox decodes from `path`, every channel, as 16-bit values
// (rounded, not dithered).
std::vector<int16_t> SoxSamples(const std::string& path) {
  Shell("sox -D " + path + " -t raw -e signed -b 16 -L " + path + ".raw");
  const std::string raw = ReadFile(path + ".raw");
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

std::vector<int16_t> Samples(const SoundX& sound) {
  std::vector<int16_t> samples(static_cast<size_t>(sound.dataBytes) / 2);
  std::memcpy(samples.data(), sound.data, samples.size() * 2);
  return samples;
}

// The stereo mix of `channels`-channel samples whose positions `sides` gives
// (L, R, C, or N for a low-frequency channel, which is left out): each side
// takes its own channels and the centre ones at -3 dB, scaled so that the
// weights add up to 1.
std::vector<int16_t> Mix(const std::vector<int16_t>& in, const std::string& sides) {
  const size_t channels = sides.size();
  const double k = std::sqrt(0.5);
  double leftSum = 0, rightSum = 0;
  for (char s : sides) {
    leftSum += s == 'L' ? 1 : s == 'C' ? k : 0;
    rightSum += s == 'R' ? 1 : s == 'C' ? k : 0;
  }
  std::vector<int16_t> out;
  for (size_t f = 0; f + channels <= in.size(); f += channels) {
    double l = 0, r = 0;
    for (size_t c = 0; c < channels; ++c) {
      const double v = in[f + c];
      l += (sides[c] == 'L' ? 1 : sides[c] == 'C' ? k : 0) * v;
      r += (sides[c] == 'R' ? 1 : sides[c] == 'C' ? k : 0) * v;
    }
    out.push_back(static_cast<int16_t>(std::lround(l / leftSum)));
    out.push_back(static_cast<int16_t>(std::lround(r / rightSum)));
  }
  return out;
}

// Largest difference between two runs of samples of the same length.
int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

struct FileCase {
  const char* name;     // the file sox writes
  const char* options;  // sox's options for it
  int channels;         // of the file
  int rate;
  const char* sides;  // positions of more than two channels, as the format orders them
};

// One tone per channel, so that a channel in the wrong place shows.
std::string Tones(int channels) {
  std::string tones;
  for (int c = 0; c < channels; ++c) tones += " sine " + std::to_string(300 + 170 * c);
  return tones;
}

const FileCase kFileCases[] = {
    {"pcm16.wav", "-e signed -b 16", 2, 44100, ""},
    {"pcm8.wav", "-e unsigned -b 8", 1, 11025, ""},
    {"pcm24.wav", "-e signed -b 24", 2, 48000, ""},  // extensible, as sox writes deep WAVs
    {"pcm24-plain.wav", "-t wavpcm -e signed -b 24", 1, 22050, ""},
    {"pcm32.wav", "-e signed -b 32", 2, 22050, ""},
    {"float32.wav", "-e floating-point -b 32", 2, 44100, ""},
    {"float64.wav", "-e floating-point -b 64", 1, 8000, ""},
    {"three.wav", "-t wav -e signed -b 16", 3, 22050, "LRC"},  // extensible, no channel mask
    {"three-plain.wav", "-t wavpcm -e signed -b 16", 3, 22050, "LRC"},
    {"six.wav", "-e signed -b 24", 6, 22050, "LRCNLR"},
    {"pcm16.flac", "-b 16", 2, 44100, ""},
    {"pcm24.flac", "-b 24", 1, 96000, ""},
    {"six.flac", "-b 16", 6, 22050, "LRCNLR"},
    {"stereo.ogg", "", 2, 44100, ""},
    {"mono.ogg", "", 1, 22050, ""},
    {"six.ogg", "", 6, 22050, "LCRLRN"},
    {"three.ogg", "", 3, 22050, "LCR"},
    {"pcm16.aiff", "-e signed -b 16", 2, 22050, ""},
    {"pcm24.aiff", "-e signed -b 24", 1, 44100, ""},
};

TEST_F(SoundFileTest, FilesLoadToTheSamplesSoxDecodes) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.name);
    Shell(std::string("sox -D -n -r ") + std::to_string(c.rate) + " -c " +
          std::to_string(c.channels) + " " + c.options + " " + c.name + " synth 0.2" +
          Tones(c.channels) + " gain -2");
    const std::vector<int16_t> decoded = SoxSamples(c.name);
    const int frames = static_cast<int>(decoded.size()) / c.channels;
    ASSERT_GT(frames, 1000);

    SoundX sound;
    ASSERT_TRUE(sound.LoadFile(c.name));
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(sound.rate, c.rate);
    EXPECT_EQ(sound.channels, c.channels > 2 ? 2 : c.channels);
    EXPECT_EQ(sound.frames, frames);
    EXPECT_EQ(sound.dataBytes, sound.frames * sound.channels * 2);
    EXPECT_FLOAT_EQ(sound.duration, static_cast<float>(frames) / c.rate);
    EXPECT_EQ(sound.needsFill, 1);
    const std::vector<int16_t> want = c.channels > 2 ? Mix(decoded, c.sides) : decoded;
    // Rounding to 16 bits in both, and once more in the mix.
    EXPECT_LE(MaxDifference(Samples(sound), want), c.channels > 2 ? 2 : 1);
  }
}

TEST_F(SoundFileTest, AChannelMaskPlacesTheChannels) {
  // Three channels marked front centre, back left, back right (the mask sits
  // at offset 40 of an extensible WAV).
  Shell("sox -D -n -r 22050 -c 3 -t wav -e signed -b 16 masked.wav synth 0.2" + Tones(3));
  std::string file = ReadFile("masked.wav");
  ASSERT_EQ(file.substr(36, 4), std::string("\x16\0\x10\0", 4));  // an extension of 22 bytes
  const uint32_t mask = 0x4 | 0x10 | 0x20;
  std::memcpy(&file[40], &mask, 4);
  WriteFile("masked.wav", file);
  const std::vector<int16_t> decoded = SoxSamples("masked.wav");
  SoundX sound;
  ASSERT_TRUE(sound.LoadFile("masked.wav"));
  EXPECT_LE(MaxDifference(Samples(sound), Mix(decoded, "CLR")), 2);
}

TEST_F(SoundFileTest, FloatSamplesBeyondFullScaleClip) {
  wav_builder::Wav wav;
  wav.formatTag = 3;
  wav.bits = 32;
  const float values[] = {0.5f, -0.25f, 1.0f, -1.0f, 3.5f, -7.0f, 1e30f, NAN};
  wav.samples.assign(reinterpret_cast<const char*>(values), sizeof values);
  WriteFile("loud.wav", wav.Bytes());
  SoundX sound;
  ASSERT_TRUE(sound.LoadFile("loud.wav"));
  EXPECT_EQ(Samples(sound),
            (std::vector<int16_t>{16384, -8192, 32767, -32768, 32767, -32768, 32767, 0}));
}

TEST_F(SoundFileTest, WhatCannotBeLoadedLeavesTheSoundAsItWas) {
  Shell("sox -D -n -r 22050 -c 2 -b 16 good.flac synth 0.5 sine 440 sine 550");
  Shell("sox -D -n -r 22050 -c 2 -b 16 good.ogg synth 0.5 sine 440 sine 550");
  Shell("sox -D -n -r 22050 -c 1 -b 16 good.wav synth 0.1 sine 440");
  const std::string flac = ReadFile("good.flac");
  const std::string ogg = ReadFile("good.ogg");
  const std::string wav = ReadFile("good.wav");
  // STREAMINFO claiming 2^36 - 1 frames (its total sits in bytes 21 to 25).
  std::string endless = flac;
  endless[21] = static_cast<char>(endless[21] | 0x0F);
  for (int i = 22; i < 26; ++i) endless[i] = '\xFF';
  std::string noChannels = wav;
  noChannels[22] = noChannels[23] = 0;

  const struct {
    const char* name;
    std::string bytes;
    bool write;
  } cases[] = {
      {"missing.wav", "", false},
      {"empty.wav", "", true},
      {"text.wav", "not a sound\n", true},
      {"header.wav", wav.substr(0, 30), true},
      {"no-samples.wav", wav.substr(0, 44), true},
      {"no-channels.wav", noChannels, true},
      {"endless.flac", endless, true},
      {"header.flac", flac.substr(0, 30), true},
      {"header.ogg", ogg.substr(0, 60), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) WriteFile(c.name, c.bytes);
    SoundX sound;
    ASSERT_TRUE(sound.LoadFile("good.wav"));
    sound.needsFill = 0;
    const std::vector<int16_t> before = Samples(sound);
    const uint8_t* data = sound.data;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(sound.LoadFile(c.name));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("SoundX::LoadFile: ") + c.name + ": "), std::string::npos)
        << out;
    EXPECT_EQ(sound.data, data);
    EXPECT_EQ(Samples(sound), before);
    EXPECT_EQ(sound.frames, 2205);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.rate, 22050);
    EXPECT_EQ(sound.bits, 16);
    EXPECT_EQ(sound.needsFill, 0);
  }
}

TEST_F(SoundFileTest, ATruncatedFileLoadsTheFramesItHoldsAndSaysSo) {
  testing_support::ScopedWorkDir dir;
  debugLog.Open("debug.txt");
  const struct {
    const char* type;
    const char* options;
    bool blocks;
  } cases[] = {
      {"wav", "-e signed -b 24", false},
      {"wav", "-e ima-adpcm", true},  // the fact chunk gives the whole length
      {"aiff", "-e signed -b 16", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string whole = std::string("whole.") + c.type, cut = std::string("cut.") + c.type;
    Shell(std::string("sox -D -n -r 22050 -c 2 ") + c.options + " " + whole +
          " synth 0.2 sine 440 sine 660");
    const std::string bytes = ReadFile(whole);
    WriteFile(cut, bytes.substr(0, bytes.size() / 2 + 1));
    const std::vector<int16_t> decoded = SoxSamples(cut);
    size_t logged = ReadFile("debug.txt").size();
    SoundX sound;
    ASSERT_TRUE(sound.LoadFile(cut.c_str()));
    // A block cut short is not decoded; whole frames are.
    if (!c.blocks) {
      EXPECT_EQ(sound.frames, static_cast<int>(decoded.size() / 2));
    }
    EXPECT_LE(sound.frames, static_cast<int>(decoded.size() / 2));
    EXPECT_GT(sound.frames, 4410 / 4);
    EXPECT_LT(sound.frames, 4410 * 3 / 4);
    EXPECT_LE(MaxDifference(Samples(sound), decoded), 1);
    EXPECT_NE(ReadFile("debug.txt")
                  .find("SoundX::LoadFile: " + cut +
                            ": (Warning only) The file ends early; only the samples present "
                            "are read.\n",
                        logged),
              std::string::npos);
    // The whole file does not end early.
    logged = ReadFile("debug.txt").size();
    ASSERT_TRUE(sound.LoadFile(whole.c_str()));
    EXPECT_EQ(sound.frames, 4410);
    EXPECT_EQ(ReadFile("debug.txt").find("ends early", logged), std::string::npos);
  }
  // Written through a pipe, a file's sizes stand for "to the end": it does
  // not end early either.
  Shell("sox -D -n -t wav -e signed -b 16 -c 2 -r 22050 - synth 0.2 sine 440 | cat > piped.wav");
  const size_t logged = ReadFile("debug.txt").size();
  SoundX sound;
  ASSERT_TRUE(sound.LoadFile("piped.wav"));
  EXPECT_EQ(sound.frames, static_cast<int>(SoxSamples("piped.wav").size() / 2));
  EXPECT_EQ(ReadFile("debug.txt").find("ends early", logged), std::string::npos);
}

// The offset of chunk `id` of a RIFF file, or npos.
size_t ChunkAt(const std::string& riff, const char* id) {
  for (size_t at = 12; at + 8 <= riff.size();) {
    if (riff.compare(at, 4, id) == 0) return at;
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<uint8_t>(riff[at + 4 + i]);
    at += 8 + size + (size & 1);
  }
  return std::string::npos;
}

// Block-coded sound: the library decodes a block more when the data chunk
// ends inside one (sox writes such GSM files, 7 blocks of 65 bytes and a pad
// byte), and every block to its end; the sound ends where the fact chunk
// says, or with the last whole block where there is none.
TEST_F(SoundFileTest, BlockCodedSoundsEndWhereTheFileSays) {
  testing_support::ScopedWorkDir dir;
  debugLog.Open("debug.txt");
  const struct {
    const char* name;
    const char* encoding;
    bool fact;  // false: the fact chunk is renamed, so readers skip it
  } cases[] = {
      {"gsm.wav", "gsm-full-rate", true}, {"gsm-nofact.wav", "gsm-full-rate", false},
      {"ima.wav", "ima-adpcm", true},     {"ima-nofact.wav", "ima-adpcm", false},
      {"msadpcm.wav", "ms-adpcm", true},
  };
  const int kFrames = 2160;  // 0.27 s at 8000 Hz: the fact chunk's count
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shell(std::string("sox -D -n -r 8000 -c 1 -e ") + c.encoding + " " + c.name +
          " synth 0.27 sine 440 vol 0.5");
    std::string bytes = ReadFile(c.name);
    ASSERT_NE(ChunkAt(bytes, "fact"), std::string::npos);
    if (!c.fact) {
      bytes.replace(ChunkAt(bytes, "fact"), 4, "JUNK");
      WriteFile(c.name, bytes);
    }
    const std::vector<int16_t> decoded = SoxSamples(c.name);  // whole blocks
    const size_t logged = ReadFile("debug.txt").size();
    SoundX sound;
    ASSERT_TRUE(sound.LoadFile(c.name));
    EXPECT_EQ(sound.frames, c.fact ? kFrames : static_cast<int>(decoded.size()));
    ASSERT_LE(static_cast<size_t>(sound.frames), decoded.size());
    EXPECT_EQ(sound.dataBytes, 2 * sound.frames);
    EXPECT_LE(MaxDifference(Samples(sound), decoded), 1);
    const std::string log = ReadFile("debug.txt").substr(logged);
    EXPECT_EQ(log.find("ends early"), std::string::npos) << log;
    // Frames decoded past the end (the rest of the last block where the fact
    // chunk ends inside it, a block past the data) are dropped with a line.
    if (c.fact || std::string(c.encoding) == "gsm-full-rate") {
      EXPECT_NE(log.find(std::string("SoundX::LoadFile: ") + c.name + ": "), std::string::npos);
      EXPECT_NE(log.find(" decoded frames lie past the " + std::to_string(sound.frames) +
                         " the file holds and are dropped.\n"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(SoundFileTest, ALoadedSoundPlays) {
  ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
  // The device's own format, so the mixed output is the samples themselves.
  Shell("sox -D -n -r 44100 -c 2 -e signed -b 24 tone.wav synth 0.1 sine 440 sine 660 gain -3");
  SoundX sound;
  ASSERT_TRUE(sound.LoadFile("tone.wav"));
  ASSERT_EQ(Zorvo.Play(sound, 0), platform::DS_OK);
  const std::vector<int16_t> samples = Samples(sound);
  const std::vector<int16_t> heard = sound_test::Pull(sound.frames);
  EXPECT_EQ(heard, samples);
  EXPECT_GT(sound_test::Peak(heard, 2, 0), 16000);
  EXPECT_GT(sound_test::Peak(heard, 2, 1), 16000);
  // Then silence: it played once.
  EXPECT_EQ(sound_test::Peak(sound_test::Pull(100), 2, 0), 0);
}

}  // namespace
