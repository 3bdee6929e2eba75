// Helpers for the sound tests on the sim backend: sample data, buffers made
// through the platform layer, and mixed output pulled from the device.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dsound.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace sound_test {

using platform::DWORD;
using platform::IDirectSound;
using platform::IDirectSoundBuffer;

// 16-bit little-endian bytes of `samples`.
inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// `frames` frames of the same value in every channel.
inline std::vector<int16_t> Constant(int frames, int channels, int16_t value) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * channels, value);
}

// Mono ramp: sample i is (i + 1) * step, so no sample is 0.
inline std::vector<int16_t> Ramp(int frames, int step = 7) {
  std::vector<int16_t> out(frames);
  for (int i = 0; i < frames; ++i) out[i] = static_cast<int16_t>((i + 1) * step);
  return out;
}

// Stereo ramp in the device's own format (no conversion, so the mixed output
// is exact): left (i + 1) * step, right the negation.
inline std::vector<int16_t> StereoRamp(int frames, int step = 7) {
  std::vector<int16_t> out(2 * static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    out[2 * i] = static_cast<int16_t>((i + 1) * step);
    out[2 * i + 1] = static_cast<int16_t>(-(i + 1) * step);
  }
  return out;
}

// A buffer of the given PCM format holding `bytes` (its size), made with the
// control flags the library uses, filled through Lock and Unlock.
inline IDirectSoundBuffer* MakeBuffer(IDirectSound* device, int channels, int rate, int bits,
                                      const std::vector<uint8_t>& bytes,
                                      DWORD flags = platform::DSBCAPS_CTRLFREQUENCY |
                                                    platform::DSBCAPS_CTRLPAN |
                                                    platform::DSBCAPS_CTRLVOLUME) {
  platform::WAVEFORMATEX format{};
  format.wFormatTag = platform::WAVE_FORMAT_PCM;
  format.nChannels = static_cast<uint16_t>(channels);
  format.nSamplesPerSec = static_cast<DWORD>(rate);
  format.wBitsPerSample = static_cast<uint16_t>(bits);
  format.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  platform::DSBUFFERDESC desc{};
  desc.dwSize = platform::kBufferDescSize;
  desc.dwFlags = flags;
  desc.dwBufferBytes = static_cast<DWORD>(bytes.size());
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer(&desc, &buffer, nullptr), platform::DS_OK);
  if (buffer == nullptr) return nullptr;
  void* region = nullptr;
  DWORD length = 0;
  EXPECT_EQ(buffer->Lock(0, desc.dwBufferBytes, &region, &length, nullptr, nullptr, 0),
            platform::DS_OK);
  if (region != nullptr) std::memcpy(region, bytes.data(), length);
  EXPECT_EQ(buffer->Unlock(region, length, nullptr, 0), platform::DS_OK);
  return buffer;
}

// `frames` frames of mixed output from the open sim device.
inline std::vector<int16_t> Pull(int frames, int channels = 2) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * channels, -1);
  EXPECT_TRUE(platform::sim::PullAudio(out.data(), frames));
  return out;
}

inline bool IsPlaying(IDirectSoundBuffer* buffer) {
  DWORD status = 0;
  buffer->GetStatus(&status);
  return (status & platform::DSBSTATUS_PLAYING) != 0;
}

inline DWORD PlayPosition(IDirectSoundBuffer* buffer) {
  DWORD play = 0, write = 0;
  EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), platform::DS_OK);
  return play;
}

// Largest magnitude of channel `channel` of interleaved `samples`.
inline int Peak(const std::vector<int16_t>& samples, int channels, int channel) {
  int peak = 0;
  for (size_t i = channel; i < samples.size(); i += channels) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  return peak;
}

}  // namespace sound_test
