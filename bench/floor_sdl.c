/* The floor of showing a 16-bit frame through SDL's window surface: a window
 * of the given size (or full screen on the desktop's mode with "full"), one
 * ready 5-6-5 frame of the window surface's size, converted into the window
 * surface by SDL_BlitSurface and shown with SDL_UpdateWindowSurface, 60 times
 * a second, until killed.
 *   floor_sdl WIDTH HEIGHT | floor_sdl full */
#include <SDL.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "floor_pacing.h"

int main(int argc, char** argv) {
  const int full = argc > 1 && strcmp(argv[1], "full") == 0;
  const int width = !full && argc > 2 ? atoi(argv[1]) : 800;
  const int height = !full && argc > 2 ? atoi(argv[2]) : 400;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    fprintf(stderr, "floor_sdl: bad size\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "floor_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("floor_sdl", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_Surface* surface = window != NULL ? SDL_GetWindowSurface(window) : NULL;
  if (surface == NULL) {
    fprintf(stderr, "floor_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 16,
                                                      SDL_PIXELFORMAT_RGB565);
  if (frame == NULL) return 1;
  for (int y = 0; y < frame->h; ++y) {
    uint16_t* row = (uint16_t*)((uint8_t*)frame->pixels + (size_t)y * frame->pitch);
    for (int x = 0; x < frame->w; ++x) row[x] = (uint16_t)(x * 0x821 + y * 0x1043);
  }
  floor_start();
  for (unsigned long presents = 1;; ++presents) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) return 0;
    }
    surface = SDL_GetWindowSurface(window);
    if (surface == NULL) return 1;
    SDL_BlitSurface(frame, NULL, surface, NULL);
    SDL_UpdateWindowSurface(window);
    floor_presented(presents);
  }
}
