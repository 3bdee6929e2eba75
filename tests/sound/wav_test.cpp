// The WAV reader and Truncate: the fixed chunk layout, what a failed check
// leaves behind, hostile headers, and files written by sox.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "sound/sound_x.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::ScopedWorkDir;
using testing_support::WriteFile;
using wav_builder::Samples;
using wav_builder::Wav;

namespace {

// Runs a shell command in the current directory; true when it exits with 0.
bool RunShell(const std::string& command) {
  // Only the exit status tells the outcome, so stderr is dropped; a command the shell cannot find
  // also gives a nonzero status and so false.
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// A sound loaded from a known file, so that tests can see what a failed load
// leaves in place.
void LoadKnown(SoundX& sound) {
  // 40 bytes at 2 channels of 2 bytes each make 10 frames, or 10 / 8000 of a second: the values
  // the tests expect to find again after a refused load.
  Wav known;
  known.channels = 2;
  known.rate = 8000;
  known.bits = 16;
  known.samples = std::string(40, '\x11');
  WriteFile("known.wav", known.Bytes());
  ASSERT_TRUE(sound.LoadWav("known.wav"));
  // A successful load leaves this at 1. It is cleared here so that a later load which fails but
  // still asks for a refill shows up.
  sound.needsFill = 0;
}

}  // namespace

TEST(WavReaderTest, HeaderFieldsGiveFramesAndDuration) {
  ScopedWorkDir dir;
  struct Case {
    uint16_t channels;
    int32_t rate;
    uint16_t bits;
    int32_t bytes;
    int32_t frames;
    float duration;
  };
  // Frames are the bytes divided by the bytes of one frame over all channels: 88200 / (2 * 2) =
  // 22050, which at 22050 Hz lasts one second. The 7-byte case gives 7 / 2 = 3 frames, while
  // dataBytes still counts all 7.
  const Case cases[] = {
      {2, 22050, 16, 88200, 22050, 1.0f},
      {1, 11025, 8, 5513, 5513, 5513.0f / 11025.0f},  // 0.5000453...
      {2, 44100, 8, 7, 3, 3.0f / 44100.0f},           // a partial last frame is not counted
  };
  for (const Case& c : cases) {
    Wav wav;
    wav.channels = c.channels;
    wav.rate = c.rate;
    wav.bits = c.bits;
    wav.samples = std::string(c.bytes, '\x80');
    WriteFile("case.wav", wav.Bytes());
    SoundX sound;
    // Both fields are set before the load because it treats them differently: bufferIndex has to
    // come through unchanged, and needsFill has to go from 0 to 1. A new sound already starts with
    // needsFill at 1, so without clearing it the check below would prove nothing.
    sound.bufferIndex = 3;
    sound.needsFill = 0;
    ASSERT_TRUE(sound.LoadWav("case.wav")) << c.rate;
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.rate, c.rate);
    EXPECT_EQ(sound.bits, c.bits);
    EXPECT_EQ(sound.dataBytes, c.bytes);
    EXPECT_EQ(sound.frames, c.frames);
    EXPECT_FLOAT_EQ(sound.duration, c.duration);
    EXPECT_EQ(sound.needsFill, 1);
    EXPECT_EQ(sound.bufferIndex, 3) << "the buffer link survives a reload";
    EXPECT_EQ(Samples(sound), wav.samples);
  }
  EXPECT_EQ(5513.0f / 11025.0f, 0.50004535f);
}

// Every way the header can be refused: the reason goes to the debug log and
// the sound keeps every field and sample of the previous load.
TEST(WavReaderTest, RefusedHeadersLeaveTheSoundAsItWas) {
  ScopedWorkDir dir;
  // The log has a relative name, so it is opened after the working directory has been set up.
  debugLog.Open("debug.txt");
  struct Case {
    const char* what;
    Wav wav;
    const char* reason;  // after "SoundX::LoadWav: "
  };
  // Starts each case from a header that would load and applies one change, so a refusal can only
  // come from that change. Channels, rate, bits and samples all differ from those of LoadKnown, so
  // any value that leaks into the sound from the refused file is noticed.
  auto with = [](auto change) {
    Wav wav;
    wav.channels = 1;
    wav.rate = 11025;
    wav.bits = 8;
    wav.samples = "abcdef";
    change(wav);
    return wav;
  };
  const char* kRates = "Only rates of 100 to 200000 samples per second can be played.";
  const char* kBits = "Only 8 to 32 bits per sample can be read.";
  // The rates 99 and 200001 lie just outside the accepted range, as 33 bits does for the width. A
  // rate of -1 is written to the file as 0xFFFFFFFF. The LIST chunk is built with an explicit
  // length of 12 (tag, size and "INFO", 4 bytes each) because its size field contains zero bytes
  // that would otherwise end the string.
  const Case cases[] = {
      {"RIFF tag", with([](Wav& w) { w.riff = "RIFX"; }), "Not a RIFF file."},
      {"WAVE tag", with([](Wav& w) { w.wave = "AVI "; }), "Not a WAVE file."},
      {"fmt tag", with([](Wav& w) { w.fmt = "fmt_"; }),
       "The format chunk does not follow the RIFF header."},
      {"extended format chunk", with([](Wav& w) { w.formatSize = 18; }),
       "The format chunk is not 16 bytes long (an extended format header)."},
      {"not PCM", with([](Wav& w) { w.formatTag = 3; }), "The samples are not integer PCM."},
      {"LIST chunk before data",
       with([](Wav& w) { w.between = std::string("LIST\4\0\0\0INFO", 12); }),
       "The data chunk does not follow the format chunk."},
      {"data tag", with([](Wav& w) { w.data = "DATA"; }),
       "The data chunk does not follow the format chunk."},
      {"no channels", with([](Wav& w) { w.channels = 0; }), "The format has no channels."},
      {"0 bits", with([](Wav& w) { w.bits = 0; }), kBits},
      {"4 bits", with([](Wav& w) { w.bits = 4; }), kBits},
      {"33 bits", with([](Wav& w) { w.bits = 33; }), kBits},
      {"64 bits", with([](Wav& w) { w.bits = 64; }), kBits},
      {"rate 0", with([](Wav& w) { w.rate = 0; }), kRates},
      {"rate 1", with([](Wav& w) { w.rate = 1; }), kRates},
      {"rate 99", with([](Wav& w) { w.rate = 99; }), kRates},
      {"rate 200001", with([](Wav& w) { w.rate = 200001; }), kRates},
      {"rate 0x7FFFFFFF", with([](Wav& w) { w.rate = 0x7FFFFFFF; }), kRates},
      {"rate 0xFFFFFFFF", with([](Wav& w) { w.rate = -1; }), kRates},
  };
  for (const Case& c : cases) {
    SoundX sound;
    LoadKnown(sound);
    sound.bufferIndex = 4;
    // The address is kept as well as the bytes: a refused load must not even replace the sample
    // memory with an equal copy.
    const uint8_t* samples = sound.data;
    const std::string before = Samples(sound);
    WriteFile("bad.wav", c.wav.Bytes());
    // The search for the reason starts at the log's present end. Several cases share one message,
    // such as the four for the bit width, and an earlier case's line must not satisfy a later one.
    const size_t logged = ReadFile("debug.txt").size();
    EXPECT_FALSE(sound.LoadWav("bad.wav")) << c.what;
    EXPECT_EQ(sound.channels, 2) << c.what;
    EXPECT_EQ(sound.rate, 8000) << c.what;
    EXPECT_EQ(sound.bits, 16) << c.what;
    EXPECT_EQ(sound.dataBytes, 40) << c.what;
    EXPECT_EQ(sound.frames, 10) << c.what;
    EXPECT_FLOAT_EQ(sound.duration, 10.0f / 8000.0f) << c.what;
    EXPECT_EQ(sound.needsFill, 0) << c.what;
    EXPECT_EQ(sound.bufferIndex, 4) << c.what;
    EXPECT_EQ(sound.data, samples) << c.what;
    EXPECT_EQ(Samples(sound), before) << c.what;
    EXPECT_NE(
        ReadFile("debug.txt").find(std::string("SoundX::LoadWav: ") + c.reason + "\n", logged),
        std::string::npos)
        << c.what;
  }
}

TEST(WavReaderTest, EveryTruncatedHeaderIsRefused) {
  ScopedWorkDir dir;
  Wav wav;
  wav.channels = 2;
  wav.rate = 22050;
  wav.bits = 16;
  wav.samples = std::string(16, '\x22');
  const std::string bytes = wav.Bytes();
  // The header is 44 bytes, so lengths 0 to 43 each stop somewhere inside it, the empty file
  // included.
  for (size_t length = 0; length < 44; ++length) {
    WriteFile("cut.wav", bytes.substr(0, length));
    SoundX sound;
    EXPECT_FALSE(sound.LoadWav("cut.wav")) << length;
    // The sound was never loaded, so being left as it was means no data and needsFill still at its
    // initial 1.
    EXPECT_EQ(sound.data, nullptr) << length;
    EXPECT_EQ(sound.needsFill, 1) << length;
  }
}

TEST(WavReaderTest, MissingFileLeavesTheSoundAsItWas) {
  ScopedWorkDir dir;
  debugLog.Open("debug.txt");
  SoundX sound;
  LoadKnown(sound);
  EXPECT_FALSE(sound.LoadWav("no-such.wav"));
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.dataBytes, 40);
  EXPECT_EQ(sound.needsFill, 0);
  // The reason comes from opening the file, not from a header check, so the line carries the
  // prefix of File::Open.
  EXPECT_NE(ReadFile("debug.txt").find("File::Open: File does not exist for read.\n"),
            std::string::npos);
}

// A size beyond the end of the file (streamed files carry 0xFFFFFFFF) is cut
// to the bytes present, so nothing is allocated for samples that are not
// there; memory the file did not fill is zero.
TEST(WavReaderTest, DataSizeBeyondTheFileIsCutToWhatItHolds) {
  ScopedWorkDir dir;
  debugLog.Open("debug.txt");
  // The first two claims are the largest unsigned and signed 32-bit values; 11 is only 4 bytes
  // more than the file holds.
  for (uint32_t claimed : {0xFFFFFFFFu, 0x7FFFFFFFu, 11u}) {
    Wav wav;
    wav.channels = 1;
    wav.rate = 8000;
    wav.bits = 16;
    wav.samples = "\x01\x02\x03\x04\x05\x06\x07";  // 3 frames and a stray byte
    // dataSize is 64 bits wide, so 0xFFFFFFFF stays positive here and is written as given instead
    // of being taken for the -1 that means the real size.
    wav.dataSize = claimed;
    WriteFile("long.wav", wav.Bytes());
    SoundX sound;
    ASSERT_TRUE(sound.LoadWav("long.wav")) << claimed;
    EXPECT_EQ(sound.dataBytes, 7) << claimed;
    EXPECT_EQ(sound.frames, 3) << claimed;
    EXPECT_EQ(Samples(sound), wav.samples) << claimed;
  }
  EXPECT_NE(ReadFile("debug.txt").find("SoundX::LoadWav: (Warning only) Data size is larger"),
            std::string::npos);
}

// Samples whose width is not a whole number of bytes sit in the next whole
// byte count: frames count those containers, and Truncate keeps whole ones.
TEST(WavReaderTest, WideSamplesAreReadAsStoredAndCountedInWholeBytes) {
  ScopedWorkDir dir;
  struct Case {
    uint16_t channels, bits;
    int32_t frames;  // of the 12 sample bytes
    int32_t kept;    // bytes left by Truncate to 1 frame
  };
  // A sample takes its bits rounded up to whole bytes: 20 bits need 3, so a stereo frame is 6
  // bytes and 12 bytes hold 2 frames. 9 or 12 bits need 2 bytes, so 12 bytes hold 6 mono frames.
  // The bytes kept are one such frame.
  const Case cases[] = {
      {2, 24, 2, 6}, {1, 12, 6, 2}, {2, 20, 2, 6}, {1, 32, 3, 4}, {3, 16, 2, 6}, {1, 9, 6, 2},
  };
  for (const Case& c : cases) {
    Wav wav;
    wav.channels = c.channels;
    wav.rate = 1000;
    wav.bits = c.bits;
    wav.samples = "ABCDEFabcdef";
    WriteFile("wide.wav", wav.Bytes());
    SoundX sound;
    ASSERT_TRUE(sound.LoadWav("wide.wav")) << c.bits;
    EXPECT_EQ(sound.frames, c.frames) << c.bits;
    EXPECT_FLOAT_EQ(sound.duration, c.frames / 1000.0f) << c.bits;
    EXPECT_EQ(Samples(sound), wav.samples) << c.bits;
    // At 1000 Hz this is 1.5 frames, which is cut down to 1 and not rounded up to 2.
    sound.Truncate(0.0015f);
    EXPECT_EQ(sound.frames, 1) << c.bits;
    EXPECT_EQ(Samples(sound), wav.samples.substr(0, c.kept)) << c.bits;
  }
}

TEST(WavReaderTest, SoxFilesLoadWithTheSamplesSoxReports) {
  ScopedWorkDir dir;
  struct Case {
    int channels, rate, bits;
    const char* synth;
  };
  const Case cases[] = {
      {2, 22050, 16, "sine 440 sine 660"},
      {1, 11025, 8, "square 300"},
      {1, 44100, 16, "sawtooth 1000"},
      {2, 8000, 8, "sine 200 noise"},
  };
  for (const Case& c : cases) {
    const std::string format = "-r " + std::to_string(c.rate) + " -c " +
                               std::to_string(c.channels) + " -b " + std::to_string(c.bits);
    // WAV stores 8-bit samples unsigned and wider ones signed. The raw file below needs the same
    // encoding, or its bytes would not match those of the WAV file.
    const std::string encoding = c.bits == 8 ? " -e unsigned-integer" : " -e signed-integer";
    ASSERT_TRUE(
        RunShell("sox -n " + format + encoding + " fixture.wav synth 0.25 " + c.synth + " vol 0.8"))
        << "sox is needed for this test";
    // The raw samples are converted from the finished WAV file, not synthesized a second time,
    // because noise need not come out the same twice.
    ASSERT_TRUE(RunShell("sox fixture.wav -t raw " + format + encoding + " fixture.raw"));
    const std::string raw = ReadFile("fixture.raw");
    SoundX sound;
    ASSERT_TRUE(sound.LoadWav("fixture.wav")) << c.synth;
    EXPECT_EQ(sound.channels, c.channels);
    EXPECT_EQ(sound.rate, c.rate);
    EXPECT_EQ(sound.bits, c.bits);
    ASSERT_EQ(static_cast<size_t>(sound.dataBytes), raw.size());
    EXPECT_EQ(sound.frames, static_cast<int32_t>(raw.size()) / (c.channels * c.bits / 8));
    // A quarter of a second is not always a whole number of frames (22050 / 4 = 5512.5), so the
    // duration may be off by up to one frame.
    EXPECT_NEAR(sound.duration, 0.25f, 1.0f / c.rate);
    // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of sample bytes.
    EXPECT_TRUE(Samples(sound) == raw) << c.synth;
  }
}

TEST(TruncateTest, ShortensOnlyWhenLonger) {
  ScopedWorkDir dir;
  Wav wav;
  wav.channels = 2;
  wav.rate = 22050;
  wav.bits = 16;
  testing_support::SeededRandom random;
  // 88200 bytes are 22050 frames of 4 bytes, exactly one second. Varied bytes make a cut that
  // keeps the wrong part visible.
  for (int i = 0; i < 88200; ++i) wav.samples.push_back(static_cast<char>(random.Int(0, 255)));
  WriteFile("one-second.wav", wav.Bytes());

  SoundX sound;
  ASSERT_TRUE(sound.LoadWav("one-second.wav"));
  // Cleared so that the calls which shorten nothing can be seen to request no refill.
  sound.needsFill = 0;
  for (float longer : {2.0f, 1.0f}) {  // longer, equal
    sound.Truncate(longer);
    EXPECT_EQ(sound.frames, 22050);
    EXPECT_EQ(sound.needsFill, 0);
  }
  sound.Truncate(-0.5f);  // no such length: refused
  EXPECT_EQ(sound.frames, 22050);

  // 0.5 * 22050 = 11025 frames, or 44100 bytes, kept from the front. The samples changed, so the
  // sound must be marked for a refill.
  sound.Truncate(0.5f);
  EXPECT_EQ(sound.frames, 11025);
  EXPECT_EQ(sound.dataBytes, 44100);
  EXPECT_FLOAT_EQ(sound.duration, 0.5f);
  EXPECT_EQ(sound.needsFill, 1);
  EXPECT_EQ(Samples(sound), wav.samples.substr(0, 44100));

  // Zero is a valid length, unlike the negative one above, and leaves a sound with no frames.
  sound.Truncate(0.0f);
  EXPECT_EQ(sound.frames, 0);
  EXPECT_EQ(sound.dataBytes, 0);

  SoundX empty;  // no data: nothing to shorten
  empty.Truncate(0.0f);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.needsFill, 1);
}
