// TextConsole: the page, the cursor, wrapping and scrolling.
#include "draw/text_console.h"

#include <cstring>
#include <new>

namespace {

// Largest page side: keeps lines * columns well inside 32 bits.
constexpr int32_t kMaxSize = 16384;

}  // namespace

TextConsole::TextConsole()
    : lines(0), columns(0), line(0), column(0), buffer(nullptr), cursor(nullptr) {}

TextConsole::~TextConsole() {
  delete[] buffer;
}

// The old page is freed and every field zeroed before the size is checked, so a refused size or
// failed allocation leaves a null buffer, which the other methods test for.
void TextConsole::Setup(int32_t size) {
  delete[] buffer;
  buffer = nullptr;
  cursor = nullptr;
  lines = columns = line = column = 0;
  if (size < 2 || size > kMaxSize) return;
  const size_t bytes = static_cast<size_t>(size) * static_cast<size_t>(size);
  buffer = new (std::nothrow) char[bytes];
  if (buffer == nullptr) return;
  std::memset(buffer, 0, bytes);
  lines = size;
  columns = size;
  cursor = buffer;
}

void TextConsole::AddChar(char ch) {
  if (buffer == nullptr) return;
  if (ch == 13) {
    NewLine();
    return;
  }
  // Backspace stops at column 0: it does not go back to the line above, even when the text wrapped
  // from there.
  if (ch == 8) {
    if (column > 0) {
      --cursor;
      --column;
      *cursor = 0;
    }
    return;
  }
  // With 80 columns, column 79 holds the terminating zero, so the 80th character wraps.
  if (column >= columns - 1) {
    // The line is full: the character starts the next one.
    if (line == lines - 1) {
      // The line number stays at lines - 1, which is now the emptied row.
      ScrollUp();
    } else {
      ++line;
    }
    column = 0;
    cursor = buffer + static_cast<size_t>(line) * columns;
  }
  *cursor++ = ch;
  ++column;
}

void TextConsole::NewLine(const char* text) {
  if (buffer == nullptr) return;
  if (line == lines - 1) {
    ScrollUp();
  } else {
    ++line;
  }
  column = 0;
  cursor = buffer + static_cast<size_t>(line) * columns;
  if (text == nullptr) return;
  int32_t length = 0;
  while (length < columns - 1 && text[length] != 0) ++length;
  std::memcpy(cursor, text, static_cast<size_t>(length));
  // Clears at least one byte, the terminator: with 4 columns, "abcdef" gives length 3 and one
  // zero.
  std::memset(cursor + length, 0, static_cast<size_t>(columns - length));
  column = length;
  cursor += length;
}

void TextConsole::ScrollUp() {
  if (buffer == nullptr) return;
  const size_t lineBytes = static_cast<size_t>(columns);
  // Source and destination overlap, hence memmove.
  std::memmove(buffer, buffer + lineBytes, lineBytes * (lines - 1));
  std::memset(buffer + lineBytes * (lines - 1), 0, lineBytes);
}

char* TextConsole::CurrentLine() const {
  if (buffer == nullptr) return nullptr;
  return buffer + static_cast<size_t>(line) * columns;
}

char* TextConsole::LineAbove(int32_t k) const {
  if (buffer == nullptr) return nullptr;
  // Subtracted in 64 bits so that no k can overflow; a negative k reaches lines below the cursor.
  const int64_t target = static_cast<int64_t>(line) - k;
  if (target < 0 || target >= lines) return nullptr;
  return buffer + static_cast<size_t>(target) * columns;
}
