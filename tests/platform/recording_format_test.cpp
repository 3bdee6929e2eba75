// The recording's text form: what is written reads back exactly, headers that
// cannot be replayed are refused with their reason, and damage stops reading
// at the damaged line with everything before it kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace {

using platform::ParseRecording;
using platform::RecordedEvent;
using platform::Recording;
using platform::RecordingHeader;
using platform::RecordingLine;
using Kind = RecordedEvent::Kind;

// Builds recordings as text and checks what ParseRecording makes of them. Small helpers make
// events and lines, RecordingHeader and RecordingLine write them, and the tests compare the parsed
// result with the events or with the expected complaint. Two outcomes are kept apart: a bad header
// sets refused and leaves no events, while a damaged record sets only problem and keeps the events
// before it.
RecordedEvent Clock(int frame, double seconds) {
  return {Kind::kClock, frame, seconds, 0, 0, 0};
}
RecordedEvent Message(int frame, platform::UINT message, platform::WPARAM w, platform::LPARAM l) {
  return {Kind::kMessage, frame, 0, message, w, l};
}
// The pad number travels in wParam, and the name is the last field, which the other two helpers
// leave empty.
RecordedEvent Name(int frame, int pad, const std::string& name) {
  return {Kind::kGamepadName, frame, 0, 0, static_cast<platform::WPARAM>(pad), 0, name};
}

// A record line with a correct check around `body`, as a writer of
// another kind of record would make it.
std::string Line(const std::string& body) {
  // This is 32-bit FNV-1a: each byte is mixed in by exclusive or, then multiplied, with unsigned
  // overflow wrapping. It must match the parser's own check, or the cases built with Line would
  // fail on the check and not on their content.
  uint32_t h = 2166136261u;
  // Unsigned bytes keep values above 0x7F from being sign-extended into the hash.
  for (unsigned char c : body) h = (h ^ c) * 16777619u;
  char check[16];
  std::snprintf(check, sizeof check, " *%08x\n", h);
  return body + check;
}

// Passes the length along, so a zero byte inside the text reaches the parser instead of ending it.
Recording Parse(const std::string& text) {
  return ParseRecording(text.data(), text.size());
}

// A header and three records: start-up clock, a key before frame 1, frame 1's clock.
std::string Sample() {
  return RecordingHeader(320, 240, "0.1.0") + RecordingLine(Clock(0, 0)) +
         RecordingLine(Message(1, 0x100, 0x27, 1)) + RecordingLine(Clock(1, 1.0 / 60));
}

TEST(RecordingFormat, WhatIsWrittenReadsBackExactly) {
  // Frames must not decrease from one event to the next, since the parser treats a step back as
  // damage.
  const std::vector<RecordedEvent> events = {
      Clock(0, 0),
      Clock(0, 0.1),                 // not exact in decimal
      Clock(3, 1e-300),              // tiny
      Clock(3, 86400.0 * 365 * 50),  // a clock with a distant origin
      Message(4, 0x20A, static_cast<platform::WPARAM>(-120) << 16, -1),  // negative halves
      Message(4, 0xFFFFFFFFu, ~platform::WPARAM{0}, static_cast<platform::LPARAM>(0x8000000000000000ull)),
      Name(4, 0, "Pad \xC3\xA9 *1 "),  // spaces, UTF-8 and what looks like a check
      Name(4, platform::kMaxGamepads - 1, ""),
      Name(5, 1, std::string(127, '~')),  // the longest name the layer keeps
      Message(platform::kMaxRecordedFrame, 0x100, 0, 0),
  };
  std::string text = RecordingHeader(640, 400, "0.1.0");
  for (const RecordedEvent& e : events) text += RecordingLine(e);
  const Recording r = Parse(text);
  ASSERT_TRUE(r.problem.empty()) << r.problem;
  EXPECT_EQ(r.format, platform::kRecordingFormat);
  EXPECT_EQ(r.library, "0.1.0");
  EXPECT_EQ(r.width, 640);
  EXPECT_EQ(r.height, 400);
  // Stops here on a mismatch, as the loop below indexes both lists.
  ASSERT_EQ(r.events.size(), events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.events[i].kind, events[i].kind);
    EXPECT_EQ(r.events[i].frame, events[i].frame);
    EXPECT_EQ(r.events[i].seconds, events[i].seconds);  // bit for bit
    EXPECT_EQ(r.events[i].message, events[i].message);
    EXPECT_EQ(r.events[i].wParam, events[i].wParam);
    EXPECT_EQ(r.events[i].lParam, events[i].lParam);
    EXPECT_EQ(r.events[i].name, events[i].name);
  }
  // The last clock is at frame 3, while messages and names go on to later frames, so frames and
  // lastFrame differ here.
  EXPECT_EQ(r.frames, 3);  // the last frame with a clock reading
  EXPECT_EQ(r.lastFrame, events.back().frame);
}

// Covers a missing or foreign first line, formats on either side of 1, an absent library line, and
// sizes that are zero, too large or cut off before their newline.
TEST(RecordingFormat, HeadersThatCannotBeReplayedAreRefused) {
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"", "not a recording"},
      {"P6\n320 240\n", "not a recording"},
      {"zorvo-recording 2\nlibrary 9.0.0\nback-buffer 320 240\n", "format 2 is newer"},
      {"zorvo-recording 0\nlibrary 0.1.0\nback-buffer 320 240\n", "unknown recording format"},
      {"zorvo-recording 1\nback-buffer 320 240\n", "no library line"},
      {"zorvo-recording 1\nlibrary 0.1.0\nback-buffer 0 240\n", "no back-buffer size"},
      {"zorvo-recording 1\nlibrary 0.1.0\nback-buffer 320 99999\n", "no back-buffer size"},
      {"zorvo-recording 1\nlibrary 0.1.0\nback-buffer 320 240", "no back-buffer size"},  // cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Recording r = Parse(c.text);
    EXPECT_TRUE(r.refused);
    EXPECT_TRUE(r.events.empty());
    // Looks for a part of the message only, so the wording around it may change.
    EXPECT_NE(r.problem.find(c.says), std::string::npos) << r.problem;
  }
}

TEST(RecordingFormat, DamageStopsAtTheDamagedLineAndKeepsWhatCameBefore) {
  const std::string good = Sample();
  const size_t thirdRecord = good.find("clock 1");
  std::string flipped = good;
  // Offset 12 lands on the last digit of 100, so the line reads 105 and no longer matches its
  // check.
  flipped[good.find("message 1 100 27") + 12] = '5';  // wParam 27 -> 57: the check fails
  std::string backwards = RecordingHeader(320, 240, "0.1.0") + RecordingLine(Clock(2, 0.5)) +
                          RecordingLine(Clock(1, 0.6));
  // kept counts the records ahead of the bad line. Losing just the final newline already costs the
  // last record. The cases made with Line have a valid check, so the parser has to reject their
  // content: an unknown kind, an odd number of hex digits, a pad number out of range.
  const struct {
    const char* name;
    std::string text;
    size_t kept;
    std::string says;
  } cases[] = {
      {"cut inside the last line", good.substr(0, good.size() - 5), 2, "cut short at line 6"},
      {"cut before its newline", good.substr(0, good.size() - 1), 2, "cut short at line 6"},
      {"a changed digit", flipped, 1, "damaged at line 5"},
      {"frames going back", backwards, 1, "damaged at line 5"},
      {"an unknown record", good.substr(0, thirdRecord) + Line("sound 1 2"), 2,
       "damaged at line 6"},
      {"a line far too long", good + std::string(4000, '7') + "\n", 3, "line 7"},
      {"a zero byte", good.substr(0, thirdRecord) + std::string(1, '\0') + "\n", 2, "line 6"},
      {"a name of odd length", good.substr(0, thirdRecord) + Line("gamepad-name 1 0 414"), 2,
       "damaged at line 6"},
      {"a pad beyond the last", good.substr(0, thirdRecord) + Line("gamepad-name 1 8 41"), 2,
       "damaged at line 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recording r = Parse(c.text);
    // Damage after a good header is no refusal: the events read so far stay usable, and problem
    // says where reading stopped.
    EXPECT_FALSE(r.refused);
    EXPECT_EQ(r.events.size(), c.kept);
    EXPECT_NE(r.problem.find(c.says), std::string::npos) << r.problem;
  }
  // Shows that the complaints above come from the damage and not from the sample itself.
  EXPECT_TRUE(Parse(good).problem.empty());
}

TEST(RecordingFormat, AFileThatCannotBeOpenedIsRefused) {
  // The directory does not exist, so opening fails, and the failure comes back in the Recording
  // like any other refusal.
  const Recording r = platform::ReadRecording("no-such-dir/none.zrec");
  EXPECT_TRUE(r.refused);
  EXPECT_NE(r.problem.find("cannot be opened"), std::string::npos);
}

}  // namespace
