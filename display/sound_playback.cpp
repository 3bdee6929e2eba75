// Sound playback through Zorvo's registry: every sound gets a buffer of the
// shared format the first time it is played or rewound, and is refilled from
// its samples whenever they changed.
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "display/windx.h"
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
// the formats match; otherwise each is converted: channels are duplicated
// (mono to stereo) or averaged (stereo to mono), widths are rescaled. At most
// the sound's own frames are copied, never more than its data holds; the rest
// of `out` is silence.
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
      if (channels == 1) {
        int64_t sum = 0;
        for (int s = 0; s < sound.channels; ++s) sum += SampleAt(sound, inBytes, first + s);
        value = static_cast<int32_t>(sum / sound.channels);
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
      SetError(SOUNDCREATE_FAILED);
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
  if (index == 0) {
    r.channels = sound.channels;
    r.bits = sound.bits;
    r.rate = sound.rate;
  } else {
    if (sound.channels != r.channels) SetError(SOUNDMATCH_FAILED);
    if (sound.bits != r.bits) SetError(SOUNDMATCH_FAILED);
    if (sound.rate != r.rate) SetError(SOUNDMATCH_FAILED);
  }

  r.bufferList[index] = nullptr;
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
  const int64_t bytes = static_cast<int64_t>(sound.frames) * format.nBlockAlign;
  desc.dwBufferBytes = bytes < 0 || bytes > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
  desc.lpwfxFormat = &format;

  HRESULT result = DSERR_NODRIVER;  // no sound device: nothing can be created
  if (directSound != nullptr) {
    result = directSound->CreateSoundBuffer(&desc, &r.bufferList[index], nullptr);
  }
  if (result < 0) {
    r.bufferList[index] = nullptr;
    SetError(SOUNDCREATE_FAILED);
  }
  r.soundCount = index + 1;
  return index;
}

void WinDX::FillBuffer(SoundX& sound) {
  if (sound.bufferIndex == -1) sound.bufferIndex = AddBuffer(sound);
  IDirectSoundBuffer* buffer = BufferOf(*this, sound);
  if (buffer == nullptr) return;

  const int32_t block = sounds.channels * (sounds.bits / 8);
  DSBCAPS caps{};
  caps.dwSize = kBufferCapsSize;
  // Without the capabilities the buffer's length is unknown: it is not
  // compared, and the lock asks for the whole buffer, whatever its size.
  DWORD lockFlags = 0;
  if (buffer->GetCaps(&caps) != DS_OK) {
    SetError(SOUNDCAPS_FAILED);
    lockFlags = DSBLOCK_ENTIREBUFFER;
  } else {
    const int64_t bufferFrames = block > 0 ? caps.dwBufferBytes / block : 0;
    if (bufferFrames != sound.frames) SetError(SOUNDBUFLEN_FAILED);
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
    if (result == DSERR_BUFFERLOST) {
      status = SOUNDLOST_FAIL;
    } else if (result == DSERR_INVALIDCALL) {
      status = SOUNDINVALID_FAIL;
    } else if (result == DSERR_INVALIDPARAM) {
      status = SOUNDPARAM_FAIL;
    } else if (result == DSERR_PRIOLEVELNEEDED) {
      status = SOUNDPRIORITY_FAIL;
    }
    ReportError();
  } else {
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
    if (copied) {
      CopySamples(sound, sounds.channels, sounds.bits, frames, samples);
      std::memcpy(region1, samples.data(), bytes1);
      if (region2 != nullptr && bytes2 > 0) std::memcpy(region2, samples.data() + bytes1, bytes2);
    }
    buffer->Unlock(region1, bytes1, region2, bytes2);
  }
  sound.needsFill = 0;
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
  buffer->SetVolume(ToUnits(static_cast<double>(volume * 5000.0f - 5000.0f)));
  buffer->SetPan(ToUnits(static_cast<double>(pan * 10000.0f)));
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
  if (buffer != nullptr) buffer->Stop();
}
