// Shared set-up of the draw benchmarks: the test sprite (a soft-edged disk),
// a shaded ball as a real game's sprite is, the full-screen picture, the draw positions and the 800 x 400 RGB565
// destination, plus the registration of each implementation's benchmarks.
// Each peer lives in a translation unit of its own, so that its headers never
// meet the library's.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace drawbench {

constexpr int kScreenW = 800;
constexpr int kScreenH = 400;
constexpr int kSprite = 32;
constexpr int kDraws = 300;  // sprite draws per iteration

// A picture in straight (not premultiplied) RGBA, 8 bits a channel.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;  // w * h * 4 bytes: r, g, b, a
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// 32 x 32 soft-edged disk: about half opaque, a sixth partial, the rest
// transparent; the colour varies across it and is never black where opaque.
const Picture& SpritePicture();
// 32 x 32 shaded ball with a soft edge, lit from the upper left: about half
// opaque, a fifth partly transparent, the rest clear.
const Picture& BallPicture();
// 800 x 400: the sprite repeated over the screen.
const Picture& FullPicture();
// kDraws fixed pseudo-random top-left corners, the sprite wholly on screen.
const std::vector<std::pair<int, int>>& Positions();
// The same for the ball, its columns at every alignment to 16 pixels in turn.
const std::vector<std::pair<int, int>>& BallPositions();

// The sizes every routine is measured at: "32x32" (the disk), "ball" (32 x 32
// as well) and "full"; the picture and the positions of one.
constexpr const char* kSizes[] = {"32x32", "ball", "full"};
const Picture& PictureFor(const std::string& size);
const std::vector<std::pair<int, int>>& PositionsFor(const std::string& size);

// The destination: 800 x 400 RGB565 words, pitch 1600 bytes, starting on a
// 64-byte boundary (peers' copies slow down on a misaligned one), filled with
// a mid-grey pattern before each benchmark.
uint16_t* Destination();
void ResetDestination();

// Pixels drawn per iteration for a size name.
int64_t PixelsPerIteration(const std::string& size);

// The 16-bit words of `picture` prepared for masked drawing by the library
// (RGB565, 0 where the picture is transparent); the peers' colour-key blits
// draw these same words.
std::vector<uint16_t> MaskedWords(const Picture& picture);
// The same for additive drawing: the words the library adds, with which
// pixman's r5g6b5 ADD follows the library's rule bit for bit.
std::vector<uint16_t> AdditiveWords(const Picture& picture);

// Registers "<routine>/<size>/<implementation>" benchmarks.
void RegisterZorvo();
void RegisterBaselines();
void RegisterSdl();
void RegisterPixman();
void RegisterAllegro();

}  // namespace drawbench
