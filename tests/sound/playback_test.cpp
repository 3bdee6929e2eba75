// Sound playback through Zorvo's registry on the sim backend: the shared
// format and its mismatch reports, refills, the lock's retries and codes, the
// growth of the lists, and what plays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/windx.h"
#include "platform/dsound.h"
#include "sound/sound_x.h"
#include "tests/sound/sound_test_support.h"
#include "tests/sound/wav_builder.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;
using namespace sound_test;

namespace {

// The shape of a WAV file to write for a test. The tests fill it by position, as in {2, 11025,
// 16}, so the order channels, rate, bits must stay as it is.
struct Format {
  uint16_t channels;
  int32_t rate;
  uint16_t bits;
};

// Gives each test a started Zorvo with status READY, and helpers that load sounds through real WAV
// files and look into the registry's buffers. The tests expect the registry to be empty at the
// start: the first sound played takes entry 0 and sets the shared format.
class PlaybackTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The inherited SetUp has to run first, since Initialize opens the display and the sound
    // output on the backend it prepares.
    ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
    ASSERT_EQ(Zorvo.status, READY);
  }

  // Loads `sound` from a WAV file of `format` holding `samples`.
  void Load(SoundX& sound, Format format, const std::string& samples) {
    // The sound goes through a file and LoadWav rather than having its fields set by hand, so the
    // tests see the same state a game would, needsFill included.
    wav_builder::Wav wav;
    wav.channels = format.channels;
    wav.rate = format.rate;
    wav.bits = format.bits;
    wav.samples = samples;
    // The counter gives each load its own file name (sound0.wav, sound1.wav and so on), so loading
    // the same SoundX again never writes over an earlier file.
    const std::string name = "sound" + std::to_string(files_++) + ".wav";
    testing_support::WriteFile(name, wav.Bytes());
    // A failed ASSERT returns from this helper only. The test that called Load records the failure
    // but goes on with a sound that is not loaded.
    ASSERT_TRUE(sound.LoadWav(name.c_str()));
  }
  // Takes interleaved 16-bit samples and hands their bytes to the overload above. The width in
  // `format` is not checked against them, so callers pass a 16-bit format.
  void Load(SoundX& sound, Format format, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes = Bytes16(samples);
    Load(sound, format, std::string(bytes.begin(), bytes.end()));
  }

  // The registry holds plain interface pointers; the cast to the sim's own class gives access to
  // the format, volume and pan it keeps. Nothing checks the index or the type at run time, and a
  // null entry stays null.
  static SoundBuffer* BufferAt(int index) {
    return static_cast<SoundBuffer*>(Zorvo.sounds.bufferList[index]);
  }

  // The bytes a sound's buffer holds now.
  static std::string Contents(const SoundX& sound) {
    // The sound must already have a buffer: an index of -1 or a null entry is not caught here.
    // This also takes a real lock, so it adds to the count of "SoundBuffer.Lock" calls and is hit
    // by a lock fault that is still set.
    IDirectSoundBuffer* buffer = Zorvo.sounds.bufferList[sound.bufferIndex];
    void* region = nullptr;
    DWORD length = 0;
    // With DSBLOCK_ENTIREBUFFER the size argument is ignored, which is why 0 can be passed;
    // `length` comes back as the size of the whole buffer.
    EXPECT_EQ(buffer->Lock(0, 0, &region, &length, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    // Copied before Unlock, because the locked pointer may not be used after it.
    std::string bytes(static_cast<const char*>(region), length);
    buffer->Unlock(region, length, nullptr, 0);
    return bytes;
  }

  // Message boxes shown for `code` (by its error-name text).
  static int Reports(const std::string& name) {
    int count = 0;
    for (const sim::MessageBoxRecord& box : sim::MessageBoxes()) {
      // The " (" after the name makes the match a whole one: SOUNDLOST_FAIL would not be counted
      // in a text that says SOUNDLOST_FAILED.
      if (box.text.find("Error: " + name + " (") != std::string::npos) ++count;
    }
    return count;
  }

  int files_ = 0;
};

// A frame in either of these formats takes 4 bytes (2 channels of 2 bytes), which is where the
// byte counts in the tests come from: 50 frames are 200 bytes.
constexpr Format kStereo16At44100{2, 44100, 16};
constexpr Format kStereo16At22050{2, 22050, 16};

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// The shared format

TEST_F(PlaybackTest, FirstSoundSetsTheSharedFormat) {
  // The order of the two plays matters: `first` fixes the shared format at 22050 Hz, and `second`
  // then has to fit into it.
  SoundX first, second;
  Load(first, kStereo16At22050, Constant(100, 2, 1000));
  Load(second, {2, 11025, 16}, Constant(80, 2, 2000));

  EXPECT_EQ(Zorvo.Play(first, 0), DS_OK);
  EXPECT_EQ(Zorvo.sounds.rate, 22050);
  EXPECT_EQ(Zorvo.sounds.bits, 16);
  EXPECT_EQ(Zorvo.sounds.channels, 2);
  EXPECT_EQ(Zorvo.sounds.soundCount, 1);
  EXPECT_EQ(Zorvo.sounds.soundCapacity, 10);
  EXPECT_EQ(first.bufferIndex, 0);
  EXPECT_EQ(first.needsFill, 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());

  // Another rate: converted into the shared format, logged, never reported.
  EXPECT_EQ(Zorvo.Play(second, 0), DS_OK);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(Zorvo.status, READY);
  ASSERT_EQ(second.bufferIndex, 1);
  // The list keeps the address of the caller's SoundX, not a copy of it.
  EXPECT_EQ(Zorvo.sounds.soundList[1], &second);
  const PcmFormat& format = BufferAt(1)->format();
  EXPECT_EQ(format.rate, 22050);
  EXPECT_EQ(format.bits, 16);
  EXPECT_EQ(format.channels, 2);
  // 80 frames * 22050 / 11025 = 160 frames, and 160 * 4 bytes = 640.
  EXPECT_EQ(Contents(second).size(), 640u) << "80 frames at 11025 Hz are 160 at 22050 Hz";
  EXPECT_NE(testing_support::ReadFile("debug.txt")
                .find("Zorvo: sound 1 (11025 Hz, stereo, 16 bits) plays converted to the shared "
                      "format (22050 Hz, stereo, 16 bits).\n"),
            std::string::npos);
}

TEST_F(PlaybackTest, EachConvertedSoundIsLoggedOnce) {
  // `first` agrees with the shared format because it sets it, so it logs nothing. `second` differs
  // in rate, width and channels and is played twice; `third` differs in width alone. That makes
  // two lines, not three.
  SoundX first, second, third;
  Load(first, kStereo16At22050, Constant(10, 2, 1));
  Load(second, {1, 11025, 8}, std::string(10, '\x80'));
  Load(third, {2, 22050, 8}, std::string(20, '\x80'));
  Zorvo.Play(first, 0);
  Zorvo.Play(second, 0);
  Zorvo.Play(second, 0);
  Zorvo.Play(third, 0);
  const std::string log = testing_support::ReadFile("debug.txt");
  size_t lines = 0;
  // Searching on from one character past the last hit counts each line once and ends when find
  // returns npos.
  for (size_t at = log.find("plays converted"); at != std::string::npos;
       at = log.find("plays converted", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u);
  EXPECT_NE(log.find("sound 2 (22050 Hz, stereo, 8 bits)"), std::string::npos);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// A sound of another width or channel count is converted into the shared
// format: channels duplicated or averaged, 8-bit samples centred, 16-bit ones
// cut to their high byte; never more than the sound holds.
TEST_F(PlaybackTest, MismatchedSoundsAreConvertedIntoTheBuffer) {
  struct Case {
    const char* what;
    Format shared;
    Format sound;
    std::string samples;
    std::string expected;  // the buffer's bytes
  };
  // The samples are little-endian bytes, with explicit lengths because many hold zero bytes that
  // would end a C string. 8-bit samples are unsigned around 0x80, 16-bit ones signed: 0xff becomes
  // 0x7f00, and 0x8000 becomes 0x00. When channels are merged they are averaged: (100, 200) gives
  // 150, or 0x96, and (100, 50, 300) into stereo gives (100 + 300) / 2 = 200 on the left and 50 on
  // the right.
  const Case cases[] = {
      {"8-bit into 8-bit, unchanged",
       {1, 8000, 8},
       {1, 8000, 8},
       std::string("\x00\x7f\x80\xff", 4),
       std::string("\x00\x7f\x80\xff", 4)},
      {"8-bit into 16-bit",
       {1, 8000, 16},
       {1, 8000, 8},
       std::string("\x00\x80\xff", 3),
       std::string("\x00\x80\x00\x00\x00\x7f", 6)},
      {"16-bit into 8-bit",
       {1, 8000, 8},
       {1, 8000, 16},
       std::string("\x00\x80\xff\xff\x00\x00\xff\x7f", 8),
       std::string("\x00\x7f\x80\xff", 4)},
      {"mono into stereo",
       {2, 8000, 16},
       {1, 8000, 16},
       std::string("\x01\x02\x03\x04", 4),
       std::string("\x01\x02\x01\x02\x03\x04\x03\x04", 8)},
      {"stereo into mono",
       {1, 8000, 16},
       {2, 8000, 16},
       std::string("\x64\x00\xc8\x00\x9c\xff\x9c\xff", 8),  // (100, 200), (-100, -100)
       std::string("\x96\x00\x9c\xff", 4)},
      {"stereo 8-bit into mono 16-bit",
       {1, 8000, 16},
       {2, 8000, 8},
       std::string("\x80\xc0\x80\x40", 4),  // (0, 16384), (0, -16384)
       std::string("\x00\x20\x00\xe0", 4)},
      {"24-bit into 16-bit: the two high bytes",
       {1, 8000, 16},
       {1, 8000, 24},
       std::string("\x11\x22\x33\xaa\xbb\xcc", 6),
       std::string("\x22\x33\xbb\xcc", 4)},
      {"32-bit into 8-bit",
       {1, 8000, 8},
       {1, 8000, 32},
       // 0x4000ffff, -0x40000000, 0, 0x7fffffff
       std::string("\xff\xff\x00\x40\x00\x00\x00\xc0\x00\x00\x00\x00\xff\xff\xff\x7f", 16),
       std::string("\xc0\x40\x80\xff", 4)},
      {"12 bits in 2 bytes, unchanged",
       {1, 8000, 16},
       {1, 8000, 12},
       std::string("\x10\x20\xf0\xff", 4),
       std::string("\x10\x20\xf0\xff", 4)},
      {"3 channels into stereo: even and odd ones averaged",
       {2, 8000, 16},
       {3, 8000, 16},
       std::string("\x64\x00\x32\x00\x2c\x01", 6),  // (100, 50, 300)
       std::string("\xc8\x00\x32\x00", 4)},
      {"4 channels into mono",
       {1, 8000, 16},
       {4, 8000, 16},
       // (100, 200, 300, 400), (-100, -200, -300, -400)
       std::string("\x64\x00\xc8\x00\x2c\x01\x90\x01\x9c\xff\x38\xff\xd4\xfe\x70\xfe", 16),
       std::string("\xfa\x00\x06\xff", 4)},
  };
  for (const Case& c : cases) {
    // A fresh registry: the first sound of each case sets the shared format.
    Zorvo.sounds.soundCount = 0;
    SoundX first, sound;
    // Bytes in one frame of the shared format, for example 2 * 16 / 8 = 4. The shared formats in
    // the table are 8 or 16 bits wide, so the division leaves no remainder.
    const int block = c.shared.channels * c.shared.bits / 8;
    // Four frames of zero bytes. What they sound like does not matter; the sound is played for its
    // format, which becomes the shared one.
    Load(first, c.shared, std::string(static_cast<size_t>(block) * 4, '\0'));
    Zorvo.Play(first, 0);
    Load(sound, c.sound, c.samples);
    Zorvo.Play(sound, 0);
    // An ASSERT, because Contents would call Lock through a null pointer if the buffer had not
    // been made.
    ASSERT_NE(Zorvo.sounds.bufferList[sound.bufferIndex], nullptr) << c.what;
    EXPECT_EQ(Contents(sound), c.expected) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Play, resume, rewind, stop

TEST_F(PlaybackTest, ResumeGoesOnWhereStopLeftOffAndZeroRestarts) {
  SoundX sound;
  const std::vector<int16_t> ramp = StereoRamp(1000);
  Load(sound, kStereo16At44100, ramp);
  ASSERT_EQ(Zorvo.Play(sound, 0), DS_OK);
  // Moves the play position to frame 300. The silent Pull after Stop moves the output on but not
  // the stopped sound.
  Pull(300);
  Zorvo.Stop(sound);
  EXPECT_EQ(Peak(Pull(50), 2, 0), 0);

  // A second argument of 1 resumes and 0 starts over. The samples are interleaved, so frame 300 on
  // the left is ramp[600].
  ASSERT_EQ(Zorvo.Play(sound, 1), DS_OK);
  EXPECT_EQ(Pull(1)[0], ramp[600]);
  Zorvo.Stop(sound);
  ASSERT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(Pull(1)[0], ramp[0]);
  Pull(99);
  EXPECT_EQ(Zorvo.Rewind(sound), DS_OK);
  EXPECT_EQ(Pull(1)[0], ramp[0]) << "rewinding a playing sound restarts it";

  // Played to its end, the sound starts over even when resumed.
  Pull(2000);
  // The 2000 frames pulled above run past the end of the 1000-frame sound, so there is no position
  // left to resume from.
  ASSERT_EQ(Zorvo.Play(sound, 1), DS_OK);
  EXPECT_EQ(Pull(1)[0], ramp[0]);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// Covers the two calls that do not play: Stop leaves a sound without an entry or a buffer as it
// found it, while Rewind gives it both.
TEST_F(PlaybackTest, StopOnANeverPlayedSoundDoesNothing) {
  SoundX sound;
  Load(sound, kStereo16At44100, StereoRamp(10));
  Zorvo.Stop(sound);
  EXPECT_EQ(sound.bufferIndex, -1);
  EXPECT_EQ(sound.needsFill, 1);
  EXPECT_EQ(Zorvo.sounds.soundCount, 0);
  EXPECT_EQ(sim::CallCount("CreateSoundBuffer"), 0);

  // Rewind makes and fills the buffer without playing it.
  EXPECT_EQ(Zorvo.Rewind(sound), DS_OK);
  EXPECT_EQ(sound.bufferIndex, 0);
  EXPECT_EQ(sound.needsFill, 0);
  EXPECT_FALSE(IsPlaying(Zorvo.sounds.bufferList[0]));
  // 10 stereo 16-bit frames are 40 bytes, and the buffer has to match the loaded samples byte for
  // byte.
  EXPECT_EQ(Contents(sound), std::string(reinterpret_cast<const char*>(sound.data), 40));
}

TEST_F(PlaybackTest, TheEleventhBufferGrowsTheListsByTen) {
  // Sized up front so the sounds never move: the registry stores their addresses, and a vector
  // growing by push_back would leave those pointing at freed memory.
  std::vector<SoundX> sounds(21);
  std::vector<IDirectSoundBuffer*> first(10);
  for (int i = 0; i < 21; ++i) {
    Load(sounds[i], kStereo16At22050, Constant(10 + i, 2, static_cast<int16_t>(i)));
    // Rewind makes and fills a buffer without playing it, which is enough to take a place in the
    // lists.
    Zorvo.Rewind(sounds[i]);
    EXPECT_EQ(sounds[i].bufferIndex, i);
    // The lists grow when a full one gets another sound: at i = 10 from 10 places to 20, and at i
    // = 20 to 30.
    EXPECT_EQ(Zorvo.sounds.soundCapacity, i < 10 ? 10 : i < 20 ? 20 : 30) << i;
    if (i < 10) first[i] = Zorvo.sounds.bufferList[i];
  }
  // After two growths the first ten entries must still hold the same buffers and sounds in the
  // same order, since each sound finds its buffer by index.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Zorvo.sounds.bufferList[i], first[i]) << i;
    EXPECT_EQ(Zorvo.sounds.soundList[i], &sounds[i]) << i;
  }
  EXPECT_EQ(Zorvo.sounds.soundCount, 21);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// ---------------------------------------------------------------------------
// Refills

TEST_F(PlaybackTest, ReloadOfAnotherLengthRefillsTheSameBuffer) {
  SoundX sound;
  // The first load fixes the buffer at 100 frames (400 bytes). The reloads below change the
  // sound's length but not the buffer's.
  Load(sound, kStereo16At44100, Constant(100, 2, 1000));
  Zorvo.Play(sound, 0);
  IDirectSoundBuffer* buffer = Zorvo.sounds.bufferList[0];
  // More than the sound's 100 frames, so it has played to its end before it is loaded again.
  Pull(200);

  // Shorter: the new frames, then silence.
  const std::vector<int16_t> shorter = StereoRamp(60);
  Load(sound, kStereo16At44100, shorter);
  EXPECT_EQ(sound.needsFill, 1);
  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(Reports("SOUNDBUFLEN_FAILED"), 1);
  EXPECT_EQ(Zorvo.sounds.bufferList[0], buffer);
  EXPECT_EQ(Zorvo.sounds.soundCount, 1);
  std::vector<int16_t> out = Pull(100);
  // 60 stereo frames are samples 0 to 119. The other 40 frames of the buffer must be silent rather
  // than keep the old constant of 1000.
  for (int i = 0; i < 120; ++i) ASSERT_EQ(out[i], shorter[i]) << i;
  for (int i = 120; i < 200; ++i) ASSERT_EQ(out[i], 0) << i;

  // Longer: only what the buffer holds.
  const std::vector<int16_t> longer = StereoRamp(150, 3);
  Load(sound, kStereo16At44100, longer);
  Zorvo.Play(sound, 0);
  EXPECT_EQ(Reports("SOUNDBUFLEN_FAILED"), 1) << "one report of a mismatch for the run";
  out = Pull(150);
  // 150 frames into a buffer of 100: samples 0 to 199 are heard and the last 50 frames are
  // dropped. Sound running on past sample 200 would mean a new or longer buffer.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(out[i], longer[i]) << i;
  for (int i = 200; i < 300; ++i) ASSERT_EQ(out[i], 0) << i;

  // Truncate marks it for a refill too; the same length is no mismatch.
  Load(sound, kStereo16At44100, StereoRamp(100));
  Zorvo.Play(sound, 0);
  // Truncate takes seconds. The extra half frame keeps float rounding from landing just under 50
  // and cutting to 49 frames.
  sound.Truncate(50.5f / 44100.0f);
  EXPECT_EQ(sound.frames, 50);
  Zorvo.Play(sound, 0);
  EXPECT_EQ(Reports("SOUNDBUFLEN_FAILED"), 1);
  // The 50 frames kept fill bytes 0 to 199; the 200 bytes after them must have been cleared of the
  // earlier samples.
  EXPECT_EQ(Contents(sound).substr(200), std::string(200, '\0'));
}

TEST_F(PlaybackTest, ALockLostThroughTenRestoresIsReported) {
  SoundX sound;
  Load(sound, kStereo16At44100, StereoRamp(50));
  sim::FailOperation("SoundBuffer.Lock", DSERR_BUFFERLOST, sim::kAlways);
  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  // One first try and then one more after each of the ten restores. Play still returns DS_OK: a
  // failed fill shows in the status, the message box and needsFill, not in the result.
  EXPECT_EQ(sim::CallCount("SoundBuffer.Lock"), 11);
  EXPECT_EQ(sim::CallCount("SoundBuffer.Restore"), 10);
  EXPECT_EQ(Zorvo.status, SOUNDLOST_FAIL);
  EXPECT_EQ(Reports("SOUNDLOST_FAIL"), 1);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sound.needsFill, 1) << "nothing was written: the sound is still to be filled";
  // The fault was set for good, so it has to go before Contents takes its own lock and before the
  // next Play can fill the buffer.
  sim::ClearFaults();
  EXPECT_EQ(Contents(sound), std::string(200, '\0')) << "nothing was copied";
  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(sound.needsFill, 0);
  EXPECT_EQ(Pull(50), StereoRamp(50));
}

TEST_F(PlaybackTest, ALockThatComesBackWithinTenRestoresFills) {
  SoundX sound;
  const std::vector<int16_t> ramp = StereoRamp(50);
  Load(sound, kStereo16At44100, ramp);
  // The limit seen from its other side: ten failures use up the ten restores, and the eleventh
  // lock succeeds. One more failure would give the report of the test above.
  sim::FailOperation("SoundBuffer.Lock", DSERR_BUFFERLOST, 10);
  Zorvo.Play(sound, 0);
  EXPECT_EQ(sim::CallCount("SoundBuffer.Lock"), 11);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(Zorvo.status, READY);
  EXPECT_EQ(Pull(1)[0], ramp[0]);

  // A buffer whose memory really was lost is restored and refilled.
  MarkSoundBuffersLost();
  // The play above filled the buffer and cleared the mark. Setting it again makes the next Play
  // write the samples anew.
  sound.needsFill = 1;
  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(Pull(1)[0], ramp[0]);
}

TEST_F(PlaybackTest, EachLockFailureSetsItsCode) {
  struct Case {
    HRESULT result;
    int status;
    const char* name;
  };
  const Case cases[] = {
      {DSERR_INVALIDCALL, SOUNDINVALID_FAIL, "SOUNDINVALID_FAIL"},
      {DSERR_INVALIDPARAM, SOUNDPARAM_FAIL, "SOUNDPARAM_FAIL"},
      {DSERR_PRIOLEVELNEEDED, SOUNDPRIORITY_FAIL, "SOUNDPARAM_FAIL"},  // its text says so
      {E_FAIL, READY, "UNREGISTERED"},  // other results keep the status
  };
  for (const Case& c : cases) {
    // The status keeps the last failure, so without this the E_FAIL row, which expects READY,
    // would see the code of the row before it.
    Zorvo.status = READY;
    const size_t before = sim::MessageBoxes().size();
    SoundX sound;
    Load(sound, kStereo16At44100, StereoRamp(8));
    // Without a count the fault is spent on the lock made by Play, so the lock inside Contents
    // below gets through.
    sim::FailOperation("SoundBuffer.Lock", c.result);
    Zorvo.Play(sound, 0);
    EXPECT_EQ(Zorvo.status, c.status) << c.name;
    // An ASSERT, since the checks below read the last box and would take one from an earlier row,
    // or none at all, if this failure had shown nothing.
    ASSERT_EQ(sim::MessageBoxes().size(), before + 1) << c.name;
    if (c.status == READY) {
      EXPECT_NE(sim::MessageBoxes().back().text.find("Error: UNREGISTERED"), std::string::npos);
    } else {
      EXPECT_NE(sim::MessageBoxes().back().text.find("Error: " + std::string(c.name)),
                std::string::npos);
    }
    EXPECT_EQ(sound.needsFill, 1) << c.name;
    // 8 frames of 4 bytes, still silent: the failed lock wrote nothing, and needsFill stays set so
    // a later play can try again.
    EXPECT_EQ(Contents(sound), std::string(32, '\0')) << c.name;
  }
}

TEST_F(PlaybackTest, AFailedCapabilityReadStillFills) {
  SoundX sound;
  const std::vector<int16_t> ramp = StereoRamp(20);
  Load(sound, kStereo16At44100, ramp);
  // The buffer's capabilities give the length that the sound is compared with. When they cannot be
  // read, the failure itself is reported, the comparison is left out and the samples are still
  // copied.
  sim::FailOperation("GetCaps", DSERR_INVALIDPARAM);
  Zorvo.Play(sound, 0);
  EXPECT_EQ(Reports("SOUNDCAPS_FAILED"), 1);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u) << "an unread length is not a mismatch";
  EXPECT_EQ(Contents(sound), std::string(reinterpret_cast<const char*>(sound.data), 80));
}

// A failed creation is reported once; every later play or rewind asks for the
// buffer again in the same entry, quietly, until it is made and heard.
TEST_F(PlaybackTest, AFailedCreationIsAskedForAgainByTheNextPlay) {
  SoundX sound, next;
  const std::vector<int16_t> ramp = StereoRamp(40);
  Load(sound, kStereo16At44100, ramp);
  Load(next, kStereo16At44100, StereoRamp(20, 3));
  // Three failures cover the Play, PlayVolumePan and Rewind that follow, so the fourth request,
  // made by the second Play, succeeds.
  sim::FailOperation("CreateSoundBuffer", DSERR_OUTOFMEMORY, 3);
  EXPECT_EQ(Zorvo.Play(sound, 0), DSERR_INVALIDCALL);
  EXPECT_EQ(Reports("SOUNDCREATE_FAILED"), 1);
  // The entry is taken even though creation failed: the sound has index 0 and a null pointer in
  // the list. Code that reads bufferList must therefore expect null at a valid index.
  EXPECT_EQ(sound.bufferIndex, 0);
  EXPECT_EQ(Zorvo.sounds.bufferList[0], nullptr);
  EXPECT_EQ(sound.needsFill, 1);
  EXPECT_EQ(Zorvo.PlayVolumePan(sound, 0, 1.0f, 0.0f), DSERR_INVALIDCALL);
  EXPECT_EQ(Zorvo.Rewind(sound), DSERR_INVALIDCALL);
  EXPECT_EQ(sim::CallCount("CreateSoundBuffer"), 3);
  Zorvo.Stop(sound);  // never creates
  EXPECT_EQ(sim::CallCount("CreateSoundBuffer"), 3);
  EXPECT_EQ(Reports("SOUNDCREATE_FAILED"), 1) << "a retry that fails says nothing more";
  EXPECT_EQ(Peak(Pull(60), 2, 0), 0);

  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(sound.bufferIndex, 0);
  // Still one entry: the retry fills the empty place instead of adding another, so `next` gets
  // index 1.
  EXPECT_EQ(Zorvo.sounds.soundCount, 1);
  EXPECT_NE(Zorvo.sounds.bufferList[0], nullptr);
  EXPECT_EQ(sound.needsFill, 0);
  EXPECT_EQ(Pull(40), ramp);
  EXPECT_EQ(Zorvo.Play(next, 0), DS_OK);
  EXPECT_EQ(next.bufferIndex, 1);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u);

  // A sound that was never loaded has no frames: no buffer can hold it, and
  // it is reported once however often it is played.
  SoundX empty;
  EXPECT_EQ(Zorvo.Play(empty, 0), DSERR_INVALIDCALL);
  EXPECT_EQ(Zorvo.Play(empty, 0), DSERR_INVALIDCALL);
  // The count covers the whole test: one report for `sound` and one for `empty`, whose second play
  // adds none.
  EXPECT_EQ(Reports("SOUNDCREATE_FAILED"), 2);
}

// A lock that fails once leaves the sound marked: it plays what the buffer
// held, and the next play fills the buffer with the new samples.
TEST_F(PlaybackTest, AFailedLockIsFilledByTheNextPlay) {
  SoundX sound;
  const std::vector<int16_t> first = StereoRamp(30);
  Load(sound, kStereo16At44100, first);
  ASSERT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(Pull(30), first);

  const std::vector<int16_t> second = StereoRamp(30, 5);
  Load(sound, kStereo16At44100, second);
  sim::FailOperation("SoundBuffer.Lock", DSERR_INVALIDPARAM);
  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(Reports("SOUNDPARAM_FAIL"), 1);
  EXPECT_EQ(sound.needsFill, 1);
  // Play went ahead although the fill failed, so the 30 frames heard are the old ones still in the
  // buffer.
  EXPECT_EQ(Pull(30), first);

  EXPECT_EQ(Zorvo.Play(sound, 0), DS_OK);
  EXPECT_EQ(sound.needsFill, 0);
  EXPECT_EQ(Pull(30), second);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u);
}

// ---------------------------------------------------------------------------
// Volume and pan

TEST_F(PlaybackTest, PlayVolumePanSetsHundredthsOfADecibel) {
  SoundX sound;
  Load(sound, kStereo16At44100, Constant(4000, 2, 20000));
  struct Case {
    float volume, pan;
    LONG expectedVolume, expectedPan;  // what the buffer holds afterwards
  };
  // Volume comes out as (volume - 1) * 5000 and pan as pan * 10000, in hundredths of a decibel:
  // 0.5 gives -2500 and -0.25 gives -2500. Volumes outside -10000 to 0 and pans outside -10000 to
  // 10000 are refused, each on its own. A refused value or a NaN leaves what the row before it
  // set, so the order of the rows matters.
  const Case cases[] = {
      {1.0f, 0.0f, 0, 0},           {0.5f, -0.25f, -2500, -2500},
      {1.2f, 1.5f, -2500, -2500},  // 1000 and 15000 are refused: the last values stay
      {0.0f, -1.0f, -5000, -10000}, {std::nanf(""), 1.0f, -5000, 10000},
      {-1.0f, 0.3f, -10000, 3000},  {-2.0f, 0.0f, -10000, 0},  // -15000: refused
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Zorvo.PlayVolumePan(sound, 0, c.volume, c.pan), DS_OK);
    auto* buffer = static_cast<SoundBuffer*>(Zorvo.sounds.bufferList[0]);
    EXPECT_EQ(buffer->volume(), c.expectedVolume) << c.volume;
    EXPECT_EQ(buffer->pan(), c.expectedPan) << c.pan;
  }
  EXPECT_TRUE(sim::MessageBoxes().empty());

  Zorvo.PlayVolumePan(sound, 0, 0.5f, 0.0f);
  std::vector<int16_t> out = Pull(4);
  // The amplitude is scaled by 10^(hundredths / 2000): -2500 gives 10^-1.25, about 0.056, so 20000
  // comes out near 1125.
  EXPECT_NEAR(out[0], 20000 * std::pow(10.0, -2500 / 2000.0), 1.0);
  Zorvo.PlayVolumePan(sound, 0, 1.0f, -1.0f);
  out = Pull(4);
  EXPECT_EQ(out[0], 20000);
  // Full left lowers the right channel by 100 dB: 20000 * 10^-5 = 0.2, which comes out as 0.
  EXPECT_EQ(out[1], 0);
}

// ---------------------------------------------------------------------------
// Without a device

TEST(PlaybackWithoutDeviceTest, NothingCanBeBuffered) {
  // Uses a plain TEST because the fixture would call Initialize. The backend is selected and reset
  // by hand here, and Zorvo is never started, so it has no sound device.
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(sim::Select());
  sim::Reset();
  SoundX sound;
  wav_builder::Wav wav;
  wav.samples = Repeat("ab", 10);
  testing_support::WriteFile("s.wav", wav.Bytes());
  ASSERT_TRUE(sound.LoadWav("s.wav"));
  EXPECT_EQ(Zorvo.directSound, nullptr);
  EXPECT_EQ(Zorvo.Play(sound, 0), DSERR_INVALIDCALL);
  // The failure takes the same way as a buffer the device refuses: an error result, the status
  // code and a single message box, with no crash on the null device.
  EXPECT_EQ(Zorvo.status, SOUNDCREATE_FAILED);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u);
}

TEST(PlaybackWithoutDeviceTest, StartUpFailsWhenNoOutputOpens) {
  testing_support::ScopedWorkDir dir;
  ASSERT_TRUE(sim::Select());
  sim::Reset();
  // Set after Reset and before Initialize, so that it is the opening of the output during start-up
  // that fails.
  sim::FailOperation("OpenAudio", 1);
  EXPECT_FALSE(Zorvo.Initialize(0, 320, 200));
  EXPECT_EQ(Zorvo.status, SOUNDINIT_FAILED);
  // Start-up brings up the display before the sound, and a failure of the sound leaves the
  // display's surfaces in place even though Initialize returns false.
  EXPECT_NE(Zorvo.backSurface, nullptr) << "the display was ready";
}
