// The sdl backend's translation of the wheel, clicks and game controllers on
// SDL's off-screen video driver: events pushed as SDL delivers them, and pads
// as SDL's virtual joysticks, plugged in and out while the program runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/platform/sdl/offscreen_leaks.h"

namespace {

using namespace platform;

// What the entry point does between two frames: every waiting message is
// taken and dispatched, then the frame starts.
void NextFrame() {
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  Zorvo.BeginFrame();
}

class SdlInputTest : public testing::Test {
 protected:
  void SetUp() override {
    UseOffscreenSdl();
    // The off-screen window may never hold the input focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    ASSERT_TRUE(Zorvo.Initialize(0, 320, 200));
    sdl::SdlWindow* w = sdl::Find(Zorvo.window);
    ASSERT_TRUE(w != nullptr && w->window != nullptr);
    windowId = SDL_GetWindowID(w->window);
  }

  void PushWheel(float y, bool flipped) const {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowId;
    e.wheel.preciseY = y;
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }

  void PushButton(Uint8 button, bool down) const {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = windowId;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = 10;
    e.button.y = 10;
    SDL_PushEvent(&e);
  }

  Uint32 windowId = 0;
};

TEST_F(SdlInputTest, WheelTurnsAndClicksBecomeWhatAFrameSees) {
  PushWheel(1.5f, false);
  PushWheel(0.25f, true);  // a system that flips the wheel: towards the user
  PushButton(SDL_BUTTON_RIGHT, true);
  PushButton(SDL_BUTTON_RIGHT, false);
  NextFrame();
  EXPECT_DOUBLE_EQ(Zorvo.MouseWheel(), 1.25);
  EXPECT_TRUE(Zorvo.MousePressed(static_cast<int>(MK_RBUTTON)));
  EXPECT_TRUE(Zorvo.MouseReleased(static_cast<int>(MK_RBUTTON)));
  EXPECT_FALSE(Zorvo.MousePressed(static_cast<int>(MK_LBUTTON)));
  NextFrame();
  EXPECT_EQ(Zorvo.MouseWheel(), 0.0);
  EXPECT_FALSE(Zorvo.MousePressed(static_cast<int>(MK_RBUTTON)));
}

// A virtual pad in the common layout, its device index.
int AttachPad(const char* name) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  return SDL_JoystickAttachVirtualEx(&desc);
}

// Runs frames until `done` holds, at most a generous number of them.
template <typename Done>
bool FramesUntil(Done done) {
  for (int i = 0; i < 200; ++i) {
    NextFrame();
    if (done()) return true;
    SDL_Delay(1);
  }
  return false;
}

TEST_F(SdlInputTest, PadsArriveKeepTheirNumbersAndGo) {
  SDL_Joystick* first = nullptr;
  {
    const int index = AttachPad("First Pad");
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(FramesUntil([] { return Zorvo.GamepadConnected(0); }));
    first = SDL_JoystickOpen(index);
    ASSERT_NE(first, nullptr);
  }
  EXPECT_STREQ(Zorvo.GamepadName(0), "First Pad");
  const int second = AttachPad("Second Pad");
  ASSERT_GE(second, 0);
  ASSERT_TRUE(FramesUntil([] { return Zorvo.GamepadConnected(1); }));
  EXPECT_EQ(Zorvo.GamepadCount(), 2);

  // Buttons and axes of the first pad, as the controller layer maps them.
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
  SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  ASSERT_TRUE(FramesUntil([] { return Zorvo.GamepadDown(0, PAD_B); }));
  EXPECT_TRUE(Zorvo.GamepadPressed(0, PAD_B));  // in the frame it went down
  ASSERT_TRUE(FramesUntil([] { return Zorvo.GamepadAxis(0, PAD_LEFT_X) == -1.0; }));
  EXPECT_FALSE(Zorvo.GamepadDown(1, PAD_B));

  // The first pad goes: the second keeps its number, and a new one takes
  // the free number.
  SDL_JoystickClose(first);
  SDL_JoystickDetachVirtual(0);
  ASSERT_TRUE(FramesUntil([] { return !Zorvo.GamepadConnected(0); }));
  EXPECT_TRUE(Zorvo.GamepadConnected(1));
  EXPECT_STREQ(Zorvo.GamepadName(1), "Second Pad");
  EXPECT_EQ(Zorvo.GamepadCount(), 2);
  ASSERT_GE(AttachPad("Third Pad"), 0);
  ASSERT_TRUE(FramesUntil([] { return Zorvo.GamepadConnected(0); }));
  EXPECT_STREQ(Zorvo.GamepadName(0), "Third Pad");
}

}  // namespace
