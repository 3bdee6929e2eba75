/* The floor of showing a frame on X: a window of the given size and one ready
 * 32-bit frame in shared memory, put on the window with XShmPutImage and
 * waited for with XSync, 60 times a second, until killed.
 *   floor_xshm WIDTH HEIGHT */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "floor_pacing.h"

int main(int argc, char** argv) {
  const int width = argc > 2 ? atoi(argv[1]) : 800, height = argc > 2 ? atoi(argv[2]) : 400;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    fprintf(stderr, "floor_xshm: bad size\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (display == NULL || !XShmQueryExtension(display)) {
    fprintf(stderr, "floor_xshm: no display with the shared-memory extension\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, (unsigned)width,
                                      (unsigned)height, 0, 0, 0);
  XStoreName(display, window, "floor_xshm");
  XMapWindow(display, window);
  XSync(display, False);
  XShmSegmentInfo shm;
  XImage* image = XShmCreateImage(display, visual, (unsigned)depth, ZPixmap, NULL, &shm,
                                  (unsigned)width, (unsigned)height);
  if (image == NULL) return 1;
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * height, IPC_CREAT | 0600);
  if (shm.shmid < 0) return 1;
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  if (!XShmAttach(display, &shm)) return 1;
  XSync(display, False);
  shmctl(shm.shmid, IPC_RMID, NULL); /* gone once both sides detach */
  for (int y = 0; y < height; ++y) {
    uint32_t* row = (uint32_t*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < width; ++x) row[x] = 0xFF000000u | (uint32_t)(x * 0x10101 + y * 0x30507);
  }
  GC gc = DefaultGC(display, screen);
  floor_start();
  for (unsigned long presents = 1;; ++presents) {
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, (unsigned)width, (unsigned)height, False);
    XSync(display, False);
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    floor_presented(presents);
  }
}
