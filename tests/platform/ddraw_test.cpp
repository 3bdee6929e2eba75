// The draw device on the sim backend: surface creation, geometry and pixel
// formats, locking, fast blits onto the desktop, flipping, faults, lost
// surfaces, device contexts and releasing.
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace platform;
namespace sim = platform::sim;

// Hands each message to the default handler. The window only has to exist for SetCooperativeLevel,
// so no test needs to see its messages.
LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Starts a request or an out-parameter from zero with the size field set. The calls refuse a size
// that is off by even one byte, so tests take a new one before reading a different description.
DDSURFACEDESC Desc() {
  DDSURFACEDESC d;
  std::memset(&d, 0, sizeof d);
  d.dwSize = kSurfaceDescSize;
  return d;
}

// Gives no width or height: the primary takes its size from the screen, 1024x768 unless a test has
// changed it.
DDSURFACEDESC PrimaryRequest() {
  DDSURFACEDESC d = Desc();
  d.dwFlags = DDSD_CAPS;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
  return d;
}

// Asks for a front with one back buffer. It is granted only at the exclusive full-screen level,
// and a back buffer count of 0 is refused.
DDSURFACEDESC ChainRequest() {
  DDSURFACEDESC d = Desc();
  d.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.dwBackBufferCount = 1;
  d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return d;
}

// Passes the sizes through unchecked, so that tests can also ask for zero or oversized surfaces.
DDSURFACEDESC OffscreenRequest(DWORD width, DWORD height) {
  DDSURFACEDESC d = Desc();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  return d;
}

// Gives each test a window, a draw device and a list of surfaces to release. A test that releases
// a listed surface early must also take it off the list, or TearDown releases it a second time.
class DrawDeviceTest : public testing_support::SimTest {
 protected:
  // The class has to be registered before the window is made from it. The cooperative level is
  // left unset, because some tests check what is refused without one.
  void SetUp() override {
    SimTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    window_ = CreateWindowExA(0, "Test", "", WS_SYSMENU, 0, 0, 200, 100, nullptr, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_, nullptr), DD_OK);
  }
  // Surfaces go before the device that made them, and both go before the base fixture takes the
  // sim down.
  void TearDown() override {
    // Walks the list from its end, so the newest surface goes first and whatever a test inserts at
    // the beginning goes last.
    for (auto it = surfaces_.rbegin(); it != surfaces_.rend(); ++it) (*it)->Release();
    if (dd_ != nullptr) dd_->Release();
    SimTest::TearDown();
  }

  // Creates a surface the fixture releases at the end.
  HRESULT Create(DDSURFACEDESC desc, IDirectDrawSurface** out) {
    *out = nullptr;
    // The description was taken by value, so callers can pass temporaries or const table entries
    // and the call still gets a writable copy.
    HRESULT r = dd_->CreateSurface(&desc, out, nullptr);
    // A refused request adds nothing, so each entry stands for one reference that the fixture has
    // to give back.
    if (r == DD_OK) surfaces_.push_back(*out);
    return r;
  }
  // Sets the normal level first, since a primary without a level is refused. A second call while
  // the first primary lives fails too, because there can be just one. On failure the result is
  // null and the test goes on, so callers that care must check it.
  IDirectDrawSurface* Windowed() {
    EXPECT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(Create(PrimaryRequest(), &s), DD_OK);
    return s;
  }
  // Works without a cooperative level, unlike a primary or a chain.
  IDirectDrawSurface* Offscreen(int w, int h) {
    IDirectDrawSurface* s = nullptr;
    EXPECT_EQ(Create(OffscreenRequest(w, h), &s), DD_OK);
    return s;
  }
  // A flip chain's front, which the caller releases itself (the fixture does
  // not), and in `back` its back buffer; null when either is refused.
  IDirectDrawSurface* OwnChain(IDirectDrawSurface** back) {
    // Goes to the device directly instead of through Create, which would put the front on the
    // fixture's list. On success the caller owes two releases: one for the front and one for the
    // back buffer.
    DDSURFACEDESC request = ChainRequest();
    IDirectDrawSurface* front = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&request, &front, nullptr), DD_OK);
    *back = front != nullptr ? BackOf(front) : nullptr;
    return *back != nullptr ? front : nullptr;
  }
  // The back buffer attached to a chain's front.
  static IDirectDrawSurface* BackOf(IDirectDrawSurface* front) {
    // GetAttachedSurface adds a reference, so the caller must release the result in addition to
    // whatever the chain holds itself.
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    EXPECT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    return back;
  }
  // Fills every pixel of a surface from `value(x, y)`.
  template <typename F>
  static void Fill(IDirectDrawSurface* s, F value) {
    // Writes through a lock, so filling the desktop does not count as a present. A failed lock
    // ends this function but not the test that called it.
    DDSURFACEDESC d = Desc();
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    auto* base = static_cast<uint8_t*>(d.lpSurface);
    for (DWORD y = 0; y < d.dwHeight; ++y) {
      // The pitch is in bytes and may exceed width * 2, so the row address is worked out on a byte
      // pointer before the cast to 16-bit pixels.
      auto* row = reinterpret_cast<uint16_t*>(base + y * d.lPitch);
      for (DWORD x = 0; x < d.dwWidth; ++x) row[x] = value(x, y);
    }
    s->Unlock(nullptr);
  }
  // Reads one pixel under a lock of its own, so the surface must not be locked by the caller. When
  // the lock fails it returns 0xDEAD, which then shows up as a mismatch in the comparison.
  static uint16_t At(IDirectDrawSurface* s, int x, int y) {
    DDSURFACEDESC d = Desc();
    if (s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 0xDEAD;
    uint16_t v;
    // A pixel takes two bytes: with a pitch of 64, pixel (3, 2) is at 2 * 64 + 3 * 2 = byte 134.
    std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
    s->Unlock(nullptr);
    return v;
  }

  // The window that cooperative levels are set for.
  HWND window_ = nullptr;
  // Stays null if SetUp stops early, which is why TearDown checks it.
  IDirectDraw* dd_ = nullptr;
  // One owed reference per entry, in creation order unless a test inserts elsewhere.
  std::vector<IDirectDrawSurface*> surfaces_;
};

TEST_F(DrawDeviceTest, SurfacesHaveTheBackendsSizePitchMasksAndMemory) {
  struct Case {
    sim::Masks masks;
    int width, pitch;  // pitch 0: the default
    bool video;
    // The default is two bytes per pixel: 800 * 2 = 1600 and 640 * 2 = 1280. The second case
    // widens the 1600 by 64 bytes of padding.
    int wantPitch;
  } cases[] = {
      {sim::kMasks565, 800, 0, true, 1600},
      {sim::kMasks565, 800, 1664, true, 1664},
      {sim::kMasks555, 640, 0, false, 1280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantPitch);
    // The previous case's primary must be gone before Windowed can make another, and the list is
    // cleared so that TearDown does not release these again.
    for (auto* s : surfaces_) s->Release();
    surfaces_.clear();
    // The sim's settings are made before the surfaces, so that the new surfaces are created under
    // them.
    sim::SetPixelMasks(c.masks);
    // The pitch is set for one width and not undone here. The default case for width 800 therefore
    // has to run before the padded one.
    if (c.pitch != 0) sim::SetRowPitch(c.width, c.pitch);
    // Changes the off-screen role alone; the primary is expected in video memory in all three
    // cases.
    sim::SetVideoMemory(SurfaceRole::kOffscreen, c.video);
    IDirectDrawSurface* primary = Windowed();
    IDirectDrawSurface* back = Offscreen(c.width, 400);
    ASSERT_NE(back, nullptr);

    DDSURFACEDESC d = Desc();
    ASSERT_EQ(primary->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, 1024u);
    EXPECT_EQ(d.dwHeight, 768u);
    EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE, 0u);
    EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);

    d = Desc();
    ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
    EXPECT_EQ(d.dwWidth, static_cast<DWORD>(c.width));
    EXPECT_EQ(d.dwHeight, 400u);
    EXPECT_EQ(d.lPitch, c.wantPitch);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.masks.red);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.masks.green);
    EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.masks.blue);
    // Exactly one of the two memory flags has to be set, following the setting for this case.
    EXPECT_EQ((d.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0, c.video);
    EXPECT_EQ((d.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY) != 0, !c.video);
    EXPECT_EQ(d.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER, 0u);

    // The whole padded area is writable memory (ASan checks the bounds).
    d = Desc();
    ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // In the padded case this is 1664 * 400 = 665600 bytes, including the 64 bytes after each
    // row's pixels.
    std::memset(d.lpSurface, 0xAB, static_cast<size_t>(d.lPitch) * d.dwHeight);
    back->Unlock(nullptr);
  }
}

TEST_F(DrawDeviceTest, BadRequestsAreRefused) {
  // This primary has to exist for the last two cases of the table, which expect to be refused
  // because of it.
  EXPECT_EQ(Windowed() != nullptr, true);
  struct Case {
    const char* what;
    DDSURFACEDESC desc;
    HRESULT want;
  };
  // From here on, each variant spoils one thing in a request that would otherwise be valid, so the
  // refusal can be traced to that one thing.
  DDSURFACEDESC noSize = OffscreenRequest(10, 10);
  noSize.dwSize = 0;
  DDSURFACEDESC bigSize = OffscreenRequest(10, 10);
  bigSize.dwSize = kSurfaceDescSize + 1;
  DDSURFACEDESC noCaps = OffscreenRequest(10, 10);
  // The caps value is still filled in, but without its flag it does not count. The same goes for
  // the width of 10 in the next variant.
  noCaps.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  DDSURFACEDESC noWidth = OffscreenRequest(10, 10);
  noWidth.dwFlags = DDSD_CAPS | DDSD_HEIGHT;
  DDSURFACEDESC flipOffscreen = OffscreenRequest(10, 10);
  flipOffscreen.ddsCaps.dwCaps |= DDSCAPS_FLIP;
  // The side limit is 16384: one more is a bad parameter, while 16384 x 16384 passes that check
  // and fails on memory, as 16384 * 16384 * 2 bytes is 512 MiB. The chain request is made at the
  // normal level, yet the existing primary is what gets reported, so that check comes before the
  // one for the level.
  const Case cases[] = {
      {"dwSize 0", noSize, DDERR_INVALIDPARAMS},
      {"dwSize 109", bigSize, DDERR_INVALIDPARAMS},
      {"no DDSD_CAPS", noCaps, DDERR_INVALIDPARAMS},
      {"no width", noWidth, DDERR_INVALIDPARAMS},
      {"zero width", OffscreenRequest(0, 10), DDERR_INVALIDPARAMS},
      {"zero height", OffscreenRequest(10, 0), DDERR_INVALIDPARAMS},
      {"width 16385", OffscreenRequest(16385, 10), DDERR_INVALIDPARAMS},
      {"height 16385", OffscreenRequest(10, 16385), DDERR_INVALIDPARAMS},
      {"huge", OffscreenRequest(0xFFFFFFFFu, 0xFFFFFFFFu), DDERR_INVALIDPARAMS},
      {"512 MiB", OffscreenRequest(16384, 16384), DDERR_OUTOFMEMORY},
      {"flip caps off-screen", flipOffscreen, DDERR_INVALIDCAPS},
      {"second primary", PrimaryRequest(), DDERR_PRIMARYSURFACEALREADYEXISTS},
      {"chain without exclusive level", ChainRequest(), DDERR_PRIMARYSURFACEALREADYEXISTS},
  };
  for (const Case& c : cases) {
    IDirectDrawSurface* s = reinterpret_cast<IDirectDrawSurface*>(&s);
    EXPECT_EQ(Create(c.desc, &s), c.want) << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
  }
  EXPECT_EQ(dd_->CreateSurface(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);

  // A pitch shorter than the row is refused rather than overrun.
  sim::SetRowPitch(100, 150);
  IDirectDrawSurface* s = nullptr;
  // A row of 100 pixels needs 200 bytes, and the pitch set above gives 150.
  EXPECT_EQ(Create(OffscreenRequest(100, 10), &s), DDERR_INVALIDPARAMS);
}

// Moves through the levels in order: none, normal, then exclusive full-screen. Each step relies on
// the level that the step before it left.
TEST_F(DrawDeviceTest, PrimaryNeedsALevelAndAChainNeedsExclusiveMode) {
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(Create(PrimaryRequest(), &s), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
  // No primary exists here, so the missing exclusive level is what gets reported.
  EXPECT_EQ(Create(ChainRequest(), &s), DDERR_NOEXCLUSIVEMODE);
  // Exclusive has to come together with full-screen, and the pair needs a window.
  EXPECT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd_->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
            DDERR_INVALIDPARAMS);
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  DDSURFACEDESC noCount = ChainRequest();
  noCount.dwBackBufferCount = 0;
  EXPECT_EQ(Create(noCount, &s), DDERR_INVALIDPARAMS);
  // This succeeds after several refusals, so a refused request leaves no primary behind to block
  // the next one.
  EXPECT_EQ(Create(ChainRequest(), &s), DD_OK);
  // A zero size is a bad parameter, while a well-formed request for an unsupported depth is a bad
  // mode.
  EXPECT_EQ(dd_->SetDisplayMode(0, 400, 16), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd_->SetDisplayMode(800, 400, 12), DDERR_INVALIDMODE);
}

TEST_F(DrawDeviceTest, DescriptionAndLockCheckTheirArguments) {
  IDirectDrawSurface* back = Offscreen(8, 4);
  // The accepted size is exactly 108, so its two neighbours are tried along with zero.
  for (DWORD size : {0u, 107u, 109u}) {
    DDSURFACEDESC d = Desc();
    d.dwSize = size;
    EXPECT_EQ(back->GetSurfaceDesc(&d), DDERR_INVALIDPARAMS) << size;
    EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS) << size;
  }
  EXPECT_EQ(back->GetSurfaceDesc(nullptr), DDERR_INVALIDPARAMS);

  DDSURFACEDESC d = Desc();
  ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // The address of pixel (0, 0), kept as the base for the partial lock below.
  void* first = d.lpSurface;
  // A surface takes one lock at a time, and the wait flag does not make the second call wait for
  // the first lock to end. The refused call is not counted either: one Unlock is enough, and the
  // next reports that nothing is locked.
  EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(back->Unlock(nullptr), DD_OK);
  EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);

  // Right and bottom are exclusive, so this reaches the surface's edges exactly. The pointer goes
  // to the rectangle's own corner: one row of 16 bytes plus two pixels of 2 bytes, 20 bytes in.
  RECT part{2, 1, 8, 4};
  ASSERT_EQ(back->Lock(&part, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(d.lpSurface, static_cast<uint8_t*>(first) + 1 * 16 + 2 * 2);
  back->Unlock(nullptr);
  // One column too wide for the 8-pixel surface; a lock refuses such a rectangle instead of
  // clipping it.
  RECT outside{0, 0, 9, 4};
  EXPECT_EQ(back->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(DrawDeviceTest, BltFastCopiesOntoTheDesktopClippedToIt) {
  // Must come before Windowed, since the primary takes the screen's size when it is created.
  sim::SetScreen(32, 24, 16);
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* back = Offscreen(10, 6);
  // Gives each source pixel its own value, from 0x0101 at (0, 0) to 0x060A at (9, 5), so a shifted
  // or swapped copy shows. None of them equals the 0x5555 background.
  auto pattern = [](int x, int y) { return static_cast<uint16_t>(0x100 * (y + 1) + x + 1); };
  Fill(back, pattern);
  // The 10x6 source placed at (-3, -2) would span x -3 to 7 and y -2 to 4, which leaves (0, 0, 7,
  // 4) on the screen. Placed at (27, 20), it keeps 5 columns and 4 rows.
  struct Case {
    int x, y;
    RECT changed;  // right/bottom exclusive; empty: nothing copied
  } cases[] = {
      {0, 0, {0, 0, 10, 6}},      {5, 7, {5, 7, 15, 13}},   {-3, -2, {0, 0, 7, 4}},
      {27, 20, {27, 20, 32, 24}}, {-10, 0, {0, 0, 0, 0}},   {32, 0, {0, 0, 0, 0}},
      {0, 24, {0, 0, 0, 0}},      {-4, 21, {0, 21, 6, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Resets the desktop, so pixels copied by the case before cannot pass for this one's.
    Fill(desktop, [](int, int) { return uint16_t{0x5555}; });
    const int before = sim::PresentCount();
    // The parameters are unsigned, so -3 travels as 0xFFFFFFFD; the surface has to read it as
    // signed for the copy to be clipped at the left and top.
    EXPECT_EQ(desktop->BltFast(static_cast<DWORD>(c.x), static_cast<DWORD>(c.y), back, nullptr,
                               DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY),
              DD_OK);
    const bool copied = c.changed.right > c.changed.left;
    // A copy that lies wholly off the screen still succeeds, but presents nothing.
    ASSERT_EQ(sim::PresentCount(), before + (copied ? 1 : 0));
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Maps a screen pixel back to its source. For the copy at (-3, -2), screen (0, 0) comes
        // from source (3, 2) and must hold 0x0304.
        const int sx = x - c.x, sy = y - c.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 10 && sy < 6;
        const uint16_t want = inside ? pattern(sx, sy) : uint16_t{0x5555};
        ASSERT_EQ(At(desktop, x, y), want) << x << "," << y;
        // Without a present the record still belongs to an earlier case, so it is not compared.
        if (copied) {
          ASSERT_EQ(sim::LastDesktop().Pixel16(x, y), want) << x << "," << y;
        }
      }
    }
    if (copied) {
      const RECT r = sim::LastDesktop().changed;
      EXPECT_EQ(r.left, c.changed.left);
      EXPECT_EQ(r.top, c.changed.top);
      EXPECT_EQ(r.right, c.changed.right);
      EXPECT_EQ(r.bottom, c.changed.bottom);
    }
  }
  // The source rectangle is not clipped: 11 columns of a 10-column surface are an error, whereas a
  // destination over the edge is not.
  RECT bad{0, 0, 11, 6};
  EXPECT_EQ(desktop->BltFast(0, 0, back, &bad, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  EXPECT_EQ(desktop->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
}

// The record of the desktop stays the whole desktop through a run of
// presents of different rectangles (copies within the desktop among them),
// and through a write by a lock between two presents.
TEST_F(DrawDeviceTest, DesktopRecordFollowsEveryChange) {
  sim::SetScreen(32, 24, 16);
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* a = Offscreen(10, 6);
  IDirectDrawSurface* b = Offscreen(7, 9);
  Fill(a, [](int x, int y) { return static_cast<uint16_t>(0x100 * (y + 1) + x + 1); });
  Fill(b, [](int x, int y) { return static_cast<uint16_t>(0xA000 + 0x10 * y + x); });
  Fill(desktop, [](int, int) { return uint16_t{0x5555}; });
  // The expected desktop, row by row and 32 pixels wide; each step below is applied both to it and
  // to the real surface.
  std::vector<uint16_t> model(32 * 24, 0x5555);
  // Copies `from` (w x h, or the model itself) to (x, y) in the model.
  const auto copy = [&](IDirectDrawSurface* from, int w, int h, int sx, int sy, int x, int y) {
    // The source is read out completely before anything is written, so a copy within the model
    // cannot read pixels it has just changed.
    std::vector<uint16_t> taken(static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        taken[r * w + c] = from == nullptr ? model[(sy + r) * 32 + sx + c] : At(from, sx + c, sy + r);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (x + c < 32 && y + r < 24) model[(y + r) * 32 + x + c] = taken[r * w + c];
  };
  // Compares the whole record and not just the rectangle of the last present, so a stale pixel
  // elsewhere fails too.
  const auto check = [&](const char* step) {
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(sim::LastDesktop().Pixel16(x, y), model[y * 32 + x]) << step << " " << x << "," << y;
  };
  const DWORD flags = DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY;
  copy(a, 10, 6, 0, 0, 3, 2);
  ASSERT_EQ(desktop->BltFast(3, 2, a, nullptr, flags), DD_OK);
  check("first");
  // At (28, 17) only 4 of the 7 columns and 7 of the 9 rows fit on the 32x24 screen.
  copy(b, 7, 9, 0, 0, 28, 17);
  ASSERT_EQ(desktop->BltFast(28, 17, b, nullptr, flags), DD_OK);
  check("clipped");
  // Lies inside the first copy, which covers x 3 to 13 and y 2 to 8, so real pattern pixels are
  // moved and not the plain background.
  RECT within{4, 3, 12, 7};
  copy(nullptr, 8, 4, 4, 3, 20, 1);
  ASSERT_EQ(desktop->BltFast(20, 1, desktop, &within, flags), DD_OK);
  check("within the desktop");
  DDSURFACEDESC d = Desc();
  ASSERT_EQ(desktop->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  static_cast<uint16_t*>(d.lpSurface)[0] = 0x1234;  // outside the next rectangle
  desktop->Unlock(nullptr);
  // The next present covers x 0 to 10 and y 18 to 24. Pixel (0, 0) is outside it, and the record
  // must show the write all the same.
  model[0] = 0x1234;
  copy(a, 10, 6, 0, 0, 0, 18);
  ASSERT_EQ(desktop->BltFast(0, 18, a, nullptr, flags), DD_OK);
  check("after a lock");
}

// Read late, the record still shows what the presents showed: not a later
// write through a lock, nor the pixels of a present that failed, and it
// outlives the desktop surface.
TEST_F(DrawDeviceTest, DesktopRecordReadLateShowsWhatWasPresented) {
  sim::SetScreen(32, 24, 16);
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* a = Offscreen(10, 6);
  IDirectDrawSurface* b = Offscreen(7, 9);
  Fill(a, [](int x, int y) { return static_cast<uint16_t>(0x100 * (y + 1) + x + 1); });
  Fill(b, [](int x, int y) { return static_cast<uint16_t>(0xA000 + 0x10 * y + x); });
  const DWORD flags = DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY;
  ASSERT_EQ(desktop->BltFast(3, 2, a, nullptr, flags), DD_OK);
  ASSERT_EQ(desktop->BltFast(8, 5, b, nullptr, flags), DD_OK);  // over part of the first
  // Starts at zero because the desktop is never filled here and new surface memory is zeroed.
  std::vector<uint16_t> shown(32 * 24, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) shown[(2 + y) * 32 + 3 + x] = static_cast<uint16_t>(0x100 * (y + 1) + x + 1);
  // Applied after the first copy because the two overlap: (8, 5) ends up as 0xA000 from the
  // second, not 0x0406 from the first.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 7; ++x) shown[(5 + y) * 32 + 8 + x] = static_cast<uint16_t>(0xA000 + 0x10 * y + x);
  // Fetches the record when called and not before. The test first reads it after the lock's write,
  // which is the late read it is about.
  const auto check = [&](const char* step) {
    const sim::Snapshot& record = sim::LastDesktop();
    ASSERT_EQ(record.width, 32) << step;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(record.Pixel16(x, y), shown[y * 32 + x]) << step << " " << x << "," << y;
  };

  DDSURFACEDESC d = Desc();
  ASSERT_EQ(desktop->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // The pitch is in bytes and the pointer steps in pixels, hence the halving. The expected pixels
  // are left alone for now: (11, 3) must still read 0x0209 from the first copy.
  static_cast<uint16_t*>(d.lpSurface)[3 * (d.lPitch / 2) + 11] = 0x1234;  // inside the first
  desktop->Unlock(nullptr);
  check("after a lock");

  // The next present after the lock shows the whole desktop, the write too.
  ASSERT_EQ(desktop->BltFast(0, 0, b, nullptr, flags), DD_OK);
  // Pixel (11, 3) is outside the 7x9 rectangle just presented, but now belongs to what is shown.
  shown[3 * 32 + 11] = 0x1234;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 7; ++x) shown[y * 32 + x] = static_cast<uint16_t>(0xA000 + 0x10 * y + x);
  // Fails the present inside the copy, not the copy call itself. BltFast then reports its own code
  // and not the one injected here.
  sim::FailOperation("Present", DDERR_GENERIC);
  EXPECT_EQ(desktop->BltFast(3, 2, b, nullptr, flags), DDERR_CURRENTLYNOTAVAIL);
  sim::ClearFaults();
  // The expected pixels were not changed for the failed copy, so neither this check nor the last
  // one accepts any of its pixels.
  check("after a present that failed");

  ASSERT_EQ(desktop->BltFast(20, 10, a, nullptr, flags), DD_OK);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) shown[(10 + y) * 32 + 20 + x] = static_cast<uint16_t>(0x100 * (y + 1) + x + 1);
  // Taken off the list first, so that TearDown does not release it again.
  surfaces_.erase(std::find(surfaces_.begin(), surfaces_.end(), desktop));
  desktop->Release();  // the record is not read before the surface goes
  check("after the desktop went");
}

// A copy from the desktop reads what the presents before it showed, whether
// a later present covered an earlier one, took part of its source's rows, or
// fell inside the one before.
TEST_F(DrawDeviceTest, CopiesFromTheDesktopSeeEveryPresent) {
  sim::SetScreen(32, 24, 16);
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* a = Offscreen(10, 6);
  // As large as the desktop, so that one copy can take all of it.
  IDirectDrawSurface* c = Offscreen(32, 24);
  const auto pattern = [](int x, int y) { return static_cast<uint16_t>(0x100 * (y + 1) + x + 1); };
  Fill(a, pattern);
  Fill(desktop, [](int, int) { return uint16_t{0x5555}; });
  std::vector<uint16_t> model(32 * 24, 0x5555);
  const DWORD flags = DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY;
  // The rectangle is the part of the source taken, and x and y say where its corner lands.
  struct Step {
    int x, y;
    RECT from;
  } steps[] = {
      {3, 2, {2, 1, 9, 5}},   // part of each source row
      {3, 2, {0, 0, 10, 6}},  // covers the one before
      {4, 3, {0, 0, 2, 2}},   // inside the one before
      {25, 20, {0, 0, 10, 6}},
  };
  // Nothing reads the desktop or the record between these presents, so the copy after the loop is
  // the first to need all four results together.
  for (Step& step : steps) {
    ASSERT_EQ(desktop->BltFast(step.x, step.y, a, &step.from, flags), DD_OK);
    for (int y = step.from.top; y < step.from.bottom; ++y)
      for (int x = step.from.left; x < step.from.right; ++x) {
        // In the first step, source (2, 1) lands on (3, 2). The last step runs over the right and
        // bottom edges, and the bounds test drops what falls outside.
        const int dx = step.x + x - step.from.left, dy = step.y + y - step.from.top;
        if (dx < 32 && dy < 24) model[dy * 32 + dx] = pattern(x, y);
      }
  }
  ASSERT_EQ(c->BltFast(0, 0, desktop, nullptr, flags), DD_OK);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(At(c, x, y), model[y * 32 + x]) << x << "," << y;
  // And within the desktop, right after a present.
  ASSERT_EQ(desktop->BltFast(0, 0, a, nullptr, flags), DD_OK);
  // The corner of the surface presented just before, so the copy has to read that present's
  // pixels.
  RECT first{0, 0, 4, 3};
  ASSERT_EQ(desktop->BltFast(20, 0, desktop, &first, flags), DD_OK);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) ASSERT_EQ(At(desktop, 20 + x, y), pattern(x, y)) << x << "," << y;
}

TEST_F(DrawDeviceTest, FlipExchangesFrontAndBackAndPresentsTheNewFront) {
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  // Set before the chain is made: both buffers take the 320x200 of the mode.
  ASSERT_EQ(dd_->SetDisplayMode(320, 200, 16), DD_OK);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
  IDirectDrawSurface* front = nullptr;
  ASSERT_EQ(Create(ChainRequest(), &front), DD_OK);
  IDirectDrawSurface* back = BackOf(front);
  ASSERT_NE(back, nullptr);
  // TearDown walks the list backwards, so the first entry goes last. The entry accounts for the
  // reference that BackOf took.
  surfaces_.insert(surfaces_.begin(), back);  // released last, after the front

  DDSURFACEDESC d = Desc();
  ASSERT_EQ(back->GetSurfaceDesc(&d), DD_OK);
  EXPECT_EQ(d.dwWidth, 320u);
  EXPECT_EQ(d.dwHeight, 200u);
  EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER, 0u);
  d = Desc();
  ASSERT_EQ(front->GetSurfaceDesc(&d), DD_OK);
  EXPECT_NE(d.ddsCaps.dwCaps & DDSCAPS_FRONTBUFFER, 0u);
  EXPECT_EQ(d.dwBackBufferCount, 1u);

  // Each pixel holds its own column number, so column 123 must read 123 wherever this buffer is
  // seen.
  Fill(back, [](int x, int) { return static_cast<uint16_t>(x); });
  ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(sim::PresentCount(), 1);
  EXPECT_EQ(sim::LastFront().width, 320);
  EXPECT_EQ(sim::LastFront().Pixel16(123, 50), 123);
  // The two pointers keep their roles and the memory behind them changes places: the front now
  // reads what was drawn into the back.
  EXPECT_EQ(At(front, 123, 50), 123);
  EXPECT_EQ(At(back, 123, 50), 0) << "the old front is the new back";

  // Only the front of a chain can be flipped.
  EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  d = Desc();
  // A lock on either buffer's memory must not outlast an exchange, so the flip is refused while
  // the back is locked, even with the wait flag.
  back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  back->Unlock(nullptr);
  // Neither refused flip reached the screen.
  EXPECT_EQ(sim::PresentCount(), 1);
}

TEST_F(DrawDeviceTest, FaultsReplaceTheResultWithoutSideEffects) {
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* back = Offscreen(4, 4);
  Fill(back, [](int, int) { return uint16_t{0xFFFF}; });

  // Without a count the fault applies to one call, which is why the same copy succeeds further
  // down.
  sim::FailOperation("BltFast", DDERR_WASSTILLDRAWING);
  EXPECT_EQ(desktop->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(At(desktop, 0, 0), 0) << "a refused copy writes nothing";
  EXPECT_EQ(sim::PresentCount(), 0);
  EXPECT_EQ(desktop->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);

  // The full-screen request failing twice, as start-up's retry sees it.
  sim::FailOperation("CreateSurface", DDERR_NOFLIPHW, 2);
  IDirectDrawSurface* s = nullptr;
  EXPECT_EQ(Create(OffscreenRequest(4, 4), &s), DDERR_NOFLIPHW);
  EXPECT_EQ(Create(OffscreenRequest(4, 4), &s), DDERR_NOFLIPHW);
  EXPECT_EQ(Create(OffscreenRequest(4, 4), &s), DD_OK);
  // Two surfaces from the start of the test and the three attempts above: calls that a fault
  // refused are counted as well.
  EXPECT_EQ(sim::CallCount("CreateSurface"), 5);

  struct Case {
    const char* operation;
    HRESULT result;
  } cases[] = {
      {"Lock", DDERR_SURFACEBUSY},
      {"GetSurfaceDesc", DDERR_GENERIC},
      {"Surface.GetDC", DDERR_CANTCREATEDC},
      {"Restore", DDERR_GENERIC},
      {"GetAttachedSurface", DDERR_NOTFOUND},
      {"DirectDraw.SetCooperativeLevel", DDERR_EXCLUSIVEMODEALREADYSET},
      {"SetDisplayMode", DDERR_INVALIDMODE},
      {"DirectDrawCreate", DDERR_NODIRECTDRAWHW},
  };
  for (const Case& c : cases) {
    sim::FailOperation(c.operation, c.result);
    DDSURFACEDESC d = Desc();
    HDC dc = nullptr;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* attached = nullptr;
    IDirectDraw* other = nullptr;
    // No result in the table is DD_OK, so an operation name that matches none of the branches
    // below fails the comparison instead of passing unnoticed.
    HRESULT got = DD_OK;
    // Makes the comparisons below compare text and not pointers.
    const std::string op = c.operation;
    if (op == "Lock") got = back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
    if (op == "GetSurfaceDesc") got = back->GetSurfaceDesc(&d);
    if (op == "Surface.GetDC") got = back->GetDC(&dc);
    if (op == "Restore") got = back->Restore();
    if (op == "GetAttachedSurface") got = desktop->GetAttachedSurface(&caps, &attached);
    if (op == "DirectDraw.SetCooperativeLevel")
      got = dd_->SetCooperativeLevel(window_, DDSCL_NORMAL);
    if (op == "SetDisplayMode") got = dd_->SetDisplayMode(640, 480, 16);
    if (op == "DirectDrawCreate") got = DirectDrawCreate(nullptr, &other, nullptr);
    EXPECT_EQ(got, c.result) << c.operation;
    EXPECT_EQ(other, nullptr);
  }
  // Every rule was used up: the same calls run normally again.
  DDSURFACEDESC d = Desc();
  // Also shows that the lock refused in the loop did not leave the surface locked.
  EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  back->Unlock(nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "the failed mode change changed nothing";
}

TEST_F(DrawDeviceTest, LostSurfacesRefuseUntilRestored) {
  IDirectDrawSurface* desktop = Windowed();
  IDirectDrawSurface* back = Offscreen(4, 4);
  Fill(back, [](int, int) { return uint16_t{0x1234}; });

  // Loss is set by role, so the off-screen surface is untouched and can serve as the source again
  // after the restore.
  sim::MarkLost(SurfaceRole::kDesktop);
  EXPECT_EQ(desktop->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(desktop->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(desktop->Restore(), DD_OK);
  EXPECT_EQ(desktop->IsLost(), DD_OK);
  EXPECT_EQ(desktop->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DD_OK);

  // Now the source is lost and the desktop is not; the copy has to check both surfaces.
  sim::MarkLost(SurfaceRole::kOffscreen);
  DDSURFACEDESC d = Desc();
  HDC dc = nullptr;
  EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(back->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(desktop->BltFast(0, 0, back, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST)
      << "a lost source";
  EXPECT_EQ(back->Restore(), DD_OK);
  EXPECT_EQ(At(back, 0, 0), 0) << "restored memory comes back without its contents";

  // Restoring the front of a chain restores its back buffer too.
  for (auto* s : surfaces_) s->Release();
  // The old desktop has to go before a chain can be made, since it would count as an existing
  // primary.
  surfaces_.clear();
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  IDirectDrawSurface* front = nullptr;
  ASSERT_EQ(Create(ChainRequest(), &front), DD_OK);
  // This reference stays off the fixture's list and is given back by hand at the end of the test.
  IDirectDrawSurface* chainBack = BackOf(front);
  ASSERT_NE(chainBack, nullptr);
  // The two buffers have separate roles and are marked one by one, yet the single Restore on the
  // front has to bring both back.
  sim::MarkLost(SurfaceRole::kFront);
  sim::MarkLost(SurfaceRole::kBack);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(front->Restore(), DD_OK);
  EXPECT_EQ(chainBack->IsLost(), DD_OK);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  chainBack->Release();
}

TEST_F(DrawDeviceTest, ReleasingAChainInEitherOrderIsSafe) {
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  // The back buffer goes first in one pass and the front in the other. The second pass also needs
  // the first to have freed the primary completely, or its chain would be refused.
  for (bool frontFirst : {false, true}) {
    SCOPED_TRACE(frontFirst);
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* front = OwnChain(&back);
    ASSERT_NE(front, nullptr);
    if (frontFirst) {
      // The count reaches zero although the caller still holds the back buffer, so that reference
      // does not keep the front alive.
      EXPECT_EQ(front->Release(), 0u);
      // The back buffer the caller still holds stays usable on its own.
      DDSURFACEDESC d = Desc();
      EXPECT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
      back->Unlock(nullptr);
      EXPECT_EQ(back->Release(), 0u);
    } else {
      // Two references existed, the chain's own and the one from BackOf; this gives back the
      // second.
      EXPECT_EQ(back->Release(), 1u) << "the chain still holds it";
      EXPECT_EQ(front->Release(), 0u);
    }
  }
  // With every primary gone a new one can be made.
  IDirectDrawSurface* again = nullptr;
  EXPECT_EQ(Create(ChainRequest(), &again), DD_OK);
}

// A large surface (a back buffer, the desktop) gets memory of its own that can
// be backed by 2 MiB pages: zeroed, writable to its end, aligned to 2 MiB, and
// given back when the surface goes, also after a flip exchanged it. Builds
// with the address sanitizer allocate as for small surfaces, so that it keeps
// checking their bounds.
TEST_F(DrawDeviceTest, LargeSurfacesGetMemoryOfTheirOwn) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kMapped = false;
#else
  constexpr bool kMapped = true;
#endif
  // Returns the address after unlocking. The test uses it to read and write while the surface
  // lives, and afterwards just to ask whether the range is still mapped.
  const auto memory = [](IDirectDrawSurface* s, size_t* size) {
    DDSURFACEDESC d = Desc();
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    *size = static_cast<size_t>(d.lPitch) * d.dwHeight;
    return static_cast<uint8_t*>(d.lpSurface);
  };
  // msync fails with ENOMEM on a range that is not mapped.
  const auto mapped = [](const uint8_t* p, size_t size) {
    // msync wants a page-aligned start, so the address is rounded down to a multiple of 4096.
    const auto page = reinterpret_cast<uintptr_t>(p) & ~uintptr_t{4095};
    return msync(reinterpret_cast<void*>(page), size, MS_ASYNC) == 0;
  };
  // At two bytes per pixel these take 640000, 1572864 and 40000 bytes, so the first two are over
  // the 512 KiB limit and the last is well under it.
  for (const auto& [w, h] : {std::pair{800, 400}, std::pair{1024, 768}, std::pair{200, 100}}) {
    SCOPED_TRACE(w);
    DDSURFACEDESC offscreen = OffscreenRequest(w, h);
    IDirectDrawSurface* s = nullptr;
    // Created directly, so the test decides when the surface goes and can look at its memory
    // afterwards.
    ASSERT_EQ(dd_->CreateSurface(&offscreen, &s, nullptr), DD_OK);
    size_t size = 0;
    uint8_t* p = memory(s, &size);
    const bool large = size >= (size_t{512} << 10);
    // Checked in both directions: a large surface must start on a 2 MiB boundary, and a small one,
    // or any under the address sanitizer, is expected not to.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (size_t{2} << 20) == 0, kMapped && large);
    EXPECT_TRUE(std::all_of(p, p + size, [](uint8_t b) { return b == 0; }));
    std::memset(p, 0x5A, size);
    EXPECT_EQ(s->Release(), 0u);
    // Small blocks are left out, because an allocator may keep their pages mapped after they are
    // freed.
    if (kMapped && large) {
      EXPECT_FALSE(mapped(p, size)) << "given back";
    }
  }

  // A chain's buffers are exchanged by Flip; each is freed as it was made.
  ASSERT_EQ(dd_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  // A buffer of 800 * 600 * 2 = 960000 bytes is large, so both buffers get mappings of their own.
  ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
  IDirectDrawSurface* back = nullptr;
  IDirectDrawSurface* front = OwnChain(&back);
  ASSERT_NE(front, nullptr);
  size_t frontSize = 0, backSize = 0;
  // Both addresses are noted before the flip, so the exchange can be seen and both ranges checked
  // after the release.
  uint8_t* frontMemory = memory(front, &frontSize);
  uint8_t* backMemory = memory(back, &backSize);
  EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The front now returns the address that was the back's, so each surface ends up freeing memory
  // that the other was created with.
  EXPECT_EQ(memory(front, &frontSize), backMemory);
  EXPECT_EQ(back->Release(), 1u);
  EXPECT_EQ(front->Release(), 0u);
  if (kMapped) {
    EXPECT_FALSE(mapped(frontMemory, frontSize));
    EXPECT_FALSE(mapped(backMemory, backSize));
  }
}

TEST_F(DrawDeviceTest, SurfaceContextDrawsTextInTheTextColour) {
  IDirectDrawSurface* back = Offscreen(200, 40);
  HDC dc = nullptr;
  ASSERT_EQ(back->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  // The setters return the previous value, so these two lines also check a new context's defaults:
  // opaque background and black text.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  // A COLORREF keeps red in its lowest byte, the reverse of the 565 pixel, where red is in the top
  // bits.
  EXPECT_EQ(SetTextColor(dc, 0x000000FF), 0u);  // red
  ASSERT_TRUE(TextOutA(dc, 2, 2, "Hello", 5));
  EXPECT_EQ(back->ReleaseDC(dc), DD_OK);
  // The handle is dead after the first release, and using it again is an error result and not a
  // crash.
  EXPECT_EQ(back->ReleaseDC(dc), DDERR_NODC);
  EXPECT_FALSE(TextOutA(dc, 2, 2, "Hello", 5)) << "a released context draws nothing";

  int red = 0, other = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint16_t p = At(back, x, y);
      // The surface starts zeroed and the background is transparent, so zero means that no text
      // touched this pixel.
      if (p == 0) continue;
      // In 565 the low eleven bits are green and blue, so a pure red pixel has none of them set.
      if ((p & 0x07FF) == 0) {
        ++red;
      } else {
        ++other;
      }
    }
  }
  EXPECT_GT(red, 20) << "pure red text pixels";
  EXPECT_EQ(other, 0);

  // Text running off a padded surface stops at its width: the padding of each
  // row and everything outside stay untouched.
  sim::SetRowPitch(20, 64);
  // Its 20 pixels take 40 bytes of each 64-byte row, leaving 24 bytes of padding.
  IDirectDrawSurface* padded = Offscreen(20, 10);
  DDSURFACEDESC pd = Desc();
  ASSERT_EQ(padded->Lock(nullptr, &pd, DDLOCK_WAIT, nullptr), DD_OK);
  // Clears the padding as well as the pixels, so a nonzero byte found later must come from the
  // text.
  std::memset(pd.lpSurface, 0, 64 * 10);
  padded->Unlock(nullptr);
  HDC pdc = nullptr;
  ASSERT_EQ(padded->GetDC(&pdc), DD_OK);
  SetTextColor(pdc, 0x00FFFFFF);
  SetBkMode(pdc, OPAQUE);
  // Starts above the top edge and runs past column 20, so it needs clipping at the top and at the
  // right.
  EXPECT_TRUE(TextOutA(pdc, 8, -4, "WWWWWWWW", 8));
  EXPECT_TRUE(TextOutA(pdc, -500, 500, "W", 1)) << "text wholly outside is not an error";
  padded->ReleaseDC(pdc);
  ASSERT_EQ(padded->Lock(nullptr, &pd, DDLOCK_WAIT, nullptr), DD_OK);
  const auto* bytes = static_cast<const uint8_t*>(pd.lpSurface);
  int drawn = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Byte 40 is the first after the 20 pixels of two bytes each.
      if (x >= 40) {
        ASSERT_EQ(bytes[y * 64 + x], 0) << "padding byte " << x << " of row " << y;
      } else {
        drawn += bytes[y * 64 + x] != 0;
      }
    }
  }
  padded->Unlock(nullptr);
  // Without this, text that drew nothing at all would pass the padding check.
  EXPECT_GT(drawn, 0);

  // A context outliving its surface is refused, not read.
  IDirectDrawSurface* temp = nullptr;
  DDSURFACEDESC request = OffscreenRequest(8, 8);
  ASSERT_EQ(dd_->CreateSurface(&request, &temp, nullptr), DD_OK);
  HDC orphan = nullptr;
  ASSERT_EQ(temp->GetDC(&orphan), DD_OK);
  // The context is still open here, so its handle now refers to a surface that is gone.
  temp->Release();
  EXPECT_FALSE(TextOutA(orphan, 0, 0, "x", 1));
  // Returns 0, where a live context on a surface reported 16 above.
  EXPECT_EQ(GetDeviceCaps(orphan, BITSPIXEL), 0);
}

}  // namespace
