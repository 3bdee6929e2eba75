// Keyboard and mouse echo: typed characters scroll in a text console; the keys
// held down, the mouse position, buttons and motion and whether the window is
// active are shown every frame; a box follows the mouse, coloured by the
// button held. Ctrl+S saves input_echo.tif; Escape ends.
#include <cstdio>
#include <string>

#include <zorvo.h>

TextConsole console;

void initialize() {
  Zorvo.Initialize(0, 640, 360);
  console.Setup(60);  // 60 lines of up to 59 characters
  Zorvo.SetColor(230, 230, 230);
}

void frame() {
  // GetKey hands out the newest character first: take them all, echo oldest first.
  char typed[1000];
  int count = 0;
  for (char c; count < 1000 && (c = Zorvo.GetKey()) != 0;) typed[count++] = c;
  bool save = false;
  while (count > 0) {
    const char c = typed[--count];
    if (c == 27) Zorvo.Quit();
    if (c == 19)
      save = true;  // Ctrl+S
    else
      console.AddChar(c);  // Return starts a new line, Backspace erases
  }

  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    const int buttons = Zorvo.GetMouseButtons();  // 1 left, 2 right, 16 middle
    const int r = buttons == 1 ? 255 : 90, g = buttons == 2 ? 255 : 90,
              b = buttons == 16 ? 255 : 90;
    const int x = Zorvo.GetMouseX(), y = Zorvo.GetMouseY();
    Zorvo.FillBox(x - 6, y - 6, x + 6, y + 6, r, g, b);
    Zorvo.UnlockScreen();
  }

  char line[200];
  std::snprintf(line, sizeof line, "mouse %d, %d   buttons %d   moved by %.0f, %.0f   %s",
                Zorvo.GetMouseX(), Zorvo.GetMouseY(), Zorvo.GetMouseButtons(), Zorvo.GetMouseDX(),
                Zorvo.GetMouseDY(), Zorvo.active == 1 ? "active" : "inactive");
  Zorvo.DrawText(10, 10, line);
  std::string keys = "keys down:";
  for (int code = 0; code < 256; ++code) {
    if (Zorvo.keyDown[code] != 0) {
      std::snprintf(line, sizeof line, " 0x%02X", code);
      keys += line;
    }
  }
  Zorvo.DrawText(10, 30, keys.c_str());
  for (int k = 14; k >= 0; --k) {  // the last 15 lines, the cursor's line at the bottom
    if (const char* text = console.LineAbove(k)) Zorvo.DrawText(10, 330 - 18 * k, text);
  }

  if (save) SaveScreenshot("input_echo.tif");  // what this frame shows
  Zorvo.ViewUpdate();
}
