// Builds small TIFF files byte by byte for the reader's tests and fuzz seeds:
// a header, data blocks, then one directory whose entries may point at the
// blocks (or at a table of block offsets, for strips).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tiff_builder {

struct Field {
  Field(uint16_t tag_, uint16_t type_, uint32_t count_, uint32_t value_, int block_ = -1,
        std::vector<int> table_ = {})
      : tag(tag_), type(type_), count(count_), value(value_), block(block_), table(table_) {}
  uint16_t tag;
  uint16_t type;  // 3 SHORT, 4 LONG, ...
  uint32_t count;
  uint32_t value;          // used when block < 0 and table is empty
  int block;               // the value is the offset of this block
  std::vector<int> table;  // the value is the offset of a LONG table of these blocks' offsets
};

struct FileLayout {
  bool bigEndian = false;
  std::vector<std::string> blocks;
  std::vector<Field> fields;
  uint32_t next = 0;  // next-directory offset
};

inline void Put16(std::string& out, bool big, uint32_t v) {
  if (big) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
  } else {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
  }
}

inline void Put32(std::string& out, bool big, uint32_t v) {
  if (big) {
    Put16(out, true, v >> 16);
    Put16(out, true, v & 0xFFFF);
  } else {
    Put16(out, false, v & 0xFFFF);
    Put16(out, false, v >> 16);
  }
}

inline std::string Build(const FileLayout& layout) {
  const bool big = layout.bigEndian;
  std::string data;
  std::vector<uint32_t> offsets;
  for (const std::string& block : layout.blocks) {
    offsets.push_back(static_cast<uint32_t>(8 + data.size()));
    data += block;
    if (data.size() % 2) data += '\0';
  }
  std::vector<uint32_t> values;
  for (const Field& f : layout.fields) {
    if (!f.table.empty()) {
      values.push_back(static_cast<uint32_t>(8 + data.size()));
      for (int b : f.table) Put32(data, big, offsets[b]);
    } else {
      values.push_back(f.block >= 0 ? offsets[f.block] : f.value);
    }
  }
  std::string out = big ? "MM" : "II";
  Put16(out, big, 42);
  Put32(out, big, static_cast<uint32_t>(8 + data.size()));
  out += data;
  Put16(out, big, static_cast<uint32_t>(layout.fields.size()));
  for (size_t i = 0; i < layout.fields.size(); ++i) {
    const Field& f = layout.fields[i];
    Put16(out, big, f.tag);
    Put16(out, big, f.type);
    Put32(out, big, f.count);
    if (f.type == 3 && f.count == 1) {
      Put16(out, big, values[i]);
      Put16(out, big, 0);
    } else {
      Put32(out, big, values[i]);
    }
  }
  Put32(out, big, layout.next);
  return out;
}

// 16-bit values in the file's order, as the BitsPerSample array.
inline std::string Shorts(bool big, std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values) Put16(out, big, v);
  return out;
}

// A chunky image of `samples` samples of `bits` bits (8, 16 or 32); `pixels`
// are the raw strip bytes; `rowsPerStrip` 0 writes one strip without a
// RowsPerStrip entry. Blocks: 0 the BitsPerSample array (samples > 2), then
// the strips.
inline FileLayout Image(bool big, uint32_t width, uint32_t height, int bits, int samples,
                  const std::string& pixels, uint32_t rowsPerStrip = 0, bool extra = false) {
  FileLayout layout;
  layout.bigEndian = big;
  const bool array = samples > 2;
  if (array) {
    std::string widths;
    for (int i = 0; i < samples; ++i) Put16(widths, big, bits);
    layout.blocks.push_back(widths);
  }
  const int first = static_cast<int>(layout.blocks.size());
  const size_t rowBytes = (static_cast<size_t>(width) * samples * bits + 7) / 8;
  std::vector<int> strips;
  if (rowsPerStrip == 0) {
    layout.blocks.push_back(pixels);
    strips.push_back(first);
  } else {
    for (uint32_t row = 0; row < height; row += rowsPerStrip) {
      const size_t begin = row * rowBytes;
      const size_t rows = std::min<size_t>(rowsPerStrip, height - row);
      strips.push_back(static_cast<int>(layout.blocks.size()));
      layout.blocks.push_back(pixels.substr(begin, rows * rowBytes));
    }
  }
  layout.fields.push_back({256, 4, 1, width});
  layout.fields.push_back({257, 4, 1, height});
  if (array) {
    layout.fields.push_back({258, 3, static_cast<uint32_t>(samples), 0, 0});
  } else {
    layout.fields.push_back({258, 3, 1, static_cast<uint32_t>(bits)});
  }
  layout.fields.push_back({259, 3, 1, 1});
  layout.fields.push_back({262, 3, 1, samples >= 3 ? 2u : 1u});
  if (strips.size() == 1) {
    layout.fields.push_back({273, 4, 1, 0, strips[0]});
  } else {
    layout.fields.push_back({273, 4, static_cast<uint32_t>(strips.size()), 0, -1, strips});
  }
  layout.fields.push_back({277, 3, 1, static_cast<uint32_t>(samples)});
  if (rowsPerStrip != 0) layout.fields.push_back({278, 4, 1, rowsPerStrip});
  layout.fields.push_back({279, 4, 1, static_cast<uint32_t>(pixels.size())});
  if (extra) layout.fields.push_back({338, 3, 1, 2});
  return layout;
}

}  // namespace tiff_builder
