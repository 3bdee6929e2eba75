// The native font: DejaVu Sans through SDL2_ttf, its file found by fontconfig.
#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/text_font.h"

namespace platform::text {
namespace {

constexpr const char* kFamily = "DejaVu Sans";
// 13 points at SDL_ttf's 72 dpi give a 16-pixel line box.
constexpr int kPointSize = 13;

struct FontState {
  std::once_flag once;
  TTF_Font* font = nullptr;  // kept open for the life of the process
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

}  // namespace platform::text
