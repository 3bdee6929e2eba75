// The Dotfield scene: the application's `initialize` and `frame`.
#include "app/dotfield.h"

#include <cstdio>

#include "display/app.h"
#include "display/windx.h"
#include "fileio/tiff.h"
#include "platform/platform.h"

// Static objects, built in this order after the library's own (the debug log
// and Zorvo come first, see display/), destroyed in the reverse order.
Camera camera;
Image dotImage;
Dot dots[kDotCapacity];

// The demo runs in a window; the presentation measurement also builds it full
// screen (bench/app.cmake).
#ifndef DOTFIELD_FULL_SCREEN
#define DOTFIELD_FULL_SCREEN 0
#endif

int dotCount = 0;
int frameCount = 0;
int escapePressed = 0;
void (*drawOrderObserver)(const int* order, int count) = nullptr;

// Loads the dot image. A file that is there but is not a dot image the
// reader takes is reported in a box, as the reader reports a missing one;
// either way the image is left empty and prepared for masked drawing, which
// draws nothing, so the demo runs on with black frames.
void LoadDotImage(TiffFile& tiff) {
  tiff.Load("dotfield-dot.tif", dotImage, DRAW_MASKED);
  if (tiff.loaded == 1) return;
  if (tiff.reported == 0) {
    char text[400];
    std::snprintf(text, sizeof text,
                  ".TIF File Not Loaded: %s\n\n%s\nMake sure the dot image is a TIF image "
                  "that Zorvo can read.",
                  tiff.path, tiff.refusal != nullptr ? tiff.refusal : "");
    platform::MessageBoxA(nullptr, text, "Zorvo Error", platform::MB_OK);
  }
  dotImage.Prepare(DRAW_MASKED);
}

void initialize() {
  TiffFile tiff;
  Zorvo.SetTitle("Dotfield");
  Zorvo.Initialize(DOTFIELD_FULL_SCREEN, 800, 400);
  camera.SetViewport(0, 0, 800, 400);
  LoadDotImage(tiff);

  dotCount = 0;
  for (int x = -12; x <= 12; x += 4) {
    for (int y = -12; y <= 12; y += 4) {
      for (int z = -12; z <= 12; z += 4) {
        if (dotCount < kDotCapacity) {
          dots[dotCount].pos = Vec3F(x, y, z);
          ++dotCount;
        }
      }
    }
  }
}

void ProjectDots(int* order) {
  for (int i = 0; i < dotCount; ++i) {
    camera.Project(dots[i].pos, dots[i].screenX, dots[i].screenY, dots[i].depth);
    order[i] = i;
  }
}

void SortDots(int* order) {
  // Farthest first. Every pass runs down to 0, so the comparison count is
  // fixed (58,653 for 343 dots); equal depths are never swapped, so among
  // dots of equal depth the lower number is drawn first. The depths travel
  // with their entries in a local array (depth[k] is always the depth of
  // dot order[k]), so each comparison reads two neighbouring values instead
  // of going through the dot records.
  double depth[kDotCapacity];
  for (int i = 0; i < dotCount; ++i) depth[i] = dots[order[i]].depth;
  SortByDepth(depth, order, dotCount);
}

void DrawSortedDots(const int* order) {
  for (int i = 0; i < dotCount; ++i) {
    const Dot& dot = dots[order[i]];
    Zorvo.maskedRoutine(dot.screenX, dot.screenY, &dotImage);
  }
}

void DrawDots() {
  int order[kDotCapacity];
  ProjectDots(order);
  SortDots(order);
  if (drawOrderObserver != nullptr) drawOrderObserver(order, dotCount);
  DrawSortedDots(order);
}

void frame() {
  camera.SetOrbit(Vec3F(frameCount, 30.0, 100.0));
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    DrawDots();
    Zorvo.UnlockScreen();
  }
  ++frameCount;
  if (Zorvo.GetKey() == 27) {
    // Escape ends the demo as closing the window does.
    escapePressed = 1;
    Zorvo.Quit();
  }
  Zorvo.ViewUpdate();
}
