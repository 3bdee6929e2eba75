// Sound playback through Zorvo's registry: every sound gets a buffer of the
// shared format the first time it is played or rewound, and is refilled from
// its samples whenever they changed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/mixer.h"
#include "sound/sound_x.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Entries added to the registry's lists whenever they are full.
constexpr int32_t kListGrowth = 10;
// How often a lost buffer is restored before the lock is given up.
constexpr int kLockRetries = 10;

// The buffer made for `sound`, or null when it has none (no index yet, or its
// creation failed).
IDirectSoundBuffer* BufferOf(const WinDX& dx, const SoundX& sound) {
  if (sound.bufferIndex < 0 || sound.bufferIndex >= dx.sounds.soundCount) return nullptr;
  return dx.sounds.bufferList[sound.bufferIndex];
}

// A DirectSound-unit value from a float: truncated toward zero, with values
// beyond the 32-bit range (and NaN) moved to a value the buffer refuses.
LONG ToUnits(double value) {
  if (std::isnan(value) || value <= static_cast<double>(std::numeric_limits<LONG>::min())) {
    return std::numeric_limits<LONG>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<LONG>::max())) {
    return std::numeric_limits<LONG>::max();
  }
  return static_cast<LONG>(value);
}

// Bytes one sample of `bits` takes in a sound's data.
int SampleBytes(int bits) {
  if (bits <= 8) return 1;
  if (bits <= 16) return 2;
  return (bits + 7) / 8;
}

// The format a buffer holding `sound` would have on its own: 8-bit samples
// stay 8-bit, wider ones become 16-bit, more than two channels become two.
// False when no buffer can hold the sound (no channels, a width outside 8 to
// 32 bits, a rate a buffer cannot play); `format` then holds its own fields.
struct BufferFormat {
  int32_t channels, bits, rate;
};
bool BufferFormatOf(const SoundX& sound, BufferFormat& format) {
  format = {sound.channels, sound.bits, sound.rate};
  if (sound.channels == 0 || sound.bits < 8 || sound.bits > 32 || sound.rate < SoundX::kMinRate ||
      sound.rate > SoundX::kMaxRate) {
    return false;
  }
  format.channels = std::min<int32_t>(sound.channels, 2);
  format.bits = sound.bits == 8 ? 8 : 16;
  return true;
}

// Sample `index` of `sound` as a signed 16-bit value: unsigned 8-bit samples
// are centred on 0, wider samples give their two most significant bytes.
int32_t SampleAt(const SoundX& sound, int sampleBytes, int64_t index) {
  const uint8_t* p = sound.data + index * sampleBytes;
  if (sampleBytes == 1) return (static_cast<int32_t>(p[0]) - 128) * 256;
  const uint8_t low = p[sampleBytes - 2];
  const uint8_t high = p[sampleBytes - 1];
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

// Writes the samples of `sound` into `out`, laid out as `frames` frames of the
// buffer format (`channels`, `bits`). The sound's samples go in unchanged when
// the formats match; otherwise each is converted: a mono sound is copied to
// both channels, and with more channels than the buffer has, buffer channel c
// is the average of the sound's channels c, c + n, c + 2n... (n the buffer's
// channels: all of them for a mono buffer, the even and the odd ones for a
// stereo one); widths are rescaled. At most the sound's own frames are
// copied, never more than its data holds; the rest of `out` is silence.
void CopySamples(const SoundX& sound, int channels, int bits, int64_t frames,
                 std::vector<uint8_t>& out) {
  const int outBytes = bits / 8;  // 1 or 2: a buffer holds 8- or 16-bit samples
  const int silence = bits == 8 ? 128 : 0;
  std::fill(out.begin(), out.end(), static_cast<uint8_t>(silence));
  if (sound.data == nullptr || sound.channels == 0 || sound.bits < 8 || outBytes < 1) return;

  const int inBytes = SampleBytes(sound.bits);
  const int64_t inFrameBytes = static_cast<int64_t>(sound.channels) * inBytes;
  int64_t count = std::min<int64_t>(frames, sound.frames);
  count = std::min<int64_t>(count, sound.dataBytes / inFrameBytes);
  if (count <= 0) return;

  if (sound.channels == channels && inBytes == outBytes) {
    std::memcpy(out.data(), sound.data, static_cast<size_t>(count * inFrameBytes));
    return;
  }
  uint8_t* dst = out.data();
  for (int64_t frame = 0; frame < count; ++frame) {
    const int64_t first = frame * sound.channels;
    for (int c = 0; c < channels; ++c) {
      int32_t value;
      if (sound.channels > channels) {
        int64_t sum = 0;
        int count = 0;
        for (int s = c; s < sound.channels; s += channels, ++count) {
          sum += SampleAt(sound, inBytes, first + s);
        }
        value = static_cast<int32_t>(sum / count);
      } else {
        value = SampleAt(sound, inBytes, first + std::min<int>(c, sound.channels - 1));
      }
      if (outBytes == 1) {
        *dst++ = static_cast<uint8_t>((value >> 8) + 128);
      } else {
        const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(value));
        *dst++ = static_cast<uint8_t>(v & 0xFF);
        *dst++ = static_cast<uint8_t>(v >> 8);
      }
    }
  }
}

// The frames `sound` takes in the shared format: its own frames at the shared
// rate. A sound whose rate no buffer plays is not resampled.
bool Resampled(const SoundX& sound, const SoundRegistry& r) {
  return sound.rate != r.rate && sound.rate >= SoundX::kMinRate && sound.rate <= SoundX::kMaxRate;
}
// A short sound taken down to a much lower rate can come to fewer bytes than
// the smallest buffer (a 23 ms sound at 114 Hz is two frames): it is given
// the smallest buffer, its frames followed by silence, rather than none.
int64_t SharedFrames(const SoundX& sound, const SoundRegistry& r) {
  if (!Resampled(sound, r)) return sound.frames;
  const int64_t frames = DeviceFramesFor(sound.frames, sound.rate, r.rate);
  const int64_t block = int64_t{r.channels} * (r.bits / 8);
  if (sound.frames <= 0 || block <= 0) return frames;
  constexpr int64_t kSmallestBufferBytes = 4;  // the smallest buffer the device makes
  return std::max<int64_t>(frames, (kSmallestBufferBytes + block - 1) / block);
}

// Like CopySamples, for a sound of another rate: its samples in the shared
// channels at 16 bits, resampled to the shared rate by the converter the
// device output uses, then cut to the shared width. False when memory for the
// conversion runs out (`out` is then silence).
bool CopyResampled(const SoundX& sound, const SoundRegistry& r, int64_t frames,
                   std::vector<uint8_t>& out) {
  const int silence = r.bits == 8 ? 128 : 0;
  std::fill(out.begin(), out.end(), static_cast<uint8_t>(silence));
  std::vector<uint8_t> own;
  std::vector<int16_t> resampled;
  try {
    own.resize(static_cast<size_t>(std::max<int32_t>(sound.frames, 0)) * r.channels * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  CopySamples(sound, r.channels, 16, sound.frames, own);
  const PcmFormat from{sound.rate, r.channels, 16};
  if (!ConvertToDevice(own.data(), own.size(), from, AudioFormat{r.rate, r.channels}, &resampled)) {
    return false;
  }
  const int64_t count =
      std::min<int64_t>(frames, static_cast<int64_t>(resampled.size()) / r.channels);
  const size_t values = static_cast<size_t>(count) * r.channels;
  if (r.bits == 16) {
    std::memcpy(out.data(), resampled.data(), values * 2);
  } else {
    for (size_t i = 0; i < values; ++i) {
      out[i] = static_cast<uint8_t>((resampled[i] >> 8) + 128);
    }
  }
  return true;
}

// Words of a format for the debug log: "22050 Hz, mono, 8 bits".
std::string Describe(int32_t rate, int32_t channels, int32_t bits) {
  std::string out = std::to_string(rate) + " Hz, ";
  out += channels == 1 ? "mono" : channels == 2 ? "stereo" : std::to_string(channels) + " channels";
  return out + ", " + std::to_string(bits) + " bits";
}

// Creates the buffer of registry entry `index` in the shared format, sized
// for its sound's frames; the platform's result (null entry on failure).
HRESULT CreateBuffer(WinDX& dx, int32_t index) {
  SoundRegistry& r = dx.sounds;
  r.bufferList[index] = nullptr;
  // No sound has set the shared format yet: there is no format to ask for.
  if (r.bits == 0 || dx.directSound == nullptr) return DSERR_NODRIVER;
  const SoundX& sound = *r.soundList[index];
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<uint16_t>(r.channels);
  format.nSamplesPerSec = static_cast<DWORD>(r.rate);
  format.wBitsPerSample = static_cast<uint16_t>(r.bits);
  format.nBlockAlign = static_cast<uint16_t>(r.channels * (r.bits / 8));
  format.nAvgBytesPerSec = static_cast<DWORD>(r.rate) * format.nBlockAlign;
  format.cbSize = 0;
  DSBUFFERDESC desc{};
  desc.dwSize = kBufferDescSize;
  desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  // A size beyond what a DWORD holds is one no buffer can have: the create
  // call refuses it.
  const int64_t bytes = SharedFrames(sound, r) * format.nBlockAlign;
  desc.dwBufferBytes = bytes < 0 || bytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
  desc.lpwfxFormat = &format;
  const HRESULT result = dx.directSound->CreateSoundBuffer(&desc, &r.bufferList[index], nullptr);
  if (result < 0) r.bufferList[index] = nullptr;
  return result;
}

// Volume 0..1 and pan -1..1 as the buffer takes them (hundredths of a decibel).
void SetVolumePan(IDirectSoundBuffer* buffer, float volume, float pan) {
  buffer->SetVolume(ToUnits(static_cast<double>(volume * 5000.0f - 5000.0f)));
  buffer->SetPan(ToUnits(static_cast<double>(pan * 10000.0f)));
}

bool IsPlaying(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  return buffer->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry

int32_t WinDX::AddBuffer(SoundX& sound) {
  SoundRegistry& r = sounds;
  if (r.soundCount == r.soundCapacity) {
    const int32_t capacity = r.soundCapacity + kListGrowth;
    SoundX** soundList = new (std::nothrow) SoundX*[capacity]();
    IDirectSoundBuffer** bufferList = new (std::nothrow) IDirectSoundBuffer*[capacity]();
    if (soundList == nullptr || bufferList == nullptr) {
      delete[] soundList;
      delete[] bufferList;
      ReportFault(SOUNDCREATE_FAILED, nullptr, DSERR_OUTOFMEMORY);
      return -1;
    }
    for (int32_t i = 0; i < r.soundCount; ++i) {
      soundList[i] = r.soundList[i];
      bufferList[i] = r.bufferList[i];
    }
    delete[] r.soundList;
    delete[] r.bufferList;
    r.soundList = soundList;
    r.bufferList = bufferList;
    r.soundCapacity = capacity;
  }

  const int32_t index = r.soundCount;
  r.soundList[index] = &sound;
  r.bufferList[index] = nullptr;
  r.soundCount = index + 1;
  // The first sound that a buffer can hold sets the shared format, always
  // one a buffer can have. A later sound of another rate, channel count or
  // width (as it would be buffered on its own, so a 24-bit sound in a 16-bit
  // registry is none) is converted into it when its buffer is filled, with a
  // line in the debug log; only a sound no buffer can hold is a mismatch. A
  // sound no buffer can hold sets nothing.
  BufferFormat own;
  const bool bufferable = BufferFormatOf(sound, own);
  if (r.bits == 0 || index == 0) {
    if (bufferable) {
      r.channels = own.channels;
      r.bits = own.bits;
      r.rate = own.rate;
    }
  } else if (!bufferable) {
    ReportFault(SOUNDMATCH_FAILED, nullptr, DS_OK);
  } else if (own.channels != r.channels || own.bits != r.bits || own.rate != r.rate) {
    const std::string line = "Zorvo: sound " + std::to_string(index) + " (" +
                             Describe(sound.rate, sound.channels, sound.bits) +
                             ") plays converted to the shared format (" +
                             Describe(r.rate, r.channels, r.bits) + ").\n";
    debugLog.Write(line.c_str());
  }
  // Without a shared format or a device no buffer was asked for: no call failed.
  const bool asked = r.bits != 0 && directSound != nullptr;
  const HRESULT created = CreateBuffer(*this, index);
  if (created < 0) ReportFault(SOUNDCREATE_FAILED, asked ? "CreateSoundBuffer" : nullptr, created);
  return index;
}

void WinDX::FillBuffer(SoundX& sound) {
  if (sound.bufferIndex == -1) {
    sound.bufferIndex = AddBuffer(sound);
  } else if (BufferOf(*this, sound) == nullptr && sound.bufferIndex < sounds.soundCount &&
             sounds.soundList[sound.bufferIndex] == &sound) {
    // Its creation failed before and was reported then: ask again, in the
    // same entry, and say nothing when it fails once more.
    CreateBuffer(*this, sound.bufferIndex);
  }
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return;  // still to be filled: the next play tries again

  const int32_t block = sounds.channels * (sounds.bits / 8);
  DSBCAPS caps{};
  caps.dwSize = kBufferCapsSize;
  // Without the capabilities the buffer's length is unknown: it is not
  // compared, and the lock asks for the whole buffer, whatever its size.
  DWORD lockFlags = 0;
  const HRESULT capsResult = buffer->GetCaps(&caps);
  if (capsResult != DS_OK) {
    ReportFault(SOUNDCAPS_FAILED, "SoundBuffer.GetCaps", capsResult);
    lockFlags = DSBLOCK_ENTIREBUFFER;
  } else {
    const int64_t bufferFrames = block > 0 ? caps.dwBufferBytes / block : 0;
    if (bufferFrames != SharedFrames(sound, sounds)) {
      ReportFault(SOUNDBUFLEN_FAILED, nullptr, DS_OK);
    }
  }

  void* region1 = nullptr;
  void* region2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  auto lock = [&] {
    return buffer->Lock(0, caps.dwBufferBytes, &region1, &bytes1, &region2, &bytes2, lockFlags);
  };
  HRESULT result = lock();
  for (int retries = 0; result == DSERR_BUFFERLOST && retries < kLockRetries; ++retries) {
    buffer->Restore();
    result = lock();
  }

  if (result != DS_OK) {
    int code = status;  // other results keep the status
    if (result == DSERR_BUFFERLOST) {
      code = SOUNDLOST_FAIL;
    } else if (result == DSERR_INVALIDCALL) {
      code = SOUNDINVALID_FAIL;
    } else if (result == DSERR_INVALIDPARAM) {
      code = SOUNDPARAM_FAIL;
    } else if (result == DSERR_PRIOLEVELNEEDED) {
      code = SOUNDPRIORITY_FAIL;
    }
    ReportFault(code, "SoundBuffer.Lock", result);
    return;  // nothing was written: the next play fills the buffer
  }

  // The locked regions, taken as one run of bytes; only whole frames of the
  // shared format are written.
  const int64_t lockedBytes = static_cast<int64_t>(bytes1) + (region2 != nullptr ? bytes2 : 0);
  const int64_t frames = block > 0 ? lockedBytes / block : 0;
  std::vector<uint8_t> samples;
  bool copied = false;
  try {
    samples.resize(static_cast<size_t>(lockedBytes));
    copied = true;
  } catch (const std::bad_alloc&) {
  }
  if (copied && Resampled(sound, sounds)) {
    copied = CopyResampled(sound, sounds, frames, samples);
  } else if (copied) {
    CopySamples(sound, sounds.channels, sounds.bits, frames, samples);
  }
  if (copied) {
    std::memcpy(region1, samples.data(), bytes1);
    if (region2 != nullptr && bytes2 > 0) std::memcpy(region2, samples.data() + bytes1, bytes2);
  }
  buffer->Unlock(region1, bytes1, region2, bytes2);
  // Without memory for the conversion nothing was written either.
  if (copied) sound.needsFill = 0;
}

// ---------------------------------------------------------------------------
// Play, rewind, stop

HRESULT WinDX::Play(SoundX& sound, int resume) {
  if (sound.NeedsFill()) FillBuffer(sound);
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return DSERR_INVALIDCALL;
  if (resume == 0) buffer->SetCurrentPosition(0);
  return buffer->Play(0, 0, 0);
}

HRESULT WinDX::PlayVolumePan(SoundX& sound, int resume, float volume, float pan) {
  if (sound.NeedsFill()) FillBuffer(sound);
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return DSERR_INVALIDCALL;
  if (resume == 0) buffer->SetCurrentPosition(0);
  SetVolumePan(buffer, volume, pan);
  return buffer->Play(0, 0, 0);
}

HRESULT WinDX::PlayLooping(SoundX& sound, float volume, float pan) {
  if (sound.NeedsFill()) FillBuffer(sound);
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return DSERR_INVALIDCALL;
  buffer->SetCurrentPosition(0);
  SetVolumePan(buffer, volume, pan);
  return buffer->Play(0, 0, DSBPLAY_LOOPING);
}

WinDX::SoundVoices* WinDX::VoicesOf(const SoundX& sound) {
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return nullptr;
  const size_t index = static_cast<size_t>(sound.bufferIndex);
  try {
    if (soundVoices.size() <= index) soundVoices.resize(index + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  SoundVoices& v = soundVoices[index];
  if (v.original != buffer) {
    // A new buffer in this entry: the voices of the old one are forgotten
    // here (the device still owns them and frees them with itself).
    v = SoundVoices{};
    v.original = buffer;
    v.voices[0] = buffer;
  }
  return &v;
}

HRESULT WinDX::PlayOverlapping(SoundX& sound, float volume, float pan) {
  if (sound.NeedsFill()) FillBuffer(sound);
  SoundVoices* v = VoicesOf(sound);
  if (v == nullptr) return DSERR_INVALIDCALL;
  // The first voice that is silent, made when it does not exist yet; when
  // every voice plays, the one started longest ago.
  int chosen = -1;
  for (int i = 0; i < kSoundVoices && chosen < 0; ++i) {
    if (v->voices[i] == nullptr && directSound != nullptr &&
        directSound->DuplicateSoundBuffer(v->original, &v->voices[i]) != DS_OK) {
      v->voices[i] = nullptr;
    }
    if (v->voices[i] != nullptr && !IsPlaying(v->voices[i])) chosen = i;
  }
  if (chosen < 0) {
    chosen = 0;
    for (int i = 1; i < kSoundVoices; ++i) {
      if (v->voices[i] != nullptr && v->started[i] < v->started[chosen]) chosen = i;
    }
  }
  IDirectSoundBuffer* buffer = v->voices[chosen];
  buffer->Stop();
  buffer->SetCurrentPosition(0);
  SetVolumePan(buffer, volume, pan);
  v->started[chosen] = ++voiceStarts;
  return buffer->Play(0, 0, 0);
}

HRESULT WinDX::Rewind(SoundX& sound) {
  if (sound.NeedsFill()) FillBuffer(sound);
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return DSERR_INVALIDCALL;
  return buffer->SetCurrentPosition(0);
}

void WinDX::Stop(SoundX& sound) {
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return;
  buffer->Stop();
  const size_t index = static_cast<size_t>(sound.bufferIndex);
  if (index < soundVoices.size() && soundVoices[index].original == buffer) {
    for (IDirectSoundBuffer* voice : soundVoices[index].voices) {
      if (voice != nullptr) voice->Stop();
    }
  }
}
