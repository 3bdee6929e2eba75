#include "display/windx.h"

#include <cstring>

// Built right after the debug log and before every application object, so
// that the application's static constructors may already use it.
__attribute__((init_priority(102))) WinDX Zorvo;

WinDX::WinDX()
    : screen(nullptr),
      height(0),
      width(0),
      pitch(0),
      // The routines refuse to draw until there is a screen, so a call
      // through a slot before start-up does nothing instead of jumping to null.
      pixelRoutine(::DrawPixel),
      plainRoutine(::DrawPlain),
      maskedRoutine(::DrawMasked),
      alphaRoutine(::DrawAlpha),
      additiveRoutine(::DrawAdditive),
      instance(nullptr),
      showCommand(0),
      status(NO_INIT),
      reqFullscreen(0),
      reqXres(-1),
      reqYres(-1),
      fullscreen(0),
      desktopWidth(0),
      desktopHeight(0),
      bitsPerPixel(0),
      clipLeft(0),
      clipTop(0),
      clipRight(0),
      clipBottom(0),
      screenBytes(0),
      windowX(0),
      windowY(0),
      windowRect{0, 0, 0, 0},
      active(0),
      window(nullptr),
      colorRed(0),
      colorGreen(0),
      colorBlue(0),
      textColor(0),
      typedCount(0),
      mouseX(0),
      mouseY(0),
      mousePrevX(0),
      mousePrevY(0),
      mouseDown(0),
      mouseButtons(0),
      mouseMoved(0),
      addTable(nullptr),
      directDraw(nullptr),
      primarySurface(nullptr),
      backSurface(nullptr),
      directSound(nullptr),
      sounds{0, 0, 0, 0, 0, nullptr, nullptr},
      clockStarted(false),
      startSeconds(0),
      frameStartSeconds(0),
      frameSeconds(0),
      windowScale(1),
      resizableWindow(false),
      mouseWentDown(0),
      mouseWentUp(0),
      mousePressedBits(0),
      mouseReleasedBits(0),
      wheelTurned(0),
      wheelFrame(0),
      gamepads{},
      started(false),
      failedCall(nullptr),
      voiceStarts(0),
      failureKinds{},
      failureKindCount(0),
      drawRefusalLogged(false) {
  std::memset(typed, 0, sizeof typed);
  std::memset(keyDown, 0, sizeof keyDown);
  std::memset(keyWentDown, 0, sizeof keyWentDown);
  std::memset(keyWentUp, 0, sizeof keyWentUp);
  std::memset(keyPressed, 0, sizeof keyPressed);
  std::memset(keyReleased, 0, sizeof keyReleased);
}

WinDX::~WinDX() {
  delete[] addTable;
  addTable = nullptr;
  // The sound lists are the registry's own memory; the buffers in them live as
  // long as the sound device, which is never released.
  delete[] sounds.soundList;
  delete[] sounds.bufferList;
  sounds.soundList = nullptr;
  sounds.bufferList = nullptr;
}
