// Sample conversion for the native build: SDL's SDL_AudioStream converts and
// resamples a buffer's samples to the device format.
#include <SDL.h>

#include <algorithm>
#include <new>

#include "platform/mixer.h"

namespace platform {
namespace {

// Source frames put into a conversion stream at a time, so the stream never
// holds a whole long sound in its intermediate float format.
constexpr int64_t kConvertFrames = 16384;
// Silent source frames put after a sound per round until all of it is out.
constexpr int64_t kPaddingFrames = 2048;

SDL_AudioFormat SdlFormatOf(int bits) {
  return bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
}

// Appends everything the stream has ready to `out`. False when memory runs out.
bool DrainStream(SDL_AudioStream* stream, std::vector<int16_t>* out) {
  for (;;) {
    int available = SDL_AudioStreamAvailable(stream);
    if (available <= 0) return true;
    size_t old = out->size();
    size_t extra = static_cast<size_t>(available) / sizeof(int16_t);
    try {
      out->resize(old + extra);
    } catch (const std::bad_alloc&) {
      return false;
    }
    int got = SDL_AudioStreamGet(stream, out->data() + old, available);
    if (got < 0) return false;
    out->resize(old + static_cast<size_t>(got) / sizeof(int16_t));
    if (got == 0) return true;
  }
}

}  // namespace

bool ConvertToDevice(const uint8_t* data, size_t bytes, PcmFormat source, AudioFormat device,
                     std::vector<int16_t>* out) {
  out->clear();
  if (!CanConvert(source, device)) return false;
  const int64_t frameBytes = source.channels * (source.bits / 8);
  const int64_t frames = static_cast<int64_t>(bytes) / frameBytes;
  if (frames == 0) return true;
  const int64_t wanted = DeviceFramesFor(frames, source.rate, device.rate);
  const size_t wantedSamples = static_cast<size_t>(wanted) * static_cast<size_t>(device.channels);

  SDL_AudioStream* stream =
      SDL_NewAudioStream(SdlFormatOf(source.bits), static_cast<Uint8>(source.channels), source.rate,
                         AUDIO_S16SYS, static_cast<Uint8>(device.channels), device.rate);
  if (stream == nullptr) return false;
  bool ok = true;
  std::vector<uint8_t> silence;
  try {
    out->reserve(wantedSamples + static_cast<size_t>(kPaddingFrames) * 16);
    silence.assign(static_cast<size_t>(kPaddingFrames * frameBytes), source.bits == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  for (int64_t done = 0; ok && done < frames; done += kConvertFrames) {
    int64_t count = std::min(kConvertFrames, frames - done);
    ok = SDL_AudioStreamPut(stream, data + done * frameBytes,
                            static_cast<int>(count * frameBytes)) == 0 &&
         DrainStream(stream, out);
  }
  // While resampling, the stream holds the last input back. Flushing does not
  // release all of it when the input arrived in large pieces, so silence is
  // put after the sound until every frame of it has come out; the output is
  // then cut to the sound's own length (the stream keeps the timeline exact).
  for (int rounds = 0; ok && out->size() < wantedSamples; ++rounds) {
    ok = rounds < 256 &&
         SDL_AudioStreamPut(stream, silence.data(), static_cast<int>(silence.size())) == 0 &&
         DrainStream(stream, out);
  }
  SDL_FreeAudioStream(stream);
  if (!ok) {
    out->clear();
    out->shrink_to_fit();
    return false;
  }
  out->resize(wantedSamples);
  return true;
}

}  // namespace platform
