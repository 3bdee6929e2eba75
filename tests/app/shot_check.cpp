// Checks screenshots of the Dotfield window (binary PPM files, as `import`
// writes them): each is 800 x 400, shows dots (enough lit pixels) and lights
// nothing outside the lattice's bounds over every yaw, and the shots differ
// from one another (the lattice turns).
//   dotfield_shot_check DOT_WIDTH DOT_HEIGHT SHOT.ppm [SHOT.ppm...]
// Exits 0 when every check holds; otherwise prints what failed and exits 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/dotfield_expect.h"

namespace {

namespace expect = dotfield_expect;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// Skips white space and comments between header fields.
void SkipSpace(std::istream& in) {
  for (;;) {
    int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      in.get();
    } else {
      return;
    }
  }
}

bool ReadPpm(const char* path, Picture& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic) || magic != "P6") {
    error = "not a binary PPM";
    return false;
  }
  SkipSpace(in);
  in >> out.width;
  SkipSpace(in);
  in >> out.height;
  SkipSpace(in);
  in >> maxValue;
  if (!in || out.width <= 0 || out.height <= 0 || out.width > 10000 || out.height > 10000 ||
      maxValue != 255) {
    error = "unsupported PPM header";
    return false;
  }
  in.get();  // the one white-space byte before the samples
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  if (!in.read(reinterpret_cast<char*>(out.rgb.data()),
               static_cast<std::streamsize>(out.rgb.size()))) {
    error = "truncated PPM";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s DOT_WIDTH DOT_HEIGHT SHOT.ppm [SHOT.ppm...]\n", argv[0]);
    return 2;
  }
  const int dotWidth = std::atoi(argv[1]), dotHeight = std::atoi(argv[2]);
  if (dotWidth <= 0 || dotHeight <= 0 || dotWidth > 1000 || dotHeight > 1000) {
    std::fprintf(stderr, "bad dot size %s x %s\n", argv[1], argv[2]);
    return 2;
  }
  // Two turns cover every yaw the demo can show; a pixel of slack absorbs the
  // drift of the degree factor over many turns.
  expect::Box box = expect::LatticeBounds(719, dotWidth, dotHeight);
  box.left -= 1, box.top -= 1, box.right += 1, box.bottom += 1;
  std::printf("lattice bounds: (%d, %d) to (%d, %d)\n", box.left, box.top, box.right, box.bottom);

  bool ok = true;
  std::vector<Picture> shots;
  for (int a = 3; a < argc; ++a) {
    Picture p;
    std::string error;
    if (!ReadPpm(argv[a], p, error)) {
      std::printf("%s: %s\n", argv[a], error.c_str());
      ok = false;
      continue;
    }
    if (p.width != expect::kWidth || p.height != expect::kHeight) {
      std::printf("%s: %d x %d, expected %d x %d\n", argv[a], p.width, p.height, expect::kWidth,
                  expect::kHeight);
      ok = false;
      continue;
    }
    int lit = 0, outside = 0;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const unsigned char* px = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
        if (px[0] == 0 && px[1] == 0 && px[2] == 0) continue;
        ++lit;
        if (x < box.left || x > box.right || y < box.top || y > box.bottom) {
          if (outside++ < 5)
            std::printf("%s: lit pixel outside the bounds at (%d, %d)\n", argv[a], x, y);
        }
      }
    }
    // Dots far behind others may be hidden, but most of the lattice shows.
    const int minimum = expect::kDots / 2 * dotWidth * dotHeight / 4;
    std::printf("%s: %d lit pixels, %d outside the bounds\n", argv[a], lit, outside);
    if (outside > 0) ok = false;
    if (lit < minimum) {
      std::printf("%s: only %d lit pixels (at least %d expected)\n", argv[a], lit, minimum);
      ok = false;
    }
    shots.push_back(std::move(p));
  }
  for (size_t i = 1; i < shots.size(); ++i) {
    if (shots[i].rgb == shots[i - 1].rgb) {
      std::printf("shots %zu and %zu are the same: the lattice did not turn\n", i, i + 1);
      ok = false;
    }
  }
  std::printf("%s\n", ok ? "screenshots OK" : "screenshots FAILED");
  return ok ? 0 : 1;
}
