// Dotfield: 343 dots on a 7 x 7 x 7 lattice, seen by a camera that orbits the
// lattice by one degree per frame, sorted far to near and drawn masked.
//
// The scene's state is visible here so that tests can check it frame by frame.
#pragma once

#include <cstdint>

#include "draw/image.h"
#include "math/camera.h"
#include "math/vector.h"

struct Dot {
  Vec3F pos;        // world position
  int32_t screenX;  // projected column, written each frame
  int32_t screenY;  // projected row, written each frame
  double depth;     // projected depth, written each frame; larger is farther
};

constexpr int kDotCapacity = 343;

extern Camera camera;
extern Image dotImage;
extern Dot dots[kDotCapacity];
extern int dotCount;
extern int frameCount;
// Set to 1 when Escape was typed.
extern int escapePressed;

// Projects, sorts and draws the dots: the three steps below in turn, on an
// order array of its own on the stack.
void DrawDots();

// The steps of DrawDots, each over the first dotCount dots. `order` holds
// kDotCapacity entries.
// Projects every dot with the camera and sets order[i] = i.
void ProjectDots(int* order);
// Sorts `order` by depth, farthest first, with a fixed number of comparisons;
// equal depths keep their order.
void SortDots(int* order);
// The sort of SortDots on `count` entries: `depth[k]` is the depth of dot
// `order[k]` and travels with it.
void SortByDepth(double* depth, int* order, int count);
// Draws the dot image through Zorvo's masked slot at each dot, in `order`.
void DrawSortedDots(const int* order);

// Called by DrawDots with the draw order of the frame, after sorting and
// before drawing. Null unless a test sets it.
extern void (*drawOrderObserver)(const int* order, int count);
