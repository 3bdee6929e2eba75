// Writing the examples' sounds: 16-bit mono PCM in the plain 44-byte WAV
// layout ("RIFF", "WAVE", a 16-byte "fmt " chunk, "data") that LoadWav reads.
// Used by the programs that make the examples' data at build time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace example_data {

// Appends `value` as `bytes` little-endian bytes.
inline void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes `size` bytes to `path`; false when any of it could not be written.
inline bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

// Writes `samples` at `rate` frames per second as a mono 16-bit PCM WAV file.
inline bool WriteWav16Mono(const std::string& path, uint32_t rate,
                           const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  Put(wav, 36 + dataBytes, 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(wav, 16, 4);        // format chunk size
  Put(wav, 1, 2);         // PCM
  Put(wav, 1, 2);         // mono
  Put(wav, rate, 4);      // frames per second
  Put(wav, rate * 2, 4);  // bytes per second
  Put(wav, 2, 2);         // block align
  Put(wav, 16, 2);        // bits per sample
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  Put(wav, dataBytes, 4);
  for (int16_t s : samples) Put(wav, static_cast<uint16_t>(s), 2);
  return WriteFile(path, wav.data(), wav.size());
}

}  // namespace example_data
