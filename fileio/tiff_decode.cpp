#include "fileio/tiff_decode_internal.h"

#include <zlib.h>

#include <climits>
#include <cstring>
#include <new>

#include "fileio/packbits.h"

namespace tiff_decode {

namespace {

// The bytes of a sample, most significant first, as a number; and back.
uint64_t LoadSample(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    const int at = bigEndian ? i : bytes - 1 - i;
    v = (v << 8) | p[at];
  }
  return v;
}

void StoreSample(uint8_t* p, int bytes, bool bigEndian, uint64_t v) {
  for (int i = bytes - 1; i >= 0; --i) {
    const int at = bigEndian ? i : bytes - 1 - i;
    p[at] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

}  // namespace

bool Supported(uint32_t compression) {
  return compression == kNone || compression == kPackBits || compression == kDeflate ||
         compression == kDeflateOld;
}

uint64_t MaxRatio(uint32_t compression) {
  // A PackBits run: 2 bytes give 128. Deflate stays under 1032 to 1.
  if (compression == kPackBits) return 64;
  if (compression == kDeflate || compression == kDeflateOld) return 1032;
  return 1;
}

void ReverseBits(uint8_t* data, size_t size) {
  static const auto table = [] {
    struct Table {
      uint8_t v[256];
    } t{};
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b) r = static_cast<uint8_t>(r | (((i >> b) & 1) << (7 - b)));
      t.v[i] = r;
    }
    return t;
  }();
  for (size_t i = 0; i < size; ++i) data[i] = table.v[data[i]];
}

void UndoHorizontalDifferences(uint8_t* row, uint32_t width, int samples, int sampleBytes,
                               bool bigEndian) {
  if (width < 2 || samples <= 0) return;
  const size_t count = static_cast<size_t>(width) * samples;
  if (sampleBytes == 1) {
    for (size_t i = samples; i < count; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
    return;
  }
  const uint64_t mask = sampleBytes >= 8 ? ~0ull : (1ull << (8 * sampleBytes)) - 1;
  const size_t back = static_cast<size_t>(samples) * sampleBytes;
  for (size_t i = samples; i < count; ++i) {
    uint8_t* p = row + i * sampleBytes;
    const uint64_t sum =
        (LoadSample(p, sampleBytes, bigEndian) + LoadSample(p - back, sampleBytes, bigEndian)) &
        mask;
    StoreSample(p, sampleBytes, bigEndian, sum);
  }
}

StripDecoder::StripDecoder() : stream_(nullptr) {}

StripDecoder::~StripDecoder() {
  if (stream_ != nullptr) {
    z_stream* z = static_cast<z_stream*>(stream_);
    inflateEnd(z);
    delete z;
  }
}

bool StripDecoder::Decode(uint32_t compression, const uint8_t* in, size_t size, uint8_t* out,
                          size_t expected) {
  if (expected == 0) return true;
  switch (compression) {
    case kNone:
      if (size < expected) return false;
      std::memcpy(out, in, expected);
      return true;
    case kPackBits: {
      if (size > INT_MAX || expected > INT_MAX) return false;
      const int made = PackBitsDecode(in, out, static_cast<int>(size), static_cast<int>(expected));
      return static_cast<size_t>(made) == expected;
    }
    case kDeflate:
    case kDeflateOld:
      return Inflate(in, size, out, expected);
    default:
      return false;
  }
}

bool StripDecoder::Inflate(const uint8_t* in, size_t size, uint8_t* out, size_t expected) {
  z_stream* z = static_cast<z_stream*>(stream_);
  if (z == nullptr) {
    z = new (std::nothrow) z_stream{};
    if (z == nullptr) return false;
    if (inflateInit(z) != Z_OK) {
      delete z;
      return false;
    }
    stream_ = z;
  } else if (inflateReset(z) != Z_OK) {
    return false;
  }
  // zlib counts in unsigned int; strips are fed and filled in pieces.
  constexpr size_t kPiece = 1u << 30;
  size_t inLeft = size, outLeft = expected;
  z->next_in = const_cast<Bytef*>(in);
  z->next_out = out;
  z->avail_in = 0;
  z->avail_out = 0;
  for (;;) {
    if (z->avail_in == 0 && inLeft > 0) {
      z->avail_in = static_cast<uInt>(inLeft < kPiece ? inLeft : kPiece);
      inLeft -= z->avail_in;
    }
    if (z->avail_out == 0) {
      if (outLeft == 0) return true;  // the strip is full
      z->avail_out = static_cast<uInt>(outLeft < kPiece ? outLeft : kPiece);
      outLeft -= z->avail_out;
    }
    const int result = inflate(z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) return z->avail_out == 0 && outLeft == 0;
    if (result != Z_OK) return false;  // damaged data, or no more input
  }
}

}  // namespace tiff_decode
