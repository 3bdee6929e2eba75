// TextConsole: a scrolling page of text, lines x columns characters with a
// cursor, fed one character at a time (with carriage return and backspace) or
// one line at a time. It only stores the text; its user reads whole lines as
// zero-terminated texts through CurrentLine and LineAbove and shows them.
#pragma once

#include <cstdint>

class TextConsole {
 public:
  TextConsole();
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Discards any earlier text and makes an empty page of `size` lines of
  // `size` columns (the last column of each line holds its terminating zero).
  // A size below 2, one too large to allocate, or memory that is not there
  // leaves a console without a page, on which every operation does nothing
  // and the line accessors return null.
  void Setup(int32_t size);

  // Puts one character at the cursor. Carriage return (13) starts a new line;
  // backspace (8) removes the character before the cursor within the line;
  // every other byte, line feed included, is stored, wrapping to the next
  // line when the current one is full and scrolling on the last line.
  void AddChar(char ch);

  // Starts a new line (scrolling on the last line), filled with `text` when
  // one is given; the cursor stops after the text. At most columns - 1
  // characters are taken, so the line keeps its terminating zero.
  void NewLine(const char* text = nullptr);

  // Moves every line up by one and empties the last; the cursor stays.
  void ScrollUp();

  // The first character of the cursor's line.
  char* CurrentLine() const;
  // The first character of the line k lines above the cursor's line (k = 0:
  // the cursor's line); null when that line does not exist.
  char* LineAbove(int32_t k) const;

  int32_t lines;    // lines in the page
  int32_t columns;  // characters per line, including the terminating zero
  int32_t line;     // the cursor's line, 0 at the top
  int32_t column;   // the cursor's column, 0 at the left
  char* buffer;     // lines * columns bytes, owned; null before Setup
  char* cursor;     // always buffer + line * columns + column
};
