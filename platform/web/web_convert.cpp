// Sample conversion for the browser build. The sample format and the channel
// count are mapped here (unsigned 8-bit or signed 16-bit to float; mono to
// both channels, stereo to their mean), as SDL's stream maps them natively;
// the rate is changed by libsamplerate, which the page loads (compiled to
// WebAssembly, Module.zorvoResampler) before the program starts.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/mixer.h"

namespace platform {
namespace {

// libsamplerate's limits on the ratio of the two rates.
constexpr int64_t kMaxRatio = 256;

// clang-format off
// Resamples `frames` interleaved float frames of `channels` channels from
// `inRate` to `outRate` into `out`, at most `capacity` frames; the frames
// written, or -1 when the resampler is missing or refuses.
EM_JS(int, zorvo_resample, (const float* input, int frames, int channels, int inRate, int outRate,
                            float* out, int capacity), {
  var r = Module.zorvoResampler;
  if (!r) {
    console.error("sound: the page has no resampler; the sound stays silent");
    return -1;
  }
  var src = null;
  try {
    src = new r.SRC(r.module, r.converterType, channels, inRate, outRate);
    // A copy: the resampler has its own memory.
    var copy = HEAPF32.slice(input >> 2, (input >> 2) + frames * channels);
    var result = src.simple(copy);
    var count = Math.min(Math.floor(result.length / channels), capacity);
    HEAPF32.set(result.subarray(0, count * channels), out >> 2);
    return count;
  } catch (e) {
    console.error("sound: resampling " + inRate + " Hz to " + outRate + " Hz failed: " + e);
    return -1;
  } finally {
    if (src) src.destroy();
  }
});
// clang-format on

// Sample `channel` of frame `frame` as a float in [-1, 1).
float SampleAt(const uint8_t* data, PcmFormat source, int64_t frame, int channel) {
  const int64_t index = frame * source.channels + channel;
  if (source.bits == 8) return (static_cast<float>(data[index]) - 128.0f) / 128.0f;
  const auto low = static_cast<uint16_t>(data[2 * index]);
  const auto high = static_cast<uint16_t>(data[2 * index + 1]);
  return static_cast<float>(static_cast<int16_t>(low | (high << 8))) / 32768.0f;
}

int16_t ToSample(float v) {
  return static_cast<int16_t>(std::clamp(std::nearbyint(v * 32768.0f), -32768.0f, 32767.0f));
}

}  // namespace

bool ConvertToDevice(const uint8_t* data, size_t bytes, PcmFormat source, AudioFormat device,
                     std::vector<int16_t>* out) {
  out->clear();
  if (!CanConvert(source, device)) return false;
  if (int64_t{device.rate} > kMaxRatio * source.rate ||
      int64_t{source.rate} > kMaxRatio * device.rate) {
    return false;
  }
  const int64_t frameBytes = source.channels * (source.bits / 8);
  const int64_t frames = static_cast<int64_t>(bytes) / frameBytes;
  if (frames == 0) return true;
  const int64_t wanted = DeviceFramesFor(frames, source.rate, device.rate);
  const int channels = device.channels;
  if (frames > (int64_t{1} << 28) / channels || wanted > (int64_t{1} << 28) / channels) {
    return false;  // more than the page's memory can hold as floats
  }

  std::vector<float> mapped;
  std::vector<float> resampled;
  try {
    mapped.resize(static_cast<size_t>(frames * channels));
    for (int64_t f = 0; f < frames; ++f) {
      if (channels == source.channels) {
        for (int c = 0; c < channels; ++c) mapped[f * channels + c] = SampleAt(data, source, f, c);
      } else if (channels == 2) {  // mono to both channels
        mapped[2 * f] = mapped[2 * f + 1] = SampleAt(data, source, f, 0);
      } else {  // stereo to mono
        mapped[f] = 0.5f * (SampleAt(data, source, f, 0) + SampleAt(data, source, f, 1));
      }
    }
    if (source.rate == device.rate) {
      resampled.swap(mapped);
    } else {
      resampled.assign(static_cast<size_t>(wanted * channels), 0.0f);
      const int got = zorvo_resample(mapped.data(), static_cast<int>(frames), channels, source.rate,
                                     device.rate, resampled.data(), static_cast<int>(wanted));
      if (got < 0) return false;
      // The frames the resampler held back at the very end stay silent.
    }
    out->resize(static_cast<size_t>(wanted * channels));
  } catch (const std::bad_alloc&) {
    out->clear();
    return false;
  }
  const size_t have = std::min(resampled.size(), out->size());
  for (size_t i = 0; i < have; ++i) (*out)[i] = ToSample(resampled[i]);
  std::fill(out->begin() + static_cast<std::ptrdiff_t>(have), out->end(), int16_t{0});
  return true;
}

}  // namespace platform
