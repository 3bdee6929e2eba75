/*
 * Turns the compressed data of one strip into the exact number of bytes its caller expects, and
 * holds the byte-level steps that go with it. StripDecoder::Decode picks the method by compression
 * code: a plain copy, PackBitsDecode, LzwDecode or zlib's inflate, and a result shorter than
 * expected counts as failure. The zlib state is made for the first Deflate strip, kept in stream_
 * and reset for each later one, so one decoder must not serve two threads at once. Bit reversal
 * and the undoing of differences work in place and are not called by Decode; the caller applies
 * them.
 */
#if ZORVO_HAVE_ZLIB
#include <zlib.h>
#endif

#include <climits>
#include <cstring>
#include <new>

#include "fileio/packbits.h"
#include "fileio/tiff_decode_internal.h"

namespace tiff_decode {

namespace {

// The bytes of a sample, most significant first, as a number; and back.
uint64_t LoadSample(const uint8_t* p, int bytes, bool bigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    // Little-endian bytes are visited from the last to the first: 34 12 (hex) is read as 12, then
    // 34, giving 0x1234.
    const int at = bigEndian ? i : bytes - 1 - i;
    v = (v << 8) | p[at];
  }
  return v;
}

// Stores the low bytes of v starting with the least significant; higher bits are dropped.
void StoreSample(uint8_t* p, int bytes, bool bigEndian, uint64_t v) {
  for (int i = bytes - 1; i >= 0; --i) {
    const int at = bigEndian ? i : bytes - 1 - i;
    p[at] = static_cast<uint8_t>(v);
    v >>= 8;
  }
}

}  // namespace

// Accepts the codes that StripDecoder::Decode has a working case for, so the two must change
// together.
bool Supported(uint32_t compression) {
  // A build without zlib (the browser's) refuses Deflate strips.
  const bool deflate = ZORVO_HAVE_ZLIB && (compression == kDeflate || compression == kDeflateOld);
  return compression == kNone || compression == kPackBits || deflate || compression == kLzw;
}

uint64_t MaxRatio(uint32_t compression) {
  // A PackBits run: 2 bytes give 128. Deflate stays under 1032 to 1. LZW
  // codes between two clears give at most 1 + 2 + ... + 3838 bytes from
  // 5405 bytes of codes.
  if (compression == kPackBits) return 64;
  if (compression == kDeflate || compression == kDeflateOld) return 1032;
  if (compression == kLzw) return 1400;
  return 1;
}

// LZW's 1400 exceeds the 1032, 64 and 1 of the other cases; a larger ratio added to MaxRatio must
// be returned here too.
uint64_t LargestRatio() {
  return MaxRatio(kLzw);
}

// With the most significant bit first, a leading clear code gives 0x80 as the first byte, so such
// a stream cannot match.
bool IsOldStyleLzw(const uint8_t* in, size_t size) {
  // The clear code 256 written least significant bit first.
  return size >= 2 && in[0] == 0 && (in[1] & 1) != 0;
}

// Returns the bytes written, at most capacity, or -1 for a code that cannot occur. Data that
// merely ends early returns the shorter count, which the caller must compare with what it
// expected.
int64_t LzwDecode(const uint8_t* in, size_t size, uint8_t* out, size_t capacity) {
  constexpr unsigned kClear = 256, kEnd = 257, kFirst = 258, kTable = 4096;
  // Each code is its prefix code and its last byte; strings are spelled
  // backwards into `spell` and copied out.
  struct Code {
    uint16_t prefix;
    uint16_t length;
    uint8_t last;
    uint8_t first;
  };
  static thread_local Code table[kTable];
  static thread_local uint8_t spell[kTable];
  for (unsigned i = 0; i < 256; ++i)
    table[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};

  unsigned next = kFirst, width = 9;
  int previous = -1;
  uint64_t bits = 0;
  unsigned held = 0;
  size_t at = 0, made = 0;
  while (made < capacity) {
    while (held < width && at < size) {
      bits = (bits << 8) | in[at++];
      held += 8;
    }
    if (held < width) break;  // the data ends without an end code
    // Used bits remain above the held ones, and the mask cuts them off. With 16 bits held and a
    // width of 9, the shift is 7 and 7 bits stay for the next code.
    const unsigned code = static_cast<unsigned>(bits >> (held - width)) & ((1u << width) - 1);
    held -= width;
    if (code == kEnd) break;
    if (code == kClear) {
      next = kFirst;
      width = 9;
      previous = -1;
      continue;
    }
    unsigned length;
    uint8_t first;
    if (previous < 0) {
      if (code > 255) return -1;
      length = 1;
      first = static_cast<uint8_t>(code);
      spell[0] = first;
    } else {
      // Entries from next upwards may be left over from an earlier strip or clear, so a code
      // beyond next must not be looked up.
      if (code > next || (code == next && next >= kTable)) return -1;
      // The code's string, or for the code about to be made, the previous
      // string and its own first byte.
      const unsigned spelled = code == next ? static_cast<unsigned>(previous) : code;
      // After a clear, codes 65 and 258 meet this case: 258 is not made yet, so it spells the
      // string of 65 plus its first byte, two bytes of 65.
      length = table[spelled].length + (code == next ? 1 : 0);
      unsigned c = spelled;
      for (unsigned i = table[spelled].length; i-- > 0;) {
        spell[i] = table[c].last;
        c = table[c].prefix;
      }
      first = spell[0];
      if (code == next) spell[length - 1] = first;
      // A full table takes no more entries, but decoding goes on with 12-bit codes until a clear.
      if (next < kTable) {
        table[next] = {static_cast<uint16_t>(previous),
                       static_cast<uint16_t>(table[previous].length + 1), first,
                       table[previous].first};
        // Making entry 510 leaves next at 511; 511 + 1 reaches 512, so the following code is read
        // with 10 bits.
        ++next;
      }
    }
    const size_t n = length < capacity - made ? length : capacity - made;
    std::memcpy(out + made, spell, n);
    made += n;
    previous = static_cast<int>(code);
    // The code width grows one code early.
    if (next + 1 >= (1u << width) && width < 12) ++width;
  }
  return static_cast<int64_t>(made);
}

// Mirrors each byte through a table built on the first call: 0x01 becomes 0x80.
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
    // Must run left to right, since each sum needs the neighbour already restored. With one sample
    // a pixel, 10, 5, 250 becomes 10, 15, 9, as 265 wraps to 9.
    for (size_t i = samples; i < count; ++i)
      row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
    return;
  }
  // Eight bytes need their own case because shifting a 64-bit value by 64 is undefined.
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
#if ZORVO_HAVE_ZLIB
  if (stream_ != nullptr) {
    z_stream* z = static_cast<z_stream*>(stream_);
    inflateEnd(z);
    delete z;
  }
#endif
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
      // PackBitsDecode counts in int, so larger sizes are refused before the casts.
      if (size > INT_MAX || expected > INT_MAX) return false;
      const int made = PackBitsDecode(in, out, static_cast<int>(size), static_cast<int>(expected));
      return static_cast<size_t>(made) == expected;
    }
    case kDeflate:
    case kDeflateOld:
      return Inflate(in, size, out, expected);
    case kLzw:
      // The -1 for a damaged stream never equals expected, so it fails here as well.
      return LzwDecode(in, size, out, expected) == static_cast<int64_t>(expected);
    default:
      return false;
  }
}

bool StripDecoder::Inflate(const uint8_t* in, size_t size, uint8_t* out, size_t expected) {
#if !ZORVO_HAVE_ZLIB
  (void)in, (void)size, (void)out, (void)expected;
  return false;
#else
  z_stream* z = static_cast<z_stream*>(stream_);
  if (z == nullptr) {
    z = new (std::nothrow) z_stream{};
    if (z == nullptr) return false;
    if (inflateInit(z) != Z_OK) {
      delete z;
      return false;
    }
    // Kept only once inflateInit has succeeded, so the destructor never ends a stream that was not
    // set up.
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
    // zlib advances next_in and next_out itself; the pieces are contiguous, so only the counts are
    // renewed.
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
    // avail_out covers just the current piece, so outLeft must be zero too. For 1.5 GiB expected,
    // a stream ending after exactly 1 GiB leaves avail_out at 0 but outLeft at 0.5 GiB, and fails.
    if (result == Z_STREAM_END) return z->avail_out == 0 && outLeft == 0;
    if (result != Z_OK) return false;  // damaged data, or no more input
  }
#endif
}

}  // namespace tiff_decode
