// Shared set-up of the shape, sprite and text benchmarks: an 800 x 400 RGB565
// destination, the shape cases (filled circles, triangles, hexagons and lines
// of 16 to 256 pixels across at fixed pseudo-random places), the sprite sheet
// and the line of text. Each peer lives in a translation unit of its own, so
// that its headers never meet the library's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shapebench {

constexpr int kScreenW = 800;
constexpr int kScreenH = 400;
constexpr int kDraws = 200;              // shapes, sprites or lines of text per iteration
constexpr int kSizes[] = {16, 64, 256};  // pixels across
constexpr int kFrame = 32;               // a sprite frame: 32 x 32 of a 128 x 32 sheet
constexpr const char* kText = "Score 0012345 Lives3";  // 20 characters
constexpr int kTextSize = 20;

// One shape: its centre and size; `angle` turns triangles, hexagons and lines.
struct Place {
  int x, y;
  double angle;
};
const std::vector<Place>& Places();
// The points of the shape at `p` of `size` across: 3 (triangle), 6 (hexagon)
// or 2 (line) x, y pairs.
std::vector<int> Points(const Place& p, int size, int corners);

uint16_t* Destination();  // 800 x 400 RGB565, pitch 1600 bytes
void ResetDestination();

// The sheet: 128 x 32 RGB565 words, 0 where transparent (the masked words).
const std::vector<uint16_t>& SheetWords();

// Registers "<case>/<size>/<implementation>" benchmarks; items are shapes,
// sprites or lines of text.
void RegisterZorvo();
void RegisterSdl();
void RegisterAllegro();

}  // namespace shapebench
