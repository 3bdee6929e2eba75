// SoundX: one sound's PCM samples in memory, their format, and the link to the
// sound buffer that plays them (display/sound_playback.cpp, through Zorvo).
//
//   SoundX shot;
//   if (shot.LoadWav("shot.wav")) Zorvo.Play(shot, 0);
//
// LoadWav reads a PCM WAV file of one fixed layout: "RIFF", "WAVE", a 16-byte
// "fmt " chunk and the "data" chunk, with nothing in between. Samples are
// kept as the file stores them: 8-bit unsigned, wider ones signed
// little-endian in whole bytes (9 to 16 bits in 2, 17 to 24 in 3, 25 to 32 in
// 4), channels interleaved. Any channel count and width of 8 to 32 bits is
// kept; playback converts it to what a sound buffer holds (8 or 16 bits, one
// or two channels).
#pragma once

#include <cstdint>

class File;
class ByteOrder;

class SoundX {
 public:
  // Every number 0, no data, no buffer (bufferIndex -1), needsFill 1.
  SoundX();
  // Frees the sample data; a buffer made for the sound stays registered.
  ~SoundX();
  SoundX(const SoundX&) = delete;
  SoundX& operator=(const SoundX&) = delete;

  // Loads a PCM WAV file. False when the file is missing, does not have the
  // layout above, has 0 channels, fewer than 8 or more than 32 bits per
  // sample or a rate outside kMinRate..kMaxRate, or its samples cannot be
  // allocated; every refusal but a missing file (which File logs) writes its
  // reason to the debug log, and leaves the sound exactly as it was. A data
  // size beyond the end of the file is cut to what the file holds (logged).
  bool LoadWav(const char* name);
  // Loads any sound file the sound-file library reads (WAV of every sample
  // format, extensible WAV, AIFF, FLAC, Ogg Vorbis and more), told by its
  // content, as 16-bit signed PCM at the file's own rate: one channel stays
  // mono, two stay stereo, more are mixed down to stereo (left, right and
  // centre channels by the file's channel map, or the format's usual order).
  // Samples are rounded to the nearest 16-bit value, louder ones clipped.
  // Ready for Play (needsFill 1). False with a line on standard output and
  // in the debug log when the file is missing, not a sound file, damaged,
  // empty, or longer than 256 MiB of 16-bit samples; the sound is
  // then left exactly as it was. A file that ends before the length its
  // header gives loads the samples it holds (logged as a warning). A WAV file
  // of samples coded in blocks (GSM 6.10, IMA or MS ADPCM) ends where its
  // fact chunk says, or with the last whole block of its data chunk; frames
  // decoded past that are dropped (logged).
  bool LoadFile(const char* path);
  // Shortens the sound to `seconds` when it is longer than that; an equal or
  // greater length, or a sound without data, is left as it is.
  void Truncate(float seconds);
  // True when the buffer must be (re)filled before the sound is next played:
  // it has no buffer yet, or its samples changed since the last fill.
  bool NeedsFill() const { return bufferIndex == -1 || needsFill == 1; }

  // Reads 4 bytes and compares them with `tag` (4 characters, no terminator
  // needed). False on a short read or a mismatch.
  static bool CheckTag(File& file, ByteOrder& order, const char* tag);
  // Reads a 4-byte value and converts it with the codec's ReadUL. False on a
  // short read (`out` is then unchanged).
  static bool ReadValue(File& file, ByteOrder& order, int32_t& out);

  // The rates a sound buffer plays, in samples per second; LoadWav refuses
  // files of other rates.
  static constexpr int32_t kMinRate = 100;
  static constexpr int32_t kMaxRate = 200000;

  // ---- fields, in this order
  int32_t rate;         // samples per second
  uint16_t bits;        // bits per sample
  uint16_t channels;    // number of channels
  float duration;       // seconds: frames / rate
  int32_t frames;       // sample frames (one sample per channel each)
  int32_t dataBytes;    // bytes of sample data
  uint8_t* data;        // the samples, dataBytes bytes, owned
  int32_t bufferIndex;  // index of the sound's buffer in Zorvo's registry, or -1
  uint8_t needsFill;    // 1 when the buffer must be filled from data before playing

 private:
  // What every loader does last: frees the old samples and makes `samples`
  // (`bytes` bytes, owned from now on) the sound's data in the given format,
  // with its duration, ready for Play (needsFill 1).
  void TakeSamples(uint8_t* samples, int32_t bytes, int32_t frameCount, uint16_t channelCount,
                   uint16_t sampleBits, int32_t sampleRate);
};
