// The sound device and its buffers (internal to the platform layer).
//
// DirectSoundCreate (platform/platform.h) opens the backend's sound output,
// which pulls from the shared mixer (platform/mixer.h), and returns the one
// SoundDevice. A SoundBuffer is PCM memory of its own format with a play
// position, volume, pan and playing flag. Its memory is what Lock hands out;
// Unlock (and Restore) convert a copy of it to the device format for the
// mixer, so the mixer never reads memory the application may be writing.
//
// Only one device exists at a time: a DirectSoundCreate while it is open
// returns it again with one more reference. Its last Release closes the
// output and frees every buffer made from it, as their owner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mixer.h"
#include "platform/platform.h"

namespace platform {

class SoundDevice;
class SoundBuffer;

// Cooperative levels.
constexpr DWORD DSSCL_PRIORITY = 0x2;
constexpr DWORD DSSCL_EXCLUSIVE = 0x3;
constexpr DWORD DSSCL_WRITEPRIMARY = 0x4;
// Buffer capability bits besides the control flags.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x8;
// Limits of a buffer.
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
// The largest device-format copy a buffer may need (bytes).
constexpr int64_t kMaxConvertedBytes = int64_t{1} << 30;

// The memory of a buffer and of its duplicates, with its device-format copy.
struct SampleStore {
  std::unique_ptr<uint8_t[]> memory;
  DWORD bytes = 0;
  DeviceSamples converted;
  std::vector<SoundBuffer*> users;  // the buffers that play it
};

class SoundBuffer final : public IDirectSoundBuffer {
 public:
  // A buffer over `store` (a new one, or the one of the buffer it duplicates).
  SoundBuffer(SoundDevice* device, DWORD flags, PcmFormat format, std::shared_ptr<SampleStore> store);

  HRESULT GetCaps(DSBCAPS* caps) override;
  HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2,
               DWORD* bytes2, DWORD flags) override;
  HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) override;
  HRESULT Restore() override;
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
  HRESULT SetCurrentPosition(DWORD position) override;
  HRESULT GetStatus(DWORD* status) override;
  HRESULT SetVolume(LONG volume) override;
  HRESULT SetPan(LONG pan) override;
  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
  HRESULT Stop() override;
  uint32_t Release() override;

  // Volume and pan as set (hundredths of a decibel).
  LONG volume() const { return volume_; }
  LONG pan() const { return pan_; }
  const PcmFormat& format() const { return format_; }
  // Marks the memory lost: playback stops, Lock and Play return
  // DSERR_BUFFERLOST until Restore.
  void MarkLost();
  // Called by the device when it is released: detaches the voice and frees
  // the buffer whatever its references.
  void Destroy();
  // A new buffer of the same format and controls over the same memory, with
  // its own position, volume, pan and playing state; null without memory.
  SoundBuffer* Duplicate();

 private:
  ~SoundBuffer() override;
  // Converts the memory into the device-format copy every user's voice plays.
  void Refresh();
  // Makes `fresh` the samples of every user's voice.
  void Publish(DeviceSamples fresh);
  // Passes volume and pan to the voice as channel gains.
  void ApplyGains();
  int64_t DeviceFrameOf(int64_t sourceFrame) const;

  SoundDevice* device_;
  DWORD flags_;
  PcmFormat format_;
  DWORD bytes_;
  DWORD blockAlign_;
  std::shared_ptr<SampleStore> store_;
  uint8_t* memory_;  // store_->memory
  LONG volume_ = 0;
  LONG pan_ = 0;
  bool lost_ = false;
  bool locked_ = false;
  uint8_t* lockedRegion1_ = nullptr;
  DWORD lockedBytes1_ = 0;
  uint8_t* lockedRegion2_ = nullptr;
  DWORD lockedBytes2_ = 0;
  uint32_t references_ = 1;
  Voice voice_;  // read by the mixer; changed only under LockAudio
};

class SoundDevice final : public IDirectSound {
 public:
  explicit SoundDevice(AudioFormat format) : format_(format) {}

  HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                            void* outer) override;
  HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                               IDirectSoundBuffer** duplicate) override;
  uint32_t Release() override;
  // One more reference, for a second DirectSoundCreate.
  void Acquire() { ++references_; }

  AudioFormat format() const { return format_; }
  DWORD level() const { return level_; }
  const std::vector<SoundBuffer*>& buffers() const { return buffers_; }
  void Forget(SoundBuffer* buffer);

 private:
  ~SoundDevice() override = default;

  AudioFormat format_;
  DWORD level_ = 0;
  uint32_t references_ = 1;
  std::vector<SoundBuffer*> buffers_;
};

// The open device, or null.
SoundDevice* CurrentSoundDevice();
// Marks every buffer of the open device lost (a test's stand-in for another
// program taking the sound hardware).
void MarkSoundBuffersLost();

}  // namespace platform
