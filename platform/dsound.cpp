// The sound device and its buffers over the backend's audio output and the
// shared mixer.
#include "platform/dsound.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/backend.h"

namespace platform {
namespace {

// ---------------------------------------------------------------------------
// Internal helpers

SoundDevice* g_device = nullptr;  // the open device; never destroyed at exit

// Later code divides by the device's rate and channel count, in Publish and GetCurrentPosition for
// instance, so a zero in either has to be refused before a SoundDevice exists.
bool ValidDeviceFormat(const AudioFormat& format) {
  return format.rate >= 1000 && format.rate <= 384000 &&
         (format.channels == 1 || format.channels == 2);
}

// DS_OK when `wave` is a PCM format a buffer can hold.
HRESULT CheckWaveFormat(const WAVEFORMATEX& wave) {
  if (wave.wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
  if (wave.nChannels != 1 && wave.nChannels != 2) return DSERR_BADFORMAT;
  if (wave.wBitsPerSample != 8 && wave.wBitsPerSample != 16) return DSERR_BADFORMAT;
  if (wave.nSamplesPerSec < DSBFREQUENCY_MIN || wave.nSamplesPerSec > DSBFREQUENCY_MAX) {
    return DSERR_BADFORMAT;
  }
  // The two derived fields must agree with the basic ones. For 16-bit stereo at 22050 Hz, block is
  // 2 * 2 = 4 and nAvgBytesPerSec has to be 88200.
  const DWORD block = wave.nChannels * (wave.wBitsPerSample / 8u);
  if (wave.nBlockAlign != block || wave.nAvgBytesPerSec != wave.nSamplesPerSec * block) {
    return DSERR_BADFORMAT;
  }
  return DS_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Device

HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer) {
  // A nonzero result from the backend's Fault becomes the call's own result, before any argument
  // is looked at or written.
  if (HRESULT fault = CurrentBackend().Fault("DirectSoundCreate"); fault != 0) return fault;
  if (out == nullptr || outer != nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  // Only the default device exists.
  if (guid != nullptr) return DSERR_NODRIVER;
  if (g_device != nullptr) {
    // One output, one device: a second create shares it.
    g_device->Acquire();
    *out = g_device;
    return DS_OK;
  }

  AudioFormat format{0, 0};
  if (!CurrentBackend().OpenAudio(&TheMixer(), &format)) return DSERR_NODRIVER;
  // The output is already open here, so refusing its format also has to close it. g_device stays
  // null and a later create starts afresh.
  if (!ValidDeviceFormat(format)) {
    CurrentBackend().CloseAudio();
    return DSERR_NODRIVER;
  }
  {
    // The output was opened with the mixer before the mixer knew the format, so the format is set
    // under the audio lock.
    AudioLock lock;
    TheMixer().SetDeviceFormat(format);
  }
  g_device = new (std::nothrow) SoundDevice(format);
  if (g_device == nullptr) {
    CurrentBackend().CloseAudio();
    TheMixer().SetDeviceFormat({0, 0});
    return DSERR_OUTOFMEMORY;
  }
  *out = g_device;
  return DS_OK;
}

bool SoundOutputIsSilent() {
  return g_device != nullptr && g_device->format().silent;
}

SoundDevice* CurrentSoundDevice() {
  return g_device;
}

// Marks the buffers of the open device only; without a device there is nothing to do. Each buffer
// then stays lost until its own Restore.
void MarkSoundBuffersLost() {
  if (g_device == nullptr) return;
  for (SoundBuffer* buffer : g_device->buffers()) buffer->MarkLost();
}

HRESULT SoundDevice::SetCooperativeLevel(HWND window, DWORD level) {
  if (HRESULT fault = CurrentBackend().Fault("DirectSound.SetCooperativeLevel"); fault != 0) {
    return fault;
  }
  if (window == nullptr || !IsLiveWindow(window)) return DSERR_INVALIDPARAM;
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  // The level is only recorded here; no buffer or mixer state changes with it.
  level_ = level;
  return DS_OK;
}

HRESULT SoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                       void* outer) {
  if (HRESULT fault = CurrentBackend().Fault("CreateSoundBuffer"); fault != 0) return fault;
  if (out == nullptr) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (desc == nullptr || desc->dwSize != kBufferDescSize || outer != nullptr) {
    return DSERR_INVALIDPARAM;
  }
  // There is no primary buffer to hand out: the mixer owns the output.
  if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) return DSERR_UNSUPPORTED;
  if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
  const WAVEFORMATEX& wave = *desc->lpwfxFormat;
  if (HRESULT result = CheckWaveFormat(wave); result != DS_OK) return result;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) {
    return DSERR_INVALIDPARAM;
  }

  const PcmFormat format{static_cast<int>(wave.nSamplesPerSec), wave.nChannels,
                         wave.wBitsPerSample};
  // Whole frames only: 1003 bytes of 4-byte frames count as 250, and the 3 bytes left over play no
  // part in the length.
  const int64_t sourceFrames = desc->dwBufferBytes / wave.nBlockAlign;
  const int64_t deviceFrames = DeviceFramesFor(sourceFrames, format.rate, format_.rate);
  // The factor 2 is the size of an int16_t sample, so 100000 stereo device frames need 400000
  // bytes. The limit is checked before anything is allocated.
  if (deviceFrames * format_.channels * 2 > kMaxConvertedBytes) return DSERR_OUTOFMEMORY;

  std::shared_ptr<SampleStore> store;
  // Everything that can throw happens before the buffer exists. The two reserve calls make room
  // for the push_back in the SoundBuffer constructor and the one below, so neither can fail
  // halfway and leave a buffer in one list but not the other.
  try {
    store = std::make_shared<SampleStore>();
    store->memory.reset(new uint8_t[desc->dwBufferBytes]());
    store->bytes = desc->dwBufferBytes;
    store->converted = std::make_shared<const std::vector<int16_t>>(
        static_cast<size_t>(deviceFrames * format_.channels), int16_t{0});
    store->users.reserve(1);
    buffers_.reserve(buffers_.size() + 1);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  SoundBuffer* buffer =
      new (std::nothrow) SoundBuffer(this, desc->dwFlags, format, std::move(store));
  if (buffer == nullptr) return DSERR_OUTOFMEMORY;
  buffers_.push_back(buffer);
  *out = buffer;
  return DS_OK;
}

HRESULT SoundDevice::DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                          IDirectSoundBuffer** duplicate) {
  if (duplicate == nullptr) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  // The pointer is only compared, never followed, until it is found in this device's list. That
  // refuses buffers of another device, and the list entry gives the SoundBuffer pointer without a
  // cast.
  auto found = std::find(buffers_.begin(), buffers_.end(), original);
  if (original == nullptr || found == buffers_.end()) return DSERR_INVALIDPARAM;
  SoundBuffer* source = *found;
  try {
    buffers_.reserve(buffers_.size() + 1);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  SoundBuffer* copy = source->Duplicate();
  if (copy == nullptr) return DSERR_OUTOFMEMORY;
  buffers_.push_back(copy);
  *duplicate = copy;
  return DS_OK;
}

// Takes the buffer off the list without destroying it; SoundBuffer::Release does that next.
void SoundDevice::Forget(SoundBuffer* buffer) {
  buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
}

// The last release destroys the remaining buffers whatever their own reference counts, so no
// buffer pointer may be used after it. The output is closed first, and the mixer's format is
// cleared only once every voice is detached.
uint32_t SoundDevice::Release() {
  if (--references_ > 0) return references_;
  CurrentBackend().CloseAudio();
  std::vector<SoundBuffer*> buffers;
  buffers.swap(buffers_);
  for (SoundBuffer* buffer : buffers) buffer->Destroy();
  {
    AudioLock lock;
    TheMixer().SetDeviceFormat({0, 0});
  }
  if (g_device == this) g_device = nullptr;
  delete this;
  return 0;
}

// ---------------------------------------------------------------------------
// Buffers

SoundBuffer::SoundBuffer(SoundDevice* device, DWORD flags, PcmFormat format,
                         std::shared_ptr<SampleStore> store)
    : device_(device),
      flags_(flags),
      format_(format),
      bytes_(store->bytes),
      blockAlign_(static_cast<DWORD>(format.channels * (format.bits / 8))),
      store_(std::move(store)),
      memory_(store_->memory.get()) {
  store_->users.push_back(this);  // room is made by the caller (see Duplicate)
  // The voice gets its samples and length before it is attached, all under one lock, so the mixer
  // never sees it half set up.
  AudioLock lock;
  voice_.samples = store_->converted;
  // The samples are interleaved, so 2000 of them on a stereo device make 1000 frames.
  voice_.frames = static_cast<int64_t>(voice_.samples->size()) / device->format().channels;
  TheMixer().Attach(&voice_);
}

// The copy shares the sample store, so data written through either buffer is heard from both,
// while each has its own voice and cursor. The reserve keeps the constructor's push_back from
// throwing.
SoundBuffer* SoundBuffer::Duplicate() {
  try {
    store_->users.reserve(store_->users.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  SoundBuffer* copy = new (std::nothrow) SoundBuffer(device_, flags_, format_, store_);
  if (copy == nullptr) return nullptr;
  // The lost state belongs to each buffer, so a copy of a lost buffer needs its own Restore.
  copy->lost_ = lost_;
  return copy;
}

SoundBuffer::~SoundBuffer() = default;

// Rounds down: source frame 100 at 44100 Hz on a 48000 Hz device is 4800000 / 44100, device frame
// 108.
int64_t SoundBuffer::DeviceFrameOf(int64_t sourceFrame) const {
  return sourceFrame * device_->format().rate / format_.rate;
}

// Converts the whole buffer into a new vector without holding the audio lock. The mixer keeps the
// old samples until Publish swaps them, so a long conversion does not hold it up.
void SoundBuffer::Refresh() {
  DeviceSamples fresh;
  try {
    auto converted = std::make_shared<std::vector<int16_t>>();
    // A conversion that fails (out of memory) leaves the buffer silent.
    ConvertToDevice(memory_, bytes_, format_, device_->format(), converted.get());
    fresh = std::move(converted);
  } catch (const std::bad_alloc&) {
    fresh = nullptr;
  }
  Publish(std::move(fresh));
}

void SoundBuffer::Publish(DeviceSamples fresh) {
  // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock goes
  // first.
  DeviceSamples old = store_->converted;
  AudioLock lock;
  store_->converted = fresh;
  const int64_t frames =
      fresh == nullptr ? 0 : static_cast<int64_t>(fresh->size()) / device_->format().channels;
  // Every buffer on the store must switch together, or a duplicate would go on playing the old
  // data. Cursors are kept unless they lie past the new end; then the cursor and both anchors
  // return to zero together, so the reported position stays consistent.
  for (SoundBuffer* user : store_->users) {
    Voice& voice = user->voice_;
    voice.samples = fresh;
    voice.frames = frames;
    if (voice.cursor > voice.frames) {
      voice.cursor = 0;
      voice.anchorCursor = 0;
      voice.anchorSource = 0;
    }
  }
  // `old` still holds the old copy; it is freed after the lock is let go.
}

void SoundBuffer::ApplyGains() {
  float left = 0.0f, right = 0.0f;
  GainsOfVolumePan(volume_, pan_, &left, &right);
  // A mono device has one gain: the volume's.
  if (device_->format().channels == 1) left = right = GainOfAttenuation(volume_);
  // The gains are worked out before locking and stored as a pair, so the mixer cannot pick up a
  // new left gain with an old right one.
  AudioLock lock;
  voice_.gainLeft = left;
  voice_.gainRight = right;
}

HRESULT SoundBuffer::GetCaps(DSBCAPS* caps) {
  if (HRESULT fault = CurrentBackend().Fault("GetCaps"); fault != 0) return fault;
  if (caps == nullptr || caps->dwSize != kBufferCapsSize) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = bytes_;
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1, void** region2,
                          DWORD* bytes2, DWORD flags) {
  if (HRESULT fault = CurrentBackend().Fault("SoundBuffer.Lock"); fault != 0) return fault;
  if (lost_) return DSERR_BUFFERLOST;
  if (region1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  if ((flags & ~(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER)) != 0) return DSERR_INVALIDPARAM;
  if (locked_) return DSERR_INVALIDCALL;
  // The caller's offset is replaced by the current position. DSBLOCK_ENTIREBUFFER is handled
  // afterwards and so wins when both flags are set.
  if ((flags & DSBLOCK_FROMWRITECURSOR) != 0) {
    DWORD play = 0;
    GetCurrentPosition(&play, &offset);
  }
  if ((flags & DSBLOCK_ENTIREBUFFER) != 0) {
    offset = 0;
    bytes = bytes_;
  }
  if (offset >= bytes_ || bytes == 0 || bytes > bytes_) return DSERR_INVALIDPARAM;
  // A range past the end wraps to the start. With a 1000-byte buffer, offset 800 and 300 bytes,
  // the first region is 200 bytes at 800 and the second 100 bytes at 0. The second pair of
  // pointers may be null only when nothing wraps.
  const DWORD first = std::min(bytes, bytes_ - offset);
  const DWORD second = bytes - first;
  if (second > 0 && (region2 == nullptr || bytes2 == nullptr)) return DSERR_INVALIDPARAM;

  // The regions are remembered so that Unlock can check what it is handed. Only one lock may be
  // open on a buffer at a time.
  locked_ = true;
  lockedRegion1_ = memory_ + offset;
  lockedBytes1_ = first;
  lockedRegion2_ = second > 0 ? memory_ : nullptr;
  lockedBytes2_ = second;
  *region1 = lockedRegion1_;
  *bytes1 = lockedBytes1_;
  if (region2 != nullptr) *region2 = lockedRegion2_;
  if (bytes2 != nullptr) *bytes2 = lockedBytes2_;
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) {
  if (!locked_) return DSERR_INVALIDCALL;
  // The caller may report fewer bytes than it locked, but not more. A refused call leaves the lock
  // open, so it can be repeated with the right arguments.
  if (region1 != lockedRegion1_ || bytes1 > lockedBytes1_) return DSERR_INVALIDPARAM;
  if (region2 != nullptr && (region2 != lockedRegion2_ || bytes2 > lockedBytes2_)) {
    return DSERR_INVALIDPARAM;
  }
  locked_ = false;
  lockedRegion1_ = lockedRegion2_ = nullptr;
  lockedBytes1_ = lockedBytes2_ = 0;
  // The written bytes are not heard until this conversion, which covers the whole buffer however
  // little was changed.
  Refresh();
  return DS_OK;
}

HRESULT SoundBuffer::Restore() {
  if (HRESULT fault = CurrentBackend().Fault("SoundBuffer.Restore"); fault != 0) return fault;
  if (!lost_) return DS_OK;
  // The memory comes back, its contents do not.
  std::memset(memory_, 0, bytes_);
  // A lock taken before the loss ends here, so a late Unlock for it gets DSERR_INVALIDCALL.
  locked_ = false;
  lockedRegion1_ = lockedRegion2_ = nullptr;
  lockedBytes1_ = lockedBytes2_ = 0;
  // The device-format copy becomes silence of the same length.
  const DeviceSamples& now = store_->converted;
  DeviceSamples silence;
  try {
    // If this allocation fails, silence stays null and Publish gives the voices zero frames;
    // Restore still succeeds.
    if (now != nullptr) silence = std::make_shared<const std::vector<int16_t>>(now->size(), 0);
  } catch (const std::bad_alloc&) {
  }
  Publish(std::move(silence));
  lost_ = false;
  return DS_OK;
}

// Stops the voice and sets the flag; the memory is left alone until Restore clears it. Until then
// Play and Lock return DSERR_BUFFERLOST.
void SoundBuffer::MarkLost() {
  AudioLock lock;
  voice_.playing = false;
  lost_ = true;
}

void SoundBuffer::Destroy() {
  {
    // The voice is a member of this object, so it must leave the mixer before the delete. The
    // store itself goes when its last owner does.
    AudioLock lock;
    TheMixer().Detach(&voice_);
    std::vector<SoundBuffer*>& users = store_->users;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
  }
  delete this;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  int64_t source = 0;
  {
    AudioLock lock;
    // Counts from the last set position instead of converting the whole cursor. At 22050 Hz on a
    // 44100 Hz device, with anchor source 100, anchor cursor 200 and cursor 300, the source frame
    // is 100 + 100 / 2 = 150.
    source = voice_.anchorSource +
             (voice_.cursor - voice_.anchorCursor) * format_.rate / device_->format().rate;
  }
  // A cursor at the very end is reported as the last frame, so the position always lies inside the
  // buffer.
  const int64_t lastFrame = bytes_ / blockAlign_ - 1;
  source = std::clamp<int64_t>(source, 0, lastFrame);
  const DWORD position = static_cast<DWORD>(source * blockAlign_);
  if (play != nullptr) *play = position;
  if (write != nullptr) *write = position;
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  if (position >= bytes_) return DSERR_INVALIDPARAM;
  // A position inside a frame is rounded down to its start: byte 403 with 4-byte frames is frame
  // 100.
  const int64_t source = position / blockAlign_;
  AudioLock lock;
  voice_.cursor = DeviceFrameOf(source);
  // The anchors make a position read back exactly. Frame 100 at 44100 Hz becomes device frame 108
  // at 48000 Hz, which would convert back to 99.
  voice_.anchorSource = source;
  voice_.anchorCursor = voice_.cursor;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  AudioLock lock;
  DWORD bits = 0;
  if (voice_.playing) bits |= DSBSTATUS_PLAYING;
  // Looping is reported only while playing, since Stop leaves the voice's looping flag as it was.
  if (voice_.playing && voice_.looping) bits |= DSBSTATUS_LOOPING;
  if (lost_) bits |= DSBSTATUS_BUFFERLOST;
  *status = bits;
  return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  // Volume can be changed only on a buffer created with the matching control flag; SetPan has the
  // same rule for its own flag.
  if ((flags_ & DSBCAPS_CTRLVOLUME) == 0) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  volume_ = volume;
  ApplyGains();
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  if ((flags_ & DSBCAPS_CTRLPAN) == 0) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  pan_ = pan;
  ApplyGains();
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0 || priority != 0 || (flags & ~DSBPLAY_LOOPING) != 0) {
    return DSERR_INVALIDPARAM;
  }
  if (lost_) return DSERR_BUFFERLOST;
  AudioLock lock;
  // The cursor is not touched, so playback goes on from wherever Stop or SetCurrentPosition left
  // it. On a buffer already playing, only the looping choice changes.
  voice_.playing = true;
  voice_.looping = (flags & DSBPLAY_LOOPING) != 0;
  CurrentBackend().AudioActive();
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  AudioLock lock;
  voice_.playing = false;
  return DS_OK;
}

uint32_t SoundBuffer::Release() {
  if (--references_ > 0) return references_;
  // Must come before Destroy, which deletes the object: an entry left in the device's list would
  // be destroyed a second time by the device's last release.
  device_->Forget(this);
  Destroy();
  return 0;
}

}  // namespace platform
