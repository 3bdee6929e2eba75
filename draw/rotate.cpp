// Image::Rotate: nearest-pixel resampling into another image, turned about
// the centres of both images and scaled, without allocation.
#include <cmath>
#include <cstring>

#include "draw/image.h"

namespace {

constexpr double kDegrees = 0.01745328888888889;

// Where the sample grid of the destination lies in the source.
struct SampleGrid {
  double u0, v0;  // the sample point of pixel (0, 0)
  float du, dv;   // step along a row; a row steps by (-dv, du)
  int32_t sourceW, sourceH;
};

inline bool Inside(const SampleGrid& g, double u, double v) {
  return u >= 0 && u < g.sourceW && v >= 0 && v < g.sourceH;
}

// Resamples one plane (16-bit words or bytes) into a destination of
// destW x destH elements. `outside` is written where the points leave the
// source. Each row is trimmed from its right end and then from its left; the
// run between is copied.
template <typename Element>
void ResamplePlane(const SampleGrid& g, const uint8_t* sourcePlane, uint8_t* destPlane,
                   int32_t destW, int32_t destH, Element outside) {
  const auto load = [&](int64_t index) {
    Element e;
    std::memcpy(&e, sourcePlane + index * static_cast<int64_t>(sizeof(Element)), sizeof(Element));
    return e;
  };
  const float rowEndU = static_cast<float>(destW) * g.du;
  const float rowEndV = static_cast<float>(destW) * g.dv;
  double rowU = g.u0;
  double rowV = g.v0;
  for (int32_t j = 0; j < destH; ++j, rowU -= g.dv, rowV += g.du) {
    uint8_t* row =
        destPlane + static_cast<int64_t>(j) * destW * static_cast<int64_t>(sizeof(Element));
    const auto store = [&](int32_t i, Element e) {
      std::memcpy(row + i * sizeof(Element), &e, sizeof(Element));
    };
    int32_t count = destW;

    // Right end, starting one step beyond the last pixel.
    double u = rowU + rowEndU;
    double v = rowV + rowEndV;
    while (count > 0 && !Inside(g, u, v)) {
      store(count - 1, outside);
      --count;
      u -= g.du;
      v -= g.dv;
    }

    // Left end.
    int32_t i = 0;
    u = rowU;
    v = rowV;
    while (count > 0 && !Inside(g, u, v)) {
      store(i, outside);
      --count;
      ++i;
      u += g.du;
      v += g.dv;
    }

    // The run between. Its points are not tested against the source edges
    // one by one; the guard below only keeps rounding at either end of the
    // run from reading outside the plane.
    for (; count > 0; --count, ++i, u += g.du, v += g.dv) {
      if (u > -1.0 && u < g.sourceW && v > -1.0 && v < g.sourceH) {
        const int64_t column = static_cast<int64_t>(u);
        const int64_t line = static_cast<int64_t>(v);
        store(i, load(line * g.sourceW + column));
      } else {
        store(i, outside);
      }
    }
  }
}

}  // namespace

void Image::Rotate(Image& destination, float angle, float scale) const {
  const int32_t destW = destination.width;
  const int32_t destH = destination.height;
  // The destination must hold a 16-bit plane of its own size.
  if (!destination.HasWords()) return;

  destination.purpose = purpose;
  const bool colour = HasWords();
  const bool alphaToo = HasAlphaBytes() && destination.HasAlphaBytes();
  if (!colour && !alphaToo) return;

  SampleGrid g;
  g.sourceW = width;
  g.sourceH = height;
  const double theta = angle * kDegrees;
  const double thetaC = (135.0 - angle) * kDegrees;
  const float diagonal = static_cast<float>(
      std::sqrt(static_cast<double>(destW) * destW + static_cast<double>(destH) * destH));
  const float half = diagonal * 0.5f;
  g.du = static_cast<float>(std::cos(theta) / scale);
  g.dv = static_cast<float>(std::sin(theta) / scale);
  g.u0 = static_cast<float>(width * 0.5 + half * std::cos(thetaC) / scale);
  g.v0 = static_cast<float>(height * 0.5 - half * std::sin(thetaC) / scale);

  if (colour) ResamplePlane<uint16_t>(g, pixels, destination.pixels, destW, destH, 0);
  if (alphaToo) ResamplePlane<uint8_t>(g, alpha, destination.alpha, destW, destH, 255);
  destination.BuildSteps();  // its alpha, and perhaps its purpose, are new
}
