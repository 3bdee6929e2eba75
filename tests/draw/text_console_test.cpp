// TextConsole: typing, wrapping, scrolling, backspace, whole lines, and the
// line accessors.
#include "draw/text_console.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void Type(TextConsole& console, const std::string& text) {
  for (char ch : text) console.AddChar(ch);
}

std::string Line(const TextConsole& console, int i) {
  return console.buffer + i * console.columns;
}

void ExpectCursor(const TextConsole& console, int line, int column) {
  EXPECT_EQ(console.line, line);
  EXPECT_EQ(console.column, column);
  EXPECT_EQ(console.cursor, console.buffer + line * console.columns + column);
}

TEST(TextConsole, TypingWrapsAtTheLastColumn) {
  TextConsole console;
  console.Setup(4);
  EXPECT_EQ(console.lines, 4);
  EXPECT_EQ(console.columns, 4);
  Type(console, "abcd");
  EXPECT_EQ(Line(console, 0), "abc");
  EXPECT_EQ(Line(console, 1), "d");
  ExpectCursor(console, 1, 1);
  EXPECT_EQ(console.buffer[3], 0);  // the last column stays the terminator
}

TEST(TextConsole, TypingOnAFullLastLineScrolls) {
  TextConsole console;
  console.Setup(3);
  Type(console, "ab\rcd\ref");
  ExpectCursor(console, 2, 2);
  console.AddChar('g');
  EXPECT_EQ(Line(console, 0), "cd");
  EXPECT_EQ(Line(console, 1), "ef");
  EXPECT_EQ(Line(console, 2), "g");
  ExpectCursor(console, 2, 1);
}

TEST(TextConsole, CarriageReturnBackspaceAndLineFeed) {
  TextConsole console;
  console.Setup(5);
  console.AddChar(8);  // at column 0: nothing
  ExpectCursor(console, 0, 0);
  Type(console, "ab\b");
  EXPECT_EQ(Line(console, 0), "a");
  ExpectCursor(console, 0, 1);
  Type(console, "\rx\b\b");  // backspace never joins lines
  ExpectCursor(console, 1, 0);
  EXPECT_EQ(Line(console, 0), "a");
  console.AddChar('\n');  // stored like any character
  EXPECT_EQ(Line(console, 1), "\n");
  ExpectCursor(console, 1, 1);

  Type(console, "\r\r\rlast");
  ExpectCursor(console, 4, 4);
  console.AddChar('\r');  // on the last line: scroll, empty last line
  ExpectCursor(console, 4, 0);
  EXPECT_EQ(Line(console, 3), "last");
  EXPECT_EQ(Line(console, 4), "");
}

TEST(TextConsole, NewLineWithText) {
  TextConsole console;
  console.Setup(6);
  console.NewLine("hi");
  ExpectCursor(console, 1, 2);
  Type(console, "!");
  EXPECT_EQ(Line(console, 1), "hi!");
  // A text longer than the line is cut so the line keeps its terminator and
  // the cursor stays on it; typing on wraps as usual.
  console.NewLine("much too long");
  EXPECT_EQ(Line(console, 2), "much ");
  ExpectCursor(console, 2, 5);
  Type(console, "z");
  EXPECT_EQ(Line(console, 3), "z");
  ExpectCursor(console, 3, 1);
  // A shorter text over an old line clears what was left of it.
  for (int i = 0; i < 3; ++i) console.NewLine("abcde");
  console.NewLine("x");
  EXPECT_EQ(Line(console, 5), "x");
  EXPECT_EQ(console.buffer[5 * 6 + 2], 0);
}

TEST(TextConsole, ScrollUpAloneKeepsTheCursor) {
  TextConsole console;
  console.Setup(4);
  Type(console, "one\rtwo\rsix");
  ExpectCursor(console, 2, 3);
  console.ScrollUp();
  ExpectCursor(console, 2, 3);
  EXPECT_EQ(Line(console, 0), "two");
  EXPECT_EQ(Line(console, 1), "six");
  EXPECT_EQ(Line(console, 2), "");
  EXPECT_EQ(Line(console, 3), "");
}

TEST(TextConsole, LineAccessors) {
  TextConsole console;
  console.Setup(4);
  Type(console, "top\rmid\rend");
  EXPECT_EQ(console.CurrentLine(), console.buffer + 2 * 4);
  EXPECT_EQ(console.LineAbove(0), console.CurrentLine());
  EXPECT_STREQ(console.LineAbove(1), "mid");
  EXPECT_STREQ(console.LineAbove(2), "top");  // LineAbove(line): the top line
  EXPECT_EQ(console.LineAbove(3), nullptr);   // LineAbove(line + 1)
  EXPECT_STREQ(console.LineAbove(-1), "");    // the empty line below
  EXPECT_EQ(console.LineAbove(-2), nullptr);  // past the page
}

TEST(TextConsole, SetupAgainAndRefusedSizes) {
  TextConsole console;
  console.Setup(3);
  Type(console, "abcdefg");
  console.Setup(5);
  ExpectCursor(console, 0, 0);
  EXPECT_EQ(Line(console, 0), "");
  for (int size : {1, 0, -4, 1 << 30}) {
    TextConsole refused;
    refused.Setup(size);
    EXPECT_EQ(refused.buffer, nullptr) << size;
    Type(refused, "ab\r\b");  // does nothing
    refused.NewLine("text");
    refused.ScrollUp();
    EXPECT_EQ(refused.CurrentLine(), nullptr);
    EXPECT_EQ(refused.LineAbove(0), nullptr);
  }
}

}  // namespace
