// The Dotfield scene: the application's `initialize` and `frame`.
#include "app/dotfield.h"

#include "display/app.h"
#include "display/windx.h"
#include "fileio/tiff.h"

// Static objects, built in this order after the library's own (the debug log
// and Zorvo come first, see display/), destroyed in the reverse order.
Camera camera;
Image dotImage;
Dot dots[kDotCapacity];

int dotCount = 0;
int frameCount = 0;
int escapePressed = 0;
void (*drawOrderObserver)(const int* order, int count) = nullptr;

void initialize() {
  TiffFile tiff;
  Zorvo.SetTitle("Dotfield");
  Zorvo.Initialize(0, 800, 400);
  camera.SetViewport(0, 0, 800, 400);
  tiff.Load("dotfield-dot.tif", dotImage, DRAW_MASKED);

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
  for (int i = 0; i <= dotCount - 2; ++i) {
    for (int j = i; j >= 0; --j) {
      if (depth[j + 1] > depth[j]) {
        const double d = depth[j];
        depth[j] = depth[j + 1];
        depth[j + 1] = d;
        const int t = order[j];
        order[j] = order[j + 1];
        order[j + 1] = t;
      }
    }
  }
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
