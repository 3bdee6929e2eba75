// SoundX: construction, the WAV reader and Truncate.
#include "sound/sound_x.h"

#include <cmath>
#include <cstring>
#include <new>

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
  if (file.Open(name, FILE_READ | RANDOM) == FILE_NOTFOUND) return false;
  ByteOrder order;
  order.SetOrder(LBF);

  // The fixed chunk sequence. `file` closes itself on every early return.
  int32_t riffSize = 0, formatSize = 0;
  uint16_t formatTag = 0;
  if (!CheckTag(file, order, "RIFF") || !ReadValue(file, order, riffSize) ||
      !CheckTag(file, order, "WAVE") || !CheckTag(file, order, "fmt ") ||
      !ReadValue(file, order, formatSize) || formatSize != 16 || !ReadUS(file, order, formatTag) ||
      formatTag != 1) {
    return false;
  }
  // Each field is kept as soon as it is read.
  uint32_t skipped = 0;
  uint16_t blockAlign = 0;
  if (!ReadUS(file, order, channels) || !ReadValue(file, order, rate) ||
      file.ReadLong(skipped) != FILE_OK || file.ReadShort(blockAlign) != FILE_OK ||
      !ReadUS(file, order, bits)) {
    return false;
  }
  // A format that leaves no sample frame to count, or no time to play it in.
  if (channels == 0 || bits < 8 || bits > 32 || rate <= 0) return false;
  int32_t size = 0;
  if (!CheckTag(file, order, "data") || !ReadValue(file, order, size)) return false;

  // The data size is the file's claim; what is there after the header is the
  // limit (streamed files leave 0xFFFFFFFF in the size).
  int32_t available = -1;
  if (file.Seek(-2) == 0) available = file.Tell();
  if (available < 0 || file.Seek(kHeaderBytes) != 0) return false;
  available -= kHeaderBytes;
  uint32_t claimed = static_cast<uint32_t>(size);
  if (claimed > static_cast<uint32_t>(available)) {
    debugLog.Write(
        "SoundX::LoadWav: (Warning only) Data size is larger than the file; only the "
        "samples present are read.\n");
    claimed = static_cast<uint32_t>(available);
  }
  const int32_t newBytes = static_cast<int32_t>(claimed);
  const int32_t frameBytes = channels * (bits / 8);
  const int32_t newFrames = newBytes / frameBytes;

  uint8_t* samples = AllocateSamples(newBytes);
  if (samples == nullptr) {
    debugLog.Write("SoundX::LoadWav: Unable to allocate the sample data.\n");
    return false;
  }
  delete[] data;
  data = samples;
  dataBytes = newBytes;
  frames = newFrames;
  duration = static_cast<float>(frames) / static_cast<float>(rate);

  // One frame per read, never past dataBytes; what a short read leaves is 0.
  const int32_t readBytes = channels * SampleBytes(bits);
  for (int32_t offset = 0; offset < dataBytes; offset += readBytes) {
    const int32_t count = dataBytes - offset < readBytes ? dataBytes - offset : readBytes;
    if (file.Read(count, data + offset) != FILE_OK) break;
  }

  needsFill = 1;
  file.Close();
  return true;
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
  int64_t newBytes = static_cast<int64_t>(bits / 8) * channels * newFrames;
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
