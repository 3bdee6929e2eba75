// Fuzz target: shapes and sprites with arbitrary coordinates, sizes, radii,
// angles, levels and clip rectangles, drawn into a small screen inside a
// guard band that nothing may touch (and whose heap block ends where the band
// does, so the sanitizers catch anything further out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "draw/image.h"
#include "draw/shapes.h"
#include "draw/sprites.h"

namespace {

// Input bytes are read as a small program: the first ones fix the screen's size and color masks,
// then up to 63 commands each set the clip rectangle or call one drawing function. The clip
// rectangle and the pixels carry over between commands, so a shape is drawn under whatever clip
// came before it. The band is compared with kGuard after each command, so an abort points at the
// command just run.
constexpr uint16_t kGuard = 0x5AA5;
constexpr int kBand = 8;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool Empty() const { return p_ >= end_; }
  // Past the end this gives 0, so a command cut short still gets all its arguments: Int() then
  // returns -64 and Float() -300.
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  uint32_t Raw() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  // Mostly small numbers around the screen, now and then any 32-bit value.
  int32_t Int() {
    const uint8_t b = Byte();
    // Bytes 0 to 239 give -64 to 175, which reaches past both sides of the largest screen (64 x
    // 48).
    if (b < 0xF0) return static_cast<int32_t>(b) - 64;
    return static_cast<int32_t>(Raw());
  }
  float Float() {
    const uint8_t b = Byte();
    // Plain bytes give -300 to about 584; the rest take four more bytes as raw bits, so infinities
    // and NaN occur too.
    if (b < 0xF0) return static_cast<float>(b) * 3.7f - 300.0f;
    const uint32_t bits = Raw();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Input in(data, size);
  const int w = 1 + in.Byte() % 64, h = 1 + in.Byte() % 48;
  const int stride = w + 2 * kBand;
  std::vector<uint16_t> store(static_cast<size_t>(stride) * (h + 2 * kBand), kGuard);
  DrawTarget t;
  // Pixel (0, 0) lies kBand rows down and kBand words in: for a 1 x 1 screen the stride is 17 and
  // the offset 8 * 17 + 8 = 144 of 289 words.
  t.pixels = store.data() + kBand * stride + kBand;
  t.stride = stride;
  t.width = w;
  t.height = h;
  // Row by row, since the band's words between the rows must keep kGuard.
  for (int y = 0; y < h; ++y) std::memset(t.pixels + y * stride, 0, 2 * static_cast<size_t>(w));
  if (in.Byte() & 1) t.redMask = 0x7C00, t.greenMask = 0x03E0, t.blueMask = 0x001F;

  int commands = 0;
  while (!in.Empty() && ++commands < 64) {
    const uint8_t op = in.Byte();
    const uint16_t color = static_cast<uint16_t>(in.Raw());
    switch (op % 9) {
      case 0:
        t.clipLeft = in.Int(), t.clipTop = in.Int(), t.clipRight = in.Int(), t.clipBottom = in.Int();
        break;
      case 1: {
        // Read into locals first: the order in which call arguments are evaluated is unspecified,
        // and the same input must always give the same shape.
        const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        draw::Line(t, a, b, c, d, color);
        break;
      }
      case 2: {
        const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        draw::Box(t, a, b, c, d, color);
        break;
      }
      case 3: {
        const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        draw::FillBox(t, a, b, c, d, color, in.Int());
        break;
      }
      case 4: {
        const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        draw::Ellipse(t, a, b, c, d, color);
        break;
      }
      case 5: {
        const int a = in.Int(), b = in.Int(), c = in.Int(), d = in.Int();
        draw::FillEllipse(t, a, b, c, d, color, in.Int());
        break;
      }
      case 6: {
        int xy[6];
        for (int& v : xy) v = in.Int();
        draw::FillTriangle(t, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], color, in.Int());
        break;
      }
      case 7: {
        // 0 to 23 points, so empty and degenerate polygons are drawn too.
        const int points = in.Byte() % 24;
        std::vector<int32_t> xy(2 * static_cast<size_t>(points));
        for (int32_t& v : xy) v = in.Int();
        draw::FillPolygon(t, xy.data(), points, color, in.Int());
        break;
      }
      default: {
        const int iw = 1 + in.Byte() % 24, ih = 1 + in.Byte() % 24;
        Image image(iw, ih, IMAGE_16 | IMAGE_ALPHA);
        image.purpose = static_cast<uint8_t>(in.Byte() % 6);
        for (size_t i = 0; i < image.PixelCount(); ++i) {
          // The product wraps to 16 bits, giving neighboring pixels different words unless color
          // is 0.
          const uint16_t word = static_cast<uint16_t>(color * (i + 1));
          std::memcpy(image.pixels + 2 * i, &word, 2);
          image.alpha[i] = static_cast<uint8_t>(i * 37 + color);
        }
        SpriteDraw how;
        // The source rectangle is not held to the image, so it may lie outside it or have a
        // negative size.
        how.sx = in.Int(), how.sy = in.Int(), how.sw = in.Int(), how.sh = in.Int();
        how.width = in.Int(), how.height = in.Int();
        const uint8_t flags = in.Byte();
        how.flipX = flags & 1, how.flipY = flags & 2;
        if (flags & 4) how.angle = in.Float(), how.pivotX = in.Float() / 100, how.pivotY = in.Float() / 100;
        const int x = in.Int(), y = in.Int();
        draw::Sprite(t, x, y, image, how);
        break;
      }
    }
    for (int y = 0; y < h + 2 * kBand; ++y) {
      for (int x = 0; x < stride; ++x) {
        const bool inside = y >= kBand && y < h + kBand && x >= kBand && x < w + kBand;
        if (!inside && store[static_cast<size_t>(y) * stride + x] != kGuard) std::abort();
      }
    }
  }
  return 0;
}
