// Builds WAV files byte by byte for the sound tests: a valid 44-byte header by
// default, with every field open to change.
#pragma once

#include <cstdint>
#include <string>

#include "sound/sound_x.h"

namespace wav_builder {

struct Wav {
  std::string riff = "RIFF";
  std::string wave = "WAVE";
  std::string fmt = "fmt ";
  uint32_t formatSize = 16;
  uint16_t formatTag = 1;
  uint16_t channels = 1;
  int32_t rate = 22050;
  uint16_t bits = 16;
  std::string between;  // bytes between the format chunk and "data"
  std::string data = "data";
  int64_t dataSize = -1;  // -1: the size of `samples`
  std::string samples;

  std::string Bytes() const {
    std::string out;
    auto u16 = [&out](uint32_t v) {
      out.push_back(static_cast<char>(v & 0xFF));
      out.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    auto u32 = [&u16](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    const uint32_t block = channels * (bits / 8u);
    out += riff;
    u32(static_cast<uint32_t>(36 + between.size() + samples.size()));
    out += wave;
    out += fmt;
    u32(formatSize);
    u16(formatTag);
    u16(channels);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * block);
    u16(block);
    u16(bits);
    for (uint32_t extra = 16; extra < formatSize; ++extra) out.push_back('\0');
    out += between;
    out += data;
    u32(dataSize < 0 ? static_cast<uint32_t>(samples.size()) : static_cast<uint32_t>(dataSize));
    out += samples;
    return out;
  }
};

// The sample bytes a sound holds, to compare with a file's `samples`.
inline std::string Samples(const SoundX& sound) {
  return std::string(reinterpret_cast<const char*>(sound.data), sound.dataBytes);
}

}  // namespace wav_builder
