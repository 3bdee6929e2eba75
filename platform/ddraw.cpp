// The draw device: DirectDrawCreate, the device object (cooperative level,
// display mode, surface creation) and surfaces as plain memory whose pitch,
// pixel format and memory caps the backend chooses. Flip exchanges the memory
// of a chain's front and back buffer and has the backend show the new front;
// BltFast copies into the destination clipped to it, and a copy onto the
// desktop has the backend show the changed rectangle (or copy and show it in
// one pass). Both return
// DDERR_CURRENTLYNOTAVAIL when the backend could not show what they made
// visible (a window that cannot be shown).
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/shared_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVO_HUGE_PIXELS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVO_HUGE_PIXELS 0
#endif
#endif
#if !defined(ZORVO_HUGE_PIXELS) && defined(__linux__) && !defined(__EMSCRIPTEN__)
#define ZORVO_HUGE_PIXELS 1
#endif
#ifndef ZORVO_HUGE_PIXELS
#define ZORVO_HUGE_PIXELS 0
#endif
#if ZORVO_HUGE_PIXELS
#include <sys/mman.h>
#endif

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Types

// The most memory one surface may take; a larger request is refused as out of
// memory before anything is allocated.
constexpr int64_t kMaxSurfaceBytes = int64_t{256} << 20;
constexpr DWORD kPixelFormatSize = 32;

// Frees pixel memory the way it was allocated: mapped memory (`mapped`
// bytes of it) is unmapped, anything else was allocated with new[].
struct PixelFree {
  size_t mapped = 0;
  void operator()(uint8_t* bytes) const {
#if ZORVO_HUGE_PIXELS
    if (mapped != 0) {
      munmap(bytes, mapped);
      return;
    }
#endif
    delete[] bytes;
  }
};
using PixelBytes = std::unique_ptr<uint8_t[], PixelFree>;

// A block of pixel rows. Flip exchanges whole buffers, pitch included.
struct PixelBuffer {
  PixelBytes bytes;
  int pitch = 0;
};

// `bytes` zeroed bytes of pixel memory, or null when there is not that much.
// The desktop and a back buffer are read and written whole every frame, a
// row at a time, and rows far apart: in 4 KiB pages a pass over them looks up
// hundreds of page-table entries, which after a frame's pause are rarely
// still cached. So memory for a surface of 512 KiB or more is mapped
// on its own, aligned to and asked for in 2 MiB pages, where the system gives
// them (transparent huge pages). Builds with the address sanitizer keep
// new[], so that it still checks every access against the surface's end.
PixelBytes AllocatePixels(size_t bytes) {
#if ZORVO_HUGE_PIXELS
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes >= size_t{512} << 10) {
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    // The aligned part is kept, the rest of the mapping given back.
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    munmap(reinterpret_cast<void*>(aligned + size), start + kHugePage - aligned);
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);  // a hint only
    return PixelBytes(reinterpret_cast<uint8_t*>(aligned), PixelFree{size});  // mapped zeroed
  }
#endif
  return PixelBytes(new (std::nothrow) uint8_t[bytes]());
}

HRESULT Fault(const char* operation) {
  return CurrentBackend().Fault(operation);
}

}  // namespace

namespace {

// A value no surface has had yet, for PixelView::version.
uint64_t NextVersion() {
  static uint64_t last = 0;
  return ++last;
}

}  // namespace

class Surface final : public IDirectDrawSurface {
 public:
  Surface(SurfaceRole role, int width, int height, PixelFormat format, PixelBuffer buffer,
          bool video)
      : role_(role),
        width_(width),
        height_(height),
        format_(format),
        buffer_(std::move(buffer)),
        video_(video) {
    LiveSurfaces().push_back(this);
  }

  // Every surface not yet freed, for MarkSurfacesLost and the one-primary rule.
  static std::vector<Surface*>& LiveSurfaces() {
    static std::vector<Surface*> live;
    return live;
  }

  SurfaceRole role() const { return role_; }
  // A surface made before the last reset of the layer: its owner may still use
  // it, but it no longer counts as the primary or answers MarkSurfacesLost.
  bool orphan() const { return orphan_; }
  void set_orphan() { orphan_ = true; }
  bool lost() const { return lost_; }
  void set_lost(bool lost) { lost_ = lost; }
  bool detached() const { return detached_; }
  void Attach(Surface* back) { back_ = back; }
  void set_chain_front(Surface* front) { front_ = front; }

  PixelView View() const {
    return {buffer_.bytes.get(), width_, height_, buffer_.pitch, format_, version_};
  }
  // The memory for the shared layer to write into (as a device context does).
  bool Memory(SurfaceMemory* m) {
    if (lost_) return false;
    Changing();
    version_ = NextVersion();
    *m = {buffer_.bytes.get(), width_, height_, buffer_.pitch, format_};
    return true;
  }

  // --- IDirectDrawSurface ----------------------------------------------------

  HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** out) override {
    if (HRESULT f = Fault("GetAttachedSurface")) return f;
    if (caps == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if ((caps->dwCaps & (DDSCAPS_BACKBUFFER | DDSCAPS_FLIP)) == 0 || back_ == nullptr) {
      return DDERR_NOTFOUND;
    }
    ++back_->refs_;
    *out = back_;
    return DD_OK;
  }

  HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override {
    if (HRESULT f = Fault("GetSurfaceDesc")) return f;
    if (desc == nullptr || desc->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    Describe(desc, nullptr);
    return DD_OK;
  }

  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) override {
    (void)flags;
    (void)event;
    if (HRESULT f = Fault("Lock")) return f;
    if (desc == nullptr || desc->dwSize != kSurfaceDescSize) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    uint8_t* first = buffer_.bytes.get();
    if (rect != nullptr) {
      if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
          rect->top >= rect->bottom || rect->right > width_ || rect->bottom > height_) {
        return DDERR_INVALIDRECT;
      }
      first += static_cast<size_t>(rect->top) * buffer_.pitch +
               static_cast<size_t>(rect->left) * BytesPerPixel();
    }
    Changing();
    Describe(desc, first);
    locked_ = true;
    version_ = NextVersion();
    return DD_OK;
  }

  HRESULT Unlock(void* surfaceData) override {
    (void)surfaceData;
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    Changing();
    version_ = NextVersion();
    return DD_OK;
  }

  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override {
    (void)flags;
    if (HRESULT f = Fault("Flip")) return f;
    if (role_ != SurfaceRole::kFront || back_ == nullptr) return DDERR_NOTFLIPPABLE;
    if (target != nullptr && target != back_) return DDERR_INVALIDPARAMS;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
    Changing();
    back_->Changing();
    std::swap(buffer_, back_->buffer_);
    version_ = NextVersion();
    back_->version_ = NextVersion();
    // The chain flipped either way; the result tells whether it was seen.
    return CurrentBackend().PresentFront(View()) ? DD_OK : DDERR_CURRENTLYNOTAVAIL;
  }

  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* srcRect,
                  DWORD flags) override;

  HRESULT IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }

  HRESULT Restore() override {
    if (HRESULT f = Fault("Restore")) return f;
    RestoreOne();
    // Restoring the front of a chain restores the whole chain.
    if (back_ != nullptr) back_->RestoreOne();
    return DD_OK;
  }

  HRESULT GetDC(HDC* out) override {
    if (HRESULT f = Fault("Surface.GetDC")) return f;
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (lost_) return DDERR_SURFACELOST;
    Changing();
    *out = NewSurfaceDC(this);
    version_ = NextVersion();
    return DD_OK;
  }

  HRESULT ReleaseDC(HDC dc) override {
    Changing();
    version_ = NextVersion();
    return FreeSurfaceDC(this, dc) ? DD_OK : DDERR_NODC;
  }

  uint32_t Release() override {
    if (refs_ > 0) --refs_;
    const uint32_t left = refs_;
    if (left == 0) Free();
    return left;
  }

 private:
  ~Surface() override {
    DetachSurfaceDCs(this);
    auto& live = LiveSurfaces();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
  }

  int BytesPerPixel() const { return (format_.bitsPerPixel + 7) / 8; }

  void RestoreOne() {
    if (!lost_) return;
    lost_ = false;
    Changing();
    version_ = NextVersion();
    // The memory came back without its contents.
    std::memset(buffer_.bytes.get(), 0, static_cast<size_t>(height_) * buffer_.pitch);
  }

  // Tells the backend that the pixels are about to change other than by a
  // copy into them (see SurfaceChanging).
  void Changing() { CurrentBackend().SurfaceChanging(View(), false); }

  void Free() {
    Changing();
    if (back_ != nullptr) {
      // The chain's own hold on its back buffer goes with the front. A back
      // buffer still referenced by its user lives on, detached.
      Surface* back = back_;
      back_ = nullptr;
      back->front_ = nullptr;
      back->detached_ = true;
      back->Release();
    }
    if (front_ != nullptr) {
      // The back buffer went before its front: the front stops handing it out.
      front_->back_ = nullptr;
      front_ = nullptr;
    }
    delete this;
  }

  void Describe(DDSURFACEDESC* desc, void* first) const {
    const DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwHeight = static_cast<DWORD>(height_);
    desc->dwWidth = static_cast<DWORD>(width_);
    desc->lPitch = buffer_.pitch;
    desc->lpSurface = first;
    desc->ddpfPixelFormat.dwSize = kPixelFormatSize;
    desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc->ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(format_.bitsPerPixel);
    desc->ddpfPixelFormat.dwRBitMask = format_.redMask;
    desc->ddpfPixelFormat.dwGBitMask = format_.greenMask;
    desc->ddpfPixelFormat.dwBBitMask = format_.blueMask;
    DWORD caps = video_ ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
    switch (role_) {
      case SurfaceRole::kDesktop:
        caps |= DDSCAPS_PRIMARYSURFACE;
        break;
      case SurfaceRole::kFront:
        caps |= DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        if (back_ != nullptr) {
          desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
          desc->dwBackBufferCount = 1;
        }
        break;
      case SurfaceRole::kBack:
        caps |= DDSCAPS_BACKBUFFER;
        if (!detached_) caps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        break;
      case SurfaceRole::kOffscreen:
        caps |= DDSCAPS_OFFSCREENPLAIN;
        break;
    }
    desc->ddsCaps.dwCaps = caps;
  }

  SurfaceRole role_;
  int width_;
  int height_;
  PixelFormat format_;
  PixelBuffer buffer_;
  bool video_;
  uint64_t version_ = NextVersion();
  bool lost_ = false;
  bool locked_ = false;
  bool detached_ = false;  // a back buffer whose front is gone
  bool orphan_ = false;
  uint32_t refs_ = 1;
  Surface* back_ = nullptr;   // kFront: the attached back buffer
  Surface* front_ = nullptr;  // kBack: the front of its chain
};

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* srcRect, DWORD flags) {
  (void)flags;
  if (HRESULT f = Fault("BltFast")) return f;
  if (source == nullptr) return DDERR_INVALIDPARAMS;
  Surface* src = static_cast<Surface*>(source);
  if (lost_ || src->lost_) return DDERR_SURFACELOST;
  if (locked_ || src->locked_) return DDERR_SURFACEBUSY;
  if (src->format_.bitsPerPixel != format_.bitsPerPixel) return DDERR_INVALIDPIXELFORMAT;

  RECT from = {0, 0, src->width_, src->height_};
  if (srcRect != nullptr) {
    from = *srcRect;
    if (from.left < 0 || from.top < 0 || from.left >= from.right || from.top >= from.bottom ||
        from.right > src->width_ || from.bottom > src->height_) {
      return DDERR_INVALIDRECT;
    }
  }
  // Positions are the signed values the caller computed (a window partly left
  // of or above the desktop has a negative client origin).
  const int64_t dx = static_cast<int32_t>(x);
  const int64_t dy = static_cast<int32_t>(y);
  // Clip the destination rectangle to this surface, moving the source with it.
  int64_t left = dx, top = dy;
  int64_t right = dx + (from.right - from.left), bottom = dy + (from.bottom - from.top);
  int64_t sx = from.left, sy = from.top;
  if (left < 0) {
    sx -= left;
    left = 0;
  }
  if (top < 0) {
    sy -= top;
    top = 0;
  }
  right = std::min<int64_t>(right, width_);
  bottom = std::min<int64_t>(bottom, height_);
  if (left >= right || top >= bottom) return DD_OK;  // nothing of it is on this surface

  const RECT changed = {static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                        static_cast<LONG>(bottom)};
  bool shown = true;
  CurrentBackend().SurfaceReading(src->View());
  CurrentBackend().SurfaceChanging(View(), true);
  // The backend may copy onto the desktop and show the copy in one pass.
  if (role_ == SurfaceRole::kDesktop && src != this &&
      CurrentBackend().CopyToDesktop(src->View(), sx, sy, View(), buffer_.bytes.get(), changed,
                                     &shown)) {
    return shown ? DD_OK : DDERR_CURRENTLYNOTAVAIL;
  }
  const size_t bpp = static_cast<size_t>(BytesPerPixel());
  const size_t rowBytes = static_cast<size_t>(right - left) * bpp;
  const int rows = static_cast<int>(bottom - top);
  std::vector<uint8_t> staging;
  const uint8_t* srcBase = src->buffer_.bytes.get();
  int srcPitch = src->buffer_.pitch;
  if (src == this) {
    // Copying within one surface: take the source rows first.
    staging.resize(rowBytes * rows);
    for (int r = 0; r < rows; ++r) {
      std::memcpy(staging.data() + r * rowBytes,
                  srcBase + static_cast<size_t>(sy + r) * srcPitch + static_cast<size_t>(sx) * bpp,
                  rowBytes);
    }
    srcBase = staging.data();
    srcPitch = static_cast<int>(rowBytes);
    sx = 0;
    sy = 0;
  }
  uint8_t* dstBase = buffer_.bytes.get();
  for (int r = 0; r < rows; ++r) {
    std::memcpy(
        dstBase + static_cast<size_t>(top + r) * buffer_.pitch + static_cast<size_t>(left) * bpp,
        srcBase + static_cast<size_t>(sy + r) * srcPitch + static_cast<size_t>(sx) * bpp, rowBytes);
  }
  // The pixels were copied either way; the result tells whether they were seen.
  if (role_ == SurfaceRole::kDesktop) {
    shown = CurrentBackend().PresentDesktop(View(), changed);
  } else if (role_ == SurfaceRole::kFront) {
    shown = CurrentBackend().PresentFront(View());
  }
  return shown ? DD_OK : DDERR_CURRENTLYNOTAVAIL;
}

// ---------------------------------------------------------------------------
// Shared-layer services

void MarkSurfacesLost(SurfaceRole role) {
  for (Surface* s : Surface::LiveSurfaces()) {
    if (s->role() == role && !s->orphan()) s->set_lost(true);
  }
}

void ForgetSurfaces() {
  for (Surface* s : Surface::LiveSurfaces()) s->set_orphan();
}

bool SurfaceMemoryOf(Surface* surface, SurfaceMemory* memory) {
  return surface != nullptr && memory != nullptr && surface->Memory(memory);
}

namespace {

// ---------------------------------------------------------------------------
// Surface allocation

// Asks the backend for the layout of a `role` surface and allocates it zeroed.
HRESULT NewSurface(SurfaceRole role, int width, int height, Surface** out) {
  *out = nullptr;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    return DDERR_INVALIDPARAMS;
  }
  Backend& backend = CurrentBackend();
  const PixelFormat format = backend.SurfaceFormat(role);
  if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16 && format.bitsPerPixel != 24 &&
      format.bitsPerPixel != 32) {
    return DDERR_INVALIDPIXELFORMAT;
  }
  const int64_t minPitch = int64_t{width} * ((format.bitsPerPixel + 7) / 8);
  const int pitch = backend.SurfacePitch(role, width, format.bitsPerPixel);
  if (pitch < minPitch || pitch > minPitch * 4 + 4096) return DDERR_INVALIDPARAMS;
  const int64_t bytes = int64_t{pitch} * height;
  if (bytes > kMaxSurfaceBytes) return DDERR_OUTOFMEMORY;
  PixelBuffer buffer;
  buffer.bytes = AllocatePixels(static_cast<size_t>(bytes));
  if (!buffer.bytes) return DDERR_OUTOFMEMORY;
  buffer.pitch = pitch;
  *out = new (std::nothrow)
      Surface(role, width, height, format, std::move(buffer), backend.InVideoMemory(role));
  return *out != nullptr ? DD_OK : DDERR_OUTOFMEMORY;
}

bool PrimaryExists() {
  for (Surface* s : Surface::LiveSurfaces()) {
    if (s->orphan()) continue;
    if (s->role() == SurfaceRole::kDesktop || s->role() == SurfaceRole::kFront) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// The device object

class DirectDraw final : public IDirectDraw {
 public:
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    if (HRESULT f = Fault("DirectDraw.SetCooperativeLevel")) return f;
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    if (exclusive != fullscreen || normal == exclusive) return DDERR_INVALIDPARAMS;
    if (exclusive && !IsLiveWindow(window)) return DDERR_INVALIDPARAMS;
    if (window != nullptr && !IsLiveWindow(window)) return DDERR_INVALIDPARAMS;
    const HRESULT r = CurrentBackend().SetCooperativeLevel(window, flags);
    if (r != DD_OK) return r;
    levelSet_ = true;
    exclusive_ = exclusive;
    return DD_OK;
  }

  HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override {
    if (HRESULT f = Fault("SetDisplayMode")) return f;
    if (width == 0 || height == 0 || width > static_cast<DWORD>(kMaxDimension) ||
        height > static_cast<DWORD>(kMaxDimension)) {
      return DDERR_INVALIDPARAMS;
    }
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
      return DDERR_INVALIDMODE;
    }
    const HRESULT r = CurrentBackend().SetDisplayMode(
        static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel));
    if (r != DD_OK) return r;
    modeSet_ = true;
    modeWidth_ = static_cast<int>(width);
    modeHeight_ = static_cast<int>(height);
    return DD_OK;
  }

  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void* outer) override {
    if (HRESULT f = Fault("CreateSurface")) return f;
    if (desc == nullptr || out == nullptr || outer != nullptr || desc->dwSize != kSurfaceDescSize ||
        (desc->dwFlags & DDSD_CAPS) == 0) {
      return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    const DWORD caps = desc->ddsCaps.dwCaps;
    if ((caps & DDSCAPS_VIDEOMEMORY) != 0 && (caps & DDSCAPS_SYSTEMMEMORY) != 0) {
      return DDERR_INVALIDCAPS;
    }
    Surface* made = nullptr;
    HRESULT r;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
      r = CreatePrimary(desc, caps, &made);
    } else {
      if ((caps & (DDSCAPS_FLIP | DDSCAPS_BACKBUFFER | DDSCAPS_FRONTBUFFER)) != 0) {
        return DDERR_INVALIDCAPS;
      }
      if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
        return DDERR_INVALIDPARAMS;
      }
      if (desc->dwWidth > static_cast<DWORD>(kMaxDimension) ||
          desc->dwHeight > static_cast<DWORD>(kMaxDimension)) {
        return DDERR_INVALIDPARAMS;
      }
      r = NewSurface(SurfaceRole::kOffscreen, static_cast<int>(desc->dwWidth),
                     static_cast<int>(desc->dwHeight), &made);
    }
    if (r != DD_OK) return r;
    *out = made;
    return DD_OK;
  }

  uint32_t Release() override {
    // Surfaces live on their own references; the device goes alone.
    delete this;
    return 0;
  }

 private:
  ~DirectDraw() override = default;

  HRESULT CreatePrimary(const DDSURFACEDESC* desc, DWORD caps, Surface** out) {
    if (!levelSet_) return DDERR_NOCOOPERATIVELEVELSET;
    if (PrimaryExists()) return DDERR_PRIMARYSURFACEALREADYEXISTS;
    if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != 0) return DDERR_INVALIDPARAMS;
    const bool flip = (caps & DDSCAPS_FLIP) != 0;
    const bool complex = (caps & DDSCAPS_COMPLEX) != 0;
    if (!flip) {
      if (complex) return DDERR_INVALIDCAPS;
      const ScreenInfo screen = CurrentBackend().Screen();
      return NewSurface(SurfaceRole::kDesktop, screen.width, screen.height, out);
    }
    if (!complex) return DDERR_INVALIDCAPS;
    if (!exclusive_) return DDERR_NOEXCLUSIVEMODE;
    if ((desc->dwFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc->dwBackBufferCount == 0) {
      return DDERR_INVALIDPARAMS;
    }
    if (desc->dwBackBufferCount != 1) return DDERR_UNSUPPORTED;
    int width = modeWidth_, height = modeHeight_;
    if (!modeSet_) {
      const ScreenInfo screen = CurrentBackend().Screen();
      width = screen.width;
      height = screen.height;
    }
    Surface* front = nullptr;
    Surface* back = nullptr;
    HRESULT r = NewSurface(SurfaceRole::kFront, width, height, &front);
    if (r != DD_OK) return r;
    r = NewSurface(SurfaceRole::kBack, width, height, &back);
    if (r != DD_OK) {
      front->Release();
      return r;
    }
    front->Attach(back);
    back->set_chain_front(front);
    *out = front;
    return DD_OK;
  }

  bool levelSet_ = false;
  bool exclusive_ = false;
  bool modeSet_ = false;
  int modeWidth_ = 0;
  int modeHeight_ = 0;
};

}  // namespace

HRESULT DirectDrawCreate(const GUID* guid, IDirectDraw** out, void* outer) {
  if (HRESULT f = Fault("DirectDrawCreate")) return f;
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (guid != nullptr) return DDERR_INVALIDDIRECTDRAWGUID;
  if (outer != nullptr) return DDERR_INVALIDPARAMS;
  *out = new (std::nothrow) DirectDraw();
  return *out != nullptr ? DD_OK : DDERR_OUTOFMEMORY;
}

}  // namespace platform
