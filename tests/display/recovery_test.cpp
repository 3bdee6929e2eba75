// Recovery from passing and lasting faults: whatever the platform refuses for
// a while (a lock, a copy, a flip, a restore, a surface of any role lost, the
// window not shown at first), frames are shown again once it allows it, with
// at most one box per fault, windowed and full screen, with or without a focus
// change after the fault.
#include <string>

#include "sound/sound_x.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

using namespace platform;

constexpr int kFrames = 10;
constexpr int kFaultFrame = 3;

// The word frame n fills the whole back buffer with.
uint16_t Marker(int frame) {
  return static_cast<uint16_t>(0x0841 * frame);
}

struct Fault {
  const char* label;
  const char* operation;  // a sim fault, or null for a lost surface
  HRESULT result;
  int times;           // calls that fail; sim::kAlways is not used (faults pass)
  bool lose;           // mark `role` lost at the fault's frame
  SurfaceRole role;    // the surface lost
  int failedRestores;  // restores that fail after the loss
  bool atStartUp;      // the fault is armed before Initialize
  bool fullscreen;     // the mode it applies to
};

// Every operation the fault hook knows that runs once the display is up, and
// every role a surface can be lost in, each passing once and lasting a while.
const Fault kFaults[] = {
    {"lock lost", "Lock", DDERR_SURFACELOST, 1, false, {}, 0, false, false},
    {"lock busy for a while", "Lock", DDERR_SURFACEBUSY, 4, false, {}, 0, false, false},
    {"lock generic", "Lock", DDERR_GENERIC, 1, false, {}, 0, false, false},
    {"lock refused for a while, full screen", "Lock", DDERR_GENERIC, 4, false, {}, 0, false, true},
    {"lock lost, full screen", "Lock", DDERR_SURFACELOST, 1, false, {}, 0, false, true},
    {"copy lost", "BltFast", DDERR_SURFACELOST, 1, false, {}, 0, false, false},
    {"copy lost for a while", "BltFast", DDERR_SURFACELOST, 4, false, {}, 0, false, false},
    {"copy generic for a while", "BltFast", DDERR_GENERIC, 4, false, {}, 0, false, false},
    {"copy busy", "BltFast", DDERR_WASSTILLDRAWING, 2, false, {}, 0, false, false},
    {"window cannot show", "Present", E_FAIL, 3, false, {}, 0, false, false},
    {"full screen cannot show", "Present", E_FAIL, 3, false, {}, 0, false, true},
    {"flip generic", "Flip", DDERR_GENERIC, 3, false, {}, 0, false, true},
    {"flip lost", "Flip", DDERR_SURFACELOST, 1, false, {}, 0, false, true},
    {"text without device context",
     "Surface.GetDC",
     DDERR_CANTCREATEDC,
     3,
     false,
     {},
     0,
     false,
     false},
    {"desktop lost", nullptr, 0, 0, true, SurfaceRole::kDesktop, 0, false, false},
    {"desktop lost, restore refused a while", nullptr, 0, 0, true, SurfaceRole::kDesktop, 3, false,
     false},
    {"back buffer lost in a window", nullptr, 0, 0, true, SurfaceRole::kOffscreen, 0, false, false},
    {"back buffer lost, restore refused once", nullptr, 0, 0, true, SurfaceRole::kOffscreen, 1,
     false, false},
    {"front lost", nullptr, 0, 0, true, SurfaceRole::kFront, 0, false, true},
    {"front lost, restore refused a while", nullptr, 0, 0, true, SurfaceRole::kFront, 3, false,
     true},
    {"back buffer lost in full screen", nullptr, 0, 0, true, SurfaceRole::kBack, 0, false, true},
    {"back buffer lost, restore refused a while", nullptr, 0, 0, true, SurfaceRole::kBack, 3, false,
     true},
    {"window not shown at first", "ShowWindow", E_FAIL, 1, false, {}, 0, true, false},
    // Sound faults are reported (a status box) and the program goes on: so do frames.
    {"sound buffer not made",
     "CreateSoundBuffer",
     DSERR_OUTOFMEMORY,
     1,
     false,
     {},
     0,
     false,
     false},
    {"sound buffer lost", "SoundBuffer.Lock", DSERR_BUFFERLOST, 1, false, {}, 0, false, false},
    {"sound buffer lock refused, full screen",
     "SoundBuffer.Lock",
     DSERR_INVALIDCALL,
     1,
     false,
     {},
     0,
     false,
     true},
};

// A short 16-bit mono sound, played at the fault's frame.
void MakeSound(SoundX& sound) {
  sound.rate = 22050;
  sound.bits = 16;
  sound.channels = 1;
  sound.frames = 256;
  sound.dataBytes = 512;
  sound.duration = 256.0f / 22050.0f;
  sound.data = new uint8_t[512]();
}

class RecoveryTest : public DisplayTest,
                     public testing::WithParamInterface<std::tuple<Fault, bool>> {};

TEST_P(RecoveryTest, TheLastFrameRunIsTheLastFrameShownWithAtMostOneBox) {
  const Fault& fault = std::get<0>(GetParam());
  const bool focusChange = std::get<1>(GetParam());
  const auto arm = [&fault] {
    if (fault.operation != nullptr) sim::FailOperation(fault.operation, fault.result, fault.times);
    if (fault.lose) {
      sim::MarkLost(fault.role);
      if (fault.failedRestores > 0) {
        sim::FailOperation("Restore", DDERR_WRONGMODE, fault.failedRestores);
      }
    }
  };
  if (fault.atStartUp) arm();
  if (focusChange) {
    // As a box taking the focus and giving it back would.
    sim::Focus(false, kFaultFrame + 1);
    sim::Focus(true, kFaultFrame + 2);
  }
  SoundX sound;
  MakeSound(sound);
  sim::StopAfterFrames(kFrames);
  testing_support::frameHook = [&] {
    const int frame = testing_support::frameCalls;
    if (frame == kFaultFrame && !fault.atStartUp) arm();
    if (frame == kFaultFrame) Zorvo.Play(sound, 0);
    if (Zorvo.LockScreen()) {
      Zorvo.FillBox(0, 0, Zorvo.GetWidth() - 1, Zorvo.GetHeight() - 1, Marker(frame));
      Zorvo.UnlockScreen();
    }
    Zorvo.DrawText(10, 10, "x");
    Zorvo.ViewUpdate();
  };
  const int fullscreen = fault.fullscreen ? 1 : 0;
  ASSERT_EQ(Run([&] { Zorvo.Initialize(fullscreen, 320, 200); }), 0);

  ASSERT_EQ(testing_support::frameCalls, kFrames);
  const sim::Snapshot& shown = fault.fullscreen ? sim::LastFront() : sim::LastDesktop();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.frame, kFrames);
  const int x = fault.fullscreen ? 0 : Zorvo.windowX;
  const int y = fault.fullscreen ? 0 : Zorvo.windowY;
  EXPECT_EQ(shown.Pixel16(x, y), Marker(kFrames));
  EXPECT_EQ(shown.Pixel16(x + 319, y + 199), Marker(kFrames));
  EXPECT_LE(sim::MessageBoxes().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, RecoveryTest,
                         testing::Combine(testing::ValuesIn(kFaults), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Fault, bool>>& info) {
                           std::string name = std::get<0>(info.param).label;
                           name += std::get<1>(info.param) ? " then focus change" : "";
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A sound fault that lasts: every call of the operation fails, over many
// frames, while two sounds are played (and marked for a refill) on each. One
// box for the run; every frame is run and shown.
struct LastingSoundFault {
  const char* operation;
  HRESULT result;
  const char* code;  // the name the box shows
};

const LastingSoundFault kLastingSoundFaults[] = {
    {"SoundBuffer.Lock", DSERR_BUFFERLOST, "SOUNDLOST_FAIL"},
    {"SoundBuffer.Lock", DSERR_INVALIDPARAM, "SOUNDPARAM_FAIL"},
    {"GetCaps", DSERR_INVALIDPARAM, "SOUNDCAPS_FAILED"},
    {"CreateSoundBuffer", DSERR_OUTOFMEMORY, "SOUNDCREATE_FAILED"},
};

class LastingSoundFaultTest : public DisplayTest,
                              public testing::WithParamInterface<LastingSoundFault> {};

TEST_P(LastingSoundFaultTest, GivesOneBoxAndEveryFrameIsShown) {
  constexpr int kManyFrames = 60;
  const LastingSoundFault& fault = GetParam();
  SoundX sounds[2];
  for (SoundX& sound : sounds) MakeSound(sound);
  sim::StopAfterFrames(kManyFrames);
  testing_support::frameHook = [&] {
    const int frame = testing_support::frameCalls;
    if (frame == 1) sim::FailOperation(fault.operation, fault.result, sim::kAlways);
    for (SoundX& sound : sounds) {
      sound.needsFill = 1;
      Zorvo.Play(sound, 0);
    }
    if (Zorvo.LockScreen()) {
      Zorvo.FillBox(0, 0, Zorvo.GetWidth() - 1, Zorvo.GetHeight() - 1, Marker(frame));
      Zorvo.UnlockScreen();
    }
    Zorvo.ViewUpdate();
  };
  ASSERT_EQ(Run([&] { Zorvo.Initialize(0, 320, 200); }), 0);

  ASSERT_EQ(testing_support::frameCalls, kManyFrames);
  EXPECT_GE(sim::CallCount(fault.operation), kManyFrames) << "the fault was met on every frame";
  const sim::Snapshot& shown = sim::LastDesktop();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.frame, kManyFrames);
  EXPECT_EQ(shown.Pixel16(Zorvo.windowX + 5, Zorvo.windowY + 5), Marker(kManyFrames));
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_NE(sim::MessageBoxes()[0].text.find(std::string("Error: ") + fault.code + " ("),
            std::string::npos)
      << sim::MessageBoxes()[0].text;
  EXPECT_NE(sim::MessageBoxes()[0].text.find(std::string("The call that failed: ")),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LastingSoundFaultTest, testing::ValuesIn(kLastingSoundFaults),
                         [](const testing::TestParamInfo<LastingSoundFault>& info) {
                           std::string name =
                               std::string(info.param.operation) + "_" + info.param.code;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace display_test
