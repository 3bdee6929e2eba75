// Surfaces and presentation of the sdl backend: the 16-bit 5-6-5 surface
// format, full screen on the desktop's own mode, the choice between the window
// surface and a renderer, the expansion of 16-bit pixels into the window
// surface or a streaming 32-bit texture, and the pacing of presentation to
// the display's refresh.
//
// The layer's surfaces are plain memory that the shared layer owns, and every
// present here is finished when the call returns. So this backend never makes
// a surface busy (no DDERR_WASSTILLDRAWING, DDERR_SURFACEBUSY from it) or lost
// (it never calls MarkSurfacesLost): a reset render device only costs the
// texture, which is made again at the next present, and a window surface that
// SDL makes again (after a resize) is cleared and filled whole.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_internal.h"
#include "platform/widen.h"

namespace platform::sdl {
namespace {

// ---------------------------------------------------------------------------
// Types

using Clock = std::chrono::steady_clock;

constexpr PixelFormat kFormat565{16, 0xF800, 0x07E0, 0x001F};
constexpr int kDefaultRefreshHz = 60;
// How many rows ahead CopyToDesktop fetches the desktop's rows.
constexpr int kRowsAhead = 3;

// ---------------------------------------------------------------------------
// Internal helpers

// A texture of the given size for `w`, made when missing or of another size.
bool EnsureTexture(SdlWindow* w, int width, int height) {
  if (w->renderer == nullptr || width <= 0 || height <= 0) return false;
  if (w->texture != nullptr && w->textureWidth == width && w->textureHeight == height) return true;
  if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
  w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  w->textureWidth = w->texture != nullptr ? width : 0;
  w->textureHeight = w->texture != nullptr ? height : 0;
  w->presented = false;
  if (w->texture == nullptr) {
    std::fprintf(stderr, "sdl: cannot create a %dx%d texture: %s\n", width, height, SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
  return true;
}

// The file ZORVO_PRESENT_STATS names, emptied and opened for writing; null
// when it is unset or cannot be used. Opened without waiting and taken only
// when it is a plain file: a FIFO without a reader would block the first frame
// for good, and a device is no place for statistics. Refusals say so on
// standard error.
std::FILE* OpenPresentStats() {
  const char* path = std::getenv("ZORVO_PRESENT_STATS");
  if (path == nullptr || path[0] == '\0') return nullptr;
  const int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr,
                 "sdl: ZORVO_PRESENT_STATS (%s) is not a plain file that can be written; "
                 "no statistics are written\n",
                 path);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  std::FILE* file = nullptr;
  if (ftruncate(fd, 0) == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) {
    file = fdopen(fd, "w");
  }
  if (file == nullptr) {
    std::fprintf(stderr,
                 "sdl: ZORVO_PRESENT_STATS (%s) cannot be written; no statistics are "
                 "written\n",
                 path);
    close(fd);
  }
  return file;
}

// ZORVO_PRESENT_STATS=FILE: a line "presents N path" every 30 presents, for
// scripts that measure the cost of a presented frame from outside.
void CountPresent(const SdlWindow* w) {
  static std::FILE* stats = OpenPresentStats();
  const uint64_t presents = ++State().pacing.presents;
  if (stats != nullptr && presents % 30 == 0) {
    std::fprintf(stats, "presents %llu %s\n", static_cast<unsigned long long>(presents),
                 w->useSurface ? "surface" : "renderer");
    std::fflush(stats);
  }
}

// Makes the shared table follow the masks of `view`; false for a view that
// is not 16-bit.
bool PrepareExpansion(const PixelView& view) {
  SdlState& s = State();
  if (view.format.bitsPerPixel != 16) return false;
  if (s.expand.argb.empty() || s.expand.redMask != view.format.redMask ||
      s.expand.greenMask != view.format.greenMask || s.expand.blueMask != view.format.blueMask) {
    BuildExpandTable(&s.expand, view.format.redMask, view.format.greenMask, view.format.blueMask);
  }
  return true;
}

// Expands the `width` x `height` area of `view` at (left, top) into 32-bit
// pixels at `out`, rows `outPitch` bytes apart; the parts outside the view are
// black.
void ExpandArea(const PixelView& view, int64_t left, int64_t top, int width, int height,
                uint8_t* out, int outPitch) {
  const ExpandTable& table = State().expand;
  // Columns of the area that lie on the view.
  const int64_t x0 = std::clamp<int64_t>(-left, 0, width);
  const int64_t x1 = std::clamp<int64_t>(view.width - left, x0, width);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outPitch);
    const int64_t source = top + y;
    if (source < 0 || source >= view.height || x0 == x1) {
      std::fill(row, row + width, 0xFF000000u);
      continue;
    }
    std::fill(row, row + x0, 0xFF000000u);
    const auto* in =
        reinterpret_cast<const uint16_t*>(view.pixels + static_cast<size_t>(source) * view.pitch) +
        (left + x0);
    ExpandRow(table, in, row + x0, static_cast<int>(x1 - x0));
    std::fill(row + x1, row + width, 0xFF000000u);
  }
}

// Copies the `w` x `h` area of `view` at (left, top) into the locked texture of
// `w`; the parts outside the view are black.
bool UploadArea(SdlWindow* w, const PixelView& view, int64_t left, int64_t top, int width,
                int height) {
  if (!PrepareExpansion(view)) return false;
  void* texels = nullptr;
  int texPitch = 0;
  if (SDL_LockTexture(w->texture, nullptr, &texels, &texPitch) != 0) return false;
  ExpandArea(view, left, top, width, height, static_cast<uint8_t*>(texels), texPitch);
  SDL_UnlockTexture(w->texture);
  return true;
}

// ---------------------------------------------------------------------------
// Presenting through the window surface

// What ZORVO_SDL_PRESENT asks for: 1 the window surface, 0 a renderer, -1
// the backend's own choice.
// Another value is named on standard error, once, and left to the backend.
int PresentationWanted() {
  const char* value = std::getenv("ZORVO_SDL_PRESENT");
  if (value == nullptr || value[0] == '\0') return -1;
  if (std::strcmp(value, "surface") == 0) return 1;
  if (std::strcmp(value, "renderer") == 0) return 0;
  static bool told = false;
  if (!told) {
    told = true;
    std::fprintf(stderr,
                 "sdl: ZORVO_SDL_PRESENT is \"%s\", neither \"surface\" nor "
                 "\"renderer\"; ignored\n",
                 value);
  }
  return -1;
}

// True when `renderer` draws on the processor: SDL's software renderer, or
// OpenGL whose driver is a software rasteriser.
bool DrawsOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0) {
    return true;
  }
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  // The renderer's context is current on this thread right after creation.
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
  if (name == nullptr) return false;
  const char* text = reinterpret_cast<const char*>(name);
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (std::strstr(text, software) != nullptr) return true;
  }
  return false;
}

// Makes the renderer of `w`: with vsync where the driver gives it, else SDL's
// software renderer.
void MakeRenderer(SdlWindow* w) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
  w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (w->renderer == nullptr)
    w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
  if (w->renderer == nullptr) {
    // The window still works for input; presentation only paces.
    std::fprintf(stderr, "sdl: cannot create a renderer: %s\n", SDL_GetError());
  }
}

// True for a surface whose pixels take the expansion as it is: 32 bits with
// red, green and blue in bytes 2, 1, 0 (the top byte unused or alpha).
bool TakesExpandedPixels(const SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  return f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u &&
         f->Bmask == 0x000000FFu && (f->Amask == 0 || f->Amask == 0xFF000000u) &&
         surface->pitch >= surface->w * 4;
}

// The window surface of `w`, ready for expanded pixels, or null (and the
// window goes over to a renderer) when there is none of that kind. A new or
// resized surface is cleared to black first and sets `*fresh`.
SDL_Surface* DrawableSurface(SdlWindow* w, bool* fresh) {
  SDL_Surface* surface = SDL_GetWindowSurface(w->window);
  if (surface == nullptr || !TakesExpandedPixels(surface)) {
    std::fprintf(stderr, "sdl: the window surface cannot be drawn into (%s); using a renderer\n",
                 surface == nullptr ? SDL_GetError() : SDL_GetPixelFormatName(surface->format->format));
    w->useSurface = false;
    w->surface = nullptr;
    MakeRenderer(w);
    return nullptr;
  }
  *fresh = surface != w->surface || surface->w != w->surfaceWidth || surface->h != w->surfaceHeight;
  if (*fresh) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    w->surface = surface;
    w->surfaceWidth = surface->w;
    w->surfaceHeight = surface->h;
  }
  return surface;
}

// Shows the `rect` part of the window surface of `w`.
void ShowSurface(SdlWindow* w, const SDL_Rect& rect) {
  if (rect.w > 0 && rect.h > 0) SDL_UpdateWindowSurfaceRects(w->window, &rect, 1);
  w->presented = true;
  CountPresent(w);
  PaceToRefresh(w);
}

// The client area of `w` on `desktop` as a view of its own: the desktop's
// rows where it lies on the desktop, otherwise a copy in `scratch` with black
// where it does not.
PixelView ClientView(const SdlWindow* w, const PixelView& desktop, std::vector<uint16_t>* scratch) {
  const RECT& c = w->client;
  const int width = static_cast<int>(c.right - c.left), height = static_cast<int>(c.bottom - c.top);
  if (c.left >= 0 && c.top >= 0 && c.right <= desktop.width && c.bottom <= desktop.height) {
    return {desktop.pixels + static_cast<size_t>(c.top) * desktop.pitch + static_cast<size_t>(c.left) * 2,
            width, height, desktop.pitch, desktop.format};
  }
  scratch->assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    const int64_t row = int64_t{c.top} + y;
    if (row < 0 || row >= desktop.height) continue;
    const int64_t x0 = std::clamp<int64_t>(-int64_t{c.left}, 0, width);
    const int64_t x1 = std::clamp<int64_t>(desktop.width - int64_t{c.left}, x0, width);
    const auto* in = reinterpret_cast<const uint16_t*>(desktop.pixels + row * desktop.pitch);
    std::copy(in + c.left + x0, in + c.left + x1, scratch->data() + static_cast<size_t>(y) * width + x0);
  }
  return {reinterpret_cast<const uint8_t*>(scratch->data()), width, height, width * 2,
          desktop.format};
}

// True when the window surface of `w` holds the expansion of the whole
// client area of `desktop` as it is now.
bool Mirrors(const SdlWindow* w, const PixelView& desktop) {
  return w->mirrorsDesktop && w->mirroredPixels == desktop.pixels &&
         w->mirroredPitch == desktop.pitch && w->mirroredVersion == desktop.version;
}

// The smallest span that holds both `a` and `b`.
Span Union(Span a, Span b) {
  if (a.begin >= a.end) return b;
  if (b.begin >= b.end) return a;
  return {std::min(a.begin, b.begin), std::max(a.end, b.end)};
}

// After `w` showed `area` of its client area (`width` x `height`) on
// `desktop` 1:1: it mirrors the desktop when the whole client area was
// expanded, or part of it while it mirrored this same desktop before. The
// bounds of the lit pixels of the rows shown widen to the whole area, whose
// pixels were not looked at; a new mirror starts with every row bounded by
// its whole width.
void NoteMirror(SdlWindow* w, const PixelView& desktop, bool whole, bool mirroredBefore,
                const SDL_Rect& area, int width, int height) {
  w->mirrorsDesktop = whole || mirroredBefore;
  w->mirroredPixels = desktop.pixels;
  w->mirroredPitch = desktop.pitch;
  w->mirroredVersion = desktop.version;
  if (!w->mirrorsDesktop) {
    w->litRows.clear();
  } else if (whole || w->litRows.size() != static_cast<size_t>(height)) {
    w->litRows.assign(height, Span{0, width});
  } else {
    for (int y = area.y; y < area.y + area.h; ++y) {
      w->litRows[y] = Union(w->litRows[y], Span{area.x, area.x + area.w});
    }
  }
}

bool Is565(const PixelFormat& f) {
  return f.bitsPerPixel == 16 && f.redMask == 0xF800 && f.greenMask == 0x07E0 &&
         f.blueMask == 0x001F;
}

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Window shown larger or smaller than its client area (a scale, or a size
// the user gave it): the client area scaled into the window surface as full
// screen scales its frames, whole multiples while they fit, bars black.
bool PresentScaledWindow(SdlWindow* w, SDL_Surface* surface, bool fresh, const PixelView& desktop) {
  const RECT& c = w->client;
  if (c.right <= c.left || c.bottom <= c.top) return false;
  double scale = 1.0;
  const SDL_Rect place = FitWindow(static_cast<int>(c.right - c.left),
                                   static_cast<int>(c.bottom - c.top), surface->w, surface->h, &scale);
  if (place.w <= 0 || place.h <= 0) return false;
  w->mirrorsDesktop = false;
  const PixelView client = ClientView(w, desktop, &w->clientCopy);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(place.y) * surface->pitch + static_cast<size_t>(place.x) * 4;
  ScaleArea(client, place, &w->columns, &w->row, pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  w->drawnClient = c;
  ShowSurface(w, fresh ? SDL_Rect{0, 0, surface->w, surface->h} : place);
  return true;
}

// Window: the client area of `w` on `desktop` into its window surface. Only
// the part under `changed` is expanded and shown, unless the surface is new
// or the window has moved since the last frame.
bool PresentDesktopToSurface(SdlWindow* w, const PixelView& desktop, const RECT& changed) {
  if (!PrepareExpansion(desktop)) return false;
  bool fresh = false;
  SDL_Surface* surface = DrawableSurface(w, &fresh);
  if (surface == nullptr) return false;
  const RECT& c = w->client;
  if (surface->w != c.right - c.left || surface->h != c.bottom - c.top) {
    return PresentScaledWindow(w, surface, fresh, desktop);
  }
  if (c.left != w->drawnClient.left || c.top != w->drawnClient.top) fresh = true;
  const bool mirrored = !fresh && Mirrors(w, desktop);
  w->mirrorsDesktop = false;
  const int width = std::min<int64_t>(c.right - c.left, surface->w);
  const int height = std::min<int64_t>(c.bottom - c.top, surface->h);
  SDL_Rect area{0, 0, width, height};
  if (!fresh) {
    const int64_t left = std::max<int64_t>(changed.left, c.left) - c.left;
    const int64_t top = std::max<int64_t>(changed.top, c.top) - c.top;
    const int64_t right = std::min<int64_t>(changed.right - c.left, width);
    const int64_t bottom = std::min<int64_t>(changed.bottom - c.top, height);
    area = SDL_Rect{static_cast<int>(left), static_cast<int>(top),
                    static_cast<int>(std::max<int64_t>(0, right - left)),
                    static_cast<int>(std::max<int64_t>(0, bottom - top))};
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(area.y) * surface->pitch + static_cast<size_t>(area.x) * 4;
  ExpandArea(desktop, c.left + area.x, c.top + area.y, area.w, area.h, pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  w->drawnClient = c;
  const bool whole = area.x == 0 && area.y == 0 && area.w == surface->w && area.h == surface->h;
  NoteMirror(w, desktop, whole, mirrored, area, width, height);
  if (fresh) area = SDL_Rect{0, 0, surface->w, surface->h};
  ShowSurface(w, area);
  return true;
}

}  // namespace

// The place of a `frameWidth` x `frameHeight` frame scaled to fit a
// `width` x `height` screen with its aspect kept and centred, and the scale.
SDL_Rect FitFrame(int frameWidth, int frameHeight, int width, int height, double* scale) {
  *scale = 1.0;
  if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0) return {0, 0, 0, 0};
  const double wantAspect = static_cast<double>(frameWidth) / frameHeight;
  const double realAspect = static_cast<double>(width) / height;
  SDL_Rect place{0, 0, width, height};
  if (std::abs(wantAspect - realAspect) < 0.0001) {
    *scale = static_cast<double>(width) / frameWidth;
  } else if (wantAspect > realAspect) {
    *scale = static_cast<double>(width) / frameWidth;
    place.h = std::min(height, static_cast<int>(std::floor(frameHeight * *scale)));
    place.y = (height - place.h) / 2;
  } else {
    *scale = static_cast<double>(height) / frameHeight;
    place.w = std::min(width, static_cast<int>(std::floor(frameWidth * *scale)));
    place.x = (width - place.w) / 2;
  }
  return place;
}

SDL_Rect FitWindow(int frameWidth, int frameHeight, int width, int height, double* scale) {
  *scale = 1.0;
  if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0) return {0, 0, 0, 0};
  const int whole = std::min(width / frameWidth, height / frameHeight);
  if (whole < 1) return FitFrame(frameWidth, frameHeight, width, height, scale);
  *scale = whole;
  const int shownWidth = frameWidth * whole, shownHeight = frameHeight * whole;
  return {(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

void MapToFrame(const SdlWindow* w, int* x, int* y) {
  if (!w->useSurface || w->window == nullptr) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(w->window, &width, &height);
  double scale = 1.0;
  SDL_Rect place;
  if (w->fullscreen) {
    if (w->logicalWidth <= 0) return;
    place = FitFrame(w->logicalWidth, w->logicalHeight, width, height, &scale);
  } else {
    const int clientWidth = static_cast<int>(w->client.right - w->client.left);
    const int clientHeight = static_cast<int>(w->client.bottom - w->client.top);
    if (width == clientWidth && height == clientHeight) return;  // shown 1:1
    place = FitWindow(clientWidth, clientHeight, width, height, &scale);
  }
  if (place.w <= 0 || place.h <= 0) return;
  *x = static_cast<int>(std::floor((*x - place.x) / scale));
  *y = static_cast<int>(std::floor((*y - place.y) / scale));
}

void NearestColumns(int sourceWidth, int shownWidth, std::vector<int32_t>* columns) {
  columns->resize(std::max(shownWidth, 0));
  for (int x = 0; x < shownWidth; ++x) {
    (*columns)[x] =
        static_cast<int32_t>((2 * int64_t{x} + 1) * sourceWidth / (2 * int64_t{shownWidth}));
  }
}

void ScaleArea(const PixelView& view, const SDL_Rect& place, std::vector<int32_t>* columns,
               std::vector<uint32_t>* rowBuffer, uint8_t* out, int outPitch) {
  if (place.w == view.width && place.h == view.height) {
    ExpandArea(view, 0, 0, place.w, place.h, out, outPitch);
    return;
  }
  NearestColumns(view.width, place.w, columns);
  rowBuffer->resize(view.width);
  const ExpandTable& table = State().expand;
  const ScaleRowKernel& scale = ActiveScaleRow();
  int64_t previous = -1;
  for (int y = 0; y < place.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outPitch);
    const int64_t source = (2 * int64_t{y} + 1) * view.height / (2 * int64_t{place.h});
    if (source == previous) {
      std::memcpy(row, out + static_cast<size_t>(y - 1) * outPitch, place.w * sizeof(uint32_t));
      continue;
    }
    previous = source;
    ExpandRow(table, reinterpret_cast<const uint16_t*>(view.pixels + source * view.pitch),
              rowBuffer->data(), view.width);
    scale.run(rowBuffer->data(), view.width, columns->data(), row, place.w);
  }
}

namespace {

// Full screen: `front` scaled into the window surface of `w` with its aspect
// kept; the bars stay black from the clearing of a new surface.
bool PresentFrontToSurface(SdlWindow* w, const PixelView& front) {
  if (!PrepareExpansion(front) || front.width <= 0 || front.height <= 0) return false;
  bool fresh = false;
  SDL_Surface* surface = DrawableSurface(w, &fresh);
  if (surface == nullptr) return false;
  w->logicalWidth = front.width;
  w->logicalHeight = front.height;
  w->mirrorsDesktop = false;
  double scale = 1.0;
  const SDL_Rect place = FitFrame(front.width, front.height, surface->w, surface->h, &scale);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  auto* pixels = static_cast<uint8_t*>(surface->pixels) +
                 static_cast<size_t>(place.y) * surface->pitch + static_cast<size_t>(place.x) * 4;
  ScaleArea(front, place, &w->columns, &w->row, pixels, surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  ShowSurface(w, fresh ? SDL_Rect{0, 0, surface->w, surface->h} : place);
  return true;
}

int RefreshRate(SdlWindow* w) {
  int display = 0;
  if (w != nullptr && w->window != nullptr)
    display = std::max(0, SDL_GetWindowDisplayIndex(w->window));
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kDefaultRefreshHz;
}

void Present(SdlWindow* w) {
  ShowTexture(w);
  w->presented = true;
  CountPresent(w);
  PaceToRefresh(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void BuildExpandTable(ExpandTable* table, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  table->redMask = redMask;
  table->greenMask = greenMask;
  table->blueMask = blueMask;
  table->argb.resize(65536);
  for (uint32_t p = 0; p < 65536; ++p) {
    table->argb[p] = 0xFF000000u | (WidenChannel(p, redMask) << 16) |
                     (WidenChannel(p, greenMask) << 8) | WidenChannel(p, blueMask);
  }
}

void ChoosePresentation(SdlWindow* w) {
  // Scaled and resized windows take the same path as unscaled ones: the
  // window surface scales them as it does full screen.
  const int wanted = PresentationWanted();
  if (wanted == 1) {
    w->useSurface = true;
  } else {
    MakeRenderer(w);
    w->useSurface = wanted != 0 && (w->renderer == nullptr || DrawsOnProcessor(w->renderer));
  }
  if (!w->useSurface) return;
  if (w->renderer != nullptr) SDL_DestroyRenderer(w->renderer);
  w->renderer = nullptr;
  // SDL would otherwise back the window surface with a texture of a renderer
  // of its own; plain memory handed to the display server is the point.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void ShowTexture(SdlWindow* w) {
  if (w->useSurface) {
    if (w->surface != nullptr && SDL_GetWindowSurface(w->window) == w->surface)
      SDL_UpdateWindowSurface(w->window);
    return;
  }
  if (w->renderer == nullptr || w->texture == nullptr) return;
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  if (w->fullscreen) {
    // The logical size scales the frame to fit the screen with its aspect
    // kept (bars where it does not fill), and maps mouse positions back.
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
  } else {
    const SDL_Rect area{0, 0, w->textureWidth, w->textureHeight};
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &area);
  }
  SDL_RenderPresent(w->renderer);
}

// Presentation waits for the display's refresh where the driver gives vsync.
// Where it does not (or presentation returned at once for another reason), the
// wait happens here: until one refresh period after the last tick. A present
// that already took about a period re-anchors the ticks instead.
void PaceToRefresh(SdlWindow* w) {
  Pacing& p = State().pacing;
  p.presentedSinceIdle = true;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / RefreshRate(w)));
  const auto now = Clock::now();
  const auto next = p.lastTick + period;
  if (p.lastTick != Clock::time_point{} && now < next - period / 8) {
    std::this_thread::sleep_until(next);
    p.lastTick = next;
    ++p.waits;
  } else {
    p.lastTick = now;
  }
}

// ---------------------------------------------------------------------------
// Backend operations

PixelFormat SdlBackend::SurfaceFormat(SurfaceRole role) {
  (void)role;
  return kFormat565;
}

// Every surface is plain memory; the texture is the only thing the display
// device holds.
bool SdlBackend::InVideoMemory(SurfaceRole role) {
  (void)role;
  return false;
}

// Full screen is the desktop's own mode: the window covers the display and the
// flip chain's frames are scaled to it, so leaving restores the desktop as it
// was.
HRESULT SdlBackend::SetCooperativeLevel(HWND window, DWORD flags) {
  SdlWindow* w = Find(window);
  const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
  if (w == nullptr) return fullscreen ? DDERR_NOHWND : DD_OK;
  if (w->fullscreen == fullscreen) return DD_OK;
  w->fullscreen = fullscreen;
  if (w->window != nullptr &&
      SDL_SetWindowFullscreen(w->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "sdl: cannot change to full screen: %s\n", SDL_GetError());
    w->fullscreen = false;
    return DDERR_NOEXCLUSIVEMODE;
  }
  if (!fullscreen) ApplyWindowScale(w);
  return DD_OK;
}

// The desktop's mode stays as it is; the requested size becomes the size the
// full-screen window's frames are scaled from, and mouse positions are mapped
// back to it from now on.
HRESULT SdlBackend::SetDisplayMode(int width, int height, int bitsPerPixel) {
  (void)bitsPerPixel;
  for (auto& entry : State().windows) {
    SdlWindow* w = entry.second.get();
    if (!w->fullscreen) continue;
    w->logicalWidth = width;
    w->logicalHeight = height;
    if (w->renderer != nullptr) SDL_RenderSetLogicalSize(w->renderer, width, height);
  }
  return DD_OK;
}

bool SdlBackend::PresentDesktop(const PixelView& desktop, const RECT& changed) {
  SdlState& s = State();
  if (s.quit) {
    for (auto& entry : s.windows) entry.second->mirrorsDesktop = false;
    return true;
  }
  bool shown = false, failed = false;
  for (auto& entry : s.windows) {
    SdlWindow* w = entry.second.get();
    if (w->fullscreen || (w->window == nullptr && !w->showFailed)) continue;
    const RECT& c = w->client;
    if (c.right <= changed.left || changed.right <= c.left || c.bottom <= changed.top ||
        changed.bottom <= c.top) {
      continue;  // the change is not under this window
    }
    if (w->useSurface && PresentDesktopToSurface(w, desktop, changed)) {
      shown = true;
      continue;
    }
    const int width = c.right - c.left, height = c.bottom - c.top;
    if (w->window == nullptr || !EnsureTexture(w, width, height) ||
        !UploadArea(w, desktop, c.left, c.top, width, height)) {
      failed = true;
      continue;
    }
    Present(w);
    shown = true;
  }
  if (!shown) PaceToRefresh(nullptr);
  return !failed;
}

// A window shown 1:1 that mirrors the desktop takes the copy in one pass:
// only the pixels that differ from the desktop's are written, to the desktop
// and, expanded, to the window surface. Anything else (several windows under
// the change, a scaled window, a new surface, a desktop written since the
// last present) goes the shared layer's way.
bool SdlBackend::CopyToDesktop(const PixelView& source, int64_t sourceX, int64_t sourceY,
                               const PixelView& desktop, uint8_t* desktopPixels,
                               const RECT& changed, bool* shown) {
  SdlState& s = State();
  if (s.quit || !Is565(source.format) || !Is565(desktop.format)) return false;
  SdlWindow* w = nullptr;
  for (auto& entry : s.windows) {
    SdlWindow* candidate = entry.second.get();
    if (candidate->fullscreen || (candidate->window == nullptr && !candidate->showFailed)) continue;
    if (!Overlaps(candidate->client, changed)) continue;
    if (w != nullptr) return false;  // more than one window to show it
    w = candidate;
  }
  if (w == nullptr || !w->useSurface || w->window == nullptr || !Mirrors(w, desktop)) return false;
  const RECT& c = w->client;
  const RECT& drawn = w->drawnClient;
  if (c.left != drawn.left || c.top != drawn.top || c.right != drawn.right ||
      c.bottom != drawn.bottom || changed.left < c.left || changed.top < c.top ||
      changed.right > c.right || changed.bottom > c.bottom) {
    return false;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(w->window);
  if (surface == nullptr || surface != w->surface || surface->w != w->surfaceWidth ||
      surface->h != w->surfaceHeight || surface->w != c.right - c.left ||
      surface->h != c.bottom - c.top) {
    return false;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const Update565Kernel& update = ActiveUpdate565();
  const LitSpanKernel& lit = ActiveLitSpan();
  const int width = static_cast<int>(changed.right - changed.left);
  const int height = static_cast<int>(changed.bottom - changed.top);
  const int clientWidth = static_cast<int>(c.right - c.left);
  const int clientHeight = static_cast<int>(c.bottom - c.top);
  const int x0 = static_cast<int>(changed.left - c.left), y0 = static_cast<int>(changed.top - c.top);
  if (w->litRows.size() != static_cast<size_t>(clientHeight)) {
    w->litRows.assign(clientHeight, Span{0, clientWidth});
  }
  const auto sourceRow = [&](int y) {
    return reinterpret_cast<const uint16_t*>(source.pixels +
                                             static_cast<size_t>(sourceY + y) * source.pitch) +
           sourceX;
  };
  // The lit span of each source row, in the rectangle's coordinates.
  w->litScratch.resize(height);
  for (int y = 0; y < height; ++y) w->litScratch[y] = lit.run(sourceRow(y), width);
  // The part of row y that may differ: where the source row or the
  // desktop's is not 0 (outside both, both are 0).
  const auto toCompare = [&](int y) {
    const Span desk = w->litRows[y0 + y];
    return Union(w->litScratch[y],
                 Span{std::max(desk.begin - x0, 0), std::min(desk.end - x0, width)});
  };
  // What changed: only that is shown, the rest of the window already shows
  // these pixels.
  int left = width, right = 0, top = height, bottom = 0;
  for (int y = 0; y < height; ++y) {
    const Span work = toCompare(y);
    auto* copy = reinterpret_cast<uint16_t*>(
                     desktopPixels + static_cast<size_t>(changed.top + y) * desktop.pitch) +
                 changed.left;
    // The desktop's rows were last read a frame ago, and far apart: the part
    // of the row a few ahead that is to be read is asked for while this one
    // is compared.
    if (y + kRowsAhead < height) {
      const Span next = toCompare(y + kRowsAhead);
      const auto* ahead = reinterpret_cast<const uint8_t*>(copy + next.begin) +
                          kRowsAhead * size_t(desktop.pitch);
      for (int b = 0; b < (next.end - next.begin) * 2; b += 64) __builtin_prefetch(ahead + b);
    }
    // The source row's pixels, and so the desktop's after the copy, are 0
    // outside its lit span; the desktop's other columns keep their bound.
    Span& bound = w->litRows[y0 + y];
    if (work.begin >= work.end) {
      if (width == clientWidth) bound = Span{width, 0};
      continue;
    }
    const Span sourceLit = w->litScratch[y];
    const Span litNow = sourceLit.begin < sourceLit.end
                            ? Span{x0 + sourceLit.begin, x0 + sourceLit.end}
                            : Span{clientWidth, 0};
    bound = width == clientWidth ? litNow : Union(bound, litNow);
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<size_t>(y0 + y) * surface->pitch) +
                x0 + work.begin;
    const Span span = update.run(sourceRow(y) + work.begin, copy + work.begin, out,
                                 work.end - work.begin);
    if (span.begin < span.end) {
      left = std::min(left, work.begin + span.begin);
      right = std::max(right, work.begin + span.end);
      top = std::min(top, y);
      bottom = y + 1;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  ShowSurface(w, left < right ? SDL_Rect{x0 + left, y0 + top, right - left, bottom - top}
                              : SDL_Rect{x0, y0, 0, 0});
  *shown = true;
  return true;
}

bool SdlBackend::PresentFront(const PixelView& front) {
  SdlState& s = State();
  if (s.quit) return true;
  bool failed = false;
  for (auto& entry : s.windows) {
    SdlWindow* w = entry.second.get();
    if (!w->fullscreen || (w->window == nullptr && !w->showFailed)) continue;
    if (w->window == nullptr) {
      failed = true;
      continue;
    }
    if (w->useSurface && PresentFrontToSurface(w, front)) return true;
    if (!EnsureTexture(w, front.width, front.height)) {
      failed = true;
      continue;
    }
    SDL_RenderSetLogicalSize(w->renderer, front.width, front.height);
    if (!UploadArea(w, front, 0, 0, front.width, front.height)) {
      failed = true;
      continue;
    }
    Present(w);
    return true;
  }
  PaceToRefresh(nullptr);
  return !failed;
}

// A frame that presented nothing (the window is inactive or behind another)
// still waits for the refresh, so the loop does not spin while it is hidden.
void SdlBackend::QueueEmpty() {
  SdlState& s = State();
  if (!s.videoReady || s.quit) return;
  if (!s.pacing.presentedSinceIdle && !s.windows.empty()) PaceToRefresh(nullptr);
  s.pacing.presentedSinceIdle = false;
}

}  // namespace platform::sdl
