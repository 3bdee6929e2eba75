// Shapes: every filled form is a list of horizontal spans handed to the fill
// or blend kernel (blit_dispatch.cpp); lines write their pixels directly.
#include "draw/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/blit_internal.h"

namespace draw {
namespace {

// ---- types

using Wide = __int128;

// Writes clipped spans of one colour at one level.
class Painter {
 public:
  Painter(const DrawTarget& t, uint16_t color, int alpha) : t_(t), b_(WritableBounds(t)) {
    level_ = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    job_ = blit::Job{};
    job_.dstStride = t.stride;
    job_.h = 1;
    job_.redMask = t.redMask;
    job_.greenMask = t.greenMask;
    job_.blueMask = t.blueMask;
    job_.color = color;
    job_.level = level_;
    std::fill(std::begin(eight_), std::end(eight_), color);
  }

  // False when nothing can be drawn at all.
  bool Visible() const { return level_ != 0 && !b_.Empty(); }
  const Bounds& Clip() const { return b_; }

  // Pixels x0..x1 (inclusive) of row y, as far as they are inside.
  void Span(int64_t y, int64_t x0, int64_t x1) {
    if (y < b_.top || y > b_.bottom) return;
    if (x0 < b_.left) x0 = b_.left;
    if (x1 > b_.right) x1 = b_.right;
    if (x0 > x1) return;
    Run(t_.pixels + y * static_cast<int64_t>(t_.stride) + x0, static_cast<int32_t>(x1 - x0 + 1));
  }

  // n > 0 pixels from dst on, already clipped.
  void Run(uint16_t* dst, int32_t n) {
    if (level_ == 255 && n < 64) {
      // Short solid spans (the rim of a small shape) cost less written here
      // than the kernel's call: eight or four pixels a store, the last store
      // overlapping the one before (the same colour twice changes nothing).
      if (n >= 8) {
        uint16_t* const last = dst + n - 8;
        for (; dst < last; dst += 8) std::memcpy(dst, eight_, sizeof eight_);
        std::memcpy(last, eight_, sizeof eight_);
      } else if (n >= 4) {
        std::memcpy(dst, eight_, 8);
        std::memcpy(dst + n - 4, eight_, 8);
      } else {
        dst[0] = dst[n >> 1] = dst[n - 1] = job_.color;  // n is 1, 2 or 3
      }
      return;
    }
    job_.dst = dst;
    job_.w = n;
    if (level_ == 255) {
      blit::active.fill(job_);
    } else {
      blit::active.blend(job_);
    }
  }

 private:
  const DrawTarget& t_;
  Bounds b_;
  uint8_t level_;
  uint16_t eight_[8];  // the colour in eight pixels
  blit::Job job_;
};

// ---- internal helpers

// ceil(a / b) for b > 0.
inline Wide CeilDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}
// floor(a / b) for b > 0.
inline Wide FloorDiv(Wide a, Wide b) {
  const Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The half-width of the ellipse's row y (|y| <= ry): the largest w >= 0 with
// w^2 ry^2 + y^2 rx^2 <= rx^2 ry^2.
int64_t HalfWidth(int64_t rx, int64_t ry, int64_t y) {
  if (ry == 0) return rx;
  const Wide limit = static_cast<Wide>(rx * rx) * (ry * ry) - static_cast<Wide>(y * y) * (rx * rx);
  const Wide ry2 = static_cast<Wide>(ry) * ry;
  const double ratio = static_cast<double>(y) / static_cast<double>(ry);
  int64_t w = static_cast<int64_t>(static_cast<double>(rx) * std::sqrt(std::max(0.0, 1 - ratio * ratio)));
  while (w > 0 && static_cast<Wide>(w) * w * ry2 > limit) --w;
  while (w < rx && static_cast<Wide>(w + 1) * (w + 1) * ry2 <= limit) ++w;
  return w;
}

// The half-widths of rows 0..ry at once, walking the curve inwards: for
// radii whose squares multiply within 64 bits and rows few enough to list.
constexpr int64_t kTableRadius = 32767;
bool HalfWidthTable(int64_t rx, int64_t ry, std::vector<int64_t>& widths) {
  if (rx > kTableRadius || ry > kTableRadius) return false;
  widths.resize(static_cast<size_t>(ry) + 1);
  if (ry == 0) {
    widths[0] = rx;
    return true;
  }
  const int64_t rx2 = rx * rx, ry2 = ry * ry, limit = rx2 * ry2;
  int64_t w = rx;
  for (int64_t y = 0; y <= ry; ++y) {
    const int64_t rowPart = y * y * rx2;
    while (w > 0 && w * w * ry2 + rowPart > limit) --w;
    widths[static_cast<size_t>(y)] = w;
  }
  return true;
}

// Half-widths of the rows of an ellipse, from a table where one can be made.
class Widths {
 public:
  Widths(int64_t rx, int64_t ry) : rx_(rx), ry_(ry) {
    // The table of the last radii is kept: shapes of one size come in runs.
    Kept& kept = LastKept();
    if (kept.rx == rx && kept.ry == ry) {
      table_ = &kept;
      return;
    }
    kept.rx = kept.ry = -1;
    kept.rows.clear();
    if (!HalfWidthTable(rx, ry, kept.widths)) {
      table_ = nullptr;
      return;
    }
    kept.rx = rx, kept.ry = ry;
    table_ = &kept;
  }
  int64_t operator()(int64_t y) const {
    const int64_t a = y < 0 ? -y : y;
    return table_ != nullptr ? table_->widths[static_cast<size_t>(a)] : HalfWidth(rx_, ry_, a);
  }
  // The half-widths of rows -ry..ry in order (ry + y for row y), or null
  // without a table.
  const int32_t* Rows() const {
    if (table_ == nullptr) return nullptr;
    std::vector<int32_t>& rows = table_->rows;
    if (rows.empty()) {
      const size_t n = table_->widths.size();
      rows.resize(2 * n - 1);
      for (size_t k = 0; k < n; ++k) {
        rows[n - 1 - k] = rows[n - 1 + k] = static_cast<int32_t>(table_->widths[k]);
      }
    }
    return rows.data();
  }

 private:
  struct Kept {
    int64_t rx = -1, ry = -1;
    std::vector<int64_t> widths;  // rows 0..ry
    std::vector<int32_t> rows;    // rows -ry..ry, made when first asked for
  };
  static Kept& LastKept() {
    thread_local Kept kept;
    return kept;
  }
  int64_t rx_, ry_;
  Kept* table_;
};

bool RadiiAccepted(int32_t rx, int32_t ry) {
  return rx >= 0 && ry >= 0 && rx <= kMaxRadius && ry <= kMaxRadius;
}

// One non-horizontal polygon edge, stepped a row at a time: on row y it
// crosses at x0 + (y - y0) * dx / dy = whole + rest / dy.
struct Edge {
  int64_t first, last;  // rows it crosses, inside the clip rectangle
  int64_t whole, rest;  // the crossing on the current row; 0 <= rest < dy
  int64_t stepWhole, stepRest, dy;

  // The first pixel at or right of the crossing: the top-left rule.
  int64_t Pixel() const { return whole + (rest > 0 ? 1 : 0); }
  void Step() {
    whole += stepWhole;
    rest += stepRest;
    if (rest >= dy) {
      ++whole;
      rest -= dy;
    }
  }
};

// floor(a / b) for b > 0, in 32 bits where both fit (a far cheaper division).
inline int64_t FloorDivSmall(int64_t a, int64_t b) {
  if (a == static_cast<int32_t>(a) && b == static_cast<int32_t>(b)) {
    const int32_t a32 = static_cast<int32_t>(a), b32 = static_cast<int32_t>(b);
    return a32 / b32 - (a32 % b32 < 0 ? 1 : 0);
  }
  return a / b - (a % b < 0 ? 1 : 0);
}

// The edge from (x0, y0) to (x1, y1), y0 < y1, stepped from row `first`.
Edge MakeEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t first, int64_t last) {
  Edge e;
  e.first = first;
  e.last = last;
  e.dy = y1 - y0;
  const int64_t dx = x1 - x0;  // |dx| < 2^32: 64-bit division is enough for the step
  e.stepWhole = FloorDivSmall(dx, e.dy);
  e.stepRest = dx - e.stepWhole * e.dy;
  const int64_t rows = first - y0;
  if (rows == 0) {  // the edge starts inside the clip rectangle
    e.whole = x0;
    e.rest = 0;
    return e;
  }
  if (rows < (int64_t{1} << 30)) {
    // rows * |dx| < 2^62: the start needs no 128-bit division either.
    const int64_t along = rows * dx;
    const int64_t whole = FloorDivSmall(along, e.dy);
    e.whole = x0 + whole;
    e.rest = along - whole * e.dy;
    return e;
  }
  const Wide along = static_cast<Wide>(rows) * dx;
  const Wide whole = FloorDiv(along, e.dy);
  e.whole = x0 + static_cast<int64_t>(whole);
  e.rest = static_cast<int64_t>(along - whole * e.dy);
  return e;
}

}  // namespace

// ---- lines and outlines

bool Line(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color) {
  const Bounds b = WritableBounds(t);
  if (b.Empty()) return true;
  // Along the major axis `a` every position gets one pixel; its minor
  // coordinate is the line's exact one rounded, halves downwards, in
  // coordinates of the target (not of either end), so both directions agree.
  const bool steep = std::abs(static_cast<int64_t>(y2) - y1) > std::abs(static_cast<int64_t>(x2) - x1);
  int64_t a1 = steep ? y1 : x1, b1 = steep ? x1 : y1;
  int64_t a2 = steep ? y2 : x2, b2 = steep ? x2 : y2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t aMin = steep ? b.top : b.left, aMax = steep ? b.bottom : b.right;
  const int64_t bMin = steep ? b.left : b.top, bMax = steep ? b.right : b.bottom;
  const int64_t n = a2 - a1, dm = b2 - b1, d = 2 * n;
  const int64_t from = std::max(a1, aMin), to = std::min(a2, aMax);
  if (from > to) return true;
  const int64_t stride = t.stride;
  auto plot = [&](int64_t a, int64_t m) {
    if (m < bMin || m > bMax) return;
    t.pixels[steep ? a * stride + m : m * stride + a] = color;
  };
  if (n == 0) {
    plot(a1, b1);
    return true;
  }
  // minor = b1 + ceil((2 (a - a1) dm - n) / 2n), kept as q and r with
  // -2n < r <= 0.
  const Wide start = 2 * static_cast<Wide>(from - a1) * dm - n;
  int64_t q = static_cast<int64_t>(CeilDiv(start, d));
  int64_t r = static_cast<int64_t>(start - static_cast<Wide>(q) * d);
  for (int64_t a = from; a <= to; ++a) {
    plot(a, b1 + q);
    r += 2 * dm;
    if (r > 0) {
      ++q;
      r -= d;
    } else if (r <= -d) {
      --q;
      r += d;
    }
  }
  return true;
}

bool Box(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color) {
  if (x2 < x1 || y2 < y1) return true;
  Painter p(t, color, 255);
  if (!p.Visible()) return true;
  p.Span(y1, x1, x2);
  if (y2 == y1) return true;
  p.Span(y2, x1, x2);
  const int64_t top = std::max<int64_t>(static_cast<int64_t>(y1) + 1, p.Clip().top);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y2) - 1, p.Clip().bottom);
  for (int64_t y = top; y <= bottom; ++y) {
    p.Span(y, x1, x1);
    if (x2 != x1) p.Span(y, x2, x2);
  }
  return true;
}

bool FillBox(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color,
             int alpha) {
  if (x2 < x1 || y2 < y1) return true;
  Painter p(t, color, alpha);
  if (!p.Visible()) return true;
  const int64_t top = std::max<int64_t>(y1, p.Clip().top);
  const int64_t bottom = std::min<int64_t>(y2, p.Clip().bottom);
  for (int64_t y = top; y <= bottom; ++y) p.Span(y, x1, x2);
  return true;
}

// ---- circles and ellipses

namespace {

// The rows of the ellipse inside the clip rectangle: `row(painter, widths, y)`
// for each, y relative to the centre.
template <typename Row>
bool EllipseRows(const DrawTarget& t, int32_t cy, int32_t rx, int32_t ry,
                 uint16_t color, int alpha, Row row) {
  if (!RadiiAccepted(rx, ry)) return false;
  Painter p(t, color, alpha);
  if (!p.Visible()) return true;
  const int64_t top = std::max<int64_t>(-static_cast<int64_t>(ry), p.Clip().top - static_cast<int64_t>(cy));
  const int64_t bottom = std::min<int64_t>(ry, p.Clip().bottom - static_cast<int64_t>(cy));
  const Widths widths(rx, ry);
  for (int64_t y = top; y <= bottom; ++y) row(p, widths, y);
  return true;
}

}  // namespace

bool Ellipse(const DrawTarget& t, int32_t cx, int32_t cy, int32_t rx, int32_t ry, uint16_t color) {
  // Row y holds the pixels from its own half-width in to just beyond the
  // half-width of the next row outwards, so the rows join up.
  return EllipseRows(t, cy, rx, ry, color, 255, [&](Painter& p, const Widths& width, int64_t y) {
    const int64_t w = width(y);
    const int64_t outer = std::abs(y) + 1;
    const int64_t wOut = outer > ry ? -1 : width(outer);
    const int64_t inner = std::min(wOut + 1, w);
    const int64_t row = cy + y;
    if (inner == 0) {
      p.Span(row, cx - w, cx + w);
    } else {
      p.Span(row, cx - w, cx - inner);
      p.Span(row, cx + inner, cx + w);
    }
  });
}

bool FillEllipse(const DrawTarget& t, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                 uint16_t color, int alpha) {
  if (!RadiiAccepted(rx, ry)) return false;
  Painter p(t, color, alpha);
  if (!p.Visible()) return true;
  const Bounds& clip = p.Clip();
  const int64_t top = std::max<int64_t>(-static_cast<int64_t>(ry), clip.top - static_cast<int64_t>(cy));
  const int64_t bottom = std::min<int64_t>(ry, clip.bottom - static_cast<int64_t>(cy));
  if (top > bottom) return true;
  const Widths widths(rx, ry);
  if (static_cast<int64_t>(cx) - rx < clip.left || static_cast<int64_t>(cx) + rx > clip.right) {
    for (int64_t y = top; y <= bottom; ++y) {
      const int64_t w = widths(y);
      p.Span(cy + y, cx - w, cx + w);
    }
    return true;
  }
  // Inside the clip rectangle across (the usual case): the rows need no
  // clipping of their own.
  const int64_t stride = t.stride;
  uint16_t* row = t.pixels + (cy + top) * stride + cx;
  const int32_t* rows = alpha >= 255 ? widths.Rows() : nullptr;
  if (rows != nullptr) {
    // Solid, with a table: all rows in one call of the rows kernel.
    blit::RowsJob job;
    job.centre = row;
    job.half = rows + (ry + top);
    job.stride = t.stride;
    job.rows = static_cast<int32_t>(bottom - top + 1);
    job.color = color;
    blit::activeFillRows(job);
    return true;
  }
  for (int64_t y = top; y <= bottom; ++y, row += stride) {
    const int64_t w = widths(y);
    p.Run(row - w, static_cast<int32_t>(2 * w + 1));
  }
  return true;
}

// ---- polygons

namespace {

// Row y of a polygon: the spans between its crossings with the active edges
// taken in pairs from the left (even-odd).
void Crossings(const std::vector<Edge>& active, std::vector<int64_t>& crossings, Painter& p,
               int64_t y) {
  crossings.clear();
  for (const Edge& e : active) {
    // Insertion sort: a row crosses few edges.
    const int64_t c = e.Pixel();
    crossings.push_back(c);
    for (size_t k = crossings.size() - 1; k > 0 && crossings[k - 1] > c; --k) {
      std::swap(crossings[k - 1], crossings[k]);
    }
  }
  // Even-odd: inside from each odd crossing to the next one, which is left out.
  for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
    if (crossings[k] < crossings[k + 1]) p.Span(y, crossings[k], crossings[k + 1] - 1);
  }
}

}  // namespace

bool FillPolygon(const DrawTarget& t, const int32_t* xy, int32_t points, uint16_t color,
                 int alpha) {
  if (points < 0 || points > kMaxPolygonPoints || (xy == nullptr && points > 0)) return false;
  if (points < 3) return true;
  Painter p(t, color, alpha);
  if (!p.Visible()) return true;
  const Bounds& clip = p.Clip();

  // Each edge covers the rows from its upper end (included) to its lower end
  // (left out); horizontal edges cover none.
  // Kept between calls, so that drawing allocates nothing once warm.
  thread_local std::vector<Edge> keptEdges, keptActive;
  thread_local std::vector<int64_t> keptCrossings;
  std::vector<Edge>& edges = keptEdges;
  std::vector<Edge>& active = keptActive;
  std::vector<int64_t>& crossings = keptCrossings;
  edges.clear();
  active.clear();
  for (int32_t i = 0; i < points; ++i) {
    const int32_t j = i + 1 == points ? 0 : i + 1;
    int64_t x0 = xy[2 * i], y0 = xy[2 * i + 1], x1 = xy[2 * j], y1 = xy[2 * j + 1];
    if (y0 == y1) continue;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int64_t first = std::max<int64_t>(y0, clip.top);
    const int64_t last = std::min<int64_t>(y1 - 1, clip.bottom);
    if (first > last) continue;
    edges.push_back(MakeEdge(x0, y0, x1, y1, first, last));
  }
  if (edges.empty()) return true;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.first < b.first; });

  // Between the rows where an edge starts or ends the active edges stay the
  // same: each such run of rows is drawn in one loop.
  size_t next = 0;
  int64_t y = edges.front().first;
  while (y <= clip.bottom) {
    while (next < edges.size() && edges[next].first == y) active.push_back(edges[next++]);
    if (active.empty()) {
      if (next == edges.size()) break;
      y = edges[next].first;
      continue;
    }
    int64_t until = next < edges.size() ? edges[next].first - 1 : clip.bottom;
    for (const Edge& e : active) until = std::min(until, e.last);
    if (active.size() == 2) {
      // The usual run, of a convex outline: no list of crossings to sort.
      Edge a = active[0], b = active[1];
      for (int64_t row = y;; ++row) {
        int64_t c0 = a.Pixel(), c1 = b.Pixel();
        if (c1 < c0) std::swap(c0, c1);
        if (c0 < c1) p.Span(row, c0, c1 - 1);
        if (row == until) break;
        a.Step();
        b.Step();
      }
      active[0] = a;
      active[1] = b;
    } else {
      for (int64_t row = y;; ++row) {
        Crossings(active, crossings, p, row);
        if (row == until) break;
        for (Edge& e : active) e.Step();
      }
    }
    size_t kept = 0;
    for (Edge& e : active) {
      if (e.last == until) continue;
      e.Step();
      active[kept++] = e;
    }
    active.resize(kept);
    y = until + 1;
  }
  return true;
}

bool FillTriangle(const DrawTarget& t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                  int32_t y3, uint16_t color, int alpha) {
  // FillPolygon's rule with its three edges, without the edge lists: the
  // long edge from the top to the bottom corner runs against the two short
  // ones on the same rows.
  Painter p(t, color, alpha);
  if (!p.Visible()) return true;
  int64_t v[3][2] = {{x1, y1}, {x2, y2}, {x3, y3}};
  if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
  if (v[2][1] < v[1][1]) std::swap(v[1], v[2]);
  if (v[1][1] < v[0][1]) std::swap(v[0], v[1]);
  const int64_t top = std::max<int64_t>(v[0][1], p.Clip().top);
  const int64_t bottom = std::min<int64_t>(v[2][1] - 1, p.Clip().bottom);
  if (top > bottom) return true;
  Edge along = MakeEdge(v[0][0], v[0][1], v[2][0], v[2][1], top, bottom);
  for (int half = 0; half < 2; ++half) {
    const int64_t* a = v[half];
    const int64_t* b = v[half + 1];
    const int64_t first = std::max(a[1], top), last = std::min(b[1] - 1, bottom);
    if (a[1] == b[1] || first > last) continue;
    Edge side = MakeEdge(a[0], a[1], b[0], b[1], first, last);
    while (along.first < first) {  // the long edge catches up with this half
      along.Step();
      ++along.first;
    }
    for (int64_t y = first; y <= last; ++y) {
      const int64_t c0 = along.Pixel(), c1 = side.Pixel();
      if (c0 < c1) {
        p.Span(y, c0, c1 - 1);
      } else if (c1 < c0) {
        p.Span(y, c1, c0 - 1);
      }
      along.Step();
      ++along.first;
      side.Step();
    }
  }
  return true;
}

}  // namespace draw
