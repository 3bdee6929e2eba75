// The glyph cache: glyphs kept per font, pixel size and character, drawn by
// the coverage kernel; and Font, a handle on a face of the text service.
#include "draw/glyph_cache.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "draw/blit_internal.h"
#include "platform/text.h"

namespace draw {
namespace {

// ---- types

// A glyph as the cache keeps it: its coverage rows padded with zeros to a
// whole number of 16-pixel steps (`stride` bytes), so that the glyph kernel
// runs whole steps; pixels under the padding keep their value. `weights` is
// the same coverage as CoverageWeights, which the fast kernels mix by.
struct Glyph {
  int left = 0, top = 0, width = 0, height = 0, advance = 0;
  int stride = 0;
  std::vector<uint8_t> coverage;
  std::vector<int16_t> weights;
};

Glyph Padded(const platform::text::Glyph& from) {
  Glyph g;
  g.left = from.left, g.top = from.top, g.width = from.width, g.height = from.height;
  g.advance = from.advance;
  if (from.width <= 0 || from.height <= 0) return g;
  g.stride = (from.width + 15) & ~15;
  g.coverage.assign(static_cast<size_t>(g.stride) * from.height, 0);
  for (int row = 0; row < from.height; ++row) {
    std::copy_n(from.coverage.begin() + static_cast<ptrdiff_t>(row) * from.width, from.width,
                g.coverage.begin() + static_cast<ptrdiff_t>(row) * g.stride);
  }
  g.weights.resize(g.coverage.size());
  std::transform(g.coverage.begin(), g.coverage.end(), g.weights.begin(), blit::CoverageWeight);
  return g;
}

// Glyphs kept before the cache starts again from empty: enough for every
// character of a few fonts at a few sizes, and a bound on their bytes, so
// that large sizes do not pile up (a glyph 1024 pixels high takes 3 MiB).
constexpr size_t kMaxGlyphs = 16384;
constexpr size_t kMaxGlyphBytes = size_t{64} << 20;

size_t BytesOf(const Glyph& g) {
  return sizeof(Glyph) + g.coverage.size() * (sizeof(uint8_t) + sizeof(int16_t));
}

// The ASCII glyphs of one face at one size, looked up without hashing: the
// characters of a score or a label, drawn every frame.
struct Strike {
  int32_t face = -1;
  int size = 0;
  const Glyph* ascii[128] = {};
};

struct GlyphCache {
  std::unordered_map<uint64_t, Glyph> glyphs;    // by Key(face, size, character)
  size_t bytes = 0;                              // BytesOf the glyphs
  std::unordered_map<uint64_t, int> lineHeights;  // by Key(face, size, 0)
  Strike strikes[8];                               // pointers into `glyphs`
  int nextStrike = 0;

  // Forgets the strikes (their pointers), as every change to `glyphs` but an
  // insertion must.
  void ForgetStrikes() {
    for (Strike& s : strikes) s = Strike{};
  }
  Strike& StrikeFor(int32_t face, int size) {
    for (Strike& s : strikes) {
      if (s.face == face && s.size == size) return s;
    }
    Strike& s = strikes[nextStrike++ % 8];
    s = Strike{};
    s.face = face;
    s.size = size;
    return s;
  }
};

GlyphCache& Cache() {
  static GlyphCache* cache = new GlyphCache;  // never destroyed: usable during exit
  return *cache;
}

// ---- internal helpers

inline uint64_t Key(int32_t face, int size, uint32_t character) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(face)) << 32) |
         (static_cast<uint64_t>(size) << 21) | character;
}

// The next character of UTF-8 text at `p`, moving `p` past it; U+FFFD for a
// byte that does not start a well-formed sequence (which then moves one byte).
uint32_t NextCharacter(const unsigned char*& p) {
  const unsigned char lead = *p;
  if (lead < 0x80) {
    ++p;
    return lead;
  }
  int length = 0;
  uint32_t c = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  }
  for (int i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      length = 0;
      break;
    }
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (length == 0 || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++p;
    return 0xFFFD;
  }
  p += length;
  return c;
}

const Glyph* FindInMap(int32_t face, int size, uint32_t character) {
  GlyphCache& cache = Cache();
  const uint64_t key = Key(face, size, character);
  if (auto it = cache.glyphs.find(key); it != cache.glyphs.end()) return &it->second;
  platform::text::Glyph rendered;
  if (!platform::text::FaceGlyph(face, size, character, &rendered)) return nullptr;
  Glyph glyph = Padded(rendered);
  if (cache.glyphs.size() >= kMaxGlyphs || cache.bytes + BytesOf(glyph) > kMaxGlyphBytes) {
    cache.glyphs.clear();
    cache.bytes = 0;
    cache.ForgetStrikes();
  }
  cache.bytes += BytesOf(glyph);
  return &cache.glyphs.emplace(key, std::move(glyph)).first->second;
}

// The glyph through `strike` for ASCII, through the map otherwise.
const Glyph* Find(Strike*& strike, int32_t face, int size, uint32_t character) {
  if (character >= 128) return FindInMap(face, size, character);
  if (strike == nullptr) strike = &Cache().StrikeFor(face, size);
  if (const Glyph* glyph = strike->ascii[character]) return glyph;
  const Glyph* glyph = FindInMap(face, size, character);
  // A full map was emptied just now: the strike was reset and is taken again.
  if (strike->face != face || strike->size != size) strike = &Cache().StrikeFor(face, size);
  strike->ascii[character] = glyph;
  return glyph;
}

bool LineHeight(int32_t face, int size, int* height) {
  GlyphCache& cache = Cache();
  const uint64_t key = Key(face, size, 0);
  if (auto it = cache.lineHeights.find(key); it != cache.lineHeights.end()) {
    *height = it->second;
    return true;
  }
  if (!platform::text::FaceLineHeight(face, size, height)) return false;
  cache.lineHeights[key] = *height;
  return true;
}

// Walks the glyphs of a line: `visit(glyph, penX)` for each, the pen starting
// far enough right that no ink lies left of 0. The pen's end in `advance`.
// False when a glyph cannot be had.
template <typename Visit>
bool Layout(int32_t face, int size, const char* text, int64_t* advance, Visit visit) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  int64_t pen = 0;
  bool first = true;
  Strike* strike = nullptr;
  while (*p != 0) {
    const uint32_t character = *p < 0x80 ? *p++ : NextCharacter(p);  // ASCII without a call
    const Glyph* glyph = Find(strike, face, size, character);
    if (glyph == nullptr) return false;
    if (first && glyph->width > 0 && glyph->left < 0) pen = -glyph->left;
    if (glyph->width > 0) first = false;
    visit(*glyph, pen);
    pen += glyph->advance;
  }
  *advance = pen;
  return true;
}

bool Accepted(const char* text, int size) {
  return text != nullptr && size >= 1 && size <= kMaxTextSize;
}

}  // namespace

bool Text(const DrawTarget& t, int32_t x, int32_t y, const char* text, int size, uint16_t color,
          const Font* font) {
  if (!Accepted(text, size)) return false;
  const int32_t face = font != nullptr ? font->Face() : 0;
  int lineHeight = 0;
  if (!LineHeight(face, size, &lineHeight)) return false;
  const Bounds b = WritableBounds(t);
  blit::Job job{};
  job.dstStride = t.stride;
  job.redMask = t.redMask;
  job.greenMask = t.greenMask;
  job.blueMask = t.blueMask;
  job.color = color;
  int64_t advance = 0;
  return Layout(face, size, text, &advance, [&](const Glyph& g, int64_t pen) {
    if (g.width <= 0 || g.height <= 0 || b.Empty()) return;
    const int64_t gx = x + pen + g.left, gy = static_cast<int64_t>(y) + g.top;
    const int64_t left = std::max<int64_t>(gx, b.left);
    const int64_t top = std::max<int64_t>(gy, b.top), bottom = std::min<int64_t>(gy + g.height - 1, b.bottom);
    const int64_t right = std::min<int64_t>(gx + g.width - 1, b.right);
    if (left > right || top > bottom) return;
    job.dst = t.pixels + top * t.stride + left;
    const int64_t start = (top - gy) * g.stride + (left - gx);
    job.alpha = g.coverage.data() + start;
    job.weights = g.weights.data() + start;
    job.srcStride = g.stride;
    job.w = static_cast<int32_t>(right - left + 1);
    // The padding the clip rectangle leaves: whole steps for the kernel.
    job.reach = static_cast<int32_t>(std::min<int64_t>(gx + g.stride - 1, b.right) - left + 1);
    job.h = static_cast<int32_t>(bottom - top + 1);
    blit::active.glyph(job);
  });
}

TextSize MeasureText(const char* text, int size, const Font* font) {
  if (!Accepted(text, size)) return {};
  const int32_t face = font != nullptr ? font->Face() : 0;
  int lineHeight = 0;
  if (!LineHeight(face, size, &lineHeight)) return {};
  int64_t right = 0, bottom = lineHeight, advance = 0;
  const bool ok = Layout(face, size, text, &advance, [&](const Glyph& g, int64_t pen) {
    if (g.width <= 0 || g.height <= 0) return;
    right = std::max<int64_t>(right, pen + g.left + g.width);
    bottom = std::max<int64_t>(bottom, static_cast<int64_t>(g.top) + g.height);
  });
  if (!ok) return {};
  right = std::max(right, advance);
  constexpr int64_t kLargest = 1 << 30;
  return {static_cast<int>(std::min(right, kLargest)), static_cast<int>(std::min(bottom, kLargest))};
}

void ClearGlyphCache() {
  Cache().glyphs.clear();
  Cache().bytes = 0;
  Cache().lineHeights.clear();
  Cache().ForgetStrikes();
}

void ForgetFace(int32_t face) {
  GlyphCache& cache = Cache();
  cache.ForgetStrikes();
  std::erase_if(cache.glyphs, [&](const auto& e) {
    if (static_cast<int32_t>(e.first >> 32) != face) return false;
    cache.bytes -= BytesOf(e.second);
    return true;
  });
  std::erase_if(cache.lineHeights,
                [face](const auto& e) { return static_cast<int32_t>(e.first >> 32) == face; });
}

}  // namespace draw

// ---- Font

Font::~Font() {
  if (face_ != 0) {
    draw::ForgetFace(face_);
    platform::text::CloseFace(face_);
  }
}

bool Font::Open(const char* path) {
  const int32_t face = platform::text::OpenFace(path);
  if (face == 0) return false;
  if (face_ != 0) {
    draw::ForgetFace(face_);
    platform::text::CloseFace(face_);
  }
  face_ = face;
  return true;
}
