// The sound mixer: sample conversion with SDL_AudioStream, gains, and the mix.
#include "platform/mixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Frames mixed per pass: the accumulator lives on the stack.
constexpr int kChunkFrames = 256;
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

// Adds `frames` frames of a voice, starting at its cursor, into `accum`.
void AddVoice(const Voice& voice, int channels, int frames, float* accum) {
  const int16_t* src = voice.samples.data() + voice.cursor * channels;
  if (channels == 2) {
    const float left = voice.gainLeft;
    const float right = voice.gainRight;
    for (int i = 0; i < frames; ++i) {
      accum[2 * i] += static_cast<float>(src[2 * i]) * left;
      accum[2 * i + 1] += static_cast<float>(src[2 * i + 1]) * right;
    }
  } else {
    const float gain = voice.gainLeft;
    for (int i = 0; i < frames; ++i) accum[i] += static_cast<float>(src[i]) * gain;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Gains

float GainOfAttenuation(LONG hundredthsOfDb) {
  if (hundredthsOfDb <= DSBVOLUME_MIN) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsOfDb) / 2000.0));
}

void GainsOfVolumePan(LONG volume, LONG pan, float* left, float* right) {
  float gain = GainOfAttenuation(volume);
  *left = gain * (pan > 0 ? GainOfAttenuation(-pan) : 1.0f);
  *right = gain * (pan < 0 ? GainOfAttenuation(pan) : 1.0f);
}

// ---------------------------------------------------------------------------
// Conversion

int64_t DeviceFramesFor(int64_t sourceFrames, int sourceRate, int deviceRate) {
  if (sourceRate <= 0 || deviceRate <= 0 || sourceFrames <= 0) return 0;
  return (sourceFrames * deviceRate + sourceRate - 1) / sourceRate;
}

bool ConvertToDevice(const uint8_t* data, size_t bytes, PcmFormat source, AudioFormat device,
                     std::vector<int16_t>* out) {
  out->clear();
  if ((source.bits != 8 && source.bits != 16) || source.channels < 1 || source.channels > 2 ||
      source.rate <= 0 || device.rate <= 0 || device.channels < 1 || device.channels > 2) {
    return false;
  }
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

// ---------------------------------------------------------------------------
// Mixing

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // never destroyed: see the header
  return *mixer;
}

void Mixer::Attach(Voice* voice) {
  if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void Mixer::Detach(Voice* voice) {
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Mix(int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  const int channels = format_.channels == 1 ? 1 : 2;
  float accum[kChunkFrames * 2];
  while (frames > 0) {
    const int chunk = std::min(frames, kChunkFrames);
    std::fill(accum, accum + chunk * channels, 0.0f);
    for (Voice* voice : voices_) {
      int done = 0;
      while (voice->playing && done < chunk) {
        int64_t left = voice->frames - voice->cursor;
        int take = static_cast<int>(std::min<int64_t>(left, chunk - done));
        if (take > 0) {
          AddVoice(*voice, channels, take, accum + done * channels);
          voice->cursor += take;
          done += take;
        }
        if (voice->cursor >= voice->frames) {
          // The end: wrap when looping, otherwise stop at the beginning.
          voice->playing = voice->looping && voice->frames > 0;
          voice->cursor = 0;
          voice->anchorCursor = 0;
          voice->anchorSource = 0;
        }
      }
    }
    for (int i = 0; i < chunk * channels; ++i) {
      float v = std::nearbyint(accum[i]);
      out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    out += chunk * channels;
    frames -= chunk;
  }
}

}  // namespace platform
