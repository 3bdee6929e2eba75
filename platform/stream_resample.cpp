// The stream converter: plain C++, channels mapped (mono to both, stereo to
// their mean), the rate changed by linear interpolation between neighbouring
// frames on an exact timeline, so that frames put in at any split come out
// the same. Every build converts streams with it: SDL's audio stream, fed a
// block at a time, does not join its blocks exactly when it resamples.
#include <algorithm>
#include <cmath>
#include <deque>
#include <new>

#include "platform/mixer.h"

namespace platform {
namespace {

class LinearStreamConverter final : public StreamConverter {
 public:
  LinearStreamConverter(PcmFormat source, AudioFormat device) : source_(source), device_(device) {}

  bool Put(const int16_t* samples, int frames) override {
    try {
      for (int f = 0; f < frames; ++f) {
        float left = samples[f * source_.channels];
        float right = source_.channels == 2 ? samples[f * source_.channels + 1] : left;
        if (device_.channels == 1) left = right = 0.5f * (left + right);
        input_.push_back({left, right});
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  int Get(int16_t* out, int frames) override {
    int made = 0;
    while (made < frames) {
      // Output frame `next_` sits at source position next_ * rate / deviceRate.
      const int64_t numerator = next_ * source_.rate;
      const int64_t index = numerator / device_.rate - dropped_;
      const float fraction =
          static_cast<float>(numerator % device_.rate) / static_cast<float>(device_.rate);
      if (index < 0) break;
      const bool haveNext = static_cast<size_t>(index + 1) < input_.size();
      if (!haveNext && !(flushed_ && static_cast<size_t>(index) < input_.size())) break;
      const Frame& a = input_[static_cast<size_t>(index)];
      const Frame& b = haveNext ? input_[static_cast<size_t>(index + 1)] : a;
      const float left = a.left + (b.left - a.left) * fraction;
      const float right = a.right + (b.right - a.right) * fraction;
      if (device_.channels == 2) {
        out[2 * made] = ToSample(left);
        out[2 * made + 1] = ToSample(right);
      } else {
        out[made] = ToSample(left);
      }
      ++made;
      ++next_;
      // Frames before the one the next output starts from are not needed.
      const int64_t base = next_ * source_.rate / device_.rate;
      while (dropped_ < base && !input_.empty()) {
        input_.pop_front();
        ++dropped_;
      }
    }
    return made;
  }

  void Flush() override { flushed_ = true; }
  void Clear() override {
    input_.clear();
    next_ = 0;
    dropped_ = 0;
    flushed_ = false;
  }

 private:
  struct Frame {
    float left, right;
  };
  static int16_t ToSample(float v) {
    return static_cast<int16_t>(std::clamp(std::nearbyint(v), -32768.0f, 32767.0f));
  }

  PcmFormat source_;
  AudioFormat device_;
  std::deque<Frame> input_;  // source frames from `dropped_` on
  int64_t next_ = 0;         // the next output frame
  int64_t dropped_ = 0;      // source frames let go of
  bool flushed_ = false;
};

}  // namespace

std::unique_ptr<StreamConverter> MakeStreamConverter(PcmFormat source, AudioFormat device) {
  if (source.bits != 16 || !CanConvert(source, device)) return nullptr;
  try {
    return std::make_unique<LinearStreamConverter>(source, device);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace platform
