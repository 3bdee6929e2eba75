// Message boxes of the sdl backend: a real modal dialog with the text, the
// caption and an OK button; where none can be shown, standard error.
#include <SDL.h>

#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

// Blocks until the dialog is closed. The dialog belongs to the owner's window
// (the window manager keeps it above, also above a full-screen owner). SDL
// shows it even before (or without) its video starts; without a display it
// fails at once, and the caption and text go to standard error instead.
int SdlBackend::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  (void)type;  // only MB_OK is used: one OK button
  SDL_Window* parent = nullptr;
  if (SdlWindow* w = Find(owner); w != nullptr && !State().quit) parent = w->window;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, parent) == 0) return 1;
  std::fprintf(stderr, "[%s]\n%s\n", caption, text);
  std::fflush(stderr);
  return 1;
}

}  // namespace platform::sdl
