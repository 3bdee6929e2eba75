// The sim backend's own services: selection, reset, fault rules, sound output
// pulled by the test, and the frame number of presentation records.
#include "platform/sim/sim.h"

#include <cstring>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace platform;
namespace sim = platform::sim;

class SimBackendTest : public testing_support::SimTest {};

// A sink that writes a ramp continuing across calls.
class RampSink final : public AudioSink {
 public:
  // Writes two samples per frame whatever format was opened, so the buffer must hold frames * 2
  // values even when the sink was opened as mono.
  void Mix(int16_t* out, int frames) override {
    for (int i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(next_++);
    ++calls;
  }
  int calls = 0;

 private:
  // Never reset, so each sample's value is its position since the sink was made: after a two-frame
  // pull the next sample is 4.
  int next_ = 0;
};

TEST_F(SimBackendTest, SelectionIsFixedOnceMade) {
  EXPECT_STREQ(CurrentBackend().Name(), "sim");
  // Naming the backend already in use succeeds, while an unknown, null or different name is
  // refused and leaves the selection as it was.
  EXPECT_TRUE(UseBackend("sim"));
  EXPECT_FALSE(UseBackend("no-such-backend"));
  EXPECT_FALSE(UseBackend(nullptr));
  // The table ends at the entry whose name is null.
  for (const BackendEntry* e = kBackends; e->name != nullptr; ++e) {
    if (std::strcmp(e->name, "sim") != 0) {
      EXPECT_FALSE(UseBackend(e->name)) << e->name;
    }
  }
  EXPECT_STREQ(CurrentBackend().Name(), "sim");
}

TEST_F(SimBackendTest, FaultRulesCountCallsAndExpire) {
  Backend& b = CurrentBackend();
  // Fail two calls after letting three pass: calls 1 to 3 give 0, calls 4 and 5 the error, and
  // from call 6 the rule is spent.
  sim::FailOperation("Lock", DDERR_SURFACEBUSY, 2, 3);
  std::vector<HRESULT> got;
  for (int i = 0; i < 7; ++i) got.push_back(b.Fault("Lock"));
  EXPECT_EQ(got, (std::vector<HRESULT>{0, 0, 0, DDERR_SURFACEBUSY, DDERR_SURFACEBUSY, 0, 0}));
  // Passing and failing calls both count.
  EXPECT_EQ(sim::CallCount("Lock"), 7);
  EXPECT_EQ(sim::CallCount("Flip"), 0);

  sim::FailOperation("Flip", DDERR_GENERIC, sim::kAlways);
  // Lock has been called seven times by now, yet the new rule hits the very next call: earlier
  // calls do not use it up.
  sim::FailOperation("Lock", DDERR_SURFACELOST);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.Fault("Flip"), DDERR_GENERIC);
  EXPECT_EQ(b.Fault("Lock"), DDERR_SURFACELOST) << "rules of other operations stay apart";
  sim::FailOperation("Flip", DDERR_GENERIC, 0);  // no calls: the rule goes
  EXPECT_EQ(b.Fault("Flip"), 0);

  sim::FailOperation("BltFast", DDERR_WASSTILLDRAWING, sim::kAlways);
  // Clears even a rule that would never expire, along with the call counts.
  sim::Reset();
  EXPECT_EQ(b.Fault("BltFast"), 0);
  EXPECT_EQ(sim::CallCount("Lock"), 0);
}

TEST_F(SimBackendTest, ResetRestoresTheDefaultDesktop) {
  // Each setting is moved off its default first, otherwise the checks after Reset would pass even
  // if Reset did nothing.
  sim::SetScreen(640, 480, 24);
  sim::SetPixelMasks(sim::kMasks555);
  sim::SetFrameExtents({1, 2, 3, 4});
  sim::SetForeground(ForeignWindow());
  MessageBoxA(nullptr, "x", "y", MB_OK);
  sim::Reset();
  Backend& b = CurrentBackend();
  EXPECT_EQ(b.Screen().width, 1024);
  EXPECT_EQ(b.Screen().height, 768);
  EXPECT_EQ(b.Screen().bitsPerPixel, 16);
  // 0xF800 is the top five bits of a 16-bit pixel, the red of 5-6-5, so the 555 masks are gone.
  EXPECT_EQ(b.SurfaceFormat(SurfaceRole::kOffscreen).redMask, 0xF800u);
  const FrameExtents framed = b.Frame(WS_SYSMENU);
  EXPECT_EQ(framed.left, 3);
  EXPECT_EQ(framed.top, 26);
  EXPECT_EQ(framed.right, 3);
  EXPECT_EQ(framed.bottom, 3);
  const FrameExtents popup = b.Frame(WS_POPUP);
  EXPECT_EQ(popup.left + popup.top + popup.right + popup.bottom, 0);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(sim::FramesRun(), 0);
}

TEST_F(SimBackendTest, AudioIsPulledFromTheOpenSink) {
  Backend& b = CurrentBackend();
  RampSink sink;
  int16_t out[8] = {};
  EXPECT_FALSE(sim::PullAudio(out, 4)) << "nothing open";
  EXPECT_FALSE(sim::AudioOpen());

  // With no count given the rule covers one call: it fails the open below and is then spent, so
  // the later open succeeds.
  sim::FailOperation("OpenAudio", E_FAIL);
  AudioFormat format{};
  EXPECT_FALSE(b.OpenAudio(&sink, &format));
  EXPECT_FALSE(sim::AudioOpen());

  // Set before the open, which reports the format back through its second argument.
  sim::SetAudioFormat({22050, 1});
  ASSERT_TRUE(b.OpenAudio(&sink, &format));
  EXPECT_EQ(format.rate, 22050);
  EXPECT_EQ(format.channels, 1);
  ASSERT_TRUE(sim::PullAudio(out, 2));
  // Two frames filled out[0] to out[3], so this pull starts at out + 4 and its first value is 4.
  ASSERT_TRUE(sim::PullAudio(out + 4, 2));
  EXPECT_EQ(sink.calls, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[4], 4) << "the second pull continues the first";

  // While the audio lock is held no mix runs; the pull waits for the unlock.
  b.LockAudio();
  // Needs its own thread, since a pull made here would wait for a lock that only this thread can
  // release.
  std::thread puller([&] { sim::PullAudio(out, 1); });
  // The thread may not have reached the pull yet, so this catches a mix that ignores the lock but
  // does not prove that the pull is waiting.
  EXPECT_EQ(sink.calls, 2);
  b.UnlockAudio();
  // Join before reading calls again, so that the third mix has finished.
  puller.join();
  EXPECT_EQ(sink.calls, 3);

  b.CloseAudio();
  EXPECT_FALSE(sim::PullAudio(out, 2));
  EXPECT_EQ(sink.calls, 3);
}

TEST_F(SimBackendTest, DefaultAudioFormatIsStereo44100) {
  RampSink sink;
  AudioFormat format{};
  ASSERT_TRUE(CurrentBackend().OpenAudio(&sink, &format));
  EXPECT_EQ(format.rate, 44100);
  EXPECT_EQ(format.channels, 2);
}

TEST_F(SimBackendTest, ResetLetsANewPrimaryBeMadeWhileOldSurfacesLive) {
  IDirectDraw* dd = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* old = nullptr;
  ASSERT_EQ(dd->CreateSurface(&desc, &old, nullptr), DD_OK);
  // The old primary is deliberately still referenced here, and the same DirectDraw object goes on
  // to create the next one.
  sim::Reset();
  IDirectDrawSurface* fresh = nullptr;
  EXPECT_EQ(dd->CreateSurface(&desc, &fresh, nullptr), DD_OK);
  // Marks the current primary as lost, which tells the two surfaces apart: only the fresh one
  // reports it.
  sim::MarkLost(SurfaceRole::kDesktop);
  EXPECT_EQ(old->IsLost(), DD_OK) << "the old surface is no longer the sim's to change";
  EXPECT_EQ(fresh->IsLost(), DDERR_SURFACELOST);
  DDSURFACEDESC d{};
  d.dwSize = kSurfaceDescSize;
  EXPECT_EQ(old->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK) << "but stays usable";
  old->Unlock(nullptr);
  old->Release();
  fresh->Release();
  dd->Release();
}

}  // namespace
