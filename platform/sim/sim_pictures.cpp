// Sim pictures: the last presented frame as a PNG, and its comparison with
// an approved PNG, with the actual and the difference pictures written
// beside the approved one on a mismatch.
#include <spng.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

// Largest side ReadPng accepts. It bounds the decoded RGBA buffer at 16384 * 16384 * 4 bytes (1
// GiB) and keeps the sizes within int.
constexpr int kMaxSide = 16384;

// A picture of 8-bit red, green, blue triples, row after row.
struct Picture {
  // Rows have no padding: rgb holds width * height * 3 bytes, and pixel (x, y) starts at (y *
  // width + x) * 3. WritePng and the comparison both rely on that.
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// One channel of a 16-bit pixel widened to 8 bits by repeating its bits.
uint8_t Widen(uint32_t pixel, uint32_t mask) {
  // An empty mask has no lowest bit; the shift below would be 32, which is undefined for a 32-bit
  // value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::min(std::popcount(mask), 8);
  const uint32_t v = ((pixel & mask) >> shift) & ((1u << bits) - 1);
  uint32_t wide = 0;
  int filled = 0;
  // Copies are appended until at least 8 bits are there, then the surplus low bits are dropped.
  // Five bits 10110 (22) become 1011010110, and without the last two 10110101 (181). Full
  // intensity, 31 of 5 bits or 63 of 6, gives exactly 255.
  for (; filled < 8; filled += bits) wide = wide << bits | v;
  return static_cast<uint8_t>(wide >> (filled - 8));
}

// The last presented frame, or false when there is none.
bool LastPicture(Picture* out) {
  // The desktop record may still lack pixels that were presented, so it has to catch up before it
  // is read.
  CatchUpDesktop();
  const SimState& s = State();
  const Snapshot& shot = s.frontLast ? s.front : s.desktop;
  if (shot.empty() || shot.format.bitsPerPixel != 16) return false;
  // Only the rectangle last presented becomes the picture: one from (100, 50) to (740, 530) gives
  // 640 x 480. The bounds are checked first because Pixel16 answers 0 outside the record, which
  // would pass for black.
  const RECT r = shot.changed;
  if (r.left < 0 || r.top < 0 || r.right > shot.width || r.bottom > shot.height ||
      r.left >= r.right || r.top >= r.bottom) {
    return false;
  }
  out->width = r.right - r.left;
  out->height = r.bottom - r.top;
  out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
  uint8_t* p = out->rgb.data();
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const uint16_t v = shot.Pixel16(x, y);
      *p++ = Widen(v, shot.format.redMask);
      *p++ = Widen(v, shot.format.greenMask);
      *p++ = Widen(v, shot.format.blueMask);
    }
  }
  return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
  // The encoder is made before the file is opened, since opening with "wb" empties an existing
  // picture.
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(picture.width);
  ihdr.height = static_cast<uint32_t>(picture.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
  // Each step runs only if those before it succeeded, so error keeps the first failure.
  int error = spng_set_png_file(ctx.get(), file);
  if (error == 0) error = spng_set_ihdr(ctx.get(), &ihdr);
  if (error == 0) {
    error = spng_encode_image(ctx.get(), picture.rgb.data(), picture.rgb.size(), SPNG_FMT_PNG,
                              SPNG_ENCODE_FINALIZE);
  }
  ctx.reset();  // finishes with the file before it is closed
  // Buffered bytes may reach the disk only here, so a failed close counts as a failed write. The
  // incomplete file is left in place.
  const bool closed = std::fclose(file) == 0;
  return error == 0 && closed;
}

// Reads any PNG as red, green, blue; false (with the reason) when it cannot.
bool ReadPng(const std::string& path, Picture* out, std::string* why) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    *why = "no approved picture " + path;
    return false;
  }
  Context ctx(spng_ctx_new(0));
  spng_ihdr ihdr{};
  size_t size = 0;
  // A context that could not be made is reported as out of memory, so this failure takes the same
  // cleanup path as the others.
  int error = ctx ? spng_set_png_file(ctx.get(), file) : SPNG_EMEM;
  // The limits are set before the header is read, so an oversized picture is refused before its
  // buffer is allocated.
  if (error == 0) error = spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  if (error == 0) error = spng_get_ihdr(ctx.get(), &ihdr);
  if (error == 0) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
  std::vector<uint8_t> rgba;
  if (error == 0) {
    rgba.resize(size);
    // Asking for RGBA8 lets the library convert grey, palette and 16-bit files, so one copy loop
    // serves them all.
    error = spng_decode_image(ctx.get(), rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  ctx.reset();
  std::fclose(file);
  if (error != 0 || size != static_cast<size_t>(ihdr.width) * ihdr.height * 4) {
    *why = path + " cannot be read as a PNG";
    if (error != 0) *why += std::string(" (") + spng_strerror(error) + ")";
    return false;
  }
  out->width = static_cast<int>(ihdr.width);
  out->height = static_cast<int>(ihdr.height);
  out->rgb.resize(static_cast<size_t>(out->width) * out->height * 3);
  // Alpha is dropped, not blended: a transparent pixel is compared by the colour stored under it.
  for (size_t i = 0, n = static_cast<size_t>(out->width) * out->height; i < n; ++i) {
    std::memcpy(&out->rgb[i * 3], &rgba[i * 4], 3);
  }
  return true;
}

// NAME.png -> NAME.<kind>.png beside it.
std::string Beside(const std::string& approved, const char* kind) {
  // With kind "actual", shots/menu.png becomes shots/menu.actual.png, and a name without an
  // extension gets .png: menu becomes menu.actual.png.
  std::filesystem::path p(approved);
  const std::string ext = p.has_extension() ? p.extension().string() : ".png";
  p.replace_extension();
  return p.string() + "." + kind + ext;
}

bool Approving() {
  // Only the exact value "1" approves; "0", "true" or an empty value leave the comparison on.
  const char* value = std::getenv("ZORVO_APPROVE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

PictureMatch Mismatch(PictureMatch m) {
  std::fprintf(stderr, "%s\n", m.message.c_str());
  return m;
}

}  // namespace

bool SavePicture(const std::string& path) {
  Picture picture;
  if (!LastPicture(&picture)) {
    std::fprintf(stderr, "SavePicture: nothing was presented yet; %s not written\n", path.c_str());
    return false;
  }
  if (!WritePng(path, picture)) {
    std::fprintf(stderr, "SavePicture: %s cannot be written\n", path.c_str());
    return false;
  }
  return true;
}

PictureMatch MatchesPicture(const std::string& path, Tolerance tolerance) {
  PictureMatch m;
  Picture actual;
  const std::string frame = "frame " + std::to_string(State().frontLast ? State().front.frame
                                                                          : State().desktop.frame);
  if (!LastPicture(&actual)) {
    m.message = path + ": nothing was presented to compare";
    return Mismatch(m);
  }
  const std::string actualPath = Beside(path, "actual"), diffPath = Beside(path, "diff");
  std::error_code ignored;
  // Pictures from an earlier mismatch go first, so after a match none are left to mislead. The
  // error_code overload does not throw, and a missing file is no error.
  std::filesystem::remove(actualPath, ignored);
  std::filesystem::remove(diffPath, ignored);

  // Approving replaces the picture at path with the presented one and compares nothing.
  if (Approving()) {
    if (!WritePng(path, actual)) {
      m.message = path + ": the approved picture cannot be written";
      return Mismatch(m);
    }
    std::fprintf(stderr, "%s: approved (%s)\n", path.c_str(), frame.c_str());
    m.matches = true;
    return m;
  }

  Picture approved;
  std::string why;
  const bool haveApproved = ReadPng(path, &approved, &why);
  if (haveApproved && (approved.width != actual.width || approved.height != actual.height)) {
    why = path + " is " + std::to_string(approved.width) + " x " +
          std::to_string(approved.height) + ", the picture presented " +
          std::to_string(actual.width) + " x " + std::to_string(actual.height);
  }
  // Reached with a reason when the approved picture is unreadable or differs in size. The loop
  // below uses one index for both pictures, so it needs equal sizes; here only the actual picture
  // is written, without a diff.
  if (!why.empty()) {
    m.message = why + "; the " + frame + " presented is in " +
                (WritePng(actualPath, actual) ? actualPath : "no file (cannot write " + actualPath + ")") +
                " (ZORVO_APPROVE=1 approves it)";
    return Mismatch(m);
  }

  // Differing pixels red over the approved picture at a third of its light.
  Picture diff = approved;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const size_t i = (static_cast<size_t>(y) * actual.width + x) * 3;
      bool differs = false;
      for (int c = 0; c < 3; ++c) {
        // Channels are judged one by one, not summed: with a tolerance of 8, a pixel off by 8 in
        // all three passes, and one off by 9 in a single channel counts.
        differs = differs || std::abs(int{actual.rgb[i + c]} - int{approved.rgb[i + c]}) >
                                 tolerance.channel;
      }
      // Dividing the sum by 9 takes the average and a third of it at once: white becomes 85, dark
      // enough for the red to stand out.
      const uint8_t grey = static_cast<uint8_t>(
          (approved.rgb[i] + approved.rgb[i + 1] + approved.rgb[i + 2]) / 9);
      diff.rgb[i] = differs ? 255 : grey;
      diff.rgb[i + 1] = differs ? 0 : grey;
      diff.rgb[i + 2] = differs ? 0 : grey;
      // The count rises only for a differing pixel, and its old value is 0 just once, so the first
      // one in row order is remembered.
      if (differs && m.differing++ == 0) {
        firstX = x;
        firstY = y;
      }
    }
  }
  if (m.differing <= tolerance.pixels) {
    m.matches = true;
    return m;
  }
  // With a pixel tolerance of 0 or more, getting here means at least one pixel differed, so firstX
  // and firstY are set.
  const size_t i = (static_cast<size_t>(firstY) * actual.width + firstX) * 3;
  // The path is joined outside this buffer because its length has no bound; snprintf cuts whatever
  // would not fit.
  char detail[200];
  std::snprintf(detail, sizeof detail,
                ": %d pixels of the %s presented differ by more than %d (%d allowed); the first at "
                "(%d, %d) is %d %d %d, approved %d %d %d",
                m.differing, frame.c_str(), tolerance.channel, tolerance.pixels, firstX, firstY,
                actual.rgb[i], actual.rgb[i + 1], actual.rgb[i + 2], approved.rgb[i],
                approved.rgb[i + 1], approved.rgb[i + 2]);
  const bool wrote = WritePng(actualPath, actual) && WritePng(diffPath, diff);
  m.message = path + detail +
              (wrote ? "; see " + actualPath + " and " + diffPath
                     : "; " + actualPath + " and " + diffPath + " cannot be written");
  return Mismatch(m);
}

}  // namespace platform::sim
