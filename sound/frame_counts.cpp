// The frame counts of a WAV file, from its fmt, fact and data chunks, and
// of an AIFF file, from its COMM chunk.
#include <cstdio>
#include <cstring>
#include <memory>

#include "sound/frame_counts_internal.h"

namespace frame_counts {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr uint16_t kFormatMsAdpcm = 0x0002;
constexpr uint16_t kFormatImaAdpcm = 0x0011;
constexpr uint16_t kFormatGsm610 = 0x0031;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Chunks looked at before giving up on a file: far more than any writer puts
// before its data.
constexpr int kMostChunks = 1024;

uint32_t Little(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

uint32_t Big(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

using File = std::unique_ptr<std::FILE, FileCloser>;

// An AIFF or AIFC file of uncompressed samples: the frame count of its COMM
// chunk.
Counts ReadAiff(const File& file, int64_t size, bool compressedForm) {
  Counts counts;
  int64_t at = 12;
  for (int n = 0; n < kMostChunks && at + 8 <= size; ++n) {
    uint8_t chunk[8];
    if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(chunk, 1, 8, file.get()) != 8) {
      break;
    }
    const int64_t length = Big(chunk + 4, 4);
    if (std::memcmp(chunk, "COMM", 4) == 0 && length >= 18) {
      uint8_t comm[22] = {};
      const size_t want = length < 22 ? static_cast<size_t>(length) : 22;
      if (std::fread(comm, 1, want, file.get()) != want) break;
      // AIFC names its encoding after the rate: only plain samples count
      // their frames the way the data is read.
      if (compressedForm) {
        if (want < 22) break;
        const bool plain = std::memcmp(comm + 18, "NONE", 4) == 0 ||
                           std::memcmp(comm + 18, "sowt", 4) == 0 ||
                           std::memcmp(comm + 18, "twos", 4) == 0;
        if (!plain) break;
      }
      counts.known = true;
      counts.stated = Big(comm + 2, 4);
      break;
    }
    at += 8 + length + (length & 1);
  }
  return counts;
}

// Frames of one block of `tag`'s encoding: the format chunk's own count when
// it gives one, else what a block of `blockAlign` bytes holds.
int64_t FramesPerBlock(uint16_t tag, uint32_t channels, uint32_t blockAlign, uint32_t given) {
  if (given > 0) return given;
  switch (tag) {
    case kFormatGsm610:
      return 320;  // two 160-sample frames in 65 bytes
    case kFormatImaAdpcm:
      return blockAlign > 4 * channels ? (blockAlign - 4 * channels) * 8 / (4 * channels) + 1 : 0;
    case kFormatMsAdpcm:
      return blockAlign > 7 * channels ? (blockAlign - 7 * channels) * 8 / (4 * channels) + 2 : 0;
    default:
      return 0;
  }
}

}  // namespace

Counts Read(const char* path) {
  Counts counts;
  File file(std::fopen(path, "rb"));
  if (file == nullptr) return counts;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return counts;
  const long end = std::ftell(file.get());
  if (end < 12 || std::fseek(file.get(), 0, SEEK_SET) != 0) return counts;
  const int64_t size = end;

  uint8_t header[12];
  if (std::fread(header, 1, 12, file.get()) != 12) return counts;
  if (std::memcmp(header, "FORM", 4) == 0 &&
      (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0)) {
    return ReadAiff(file, size, header[11] == 'C');
  }
  if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) {
    return counts;
  }
  bool haveFormat = false, haveData = false;
  uint16_t tag = 0;
  uint32_t channels = 0, blockAlign = 0, given = 0;
  int64_t fact = -1, dataStart = 0, dataSize = 0;
  int64_t at = 12;
  for (int n = 0; n < kMostChunks && at + 8 <= size; ++n) {
    uint8_t chunk[8];
    if (std::fseek(file.get(), static_cast<long>(at), SEEK_SET) != 0 ||
        std::fread(chunk, 1, 8, file.get()) != 8) {
      break;
    }
    const int64_t length = Little(chunk + 4, 4);
    const int64_t body = at + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      uint8_t fmt[40] = {};
      const size_t want = length < 40 ? static_cast<size_t>(length) : 40;
      if (std::fread(fmt, 1, want, file.get()) != want) break;
      tag = static_cast<uint16_t>(Little(fmt, 2));
      channels = Little(fmt + 2, 2);
      blockAlign = Little(fmt + 12, 2);
      const uint32_t extra = want >= 18 ? Little(fmt + 16, 2) : 0;
      // The extra field's first value: samples per block of a block code
      // (and valid bits of an extensible header, whose sub-format names
      // the encoding).
      given = extra >= 2 && want >= 20 ? Little(fmt + 18, 2) : 0;
      if (tag == kFormatExtensible && extra >= 22 && want >= 26) tag = Little(fmt + 24, 2);
      haveFormat = true;
    } else if (std::memcmp(chunk, "fact", 4) == 0 && length >= 4) {
      uint8_t value[4];
      if (std::fread(value, 1, 4, file.get()) != 4) break;
      fact = Little(value, 4);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      haveData = true;
      dataStart = body;
      dataSize = length;
    }
    // A chunk that runs past the end of the file ends the walk: the data
    // chunk of a file cut short, usually.
    if (body + length > size) break;
    at = body + length + (length & 1);
  }
  if (!haveFormat || !haveData || channels == 0 || blockAlign == 0) return counts;

  counts.known = true;
  // A writer that streams its output cannot go back to write the data size:
  // these stand for "up to the end of the file".
  const bool streamed = dataSize == 0xFFFFFFFF || dataSize == 0x7FFFF000;
  if (streamed) dataSize = size - dataStart;
  const int64_t inFile = dataSize < size - dataStart ? dataSize : size - dataStart;
  const bool blocks = tag == kFormatGsm610 || tag == kFormatImaAdpcm || tag == kFormatMsAdpcm;
  const int64_t perBlock = blocks ? FramesPerBlock(tag, channels, blockAlign, given) : 1;
  if (blocks && perBlock == 0) return Counts{};
  counts.blocks = blocks;
  counts.present = inFile / blockAlign * perBlock;
  counts.fact = blocks && fact >= 0;
  counts.stated = counts.fact ? fact : dataSize / blockAlign * perBlock;
  return counts;
}

}  // namespace frame_counts
