// Fuzz target: GetField on an arbitrary line (the first byte is the
// separator) until it reports nothing left. Each call must shorten the line
// or end, and no field may be longer than the line it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fileio/fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const char separator = static_cast<char>(data[0]);
  std::vector<char> line(data + 1, data + size);
  line.push_back('\0');
  std::vector<char> field(line.size());
  size_t before = std::strlen(line.data());
  const size_t limit = before + 1;
  for (size_t calls = 0;; ++calls) {
    if (calls > limit) std::abort();  // no progress
    const int got = separator == ' ' ? GetWord(line.data(), field.data())
                                     : GetField(line.data(), field.data(), separator);
    const size_t after = std::strlen(line.data());
    if (std::strlen(field.data()) > before) std::abort();
    if (!got) {
      if (field[0] != '\0' || after != before) std::abort();
      break;
    }
    if (after >= before && after != 0) std::abort();
    before = after;
  }
  return 0;
}
