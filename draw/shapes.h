// Shapes: lines, outlines, circles, ellipses, triangles and polygons drawn
// into a DrawTarget, clipped to its clip rectangle and its buffer.
//
// Coordinates are pixel centres. Every routine writes each pixel at most once,
// so the blended forms (`alpha` 1..254 mixes the colour over what is there;
// 0 draws nothing, 255 is the plain colour) never darken a pixel twice.
// Filled polygons and triangles follow the top-left rule: a pixel whose
// centre lies exactly on an edge belongs to the shape when the edge is a left
// or a top edge, so shapes that share edges cover their union exactly once.
// Circles and ellipses hold every pixel centre inside or on their curve, which
// keeps them symmetric about both axes.
//
// Each returns false, drawing nothing, for arguments it refuses (a negative
// radius, one above kMaxRadius, a null point list); true otherwise, also when
// nothing falls inside the clip rectangle.
#pragma once

#include <cstdint>

#include "draw/draw_target.h"

namespace draw {

constexpr int32_t kMaxRadius = 1 << 24;       // largest radius of a circle or an ellipse
constexpr int32_t kMaxPolygonPoints = 1 << 16;  // most points of one polygon

// Both end points and every pixel between them once; the same pixels in
// either direction.
bool Line(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color);
// The outline of the inclusive box (nothing when x2 < x1 or y2 < y1).
bool Box(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color);
// The inclusive box, filled (nothing when x2 < x1 or y2 < y1).
bool FillBox(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color,
             int alpha = 255);
// The outline of the ellipse (a circle when rx == ry): the edge pixels of
// FillEllipse's shape, eight-connected.
bool Ellipse(const DrawTarget& t, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint16_t color);
// Every pixel centre (x, y) with (x - cx)^2 / rx^2 + (y - cy)^2 / ry^2 <= 1.
bool FillEllipse(const DrawTarget& t, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                 uint16_t color, int alpha = 255);
// A polygon of `points` points given as x, y pairs, filled by the even-odd
// rule; any simple or self-crossing polygon. Fewer than 3 points fill nothing.
bool FillPolygon(const DrawTarget& t, const int32_t* xy, int32_t points, uint16_t color,
                 int alpha = 255);
bool FillTriangle(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3, uint16_t color, int alpha = 255);

}  // namespace draw
