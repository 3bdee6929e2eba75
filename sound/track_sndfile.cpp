// Music tracks through the sound-file library: any file LoadFile reads,
// decoded a block at a time as 16-bit samples, more than two channels mixed
// down to two (the even ones to the left, the odd ones to the right).
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "sound/sound_x.h"
#include "sound/track_internal.h"

namespace {

// Takes ownership of the open SNDFILE and closes it when destroyed. Read pulls interleaved floats
// into block_, mixes them to at most two channels and converts them. done_ counts the frames
// delivered and must stay in step with the library's read position.
class SndfileTrack final : public TrackDecoder {
 public:
  SndfileTrack(SNDFILE* file, const SF_INFO& info) : file_(file), fileChannels_(info.channels) {
    rate = info.samplerate;
    channels = info.channels > 2 ? 2 : info.channels;
    frames = info.frames;
    // Has integer files delivered as floats in -1..1, the scale ToSample expects.
    sf_command(file_, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
  }
  ~SndfileTrack() override { sf_close(file_); }

  int64_t Read(int16_t* out, int64_t count, std::string* why) override {
    if (done_ >= frames) return 0;
    count = std::min<int64_t>(count, frames - done_);
    block_.resize(static_cast<size_t>(count) * fileChannels_);
    const sf_count_t got = sf_readf_float(file_, block_.data(), count);
    // Tested before the count, so frames that arrive together with an error are dropped and done_
    // stays put.
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
      *why = std::string("the file is damaged: ") + sf_strerror(file_);
      return -1;
    }
    // done_ is still below frames here, so no data means a truncated file, not the end of the
    // track.
    if (got <= 0) {
      *why = "the file ends before the length its header gives";
      return -1;
    }
    for (sf_count_t f = 0; f < got; ++f) {
      const float* in = block_.data() + f * fileChannels_;
      if (fileChannels_ <= 2) {
        for (int c = 0; c < fileChannels_; ++c) out[f * channels + c] = ToSample(in[c]);
      } else {
        // Each side is the average of its channels, which keeps the sum in range: with 5 channels,
        // 0, 2 and 4 are divided by 3, and 1 and 3 by 2.
        float side[2] = {0.0f, 0.0f};
        for (int c = 0; c < fileChannels_; ++c) side[c % 2] += in[c];
        const float even = static_cast<float>((fileChannels_ + 1) / 2);
        const float odd = static_cast<float>(fileChannels_ / 2);
        out[2 * f] = ToSample(side[0] / even);
        out[2 * f + 1] = ToSample(side[1] / odd);
      }
    }
    done_ += got;
    return got;
  }

  bool Rewind() override {
    if (sf_seek(file_, 0, SEEK_SET) != 0) return false;
    done_ = 0;
    return true;
  }

 private:
  // Rounds to nearest and clips: 0.5 gives 16384, and 1.0 gives 32768, cut to 32767. NaN is caught
  // first, because fmin would turn it into 32767, a full-scale click.
  static int16_t ToSample(float x) {
    if (std::isnan(x)) return 0;
    const float v = std::floor(x * 32768.0f + 0.5f);
    return static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, v)));
  }

  SNDFILE* file_;
  int fileChannels_;
  int64_t done_ = 0;
  std::vector<float> block_;
};

}  // namespace

std::unique_ptr<TrackDecoder> OpenTrack(const char* path, std::string* why) {
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  SNDFILE* file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    *why = std::string("Cannot read the sound file: ") + sf_strerror(nullptr);
    return nullptr;
  }
  // Read relies on a known length to find the end, and Rewind on seeking, so files without either
  // are refused here.
  const char* refusal = nullptr;
  if (info.channels <= 0)
    refusal = "The file has no channels.";
  else if (info.samplerate < SoundX::kMinRate || info.samplerate > SoundX::kMaxRate)
    refusal = "Only rates of 100 to 200000 samples per second can be played.";
  else if (info.frames <= 0 || info.frames == SF_COUNT_MAX)
    refusal = "The file holds no samples, or does not say how many.";
  else if (!info.seekable)
    refusal = "The file cannot be read again from its start.";
  if (refusal != nullptr) {
    sf_close(file);
    *why = refusal;
    return nullptr;
  }
  try {
    return std::make_unique<SndfileTrack>(file, info);
  } catch (const std::bad_alloc&) {
    // The track was never built, so its destructor will not close the file.
    sf_close(file);
    *why = "Not enough memory.";
    return nullptr;
  }
}
