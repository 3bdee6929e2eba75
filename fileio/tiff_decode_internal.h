// Internal to the TIFF reader: turning a strip's stored bytes back into its
// raw rows. Stored bytes may be bit-reversed (FillOrder 2), PackBits, LZW or
// Deflate compressed, and LZW and Deflate rows may hold horizontal
// differences (Predictor 2). Every routine works on caller-owned buffers and writes at
// most the bytes it is given room for.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tiff_decode {

constexpr uint32_t kNone = 1;
constexpr uint32_t kLzw = 5;
constexpr uint32_t kDeflate = 8;
constexpr uint32_t kPackBits = 32773;
constexpr uint32_t kDeflateOld = 32946;

// True for the compressions Decode takes.
bool Supported(uint32_t compression);

// The most raw bytes one stored byte can give under `compression`: a bound
// that keeps a small file from claiming an absurd image.
uint64_t MaxRatio(uint32_t compression);
// The largest of those over every compression Decode takes.
uint64_t LargestRatio();

// True for LZW data in the pre-6.0 form (codes least significant bit
// first), which Decode does not take.
bool IsOldStyleLzw(const uint8_t* in, size_t size);

// Decodes TIFF LZW data (9 to 12-bit codes, most significant bit first) into
// at most `capacity` bytes at `out`; the number of bytes made, or -1 for a
// code that cannot be in the data.
int64_t LzwDecode(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);

// Reverses the bit order of every byte (FillOrder 2 to the usual order).
void ReverseBits(uint8_t* data, size_t size);

// Adds each sample to the one `samples` samples before it along the row, in
// samples of `sampleBytes` bytes (1, 2, 4 or 8) stored in the file's byte
// order: Predictor 2.
void UndoHorizontalDifferences(uint8_t* row, uint32_t width, int samples, int sampleBytes,
                               bool bigEndian);

// Decodes one strip. Keeps the inflate state between strips of one load.
class StripDecoder {
 public:
  StripDecoder();
  ~StripDecoder();
  StripDecoder(const StripDecoder&) = delete;
  StripDecoder& operator=(const StripDecoder&) = delete;

  // Decodes the `size` stored bytes at `in` under `compression` into exactly
  // `expected` bytes at `out`. Data beyond what the strip needs is ignored;
  // false when the stored bytes give fewer, are damaged, or memory is short.
  bool Decode(uint32_t compression, const uint8_t* in, size_t size, uint8_t* out, size_t expected);

 private:
  bool Inflate(const uint8_t* in, size_t size, uint8_t* out, size_t expected);
  void* stream_;  // the inflate state, made on first use
};

}  // namespace tiff_decode
