// Music tracks in the browser build, which has no sound-file library: PCM
// WAV files of 8 or 16 bits, mono or stereo, read a block at a time. The
// chunks before "data" are walked ("fmt " first where it is found, others
// skipped), so the header need not be the fixed 44 bytes LoadWav takes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/sound_x.h"
#include "sound/track_internal.h"

namespace {

// Assembles the value byte by byte, so the host's byte order and alignment do not matter. The top
// byte is widened to unsigned first, since shifting it as an int could run into the sign bit.
uint32_t Little32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Little16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Owns the FILE and closes it when destroyed. The constructor leaves rate, channels and frames at
// 0; OpenTrack must set them and call Rewind before the first Read, which sizes its blocks from
// channels and stops at frames.
class WavTrack final : public TrackDecoder {
 public:
  WavTrack(std::FILE* file, long dataStart, int bits)
      : file_(file), start_(dataStart), bits_(bits) {}
  ~WavTrack() override { std::fclose(file_); }

  int64_t Read(int16_t* out, int64_t count, std::string* why) override {
    if (done_ >= frames) return 0;
    count = std::min<int64_t>(count, frames - done_);
    const size_t frameBytes = static_cast<size_t>(channels) * (bits_ / 8);
    bytes_.resize(static_cast<size_t>(count) * frameBytes);
    // fread counts whole frames only, so a frame cut off by the end of the file is not delivered.
    const size_t got = std::fread(bytes_.data(), frameBytes, static_cast<size_t>(count), file_);
    if (got == 0) {
      *why = "the file ends before the length its header gives";
      return -1;
    }
    for (size_t i = 0; i < got * channels; ++i) {
      // Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      out[i] = bits_ == 8 ? static_cast<int16_t>((bytes_[i] - 128) * 256)
                          : static_cast<int16_t>(Little16(&bytes_[2 * i]));
    }
    done_ += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
  }

  bool Rewind() override {
    if (std::fseek(file_, start_, SEEK_SET) != 0) return false;
    done_ = 0;
    return true;
  }

 private:
  std::FILE* file_;
  // File offset of the first sample byte, just after the data chunk's header.
  long start_;
  int bits_;
  int64_t done_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<TrackDecoder> OpenTrack(const char* path, std::string* why) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    *why = "Cannot open the file.";
    return nullptr;
  }
  // Closes the file as it refuses, so it may be used only until a WavTrack owns the file.
  auto refuse = [&](const char* reason) -> std::unique_ptr<TrackDecoder> {
    std::fclose(file);
    *why = reason;
    return nullptr;
  };
  uint8_t head[12];
  if (std::fread(head, 1, 12, file) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    return refuse("Not a WAV file; in the browser only PCM WAV files are read.");
  }
  int channels = 0, bits = 0;
  // Wide enough for any unsigned 32-bit rate, so a huge one fails the range check below instead of
  // turning negative.
  int64_t rate = 0;
  for (;;) {
    uint8_t chunk[8];
    if (std::fread(chunk, 1, 8, file) != 8) return refuse("The file has no data chunk.");
    const uint32_t size = Little32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      uint8_t format[16];
      if (size < 16 || std::fread(format, 1, 16, file) != 16) {
        return refuse("The format chunk is cut short.");
      }
      if (Little16(format) != 1) return refuse("The samples are not integer PCM.");
      channels = Little16(format + 2);
      rate = Little32(format + 4);
      bits = Little16(format + 14);
      // 16 bytes of the chunk are already read. Chunks are padded to even length, so an odd size
      // has one more byte to skip: size 18 skips 2, and so does size 17.
      if (std::fseek(file, static_cast<long>(size - 16 + (size & 1)), SEEK_CUR) != 0) {
        return refuse("The format chunk is cut short.");
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Both values are still 0 when no format chunk came before the data, so that order is
      // refused here too.
      if (channels < 1 || channels > 2 || (bits != 8 && bits != 16)) {
        return refuse("Only 8- or 16-bit mono or stereo PCM is read in the browser.");
      }
      if (rate < SoundX::kMinRate || rate > SoundX::kMaxRate) {
        return refuse("Only rates of 100 to 200000 samples per second can be played.");
      }
      const long start = std::ftell(file);
      if (start < 0 || std::fseek(file, 0, SEEK_END) != 0) return refuse("Cannot read the file.");
      const long end = std::ftell(file);
      const int64_t frameBytes = channels * (bits / 8);
      // The chunk's size is limited to what the file holds, and a partial last frame is dropped:
      // 10 bytes of 16-bit stereo make 2 frames.
      const int64_t frames = std::min<int64_t>(size, end - start) / frameBytes;
      if (frames <= 0) return refuse("The file holds no samples.");
      auto track = std::make_unique<WavTrack>(file, start, bits);
      track->rate = static_cast<int>(rate);
      track->channels = channels;
      track->frames = frames;
      // Measuring the length left the position at the end of the file, so this moves it to the
      // first sample. On failure the track closes the file itself; calling refuse would close it
      // twice.
      if (!track->Rewind()) {
        *why = "Cannot read the file.";
        return nullptr;
      }
      return track;
    } else if (std::fseek(file, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
      return refuse("The file has no data chunk.");
    }
  }
}
