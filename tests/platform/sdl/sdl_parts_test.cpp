// Parts of the sdl backend that need no display: the keyboard table, typed
// characters from text input, the 16-bit expansion, and the sound output on
// SDL's disk driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/sdl_internal.h"
#include "tests/support/test_support.h"

namespace {

using namespace platform;
using namespace platform::sdl;

TEST(SdlKeys, ScancodesGiveVirtualKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    int vk;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, 'A'},
      {SDL_SCANCODE_M, 'M'},
      {SDL_SCANCODE_Z, 'Z'},
      {SDL_SCANCODE_1, '1'},
      {SDL_SCANCODE_9, '9'},
      {SDL_SCANCODE_0, '0'},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
      {SDL_SCANCODE_RETURN, VK_RETURN},
      {SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDL_SCANCODE_TAB, VK_TAB},
      {SDL_SCANCODE_SPACE, VK_SPACE},
      {SDL_SCANCODE_LEFT, VK_LEFT},
      {SDL_SCANCODE_UP, VK_UP},
      {SDL_SCANCODE_RIGHT, VK_RIGHT},
      {SDL_SCANCODE_DOWN, VK_DOWN},
      {SDL_SCANCODE_INSERT, VK_INSERT},
      {SDL_SCANCODE_DELETE, VK_DELETE},
      {SDL_SCANCODE_HOME, VK_HOME},
      {SDL_SCANCODE_END, VK_END},
      {SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDL_SCANCODE_F1, VK_F1},
      {SDL_SCANCODE_F5, VK_F1 + 4},
      {SDL_SCANCODE_F12, VK_F1 + 11},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT},
      {SDL_SCANCODE_RSHIFT, VK_SHIFT},
      {SDL_SCANCODE_LCTRL, VK_CONTROL},
      {SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_LALT, VK_MENU},
      {SDL_SCANCODE_RALT, VK_MENU},
      {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
      {SDL_SCANCODE_PAUSE, VK_PAUSE},
      {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
      {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
      {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
      {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDL_SCANCODE_SLASH, VK_OEM_2},
      {SDL_SCANCODE_GRAVE, VK_OEM_3},
      {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
      {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_AUDIOPLAY, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKey(c.scancode), c.vk) << c.scancode;
  // Every code fits the 256 key states, and no two letters or digits share one.
  std::vector<int> seen(256, 0);
  for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
    const int vk = VirtualKey(static_cast<SDL_Scancode>(s));
    ASSERT_TRUE(vk >= 0 && vk < 256) << s;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
      EXPECT_EQ(++seen[vk], 1) << s;
    }
  }
}

TEST(SdlKeys, TextInputKeepsSingleByteCharacters) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"A~ ", "A~ "},
      {"\xC3\xA9", "\xE9"},              // e acute fits one byte
      {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},  // the ends of the upper half
      {"\xE2\x82\xAC", ""},              // the euro sign does not
      {"a\xF0\x9F\x98\x80"
       "b",
       "ab"},                // nor does an emoji between letters
      {"\x01\x1B\x7F", ""},  // control characters are not text
      {"\xC2\x85", ""},      // nor are those of the upper half
      {"\xC3", ""},          // truncated sequence
      {"\xC3(", "("},        // broken sequence, then a letter
      {"\x80\xBFx", "x"},    // stray continuation bytes
      {"\xC1\x81", ""},      // over-long form of 'A'
      {"\xE0\x81\x81", ""},  // the same in three bytes
      {"\xF0\x80\x83\xA9", ""},  // e acute in four
  };
  for (const Case& c : cases) {
    std::string out;
    SingleByteCharacters(c.utf8, &out);
    EXPECT_EQ(out, c.bytes) << c.utf8;
  }
}

// Each channel by bit replication: the largest value is 255, zero is zero,
// and every value of 5 or 6 bits lands where replication puts it.
// The text without its line breaks, and the widest line in characters up to
// its last one that is not a space (a space that ends a line draws nothing).
std::string WithoutBreaks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\n') out.push_back(c);
  return out;
}
int WidestLine(const std::string& text) {
  int widest = 0, count = 0;
  for (char c : text) {
    if (c == '\n') {
      count = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++count;
      if (c != ' ') widest = std::max(widest, count);
    }
  }
  return widest;
}

TEST(SdlDialog, LongLinesAreBrokenAtSpacesAndNothingElseChanges) {
  struct Case {
    const char* text;
    int columns;
    const char* wrapped;
  };
  const Case cases[] = {
      {"short", 10, "short"},
      {"one two three four", 9, "one two \nthree \nfour"},
      {"exactly ten", 11, "exactly ten"},
      {"abcdefghijkl", 5, "abcde\nfghij\nkl"},              // no space: broken at the limit
      {"ab verylongword", 5, "ab \nveryl\nongwo\nrd"},
      {"first\n\n  indented line", 8, "first\n\n  \nindented \nline"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\n\xC3\xA9"},  // never inside a character
      {"", 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WrapForDialog(c.text, c.columns), c.wrapped);
  }

  // A whole report: every line within the width, every byte kept in order.
  const std::string report =
      "Unable to start Zorvo.\n\nError: SOUNDMATCH_FAILED (Loaded sounds do not match.\n\n"
      "You are attempting to load several sounds with different quality, resolution, and "
      "channel info. All sounds to be played simultaneously must have the same resolution "
      "(bits per sample), same quality (samples per second), and same number of channels "
      "(mono vs. stereo). Edit WAV files accordinging.";
  for (int columns : {1, 20, 72, 400}) {
    SCOPED_TRACE(columns);
    const std::string wrapped = WrapForDialog(report, columns);
    EXPECT_LE(WidestLine(wrapped), columns);
    EXPECT_EQ(WithoutBreaks(wrapped), WithoutBreaks(report));
  }
  EXPECT_EQ(WrapForDialog(report, 400), report);
}

TEST(SdlPresent, ExpansionReplicatesChannelBits) {
  ExpandTable t565;
  BuildExpandTable(&t565, 0xF800, 0x07E0, 0x001F);
  struct Case {
    uint16_t pixel;
    uint32_t argb;
  };
  const Case cases[] = {{0xFFFF, 0xFFFFFFFF}, {0x0000, 0xFF000000}, {0xF800, 0xFFFF0000},
                        {0x07E0, 0xFF00FF00}, {0x001F, 0xFF0000FF}, {0x8410, 0xFF848284},
                        {0x0821, 0xFF080408}};
  for (const Case& c : cases) {
    uint32_t out = 0;
    ExpandRow(t565, &c.pixel, &out, 1);
    EXPECT_EQ(out, c.argb) << std::hex << c.pixel;
  }
  std::vector<uint16_t> all(65536);
  for (int p = 0; p < 65536; ++p) all[p] = static_cast<uint16_t>(p);
  std::vector<uint32_t> out(65536);
  ExpandRow(t565, all.data(), out.data(), 65536);
  for (uint32_t p = 0; p < 65536; ++p) {
    const uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    const uint32_t want =
        0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    ASSERT_EQ(out[p], want) << std::hex << p;
  }
  // Another layout gets its own table.
  ExpandTable t555;
  BuildExpandTable(&t555, 0x7C00, 0x03E0, 0x001F);
  const uint16_t pixels[] = {0x7FFF, 0x7C00, 0x03E0, 0x8000};
  uint32_t got[4];
  ExpandRow(t555, pixels, got, 4);
  EXPECT_EQ(got[0], 0xFFFFFFFFu);
  EXPECT_EQ(got[1], 0xFFFF0000u);
  EXPECT_EQ(got[2], 0xFF00FF00u);
  EXPECT_EQ(got[3], 0xFF000000u);  // the unused top bit shows nothing
}

// Every 5-6-5 kernel this processor runs gives the table's value for each of
// the 65,536 pixels, at every start alignment and with every tail length.
TEST(SdlPresent, ExpansionKernelsMatchTheTable) {
  ExpandTable table;
  BuildExpandTable(&table, 0xF800, 0x07E0, 0x001F);
  std::vector<uint16_t> all(65536 + 64);
  for (size_t p = 0; p < all.size(); ++p) all[p] = static_cast<uint16_t>(p * 40503u);
  int count = 0;
  const Expand565Kernel* kernels = Expand565Kernels(&count);
  ASSERT_GT(count, 0);
  EXPECT_EQ(kernels[count - 1].isa, nullptr) << "the plain kernel comes last";
  bool activeListed = false;
  for (int k = 0; k < count; ++k) {
    const Expand565Kernel& kernel = kernels[k];
    activeListed |= &kernel == &ActiveExpand565();
    if (kernel.isa != nullptr && !CpuRuns(kernel.isa)) continue;
    std::vector<uint16_t> values(65536);
    for (int p = 0; p < 65536; ++p) values[p] = static_cast<uint16_t>(p);
    std::vector<uint32_t> out(65536);
    kernel.run(values.data(), out.data(), 65536);
    for (int p = 0; p < 65536; ++p) ASSERT_EQ(out[p], table.argb[p]) << kernel.name << " " << p;
    // Odd starts and short runs: the words around the run stay untouched.
    for (int start = 0; start < 8; ++start) {
      for (int length = 0; length <= 40; ++length) {
        std::vector<uint32_t> got(length + 2, 0x12345678u);
        kernel.run(all.data() + start, got.data() + 1, length);
        ASSERT_EQ(got[0], 0x12345678u) << kernel.name;
        ASSERT_EQ(got[length + 1], 0x12345678u) << kernel.name << " overran at length " << length;
        for (int i = 0; i < length; ++i)
          ASSERT_EQ(got[i + 1], table.argb[all[start + i]]) << kernel.name << " " << start << "+" << i;
      }
    }
  }
  EXPECT_TRUE(activeListed);
  EXPECT_TRUE(ActiveExpand565().isa == nullptr || CpuRuns(ActiveExpand565().isa));
}

// Every row scaling kernel this processor runs gives, for each pixel shown,
// its source pixel, exactly as the plain kernel does: up and
// down scales of many row widths (so every step and tail is met), column
// tables that step by more than one source pixel, and a source row with
// nothing after it, so that a read past its end shows under the sanitizers.
TEST(SdlPresent, ScalingKernelsMatchThePlainOne) {
  int count = 0;
  const ScaleRowKernel* kernels = ScaleRowKernels(&count);
  ASSERT_GT(count, 0);
  ASSERT_EQ(kernels[count - 1].isa, nullptr) << "the plain kernel comes last";
  testing_support::SeededRandom random(20261225);
  struct Widths {
    int source, shown;
  };
  std::vector<Widths> cases = {{800, 1280}, {800, 1600}, {800, 2400}, {320, 1280}, {320, 1366}, {99, 297},
                               {800, 800},  {800, 640},  {800, 400},  {1280, 800}, {1, 37}};
  for (int w = 1; w <= 48; ++w) {
    cases.push_back({w, w * 2});
    cases.push_back({w, w * 3});
    cases.push_back({w, random.Int(1, 4 * w)});
  }
  for (const Widths& c : cases) {
    std::vector<uint32_t> row(c.source);
    for (auto& p : row) p = static_cast<uint32_t>(random.Int(0, 0x7FFFFFFF)) * 2 + random.Int(0, 1);
    std::vector<int32_t> nearest;
    NearestColumns(c.source, c.shown, &nearest);
    // A table that mixes steps of 0, 1 and 2 source pixels, as a scale near
    // one half does.
    std::vector<int32_t> mixed;
    for (int32_t at = 0; at < c.source && static_cast<int>(mixed.size()) < c.shown;
         at += random.Int(0, 2)) {
      mixed.push_back(at);
    }
    // A whole ratio broken part way (one shown pixel takes the next source
    // pixel early), which a kernel for whole ratios must notice.
    std::vector<int32_t> broken = nearest;
    if (broken.size() > 12) {
      const size_t at = broken.size() / 2 | 1;
      if (broken[at] == broken[at - 1] && broken[at] + 1 <= broken[at + 1]) ++broken[at];
    }
    for (const std::vector<int32_t>* columns : {&nearest, &mixed, &broken}) {
      const int shown = static_cast<int>(columns->size());
      std::vector<uint32_t> expected(shown);
      for (int x = 0; x < shown; ++x) expected[x] = row[(*columns)[x]];
      for (int k = 0; k < count; ++k) {
        const ScaleRowKernel& kernel = kernels[k];
        if (kernel.isa != nullptr && !CpuRuns(kernel.isa)) continue;
        std::vector<uint32_t> got(shown + 2, 0x12345678u);  // with a guard word each side
        kernel.run(row.data(), c.source, columns->data(), got.data() + 1, shown);
        ASSERT_EQ(got[0], 0x12345678u) << kernel.name;
        ASSERT_EQ(got[shown + 1], 0x12345678u) << kernel.name << " overran";
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + 1))
            << kernel.name << " " << c.source << " to " << shown
            << (columns == &mixed ? " (mixed steps)" : columns == &broken ? " (broken)" : "");
      }
    }
  }
}

// The update kernels leave the copy equal to the new row and the expanded row
// equal to its expansion, and tell a span that holds what changed, whatever changed: nothing, one pixel at any place
// of a step, sparse runs, everything; rows of every length up to 80 and a
// whole frame's row, guard words on both sides of both outputs.
TEST(SdlPresent, UpdateKernelsBringCopyAndExpansionUpToDate) {
  int count = 0;
  const Update565Kernel* kernels = Update565Kernels(&count);
  ASSERT_GT(count, 0);
  ASSERT_EQ(kernels[count - 1].isa, nullptr) << "the plain kernel comes last";
  testing_support::SeededRandom random(20261226);
  enum Change { kNone, kOne, kSparse, kAll };
  std::vector<int> widths;
  for (int w = 1; w <= 80; ++w) widths.push_back(w);
  widths.push_back(800);
  constexpr uint16_t kGuard16 = 0xA5A5;
  constexpr uint32_t kGuard32 = 0x12345678u;
  for (int width : widths) {
    for (Change change : {kNone, kOne, kSparse, kAll}) {
      std::vector<uint16_t> old(width), row(width);
      for (auto& p : old) p = static_cast<uint16_t>(random.Int(0, 0xFFFF));
      row = old;
      if (change == kOne) {
        const int at = random.Int(0, width - 1);
        row[at] = static_cast<uint16_t>(row[at] ^ (1 << random.Int(0, 15)));
      } else if (change == kSparse) {
        for (int x = 0; x < width; x += random.Int(1, 40)) {
          for (int end = std::min(width, x + random.Int(1, 9)); x < end; ++x) {
            row[x] = static_cast<uint16_t>(random.Int(0, 0xFFFF));
          }
        }
      } else if (change == kAll) {
        for (auto& p : row) p = static_cast<uint16_t>(~p);
      }
      std::vector<uint32_t> expected(width);
      Expand565Scalar(row.data(), expected.data(), width);
      int first = width, last = -1;
      for (int x = 0; x < width; ++x) {
        if (row[x] != old[x]) {
          first = std::min(first, x);
          last = x;
        }
      }
      for (int k = 0; k < count; ++k) {
        const Update565Kernel& kernel = kernels[k];
        if (kernel.isa != nullptr && !CpuRuns(kernel.isa)) continue;
        std::vector<uint16_t> copy(width + 2, kGuard16);
        std::copy(old.begin(), old.end(), copy.begin() + 1);
        std::vector<uint32_t> out(width + 2, kGuard32);
        Expand565Scalar(old.data(), out.data() + 1, width);
        const Span span = kernel.run(row.data(), copy.data() + 1, out.data() + 1, width);
        const std::string what =
            std::string(kernel.name) + " width " + std::to_string(width) + " change " +
            std::to_string(change);
        ASSERT_EQ(copy[0], kGuard16) << what;
        ASSERT_EQ(copy[width + 1], kGuard16) << what << " overran";
        ASSERT_EQ(out[0], kGuard32) << what;
        ASSERT_EQ(out[width + 1], kGuard32) << what << " overran";
        ASSERT_TRUE(std::equal(row.begin(), row.end(), copy.begin() + 1)) << what;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 1)) << what;
        // The span holds every changed pixel and nothing outside the row.
        if (first == width) {
          EXPECT_GE(span.begin, span.end) << what << " changed nothing";
        } else {
          EXPECT_GE(span.begin, 0) << what;
          EXPECT_LE(span.begin, first) << what;
          EXPECT_GT(span.end, last) << what;
          EXPECT_LE(span.end, width) << what;
        }
      }
    }
  }
}

// Every lit-span kernel the processor runs against the plain one: rows of
// 1-80 pixels and 800, dark, lit at one pixel (every place in the short
// rows), at two, sparsely and wholly; the rows end where their memory does.
TEST(SdlPresent, LitSpanKernelsFindTheFirstAndLastLitPixel) {
  int count = 0;
  const LitSpanKernel* kernels = LitSpanKernels(&count);
  ASSERT_GT(count, 0);
  ASSERT_EQ(kernels[count - 1].isa, nullptr) << "the plain kernel comes last";
  testing_support::SeededRandom random(20261225);
  std::vector<int> widths;
  for (int w = 1; w <= 80; ++w) widths.push_back(w);
  widths.push_back(800);
  for (int width : widths) {
    std::vector<std::vector<uint16_t>> rows;
    rows.emplace_back(width, 0);
    for (int at = 0; at < width; at += width > 80 ? 37 : 1) {
      rows.emplace_back(width, 0);
      rows.back()[at] = static_cast<uint16_t>(1 << random.Int(0, 15));
      rows.emplace_back(width, 0);
      rows.back()[at] = 0x0001;
      rows.back()[random.Int(at, width - 1)] = 0x8000;
    }
    rows.emplace_back(width, 0);
    for (int x = random.Int(0, 20); x < width; x += random.Int(1, 30)) rows.back()[x] = 0xFFFF;
    rows.emplace_back(width, 0x0400);
    for (const auto& row : rows) {
      int first = width, last = -1;
      for (int x = 0; x < width; ++x) {
        if (row[x] != 0) {
          first = std::min(first, x);
          last = x;
        }
      }
      const Span want = first < width ? Span{first, last + 1} : Span{width, 0};
      for (int k = 0; k < count; ++k) {
        const LitSpanKernel& kernel = kernels[k];
        if (kernel.isa != nullptr && !CpuRuns(kernel.isa)) continue;
        const std::vector<uint16_t> exact(row);  // no slack after the row
        const Span got = kernel.run(exact.data(), width);
        ASSERT_EQ(got.begin, want.begin) << kernel.name << " width " << width;
        ASSERT_EQ(got.end, want.end) << kernel.name << " width " << width;
      }
    }
  }
}

// ZORVO_NO_SIMD keeps presentation to the plain kernels (this test runs once
// with it set and once without).
TEST(SdlPresent, PlainKernelsWhenFastPathsAreOff) {
  const char* value = std::getenv("ZORVO_NO_SIMD");
  const bool off = value != nullptr && value[0] != '\0' && std::string(value) != "0";
  if (off) {
    EXPECT_EQ(ActiveExpand565().isa, nullptr) << ActiveExpand565().name;
    EXPECT_EQ(ActiveScaleRow().isa, nullptr) << ActiveScaleRow().name;
    EXPECT_EQ(ActiveUpdate565().isa, nullptr) << ActiveUpdate565().name;
    EXPECT_EQ(ActiveLitSpan().isa, nullptr) << ActiveLitSpan().name;
  } else if (CpuRuns("avx2")) {
    EXPECT_NE(ActiveExpand565().isa, nullptr);
    EXPECT_NE(ActiveScaleRow().isa, nullptr);
    EXPECT_NE(ActiveUpdate565().isa, nullptr);
    EXPECT_NE(ActiveLitSpan().isa, nullptr);
  }
}

// Full screen through the window surface: the frame's place with its aspect
// kept, as SDL's logical size places it.
TEST(SdlPresent, FullScreenFrameKeepsItsAspect) {
  struct Case {
    int frameW, frameH, w, h;
    SDL_Rect place;
    double scale;
  };
  const Case cases[] = {
      {320, 200, 1024, 768, {0, 64, 1024, 640}, 3.2},   // bars above and below
      {800, 400, 1280, 720, {0, 40, 1280, 640}, 1.6},
      {400, 400, 1280, 720, {280, 0, 720, 720}, 1.8},   // bars left and right
      {640, 360, 1280, 720, {0, 0, 1280, 720}, 2.0},    // same aspect
      {800, 400, 800, 400, {0, 0, 800, 400}, 1.0},      // no scaling
      {1, 1000, 3, 2, {1, 0, 0, 2}, 0.002},             // narrower than a pixel
      {0, 400, 1280, 720, {0, 0, 0, 0}, 1.0},           // nothing to place
      {800, 400, 0, 0, {0, 0, 0, 0}, 1.0},
  };
  for (const Case& c : cases) {
    double scale = 0;
    const SDL_Rect got = FitFrame(c.frameW, c.frameH, c.w, c.h, &scale);
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.w, got.h}),
              std::vector<int>({c.place.x, c.place.y, c.place.w, c.place.h}))
        << c.frameW << "x" << c.frameH << " on " << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(scale, c.scale);
  }
}

// A scaled or resized window: the largest whole multiple that fits, centred;
// below 1 the aspect-kept fit of full screen.
TEST(SdlPresent, WindowFrameTakesWholeMultiplesWhileTheyFit) {
  struct Case {
    int frameW, frameH, w, h;
    SDL_Rect place;
    double scale;
  };
  const Case cases[] = {
      {320, 200, 640, 400, {0, 0, 640, 400}, 2.0},     // SetWindowScale(2)
      {320, 200, 700, 450, {30, 25, 640, 400}, 2.0},   // bars all round
      {320, 200, 1000, 400, {180, 0, 640, 400}, 2.0},  // wide: bars left and right
      {320, 200, 959, 2000, {159, 800, 640, 400}, 2.0},  // tall: bars above and below
      {320, 200, 320, 200, {0, 0, 320, 200}, 1.0},
      {320, 200, 160, 160, {0, 30, 160, 100}, 0.5},    // smaller than 1x: fitted
      {320, 200, 0, 200, {0, 0, 0, 0}, 1.0},
  };
  for (const Case& c : cases) {
    double scale = 0;
    const SDL_Rect got = FitWindow(c.frameW, c.frameH, c.w, c.h, &scale);
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.w, got.h}),
              std::vector<int>({c.place.x, c.place.y, c.place.w, c.place.h}))
        << c.frameW << "x" << c.frameH << " in " << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(scale, c.scale);
  }
}

// Scaling takes, for each pixel shown, the source pixel nearest its centre,
// expanded exactly; rows outside the place are not written.
TEST(SdlPresent, ScaledFrameTakesTheNearestSourcePixel) {
  constexpr int kW = 5, kH = 3;
  uint16_t pixels[kH][kW + 1];  // one spare word per row: the pitch is wider
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x <= kW; ++x) pixels[y][x] = static_cast<uint16_t>(0x0841 * (y * kW + x) + 7);
  PixelView view{};
  view.pixels = reinterpret_cast<uint8_t*>(&pixels[0][0]);
  view.width = kW;
  view.height = kH;
  view.pitch = (kW + 1) * 2;
  view.format = PixelFormat{16, 0xF800, 0x07E0, 0x001F};
  ExpandTable table;
  BuildExpandTable(&table, 0xF800, 0x07E0, 0x001F);
  for (const SDL_Rect place : {SDL_Rect{0, 0, 13, 8}, SDL_Rect{0, 0, 5, 3}, SDL_Rect{0, 0, 3, 2}}) {
    State().expand = table;
    const int pitchWords = place.w + 3;
    std::vector<uint32_t> out(static_cast<size_t>(pitchWords) * (place.h + 1), 0xABCDEF01u);
    std::vector<int32_t> columns;
    std::vector<uint32_t> row;
    ScaleArea(view, place, &columns, &row, reinterpret_cast<uint8_t*>(out.data()),
              pitchWords * 4);
    for (int y = 0; y < place.h; ++y) {
      for (int x = 0; x < pitchWords; ++x) {
        const uint32_t got = out[static_cast<size_t>(y) * pitchWords + x];
        if (x >= place.w) {
          EXPECT_EQ(got, 0xABCDEF01u) << "written beyond the row at " << x << "," << y;
          continue;
        }
        const int sx = static_cast<int>((x + 0.5) * kW / place.w);
        const int sy = static_cast<int>((y + 0.5) * kH / place.h);
        EXPECT_EQ(got, table.argb[pixels[sy][sx]]) << place.w << "x" << place.h << " at " << x << "," << y;
      }
    }
    for (int x = 0; x < pitchWords; ++x)
      EXPECT_EQ(out[static_cast<size_t>(place.h) * pitchWords + x], 0xABCDEF01u);
  }
}

// A sink that writes a counting ramp from 1: left n, right -n, so that no
// frame of it is silent.
class RampSink final : public AudioSink {
 public:
  void Mix(int16_t* out, int frames) override {
    for (int i = 0; i < frames; ++i) {
      const int16_t v = static_cast<int16_t>(next_++);
      out[2 * i] = v;
      out[2 * i + 1] = static_cast<int16_t>(-v);
    }
    mixed_ += frames;
  }
  long mixed() const { return mixed_.load(); }

 private:
  int next_ = 1;
  std::atomic<long> mixed_{0};
};

bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The device pulls from the sink on its own thread, stops while locked and
// for good once closed; what it plays is what the sink mixed. SDL opens the
// device paused with its thread already running, and a paused device plays
// silent buffers: the stream may begin with whole buffers of silence, written
// before the sink was first asked, and holds the ramp from then on.
TEST(SdlAudio, OutputPullsFromTheSink) {
  testing_support::ScopedWorkDir dir;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "out.raw", 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  auto backend = CreateBackend();
  RampSink sink;
  AudioFormat format{0, 0};
  ASSERT_TRUE(backend->OpenAudio(&sink, &format));
  EXPECT_EQ(format.rate, 44100);
  EXPECT_EQ(format.channels, 2);
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() >= 4096; }));

  backend->LockAudio();
  const long whileLocked = sink.mixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink.mixed(), whileLocked);
  backend->UnlockAudio();
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() > whileLocked; }));

  backend->CloseAudio();
  const long closed = sink.mixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink.mixed(), closed);

  const std::string raw = testing_support::ReadFile("out.raw");
  const auto* samples = reinterpret_cast<const int16_t*>(raw.data());
  const size_t frames = raw.size() / 4;
  size_t silent = 0;
  while (silent < frames && samples[2 * silent] == 0 && samples[2 * silent + 1] == 0) ++silent;
  constexpr size_t kDeviceBufferFrames = 1024;  // what the disk driver writes at a time
  EXPECT_EQ(silent % kDeviceBufferFrames, 0u) << silent << " silent frames";
  ASSERT_GE(frames - silent, 4096u) << silent << " silent frames";
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(samples[2 * (silent + i)], static_cast<int16_t>(i + 1)) << i;
    ASSERT_EQ(samples[2 * (silent + i) + 1], static_cast<int16_t>(-(i + 1))) << i;
  }
}

// A sink that is idle until told otherwise, counting the frames it mixed.
class IdleSink final : public AudioSink {
 public:
  void Mix(int16_t* out, int frames) override {
    std::fill(out, out + 2 * frames, int16_t{0});
    mixed_ += frames;
  }
  bool Active() const override { return active_.load(); }
  void SetActive(bool active) { active_ = active; }
  long mixed() const { return mixed_.load(); }

 private:
  std::atomic<bool> active_{false};
  std::atomic<long> mixed_{0};
};

// Without an output device a silent output opens instead: it pulls the sink
// at the device's pace on a thread of its own, stops while locked and for
// good once closed.
TEST(SdlAudio, NoOutputDeviceOpensASilentOutputThatPulls) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  auto backend = CreateBackend();
  RampSink sink;
  AudioFormat format{0, 0};
  ASSERT_TRUE(backend->OpenAudio(&sink, &format));
  EXPECT_TRUE(format.silent);
  EXPECT_EQ(format.rate, 44100);
  EXPECT_EQ(format.channels, 2);
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() >= 4096; }));
  EXPECT_EQ(sink.mixed() % 1024, 0) << "whole buffers of the device's size";

  backend->LockAudio();
  const long whileLocked = sink.mixed();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(sink.mixed(), whileLocked);
  backend->UnlockAudio();
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() > whileLocked; }));
  backend->CloseAudio();
  const long closed = sink.mixed();
  backend->CloseAudio();  // a second close is harmless
  EXPECT_EQ(sink.mixed(), closed);
}

// While the sink is idle the output stops: the device is closed by the loop's
// pass once it has been idle a while (no thread left to wake), the silent
// output waits; AudioActive starts it again, pulling from where it was. One
// backend a process: each driver is a test of its own.
void CheckIdlePauses(const char* driver) {
  testing_support::ScopedWorkDir dir;
  setenv("SDL_AUDIODRIVER", driver, 1);
  setenv("SDL_DISKAUDIOFILE", "out.raw", 1);
  setenv("SDL_DISKAUDIODELAY", "5", 1);
  auto backend = CreateBackend();
  IdleSink sink;
  AudioFormat format{0, 0};
  ASSERT_TRUE(backend->OpenAudio(&sink, &format));
  AudioState& audio = State().audio;
  const bool silent = audio.silent != nullptr;
  auto stopped = [&] {
    backend->PumpEvents();  // the loop's pass, which closes an idle device
    backend->LockAudio();
    const bool out = silent ? audio.silent->idle : audio.device == 0 && audio.closedIdle;
    backend->UnlockAudio();
    return out;
  };
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() > 0 && stopped(); }));
  const long idle = sink.mixed();

  sink.SetActive(true);
  backend->LockAudio();
  backend->AudioActive();
  backend->UnlockAudio();
  ASSERT_TRUE(WaitUntil([&] { return sink.mixed() >= idle + 4096; }));
  EXPECT_FALSE(stopped());
  EXPECT_EQ(audio.format.rate, format.rate) << "the same rate as before";
  backend->CloseAudio();
}

TEST(SdlAudio, AnIdleSinkClosesTheDeviceUntilAudioActive) {
  CheckIdlePauses("disk");
}

TEST(SdlAudio, AnIdleSinkHoldsTheSilentOutputUntilAudioActive) {
  CheckIdlePauses("no-such-driver");
}

}  // namespace
