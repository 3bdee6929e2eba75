// SoundX: construction, the WAV reader and Truncate.
#include "sound/sound_x.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/debug_log.h"
#include "fileio/byte_order.h"
#include "fileio/file.h"

namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Bytes the file's header takes before the samples.
constexpr int32_t kHeaderBytes = 44;

// Bytes one sample takes in the file: 1 up to 8 bits, 2 up to 16 bits, and
// the whole bytes the width needs beyond that.
int SampleBytes(int bits) {
  if (bits <= 8) return 1;
  if (bits <= 16) return 2;
  return (bits + 7) / 8;
}

bool ReadUS(File& file, ByteOrder& order, uint16_t& out) {
  uint16_t raw = 0;
  if (file.ReadShort(raw) != FILE_OK) return false;
  out = order.ReadUS(raw);
  return true;
}

// Writes why a file was not loaded to the debug log; false, for LoadWav to
// return.
bool Refuse(const char* reason) {
  std::string line = "SoundX::LoadWav: ";
  line += reason;
  debugLog.Write(line.c_str());
  return false;
}

// Zero-filled memory of `bytes` bytes, or null when it cannot be had.
uint8_t* AllocateSamples(int32_t bytes) {
  return new (std::nothrow) uint8_t[bytes > 0 ? static_cast<size_t>(bytes) : 1]();
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

SoundX::SoundX()
    : rate(0),
      bits(0),
      channels(0),
      duration(0.0f),
      frames(0),
      dataBytes(0),
      data(nullptr),
      bufferIndex(-1),
      needsFill(1) {}

SoundX::~SoundX() {
  delete[] data;
  data = nullptr;
}

// ---------------------------------------------------------------------------
// Reading

bool SoundX::CheckTag(File& file, ByteOrder&, const char* tag) {
  char found[4] = {0, 0, 0, 0};
  if (file.Read(4, found) != FILE_OK) return false;
  return std::memcmp(found, tag, 4) == 0;
}

bool SoundX::ReadValue(File& file, ByteOrder& order, int32_t& out) {
  uint32_t raw = 0;
  if (file.ReadLong(raw) != FILE_OK) return false;
  out = static_cast<int32_t>(order.ReadUL(raw));
  return true;
}

bool SoundX::LoadWav(const char* name) {
  if (name == nullptr) return false;
  File file;
  if (file.Open(name, FILE_READ | RANDOM) != FILE_OK) return false;
  ByteOrder order;
  order.SetOrder(LBF);

  // The fixed chunk sequence, read into locals: the sound changes only once
  // the whole header is accepted and its samples are in memory. `file` closes
  // itself on every early return.
  if (!CheckTag(file, order, "RIFF")) return Refuse("Not a RIFF file.\n");
  int32_t riffSize = 0;
  if (!ReadValue(file, order, riffSize) || !CheckTag(file, order, "WAVE")) {
    return Refuse("Not a WAVE file.\n");
  }
  int32_t formatSize = 0;
  if (!CheckTag(file, order, "fmt ") || !ReadValue(file, order, formatSize)) {
    return Refuse("The format chunk does not follow the RIFF header.\n");
  }
  if (formatSize != 16) {
    return Refuse("The format chunk is not 16 bytes long (an extended format header).\n");
  }
  uint16_t formatTag = 0, newChannels = 0, newBits = 0, blockAlign = 0;
  int32_t newRate = 0;
  uint32_t byteRate = 0;
  if (!ReadUS(file, order, formatTag)) return Refuse("The format chunk is cut short.\n");
  if (formatTag != 1) return Refuse("The samples are not integer PCM.\n");
  if (!ReadUS(file, order, newChannels) || !ReadValue(file, order, newRate) ||
      file.ReadLong(byteRate) != FILE_OK || file.ReadShort(blockAlign) != FILE_OK ||
      !ReadUS(file, order, newBits)) {
    return Refuse("The format chunk is cut short.\n");
  }
  // A format that leaves no sample frame to count, that no sound buffer can
  // play at its own speed, or whose samples are wider than any PCM sample.
  if (newChannels == 0) return Refuse("The format has no channels.\n");
  if (newBits < 8 || newBits > 32) {
    return Refuse("Only 8 to 32 bits per sample can be read.\n");
  }
  if (newRate < kMinRate || newRate > kMaxRate) {
    return Refuse("Only rates of 100 to 200000 samples per second can be played.\n");
  }
  int32_t size = 0;
  if (!CheckTag(file, order, "data") || !ReadValue(file, order, size)) {
    return Refuse("The data chunk does not follow the format chunk.\n");
  }

  // The data size is the file's claim; what is there after the header is the
  // limit (streamed files leave 0xFFFFFFFF in the size).
  int32_t available = -1;
  if (file.Seek(-2) == 0) available = file.Tell();
  if (available < kHeaderBytes || file.Seek(kHeaderBytes) != 0) {
    return Refuse("The file cannot be read to its end.\n");
  }
  available -= kHeaderBytes;
  uint32_t claimed = static_cast<uint32_t>(size);
  if (claimed > static_cast<uint32_t>(available)) {
    debugLog.Write(
        "SoundX::LoadWav: (Warning only) Data size is larger than the file; only the "
        "samples present are read.\n");
    claimed = static_cast<uint32_t>(available);
  }
  const int32_t newBytes = static_cast<int32_t>(claimed);
  // Samples of 9 to 15 bits sit in 2 bytes, of 17 to 24 in 3, of 25 to 31 in
  // 4, their bits at the top: a frame takes the whole bytes of every sample.
  const int32_t readBytes = newChannels * SampleBytes(newBits);

  uint8_t* samples = AllocateSamples(newBytes);
  if (samples == nullptr) return Refuse("Unable to allocate the sample data.\n");
  // One frame per read, never past the data's end; what a short read leaves
  // is 0.
  for (int32_t offset = 0; offset < newBytes; offset += readBytes) {
    const int32_t count = newBytes - offset < readBytes ? newBytes - offset : readBytes;
    if (file.Read(count, samples + offset) != FILE_OK) break;
  }
  file.Close();

  TakeSamples(samples, newBytes, newBytes / readBytes, newChannels, newBits, newRate);
  return true;
}

void SoundX::TakeSamples(uint8_t* samples, int32_t bytes, int32_t frameCount, uint16_t channelCount,
                         uint16_t sampleBits, int32_t sampleRate) {
  delete[] data;
  data = samples;
  dataBytes = bytes;
  frames = frameCount;
  channels = channelCount;
  bits = sampleBits;
  rate = sampleRate;
  duration = static_cast<float>(frames) / static_cast<float>(rate);
  needsFill = 1;
}

// ---------------------------------------------------------------------------
// Truncate

void SoundX::Truncate(float seconds) {
  if (data == nullptr || !(duration > seconds)) return;
  if (!(seconds >= 0.0f)) {
    debugLog.Write("SoundX::Truncate: Cannot truncate a sound to a negative length.\n");
    return;
  }
  int64_t newFrames = static_cast<int64_t>(static_cast<double>(rate) * seconds);
  if (newFrames > frames) newFrames = frames;
  int64_t newBytes = static_cast<int64_t>(SampleBytes(bits)) * channels * newFrames;
  if (newBytes > dataBytes) newBytes = dataBytes;
  if (newBytes < 0) newBytes = 0;

  uint8_t* shorter = AllocateSamples(static_cast<int32_t>(newBytes));
  if (shorter == nullptr) {
    debugLog.Write("SoundX::Truncate: Unable to allocate the sample data.\n");
    return;
  }
  std::memcpy(shorter, data, static_cast<size_t>(newBytes));
  delete[] data;
  data = shorter;
  dataBytes = static_cast<int32_t>(newBytes);
  frames = static_cast<int32_t>(newFrames);
  duration = seconds;
  needsFill = 1;
}
