// The native font: DejaVu Sans through SDL2_ttf, its file found by fontconfig.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"

#include "platform/text_font.h"

namespace platform::text {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
// 13 points at SDL_ttf's 72 dpi give a 16-pixel line box.
constexpr int kPointSize = 13;

struct FontState {
  std::once_flag once;
  TTF_Font* font = nullptr;  // kept open for the life of the process
  std::string file;          // the default font's file, empty when none was found
};

FontState& State() {
  static FontState* state = new FontState;  // never destroyed: usable during exit
  return *state;
}

// The file of the regular face of kFamily, or empty when fontconfig has no
// face of that family (its best match for a missing family is some other
// font, which is not accepted).
std::string FindFontFile() {
  if (!FcInit()) return {};
  std::string file;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return {};
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  if (match != nullptr) {
    bool familyMatches = false;
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
      if (std::strcmp(reinterpret_cast<const char*>(family), kFamily) == 0) familyMatches = true;
    }
    FcChar8* path = nullptr;
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

TTF_Font* Font() {
  FontState& state = State();
  std::call_once(state.once, [&state] {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return;
    const std::string file = FindFontFile();
    // Only the path is needed: fontconfig's caches go now rather than stay
    // allocated (and reported as leaked) for the rest of the process.
    FcFini();
    if (file.empty()) return;
    state.file = file;
    state.font = TTF_OpenFont(file.c_str(), kPointSize);
  });
  return state.font;
}

}  // namespace

bool FontReady() {
  return Font() != nullptr;
}

bool LineBox(const std::string& line, int* width, int* height) {
  TTF_Font* font = Font();
  if (font == nullptr) return false;
  int w = 0;
  int h = TTF_FontHeight(font);
  if (!line.empty() && TTF_SizeText(font, line.c_str(), &w, &h) != 0) return false;
  *width = w;
  *height = h;
  return true;
}

bool RenderLine(const std::string& line, LineCoverage* out) {
  TTF_Font* font = Font();
  if (font == nullptr || line.empty()) return false;
  // White glyphs: the alpha channel of the result is the coverage.
  SDL_Surface* glyphs = TTF_RenderText_Blended(font, line.c_str(), SDL_Color{255, 255, 255, 255});
  if (glyphs == nullptr) return false;
  SDL_Surface* argb = glyphs;
  if (glyphs->format->format != SDL_PIXELFORMAT_ARGB8888) {
    argb = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyphs);
    if (argb == nullptr) return false;
  }
  out->width = argb->w;
  out->height = argb->h;
  out->alpha.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  const auto* pixels = static_cast<const uint8_t*>(argb->pixels);
  for (int row = 0; row < argb->h; ++row) {
    const auto* in =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(row) * argb->pitch);
    uint8_t* dst = out->alpha.data() + static_cast<size_t>(row) * argb->w;
    for (int col = 0; col < argb->w; ++col) dst[col] = static_cast<uint8_t>(in[col] >> 24);
  }
  SDL_FreeSurface(argb);
  return true;
}

// ---------------------------------------------------------------------------
// Faces at any size

namespace {

// One face: its file and the fonts opened from it, one per pixel height.
struct Face {
  std::string file;
  std::map<int, TTF_Font*> sizes;
};

struct FaceTable {
  std::mutex lock;
  std::map<int32_t, Face> faces;  // 0: the default font, once asked for
  int32_t next = 1;
};

FaceTable& Faces() {
  static FaceTable* table = new FaceTable;  // never destroyed: usable during exit
  return *table;
}

// The font of `face` whose line box is as high as it can be without passing
// `pixelHeight`; null when there is none. Called with the table locked.
TTF_Font* SizedFont(FaceTable& table, int32_t face, int pixelHeight) {
  if (pixelHeight < 1) return nullptr;
  auto found = table.faces.find(face);
  if (found == table.faces.end()) {
    if (face != 0 || Font() == nullptr) return nullptr;
    found = table.faces.emplace(0, Face{State().file, {}}).first;
  }
  Face& f = found->second;
  if (auto it = f.sizes.find(pixelHeight); it != f.sizes.end()) return it->second;
  // Point sizes are whole; the line height grows with them. Start from the
  // default font's ratio (13 points, 16 pixels) and walk to the largest size
  // that fits.
  int points = pixelHeight * kPointSize / 16;
  if (points < 1) points = 1;
  TTF_Font* font = TTF_OpenFont(f.file.c_str(), points);
  if (font == nullptr) return nullptr;
  while (points > 1 && TTF_FontHeight(font) > pixelHeight) {
    if (TTF_SetFontSize(font, --points) != 0) break;
  }
  while (true) {
    if (TTF_SetFontSize(font, points + 1) != 0) break;
    if (TTF_FontHeight(font) > pixelHeight) {
      TTF_SetFontSize(font, points);
      break;
    }
    ++points;
  }
  f.sizes[pixelHeight] = font;
  return font;
}

}  // namespace

int32_t OpenFace(const char* path) {
  if (path == nullptr || Font() == nullptr) return 0;  // Font() starts SDL_ttf
  TTF_Font* probe = TTF_OpenFont(path, kPointSize);
  if (probe == nullptr) return 0;
  FaceTable& table = Faces();
  std::lock_guard<std::mutex> guard(table.lock);
  const int32_t handle = table.next++;
  Face face{path, {}};
  face.sizes[TTF_FontHeight(probe)] = probe;
  table.faces.emplace(handle, std::move(face));
  return handle;
}

void CloseFace(int32_t face) {
  if (face == 0) return;
  FaceTable& table = Faces();
  std::lock_guard<std::mutex> guard(table.lock);
  auto found = table.faces.find(face);
  if (found == table.faces.end()) return;
  for (auto& [size, font] : found->second.sizes) TTF_CloseFont(font);
  table.faces.erase(found);
}

bool FaceLineHeight(int32_t face, int pixelHeight, int* lineHeight) {
  FaceTable& table = Faces();
  std::lock_guard<std::mutex> guard(table.lock);
  TTF_Font* font = SizedFont(table, face, pixelHeight);
  if (font == nullptr) return false;
  *lineHeight = TTF_FontHeight(font);
  return true;
}

bool FaceGlyph(int32_t face, int pixelHeight, uint32_t codepoint, Glyph* out) {
  FaceTable& table = Faces();
  std::lock_guard<std::mutex> guard(table.lock);
  TTF_Font* font = SizedFont(table, face, pixelHeight);
  if (font == nullptr) return false;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, codepoint, &minX, &maxX, &minY, &maxY, &advance) != 0) return false;
  *out = Glyph{};
  out->advance = advance;
  // The glyph is rendered as a one-character line: its surface is the line
  // box, the pen at column max(0, -minX).
  SDL_Surface* glyph = TTF_RenderGlyph32_Blended(font, codepoint, SDL_Color{255, 255, 255, 255});
  if (glyph == nullptr) return true;  // nothing to show (a space, say): only the advance
  SDL_Surface* argb = glyph;
  if (glyph->format->format != SDL_PIXELFORMAT_ARGB8888) {
    argb = SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(glyph);
    if (argb == nullptr) return false;
  }
  // The ink's box within the surface.
  const auto* pixels = static_cast<const uint8_t*>(argb->pixels);
  auto coverageAt = [&](int col, int row) {
    const auto* line =
        reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(row) * argb->pitch);
    return static_cast<uint8_t>(line[col] >> 24);
  };
  int x0 = argb->w, x1 = -1, y0 = argb->h, y1 = -1;
  for (int row = 0; row < argb->h; ++row) {
    for (int col = 0; col < argb->w; ++col) {
      if (coverageAt(col, row) == 0) continue;
      x0 = std::min(x0, col);
      x1 = std::max(x1, col);
      y0 = std::min(y0, row);
      y1 = std::max(y1, row);
    }
  }
  if (x1 >= 0) {
    const int pen = minX < 0 ? -minX : 0;
    out->left = x0 - pen;
    out->top = y0;
    out->width = x1 - x0 + 1;
    out->height = y1 - y0 + 1;
    out->coverage.resize(static_cast<size_t>(out->width) * static_cast<size_t>(out->height));
    for (int row = 0; row < out->height; ++row) {
      for (int col = 0; col < out->width; ++col) {
        out->coverage[static_cast<size_t>(row) * out->width + col] = coverageAt(x0 + col, y0 + row);
      }
    }
  }
  SDL_FreeSurface(argb);
  return true;
}

}  // namespace platform::text
