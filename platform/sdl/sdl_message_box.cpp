// Message boxes of the sdl backend: a real modal dialog with the text, the
// caption and an OK button; where none can be shown, standard error.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// The dialog draws each line of its text as one line, as wide as it comes.
// About 8 pixels a character in the fonts it finds, plus its margins, so a
// line of 72 characters gives a box of about 600 pixels, and a narrower screen
// gets proportionally shorter lines.
constexpr int kDialogColumns = 72;
constexpr int kMinDialogColumns = 20;
constexpr int kPixelsPerColumn = 10;  // a generous estimate, so the box fits
constexpr int kDialogMargins = 80;

int DialogColumns() {
  if (!State().videoReady || State().quit) return kDialogColumns;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0) return kDialogColumns;
  return std::clamp((mode.w - kDialogMargins) / kPixelsPerColumn, kMinDialogColumns,
                    kDialogColumns);
}

bool Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string WrapForDialog(const std::string& text, int columns) {
  columns = std::max(columns, 1);
  std::string out;
  out.reserve(text.size() + text.size() / static_cast<size_t>(columns) + 1);
  size_t lineStart = 0;                  // in `out`: where the current line begins
  int count = 0;                         // characters on the current line
  size_t lastSpace = std::string::npos;  // in `out`: just after the line's last space
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      out.push_back(c);
      lineStart = out.size();
      count = 0;
      lastSpace = std::string::npos;
      continue;
    }
    // A space at the limit ends the line itself.
    if (c == ' ' && count >= columns) {
      out += " \n";
      lineStart = out.size();
      count = 0;
      lastSpace = std::string::npos;
      continue;
    }
    // Any other character that would pass the limit starts a new line: after
    // the line's last space when it has one past its start, else right here
    // (never inside a multi-byte character).
    if (!Continuation(c) && count >= columns) {
      if (lastSpace != std::string::npos && lastSpace > lineStart) {
        out.insert(lastSpace, 1, '\n');
        lineStart = lastSpace + 1;
      } else {
        out.push_back('\n');
        lineStart = out.size();
      }
      count = 0;
      for (size_t j = lineStart; j < out.size(); ++j) count += Continuation(out[j]) ? 0 : 1;
      lastSpace = std::string::npos;
    }
    out.push_back(c);
    if (!Continuation(c)) ++count;
    if (c == ' ') lastSpace = out.size();
  }
  return out;
}

// Blocks until the dialog is closed. The dialog belongs to the owner's window
// (the window manager keeps it above, also above a full-screen owner). SDL
// shows it even before (or without) its video starts; without a display it
// fails at once, and the caption and text go to standard error instead. The
// dialog gets the text with line breaks added so that it fits the screen;
// standard error gets it as it is.
int SdlBackend::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  (void)type;  // only MB_OK is used: one OK button
  SDL_Window* parent = nullptr;
  if (SdlWindow* w = Find(owner); w != nullptr && !State().quit) parent = w->window;
  const std::string wrapped = WrapForDialog(text, DialogColumns());
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, wrapped.c_str(), parent) == 0) {
    return 1;
  }
  std::fprintf(stderr, "[%s]\n%s\n", caption, text);
  std::fflush(stderr);
  return 1;
}

}  // namespace platform::sdl
