// The sound mixer: gains and the mix. Sample conversion is the build's own
// (ConvertToDevice in convert_sdl.cpp or web/web_convert.cpp).
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Frames mixed per pass: the accumulator lives on the stack.
constexpr int kChunkFrames = 256;
// Adds `frames` frames of a voice, starting at its cursor, into `accum`.
void AddVoice(const Voice& voice, int channels, int frames, float* accum) {
  // The cursor counts frames while the samples are interleaved, so cursor 100 on a stereo device
  // starts at index 200. The caller must pass a voice with samples and at least `frames` frames
  // left after its cursor.
  const int16_t* src = voice.samples->data() + voice.cursor * channels;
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
  // Silence is a case of its own because the power below never reaches zero.
  if (hundredthsOfDb <= DSBVOLUME_MIN) return 0.0f;
  if (hundredthsOfDb >= 0) return 1.0f;
  // Dividing by 2000 turns hundredths of a decibel into an amplitude exponent: -2000 (-20 dB)
  // gives 0.1, and -600 gives about 0.5.
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsOfDb) / 2000.0));
}

void GainsOfVolumePan(LONG volume, LONG pan, float* left, float* right) {
  // The pan's sign is arranged so that the value passed on is negative. Volume -2000 with pan 2000
  // gives left 0.1 * 0.1 = 0.01 and right 0.1.
  float gain = GainOfAttenuation(volume);
  *left = gain * (pan > 0 ? GainOfAttenuation(-pan) : 1.0f);
  *right = gain * (pan < 0 ? GainOfAttenuation(pan) : 1.0f);
}

// ---------------------------------------------------------------------------
// Conversion

bool CanConvert(PcmFormat source, AudioFormat device) {
  return (source.bits == 8 || source.bits == 16) && source.channels >= 1 && source.channels <= 2 &&
         source.rate > 0 && device.rate > 0 && device.channels >= 1 && device.channels <= 2;
}

int64_t DeviceFramesFor(int64_t sourceFrames, int sourceRate, int deviceRate) {
  if (sourceRate <= 0 || deviceRate <= 0 || sourceFrames <= 0) return 0;
  // Adding sourceRate - 1 rounds up: 3 frames from 44100 to 22050 are 1.5 frames, returned as 2.
  return (sourceFrames * deviceRate + sourceRate - 1) / sourceRate;
}

// ---------------------------------------------------------------------------
// Mixing

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // never destroyed: see the header
  return *mixer;
}

void Mixer::Attach(Voice* voice) {
  // A voice listed twice would be added twice and its cursor advanced twice per pass.
  if (std::find(voices_.begin(), voices_.end(), voice) == voices_.end()) voices_.push_back(voice);
}

void Mixer::Detach(Voice* voice) {
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::Attach(AudioStream* stream) {
  if (std::find(streams_.begin(), streams_.end(), stream) == streams_.end()) {
    streams_.push_back(stream);
  }
}

void Mixer::Detach(AudioStream* stream) {
  streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

bool Mixer::Active() const {
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice* v) { return v->playing; }) ||
         std::any_of(streams_.begin(), streams_.end(),
                     [](const AudioStream* s) { return s->Active(); });
}

void Mixer::Mix(int16_t* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  // Any channel count but 1 is mixed as stereo, so `out` must then hold two samples per frame.
  const int channels = format_.channels == 1 ? 1 : 2;
  float accum[kChunkFrames * 2];
  while (frames > 0) {
    const int chunk = std::min(frames, kChunkFrames);
    std::fill(accum, accum + chunk * channels, 0.0f);
    for (Voice* voice : voices_) {
      int done = 0;
      // A short loop can wrap several times in one pass: 100 looping frames fill a 256-frame chunk
      // as 100, 100 and 56, leaving the cursor at 56.
      while (voice->playing && done < chunk) {
        int64_t left = voice->frames - voice->cursor;
        int take = static_cast<int>(std::min<int64_t>(left, chunk - done));
        if (take > 0) {
          // A voice without samples adds nothing, but its cursor still advances, so it ends or
          // wraps on time.
          if (voice->samples != nullptr) AddVoice(*voice, channels, take, accum + done * channels);
          voice->cursor += take;
          done += take;
        }
        // This is also reached when nothing was taken. An empty looping voice must stop here, or
        // `done` would never grow and the loop would not end.
        if (voice->cursor >= voice->frames) {
          // The end: wrap when looping, otherwise stop at the beginning.
          voice->playing = voice->looping && voice->frames > 0;
          voice->cursor = 0;
          voice->anchorCursor = 0;
          voice->anchorSource = 0;
        }
      }
    }
    for (AudioStream* stream : streams_) {
      if (!stream->Active()) continue;
      int16_t pulled[kChunkFrames * 2];
      // `pulled` is uninitialised, so the stream has to fill the whole chunk, with silence if need
      // be.
      stream->Read(pulled, chunk);
      const float gain = stream->gain;
      for (int i = 0; i < chunk * channels; ++i) accum[i] += static_cast<float>(pulled[i]) * gain;
    }
    for (int i = 0; i < chunk * channels; ++i) {
      // Clamping waits until everything is summed, so loud sources can still cancel out. It must
      // precede the cast: a sum of 40000 does not fit 16 bits and becomes 32767.
      float v = std::nearbyint(accum[i]);
      out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
    out += chunk * channels;
    frames -= chunk;
  }
}

}  // namespace platform
