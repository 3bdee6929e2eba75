// The process entry point of a Zorvo application: hands over to WinMain.
#include "display/app.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
}
