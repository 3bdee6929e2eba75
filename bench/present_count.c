/* Counts the frames a native program presents, for scripts/bench_web.sh:
 * preloaded, it passes every SDL_RenderPresent and every update of a window
 * surface (the two ways the sdl backend shows a frame) on and counts it; SIGUSR1
 * writes the count so far, one line, to the file ZORVO_PRESENT_COUNT names. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static volatile unsigned long presents;

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
  ++presents;
  if (real != NULL) real(renderer);
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  ++presents;
  return real != NULL ? real(window) : -1;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  static int (*real)(void*, const void*, int);
  if (real == NULL) *(void**)&real = dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  ++presents;
  return real != NULL ? real(window, rects, count) : -1;
}

static void Report(int signal) {
  (void)signal;
  const char* path = getenv("ZORVO_PRESENT_COUNT");
  if (path == NULL) return;
  char line[32];
  int n = 0;
  unsigned long v = presents;
  char digits[24];
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < (int)sizeof digits);
  for (int i = 0; i < n; ++i) line[i] = digits[n - 1 - i];
  line[n] = '\n';
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  ssize_t written = write(fd, line, (size_t)n + 1);
  (void)written;
  close(fd);
}

__attribute__((constructor)) static void Install(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = Report;
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, NULL);
}
