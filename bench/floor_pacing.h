/* Shared by the presentation floor programs: pacing to 60 frames a second on
 * absolute ticks (as the sdl backend paces when the display does not), and
 * the "presents N floor" line every 30 frames to the file ZORVO_PRESENT_STATS
 * names, as the library writes it, for scripts/present_cost.sh. */
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static struct timespec floor_next_tick;
static FILE* floor_stats;

static void floor_start(void) {
  const char* path = getenv("ZORVO_PRESENT_STATS");
  floor_stats = path != NULL && path[0] != '\0' ? fopen(path, "w") : NULL;
  clock_gettime(CLOCK_MONOTONIC, &floor_next_tick);
}

/* Counts a shown frame, then sleeps until the next tick. */
static void floor_presented(unsigned long presents) {
  if (floor_stats != NULL && presents % 30 == 0) {
    fprintf(floor_stats, "presents %lu floor\n", presents);
    fflush(floor_stats);
  }
  floor_next_tick.tv_nsec += 1000000000L / 60;
  if (floor_next_tick.tv_nsec >= 1000000000L) {
    floor_next_tick.tv_nsec -= 1000000000L;
    ++floor_next_tick.tv_sec;
  }
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &floor_next_tick, NULL);
}
