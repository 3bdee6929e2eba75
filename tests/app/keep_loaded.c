/* Preloaded into a sanitized program under test: libraries it opens at run
 * time (the X11 GL driver, the D-Bus client) are never unloaded, so that the
 * leak report at exit can still name them and the suppressions file can match
 * their allocations. Unloading is only skipped; everything else is unchanged. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}
