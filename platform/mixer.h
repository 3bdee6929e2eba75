// The sound mixer shared by every backend (internal to the platform layer).
//
// A sound buffer (platform/dsound.h) keeps its samples in its own PCM format:
// 8-bit unsigned or 16-bit signed, mono or stereo, at any rate. Whenever those
// samples change, the buffer converts a copy of them to the device format
// (signed 16-bit at the device's rate and channel count) with the build's
// converter (ConvertToDevice below), and hands the copy to its `Voice`. The
// mixer then only scales and adds voices, so a sound that is played many
// times is resampled once, not on every play.
//
// Threads: Mix runs on the audio thread (sdl) or inside sim::PullAudio (sim).
// Every other access to a Voice's fields, and Attach/Detach/SetDeviceFormat,
// happens while the caller holds CurrentBackend().LockAudio(), so it never
// overlaps a Mix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

// A PCM sample format as a sound buffer stores it.
struct PcmFormat {
  int rate;      // frames per second
  int channels;  // 1 or 2
  int bits;      // 8 (unsigned) or 16 (signed, little-endian)
};

// One buffer as the mixer sees it. Positions are in device frames.
// Voices of one buffer and its duplicates share one copy of the samples.
using DeviceSamples = std::shared_ptr<const std::vector<int16_t>>;

struct Voice {
  DeviceSamples samples;  // device format, channels interleaved; may be null (silent)
  int64_t frames = 0;     // device frames in `samples`
  int64_t cursor = 0;     // next device frame to mix
  bool playing = false;
  bool looping = false;
  float gainLeft = 1.0f;  // the only gain on a mono device
  float gainRight = 1.0f;
  // The buffer's own position (in source frames) that `anchorCursor` stands
  // for, so that positions read back are exact. Reset to 0 with the cursor
  // when a sound plays to its end.
  int64_t anchorSource = 0;
  int64_t anchorCursor = 0;
};

// A source the mixer pulls samples from while it plays (streamed music),
// instead of reading a voice's samples. Read and Active run inside Mix, under
// the same rules as Mix.
class AudioStream {
 public:
  // Writes exactly `frames` frames of the device format into `out`: silence
  // where the stream has nothing.
  virtual void Read(int16_t* out, int frames) = 0;
  // True while the stream plays; Mix skips it otherwise.
  virtual bool Active() const = 0;
  float gain = 1.0f;  // the stream's linear gain; changed only under LockAudio

 protected:
  ~AudioStream() = default;
};

// Converts a stream of 16-bit samples of one format to the device format as
// it arrives: frames put in come out resampled, with nothing lost or added
// at the joins between puts (stream_resample.cpp: linear interpolation on an
// exact timeline, the same in every build).
class StreamConverter {
 public:
  virtual ~StreamConverter() = default;
  // Adds `frames` source frames. False when memory runs out.
  virtual bool Put(const int16_t* samples, int frames) = 0;
  // Takes up to `frames` converted device frames; the frames taken.
  virtual int Get(int16_t* out, int frames) = 0;
  // The input has ended: what is held back comes out with the next Gets.
  virtual void Flush() = 0;
  // Forgets everything put in and not taken.
  virtual void Clear() = 0;
};
// A converter from `source` (16-bit, 1 or 2 channels) to `device`, or null
// when it cannot be made. Channels are mapped as ConvertToDevice maps them.
std::unique_ptr<StreamConverter> MakeStreamConverter(PcmFormat source, AudioFormat device);

class Mixer final : public AudioSink {
 public:
  // Adds every playing voice, scaled by its gains, into `frames` frames of the
  // device format. A voice that reaches its end stops with its cursor at 0,
  // unless it loops.
  void Mix(int16_t* out, int frames) override;
  // True while a voice plays.
  bool Active() const override;

  // The device format voices are converted to; {0, 0} while no device is open.
  void SetDeviceFormat(AudioFormat format) { format_ = format; }
  AudioFormat DeviceFormat() const { return format_; }

  // Adds or removes a voice; a voice must be detached before it is destroyed.
  void Attach(Voice* voice);
  void Detach(Voice* voice);
  // Adds or removes a stream; a stream must be detached before it is destroyed.
  void Attach(AudioStream* stream);
  void Detach(AudioStream* stream);

 private:
  AudioFormat format_{0, 0};
  std::vector<Voice*> voices_;
  std::vector<AudioStream*> streams_;
};

// Holds the backend's audio lock for a scope: Mix neither runs nor starts.
class AudioLock {
 public:
  AudioLock() { CurrentBackend().LockAudio(); }
  ~AudioLock() { CurrentBackend().UnlockAudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

// The one mixer. Never destroyed, so an audio thread that outlives static
// destruction still finds it.
Mixer& TheMixer();

// Converts `bytes` bytes of samples in `source` format (only whole frames are
// used) to signed 16-bit samples in `device` format, replacing `out`, which
// then holds DeviceFramesFor(frames) frames. Natively SDL's SDL_AudioStream
// does it (convert_sdl.cpp), in the browser the page's resampler
// (web/web_convert.cpp). False when the conversion cannot be built or memory
// runs out; `out` is then empty.
bool ConvertToDevice(const uint8_t* data, size_t bytes, PcmFormat source, AudioFormat device,
                     std::vector<int16_t>* out);

// True when ConvertToDevice can convert `source` to `device` at all: 8- or
// 16-bit, one or two channels, positive rates.
bool CanConvert(PcmFormat source, AudioFormat device);

// The device frames that `sourceFrames` frames at `sourceRate` last at
// `deviceRate`, rounded up.
int64_t DeviceFramesFor(int64_t sourceFrames, int sourceRate, int deviceRate);

// Linear gain of an attenuation in hundredths of a decibel (0 is 1.0;
// DSBVOLUME_MIN and below are silent).
float GainOfAttenuation(LONG hundredthsOfDb);

// Left and right gains of a volume and a pan: the pan attenuates the channel
// away from its side by |pan| hundredths of a decibel, so DSBPAN_LEFT silences
// the right channel and the centre leaves both at the volume's gain.
void GainsOfVolumePan(LONG volume, LONG pan, float* left, float* right);

}  // namespace platform
