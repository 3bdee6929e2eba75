// Fuzz target: PackBitsDecode on arbitrary packets into a destination of a
// size the input chooses (never written past), and PackBitsEncode followed by
// PackBitsDecode, which must give the input back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/packbits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 20) return 0;
  const int capacity = data[0] | (data[1] & 0x3F) << 8;
  const uint8_t* source = data + 2;
  const int length = static_cast<int>(size - 2);

  // Exactly `capacity` bytes on the heap, so a write past them is caught.
  std::vector<uint8_t> out(capacity);
  const int produced = PackBitsDecode(source, out.data(), length, capacity);
  if (produced < 0 || produced > capacity) std::abort();
  if (produced > 128 * length) std::abort();

  std::vector<uint8_t> encoded(PackBitsEncodeBound(length));
  const int n = PackBitsEncode(source, encoded.data(), length);
  if (n < 0 || n > static_cast<int>(encoded.size())) std::abort();
  std::vector<uint8_t> back(length);
  if (PackBitsDecode(encoded.data(), back.data(), n, length) != length) std::abort();
  if (length > 0 && std::memcmp(back.data(), source, length) != 0) std::abort();

  std::vector<uint8_t> bits(8 * static_cast<size_t>(length));
  if (ExpandBits(source, bits.data(), length) != 8 * length) std::abort();
  return 0;
}
