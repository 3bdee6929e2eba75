// Gamepads of the sdl backend: SDL's game controller layer (its mapping
// database gives every known pad the common layout) turned into the layer's
// gamepad messages. A pad takes the lowest free number when it is plugged in
// and keeps it until it is pulled out.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// SDL's button and axis order is the common layout's: the PAD_ numbers are
// the same up to the four directions; later buttons (paddles, touchpad) have
// none.
static_assert(SDL_CONTROLLER_BUTTON_A == PAD_A && SDL_CONTROLLER_BUTTON_GUIDE == PAD_GUIDE &&
              SDL_CONTROLLER_BUTTON_START == PAD_START &&
              SDL_CONTROLLER_BUTTON_LEFTSHOULDER == PAD_LEFT_SHOULDER &&
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT == PAD_RIGHT);
static_assert(SDL_CONTROLLER_AXIS_LEFTX == PAD_LEFT_X &&
              SDL_CONTROLLER_AXIS_TRIGGERRIGHT == PAD_RIGHT_TRIGGER);

// The pad number of the controller with this instance id, or -1.
int PadOf(SDL_JoystickID id) {
  SdlState& s = State();
  for (int pad = 0; pad < kMaxGamepads; ++pad) {
    SDL_GameController* c = s.gamepads[pad];
    if (c != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return pad;
  }
  return -1;
}

void Post(UINT message, WPARAM wParam, LPARAM lParam) {
  // Pads belong to the program, not to one window: the messages go to the
  // main one (the latest made), like the other input of a one-window game.
  if (HWND w = LatestWindow()) PostInputMessage(w, message, wParam, lParam);
}

void PostButton(int pad, int button, bool down) {
  Post(WM_GAMEPADBUTTON, static_cast<WPARAM>(pad) << 8 | static_cast<WPARAM>(button), down ? 1 : 0);
}

void PostAxis(int pad, int axis, int value) {
  // SDL's sticks reach -32768; the messages' range is symmetric.
  Post(WM_GAMEPADAXIS, static_cast<WPARAM>(pad) << 8 | static_cast<WPARAM>(axis),
       std::max(value, -32767));
}

void Added(int deviceIndex) {
  SdlState& s = State();
  // An event for a pad already open (SDL may report one twice) changes nothing.
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || PadOf(id) >= 0) return;
  auto* free = std::find(std::begin(s.gamepads), std::end(s.gamepads), nullptr);
  if (free == std::end(s.gamepads)) return;  // no number left: the pad is not read
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (c == nullptr) return;
  *free = c;
  const int pad = static_cast<int>(free - std::begin(s.gamepads));
  SetGamepadName(pad, SDL_GameControllerName(c));
  Post(WM_GAMEPADADDED, static_cast<WPARAM>(pad), 0);
  // What is held or off centre as it arrives sends no event of its own.
  for (int b = 0; b < PAD_BUTTON_COUNT; ++b) {
    if (SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b))) {
      PostButton(pad, b, true);
    }
  }
  for (int a = 0; a < PAD_AXIS_COUNT; ++a) {
    const int v = SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a));
    if (v != 0) PostAxis(pad, a, v);
  }
}

void Removed(SDL_JoystickID id) {
  const int pad = PadOf(id);
  if (pad < 0) return;
  SDL_GameControllerClose(State().gamepads[pad]);
  State().gamepads[pad] = nullptr;
  Post(WM_GAMEPADREMOVED, static_cast<WPARAM>(pad), 0);
}

}  // namespace

void StartGamepads() {
  SdlState& s = State();
  if (s.gamepadsTried || s.quit) return;
  s.gamepadsTried = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;  // no pads, nothing else lost
  if (char* base = SDL_GetBasePath()) {
    const std::string db = std::string(base) + "gamecontrollerdb.txt";
    SDL_free(base);
    if (SDL_RWops* file = SDL_RWFromFile(db.c_str(), "rb")) {
      SDL_GameControllerAddMappingsFromRW(file, 1);
    }
  }
}

bool HandleGamepadEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Added(e.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Removed(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int pad = PadOf(e.cbutton.which);
      if (pad >= 0 && e.cbutton.button < PAD_BUTTON_COUNT) {
        PostButton(pad, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int pad = PadOf(e.caxis.which);
      if (pad >= 0 && e.caxis.axis < PAD_AXIS_COUNT) PostAxis(pad, e.caxis.axis, e.caxis.value);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace platform::sdl
