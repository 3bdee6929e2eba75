// DrawSprite's geometry: a part of an image drawn mirrored, at another size
// or turned, in the mode the image was prepared for, into a DrawTarget.
#pragma once

#include <cstdint>

#include "draw/draw_target.h"

class Image;

// How DrawSprite draws an image. The defaults draw the whole image as
// DrawPlain, DrawMasked, DrawAlpha or DrawAdditive would.
struct SpriteDraw {
  int sx = 0, sy = 0, sw = -1, sh = -1;  // source rectangle; -1: to the image's edge
  int width = -1, height = -1;           // size drawn; -1: the source size (nearest pixel)
  bool flipX = false, flipY = false;     // mirrored left-right, top-bottom
  float angle = 0;                       // degrees, turned as Image::Rotate turns
  float pivotX = 0.5f, pivotY = 0.5f;    // the fixed point, a fraction of the drawn size
};

namespace draw {

constexpr int32_t kMaxSpriteSize = 1 << 24;  // largest width or height drawn

// Draws the source rectangle of `image` (cut to the image) at size width x
// height with its top-left corner at (x, y) before turning, turned about the
// pivot. False, drawing nothing, when the image is not prepared for one of
// the four modes or lacks the planes its mode needs, when a size is negative
// other than -1 or drawn above kMaxSpriteSize, or when the angle or the pivot
// is not a finite number; true otherwise, also when nothing is visible.
bool Sprite(const DrawTarget& t, int32_t x, int32_t y, const Image& image, const SpriteDraw& how);

}  // namespace draw
