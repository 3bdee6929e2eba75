// A program for the browser test of the program's folders: prints its
// BasePath and PrefPath, then a count kept in PrefPath ("count N", 0 the
// first time), which it stores again one higher. Escape ends it.
#include <zorvo.h>

#include <cstdio>
#include <string>

void initialize() {
  Zorvo.Initialize(0, 160, 100);
  const std::string base = Zorvo.BasePath();
  const std::string pref = Zorvo.PrefPath("Zorvo Tests", "Folders");
  std::printf("base %s\npref %s\n", base.c_str(), pref.c_str());
  if (pref.empty()) return;
  int count = 0;
  if (std::FILE* f = std::fopen((pref + "count.txt").c_str(), "r")) {
    if (std::fscanf(f, "%d", &count) != 1) count = 0;
    std::fclose(f);
  }
  std::printf("count %d\n", count);
  if (std::FILE* f = std::fopen((pref + "count.txt").c_str(), "w")) {
    std::fprintf(f, "%d\n", count + 1);
    std::fclose(f);
  }
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();
  }
  if (Zorvo.LockScreen()) {
    Zorvo.FillBox(0, 0, 159, 99, Zorvo.ScreenColor(0, 128, 0));
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
