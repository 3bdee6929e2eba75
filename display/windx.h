// WinDX: the library's display and game context, and its one instance Zorvo.
//
// Zorvo holds the main window, the draw-device objects and surfaces, the
// address and geometry of the back buffer, the five draw-routine slots, the
// status code, keyboard and mouse state, the drawing colour and the sound
// registry. The application starts it with Zorvo.Initialize(fullscreen, xres,
// yres) from its `initialize` function and uses it from `frame`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "draw/draw_target.h"
#include "draw/glyph_cache.h"
#include "draw/sprites.h"
#include "platform/platform.h"

class Image;
class SoundX;

// One gamepad as the window procedure keeps it (display/gamepad.cpp).
struct GamepadState {
  bool connected;      // between WM_GAMEPADADDED and WM_GAMEPADREMOVED
  uint32_t down;       // bit b: PAD_ button b is held
  uint32_t wentDown;   // bits that went down since the frame began
  uint32_t wentUp;     // bits that went up since the frame began
  uint32_t pressed;    // what GamepadPressed reports during this frame
  uint32_t released;   // what GamepadReleased reports during this frame
  int16_t axes[platform::PAD_AXIS_COUNT];  // raw positions, as the messages carry them
};

// Draw-routine slot types. The routines are free functions working on Zorvo.
using PixelRoutine = int32_t (*)(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
using ImageRoutine = int32_t (*)(int32_t x, int32_t y, Image* image);

// The 16-bit routines that surface creation puts into the slots (draw/).
int32_t DrawPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
int32_t DrawPlain(int32_t x, int32_t y, Image* image);
int32_t DrawMasked(int32_t x, int32_t y, Image* image);
int32_t DrawAlpha(int32_t x, int32_t y, Image* image);
int32_t DrawAdditive(int32_t x, int32_t y, Image* image);

// The window procedure of the library's window class.
platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                             platform::LPARAM lParam);

// The sound registry: the shared sound format and the buffers made so far.
struct SoundRegistry {
  int32_t rate;           // frames per second of the shared sound format
  int32_t bits;           // bits per sample of the shared format
  int32_t channels;       // channels of the shared format
  int32_t soundCount;     // buffers made so far: the next index
  int32_t soundCapacity;  // entries allocated in both lists
  SoundX** soundList;     // for each index, the sound its buffer was made for
  // For each index, its buffer; null when creation failed.
  platform::IDirectSoundBuffer** bufferList;
};

class WinDX {
 public:
  WinDX();   // Every field zero, except reqXres and reqYres, which are -1.
  ~WinDX();  // Frees addTable; platform objects are released by CleanUp.
  WinDX(const WinDX&) = delete;
  WinDX& operator=(const WinDX&) = delete;

  // ---- start-up and shut-down (display/startup.cpp; CreateSurface in display/surfaces.cpp)
  // Starts the display: re-opens the debug log, then runs every step below in
  // order, stopping at the first that fails. `fullscreen` 1 takes the whole
  // screen; in a window, `xres` or `yres` below 1 stands for the desktop's.
  // True when `status` ends at READY; otherwise `status` holds the failed
  // step's code and nothing created so far is released.
  bool Initialize(int fullscreen, int xres, int yres);
  // Releases the back buffer, the primary surface and the draw device; true.
  // The sound device and its buffers live until the process ends.
  bool CleanUp();
  // Registers the "Zorvo" window class (status 2, or 1 on failure).
  bool RegisterWindowClass();
  // Checks the screen depth (22) and the windowed size (21), then creates the
  // measuring window (4, or 3) and the main window whose client area is
  // exactly the requested size (6, or 5).
  bool CreateWindows();
  // Shows and updates the main window (8, or 7).
  bool ShowMainWindow();
  // Creates the draw device (10, or 9) and sets its cooperative level (12, or 11).
  bool StartDirectDraw();
  // Creates the surfaces (full screen: mode 14/13, flip chain 16/15, back
  // buffer 18/17; window: desktop primary 16/15, off-screen back buffer 18/17),
  // reads the geometry and pixel layout, fills the slots and the row table,
  // and ends at READY (19) with `active` set.
  bool CreateSurface();
  // Creates the sound device (23 on failure) and sets its cooperative level
  // (24 on failure); success leaves `status` unchanged.
  bool StartDirectSound();
  // Posts the quit message with exit code 0.
  void Quit();

  // ---- presentation and screen access (display/present.cpp)
  // Locks the back buffer and sets `screen`. A lost back buffer is restored
  // and locked once more. On failure sets LOCK_FAILED, reports it the first
  // time its kind (the lock's result) occurs and returns false; the caller
  // must not draw or unlock then.
  bool LockScreen();
  // Zeroes every byte of every row of the locked back buffer.
  void ClearScreen();
  // Unlocks the back buffer; always true.
  bool UnlockScreen();
  // Shows the back buffer: a flip in full screen, a copy to the client area
  // in a window. Returns 1, or 0 when the blitter was busy or a lost surface
  // could not be restored. Presents nothing while inactive or not in front.
  // A lost surface of either role is restored in both modes (tried again on
  // each frame until it succeeds); in a window the first loss shows a box.
  int ViewUpdate();
  // Stores the inclusive clip rectangle of the draw routines, unchecked.
  void SetClip(int left, int top, int right, int bottom);
  // Draws `text` at (x, y) into the back buffer in `textColor` with a
  // transparent background; 1, or 0 (and a log line) without a device context.
  int DrawText(int x, int y, const char* text);
  int GetWidth() const { return width; }         // pixels per row of the back buffer
  int GetHeight() const { return height; }       // rows of the back buffer
  int GetPitch() const { return pitch; }         // bytes per row of the back buffer
  uint8_t* GetScreen() const { return screen; }  // first byte of the back buffer while it is locked
  platform::HWND GetWindowHandle() const { return window; }  // the main window

  // ---- input (display/input.cpp)
  // Takes the most recently typed character, or 0 when none is held.
  char GetKey();
  int GetMouseX() const { return mouseX; }  // mouse column in client coordinates
  int GetMouseY() const { return mouseY; }  // mouse row in client coordinates
  // 1 (left), 2 (right) or 16 (middle) for the last press; 0 after a release.
  int GetMouseButtons() const { return mouseButtons; }
  // The last move's distance.
  double GetMouseDX() const { return static_cast<double>(mouseX - mousePrevX); }
  // The last move's vertical distance.
  double GetMouseDY() const { return static_cast<double>(mouseY - mousePrevY); }
  void MouseMove(int x, int y);  // WM_MOUSEMOVE: the old position becomes the previous one.
  void MouseDown(int button);    // A press: mouseDown 1, mouseButtons = button (1, 2 or 16).
  void MouseUp();                // A release of any button: mouseDown and mouseButtons 0.
  // Adds a typed character to the stack (WM_CHAR); beyond 1000 it is dropped
  // with a log line.
  void AddTyped(uint8_t character);
  // True during the first frame after mouse button `button` (MK_LBUTTON,
  // MK_RBUTTON or MK_MBUTTON) went down, also when it came up again before
  // that frame began; false for any other value.
  bool MousePressed(int button) const;
  // True during the first frame after the button went up.
  bool MouseReleased(int button) const;
  // Wheel notches turned between the last two frame starts: positive away
  // from the user, fractions from fine-grained wheels summed.
  double MouseWheel() const { return static_cast<double>(wheelFrame) / platform::WHEEL_DELTA; }

  // ---- gamepads (display/gamepad.cpp)
  // One more than the highest connected pad's number: a pad keeps its number
  // while it is connected, so numbers below this may be free (and read as a
  // pad with nothing held). 0 with none connected.
  int GamepadCount() const;
  bool GamepadConnected(int pad) const;  // Whether pad `pad` is connected now.
  // Whether PAD_ button `button` of `pad` is held; false for a pad that is
  // not connected or a value out of range, as for every call below.
  bool GamepadDown(int pad, int button) const;
  // True during the first frame after the button went down (also when it came
  // up before that frame began).
  bool GamepadPressed(int pad, int button) const;
  // True during the first frame after the button went up (or the pad went).
  bool GamepadReleased(int pad, int button) const;
  // PAD_ axis `axis` of `pad`: -1..1 for sticks, 0..1 for triggers, 0 inside a
  // small dead zone around rest; 0 for no pad.
  double GamepadAxis(int pad, int axis) const;
  // The device's name; "" for a pad that is not connected.
  const char* GamepadName(int pad) const;
  // The window procedure's gamepad steps: WM_GAMEPADADDED, WM_GAMEPADREMOVED,
  // WM_GAMEPADBUTTON, WM_GAMEPADAXIS with their payloads; out-of-range parts
  // are ignored.
  void GamepadMessage(platform::UINT message, platform::WPARAM wParam, platform::LPARAM lParam);

  // ---- frames, time and pressed keys (display/frame_state.cpp)
  // Starts a frame: what went down and up since the last one becomes what
  // KeyPressed and KeyReleased report, and the frame time is taken. The entry
  // point calls it right before every frame(); a loop of its own must too.
  void BeginFrame();
  // True during the first frame after the key with this virtual-key code went
  // down, also when it came up again before that frame began; false for codes
  // outside 0..255.
  bool KeyPressed(int virtualKey) const;
  // True during the first frame after the key went up.
  bool KeyReleased(int virtualKey) const;
  // Seconds since Initialize began, on the backend's clock (0 before).
  double Seconds() const;
  // Seconds between the start of the last frame and the one before it; in the
  // first frame, since Initialize began; 0 before the first frame.
  double FrameSeconds() const { return frameSeconds; }

  // ---- window title, scale and colour (display/window_options.cpp)
  // Sets the main window's title, now or when the window is made; null is
  // the empty title, which the window has unless this is called.
  void SetTitle(const char* title);
  const char* GetTitle() const { return title.c_str(); }  // the title asked for
  // Before Initialize: the window shows each back-buffer pixel as n x n
  // screen pixels (n from 1 to 16; mouse positions stay in back-buffer
  // pixels). The environment variable ZORVO_SCALE, when it holds such a
  // number, takes the place of n. A scale whose window would not fit on the
  // desktop is reduced until it does. False (and nothing changes) for another
  // n or once Initialize has run.
  bool SetWindowScale(int n);
  // The scale the window is shown at once it exists; what was asked before.
  int GetWindowScale() const { return windowScale; }
  // Before Initialize: whether the player may resize or maximise the window.
  // The back buffer keeps its size and is shown as large as fits with its
  // aspect kept (whole multiples of its size when they fit, black bars
  // around); mouse positions stay in back-buffer pixels. ZORVO_RESIZABLE=1
  // (or 0) takes the place of the value. False (and nothing changes) once
  // Initialize has run.
  bool SetResizable(bool resizable);
  bool GetResizable() const { return resizableWindow; }  // what was asked, or settled
  // The 16-bit word of 8-bit channels in the back buffer's layout (5-6-5 or
  // 5-5-5): the top bits of each channel; 0 before the process's first
  // surfaces exist.
  // Channels outside 0..255 are clamped.
  uint16_t ScreenColor(int r, int g, int b) const;

  // ---- the program's folders (display/folders.cpp)
  // The folder holding the program, ending in '/' (in the browser, the
  // page's root, "/", where its data files are); "" when it cannot be told.
  std::string BasePath() const;
  // A folder the program may write its saves and settings to, made (with
  // the folders above it) when missing, ending in '/':
  // $XDG_DATA_HOME/organisation/application/ or
  // ~/.local/share/organisation/application/ natively, the page's persistent
  // storage in the browser. `organisation` may be empty (no folder of its
  // own); `application` may not. Names holding '/' or a control character,
  // "." and "..", and names beyond 255 bytes are refused: "" and a log line,
  // as when the folder cannot be made.
  std::string PrefPath(const char* organisation, const char* application) const;

  // ---- recording (display/record.cpp; the format is platform/recording.h)
  // Before Initialize: this run's input messages and clock readings, each
  // with its frame, go to the file at `path` (replayed by sim::Replay). The
  // environment variable ZORVO_RECORD, when set, names the file instead.
  // False for an empty path or once Initialize has run.
  bool Record(const char* path);

  // ---- error reporting (display/errors.cpp, display/dx_results.cpp)
  // Shows the current `status` in a message box captioned "Zorvo" and writes
  // its name to the debug log, naming `failedCall` when one is set; changes
  // nothing.
  void ReportError();
  // Sets `status` to `code` and `failedCall` to `call`, then ReportError().
  void SetError(int code, const char* call = nullptr);
  // A run-time failure of `call` with `result`: sets `status` to `code` and
  // reports it (box and log) the first time this code, call and result occur
  // together in the run; later ones of the same kind change only `status`.
  void ReportFault(int code, const char* call, platform::HRESULT result);
  // Writes the description of a draw-device result code to the debug log;
  // a code without one writes nothing.
  void ReportDirectXResult(platform::HRESULT code);

  // ---- drawing (draw/draw_routines.cpp)
  // One pixel in screen units packed r << 10 | g << 5 | b; skipped outside the buffer; 1.
  int32_t DrawPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    return pixelRoutine(x, y, r, g, b);
  }
  // A DRAW_PLAIN image through plainRoutine.
  int32_t DrawPlain(int32_t x, int32_t y, Image* image) { return plainRoutine(x, y, image); }
  // A DRAW_MASKED image through maskedRoutine.
  int32_t DrawMasked(int32_t x, int32_t y, Image* image) { return maskedRoutine(x, y, image); }
  // A DRAW_ALPHA image through alphaRoutine.
  int32_t DrawAlpha(int32_t x, int32_t y, Image* image) { return alphaRoutine(x, y, image); }
  // A DRAW_ADDITIVE image through additiveRoutine.
  int32_t DrawAdditive(int32_t x, int32_t y, Image* image) { return additiveRoutine(x, y, image); }
  // The visible part of an image at (x, y): offsets and size; false when none is.
  bool Clip(int32_t x, int32_t y, const Image* image, int32_t& destOffset, int32_t& srcOffset,
            int32_t& visibleWidth, int32_t& visibleHeight) const;
  // Covers the screen with copies of a plain image, shifted by (x, y); 1.
  int32_t DrawTiled(int32_t x, int32_t y, Image* image);
  // Fills the inclusive box with a 16-bit word as it stands (one from
  // ScreenColor, say); the part outside the back buffer is left out.
  void FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t color);
  // Fills the inclusive box; 8-bit channels packed 5-5-5; nothing when x2 < x1.
  void FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b);
  // The drawing colour and the text colour (r | g << 8 | b << 16).
  void SetColor(int32_t r, int32_t g, int32_t b);
  void BuildAddTable();  // Builds the 32 x 32 saturating add table in addTable.

  // ---- shapes, sprites and sized text (display/draw_calls.cpp; the work is in draw/)
  // Drawn into the locked back buffer, clipped to the clip rectangle, in a
  // colour from ScreenColor. Coordinates are pixel centres. `alpha` 0..255
  // mixes a filled shape over what is there (0: nothing, 255: the plain
  // colour); each pixel of a shape is drawn once, and filled shapes follow the
  // top-left rule, so shapes sharing an edge cover their union exactly once.
  // Each returns false, drawing nothing, while the screen is not locked (also
  // before Initialize and after CleanUp; one debug-log line per call the first
  // time) or for arguments it refuses; true otherwise.
  // A line with both end points, the same pixels in either direction.
  bool DrawLine(int x1, int y1, int x2, int y2, uint16_t color);
  // The outline of the box FillBox fills.
  bool DrawBox(int x1, int y1, int x2, int y2, uint16_t color);
  // Outlines; false for a negative radius or one above draw::kMaxRadius.
  bool DrawCircle(int cx, int cy, int radius, uint16_t color);
  bool DrawEllipse(int cx, int cy, int rx, int ry, uint16_t color);
  // The inclusive box mixed at `alpha`, clipped to the clip rectangle.
  bool FillBox(int x1, int y1, int x2, int y2, uint16_t color, int alpha);
  // Every pixel centre within the radius (radii) of the centre.
  bool FillCircle(int cx, int cy, int radius, uint16_t color, int alpha = 255);
  bool FillEllipse(int cx, int cy, int rx, int ry, uint16_t color, int alpha = 255);
  bool FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint16_t color,
                    int alpha = 255);
  // `points` points as x, y pairs in `xy`, filled by the even-odd rule.
  bool FillPolygon(const int* xy, int points, uint16_t color, int alpha = 255);
  // A part of an image, mirrored, scaled or turned (SpriteDraw), drawn in the
  // mode the image was prepared for. Without options it draws exactly what
  // DrawPlain, DrawMasked, DrawAlpha or DrawAdditive draws. An image not
  // prepared for one of them sets IMAGEUSE_FAILED as those do.
  bool DrawSprite(int x, int y, Image* image, const SpriteDraw& how = SpriteDraw());
  // UTF-8 text in a line `size` pixels high (1..draw::kMaxTextSize) with the
  // line box's top-left corner at (x, y), in the default font or `font`.
  bool DrawText(int x, int y, const char* text, int size, uint16_t color);
  bool DrawText(int x, int y, const char* text, int size, uint16_t color, const Font& font);
  // The box from (x, y) that holds every pixel that DrawText lights; 0 x 0
  // where DrawText would return false (but also before Initialize).
  TextSize MeasureText(const char* text, int size) const;
  TextSize MeasureText(const char* text, int size, const Font& font) const;
  // The locked back buffer as the draw/ routines take it.
  DrawTarget Target() const;

  // ---- sound (display/sound_playback.cpp)
  // Plays once (from the start unless resume); fills the buffer first when needed.
  platform::HRESULT Play(SoundX& sound, int resume);
  // Play with volume 0..1 (x 5000 - 5000) and pan -1..1 (x 10000).
  platform::HRESULT PlayVolumePan(SoundX& sound, int resume, float volume, float pan);
  // Sets the play position to 0 (filling first when needed).
  platform::HRESULT Rewind(SoundX& sound);
  // Plays from the start and loops until Stop; volume 0..1 and pan -1..1 as
  // PlayVolumePan takes them.
  platform::HRESULT PlayLooping(SoundX& sound, float volume = 1, float pan = 0);
  // Starts another voice of the sound from the start even while it plays:
  // up to kSoundVoices at once, sharing the sound's samples; when all of them
  // play, the one started longest ago is cut and starts over.
  platform::HRESULT PlayOverlapping(SoundX& sound, float volume = 1, float pan = 0);
  static constexpr int kSoundVoices = 8;
  // Stops a sound that has a buffer, every voice of it; nothing otherwise.
  void Stop(SoundX& sound);
  void FillBuffer(SoundX& sound);  // Creates the buffer when needed and copies the samples into it.
  // Registers a buffer for the sound in the shared format; its index.
  int32_t AddBuffer(SoundX& sound);
  struct SoundVoices;
  // The voices of the sound's buffer, or null when it has none.
  SoundVoices* VoicesOf(const SoundX& sound);

  // ---- fields, in this order
  uint8_t* screen;                    // first byte of the locked back buffer
  std::vector<int32_t> rowOffset;     // i * pitch for rows 0..height (height + 1 entries)
  int32_t height;                     // rows of the back buffer
  int32_t width;                      // pixels per row: pitch / 2 once the surfaces exist
  int32_t pitch;                      // bytes per row of the back buffer
  PixelRoutine pixelRoutine;          // DrawPixel, set by CreateSurface
  ImageRoutine plainRoutine;          // DrawPlain, set by CreateSurface
  ImageRoutine maskedRoutine;         // DrawMasked, set by CreateSurface
  ImageRoutine alphaRoutine;          // DrawAlpha, set by CreateSurface
  ImageRoutine additiveRoutine;       // DrawAdditive, set by CreateSurface
  platform::HINSTANCE instance;       // given by the entry point
  int32_t showCommand;                // show command given by the entry point
  int32_t status;                     // status code (core/status.h)
  int32_t reqFullscreen;              // fullscreen argument of Initialize
  int32_t reqXres;                    // xres argument of Initialize
  int32_t reqYres;                    // yres argument of Initialize
  int32_t fullscreen;                 // 1 in full screen
  int32_t desktopWidth;               // screen width at start-up
  int32_t desktopHeight;              // screen height at start-up
  int32_t bitsPerPixel;               // screen colour depth at start-up
  int32_t clipLeft;                   // inclusive clip rectangle of the draw routines: left
  int32_t clipTop;                    // top
  int32_t clipRight;                  // right
  int32_t clipBottom;                 // bottom
  int32_t screenBytes;                // height * width * 2
  int32_t windowX;                    // screen column of the client area
  int32_t windowY;                    // screen row of the client area
  platform::RECT windowRect;          // client rectangle in screen coordinates
  int32_t active;                     // 1 while presentation is allowed
  platform::HWND window;              // the main window
  int32_t colorRed;                   // drawing colour, as SetColor got it
  int32_t colorGreen;                 // drawing colour, green
  int32_t colorBlue;                  // drawing colour, blue
  uint32_t textColor;                 // red | green << 8 | blue << 16, for DrawText
  int32_t typedCount;                 // characters held in typed, 0 to 1000
  uint8_t typed[1000];                // typed characters, a stack: GetKey takes the top
  uint8_t keyDown[256];               // 1 while the key of that virtual-key code is down
  int32_t mouseX;                     // mouse position in client coordinates
  int32_t mouseY;                     // mouse position in client coordinates
  int32_t mousePrevX;                 // position before the last move
  int32_t mousePrevY;                 // position before the last move
  int32_t mouseDown;                  // 1 after a press, 0 after a release
  int32_t mouseButtons;               // 1, 2 or 16 for the last press; 0 after a release
  int32_t mouseMoved;                 // set to 1 by every move
  uint16_t* addTable;                 // 32 x 32 saturating add table, owned; null until built
  platform::IDirectDraw* directDraw;  // the draw device
  platform::IDirectDrawSurface* primarySurface;  // the desktop, or the front of the flip chain
  platform::IDirectDrawSurface* backSurface;     // the back buffer
  platform::IDirectSound* directSound;           // the sound device, kept until the process ends
  SoundRegistry sounds;  // the shared sound format and the buffers made so far

  // ---- beside the fields above: pressed keys, the clock, the window's options
  uint8_t keyWentDown[256];  // 1 when the key went down since the frame began
  uint8_t keyWentUp[256];    // 1 when the key went up since the frame began
  uint8_t keyPressed[256];   // what KeyPressed reports during this frame
  uint8_t keyReleased[256];  // what KeyReleased reports during this frame
  bool clockStarted;         // Initialize has taken the start time
  double startSeconds;       // the backend's clock when Initialize began
  double frameStartSeconds;  // the backend's clock when this frame began
  double frameSeconds;       // this frame's start less the last one's
  std::string title;         // the main window's title
  int32_t windowScale;       // screen pixels per back-buffer pixel, 1 to 16
  bool resizableWindow;      // the player may resize the window

  // ---- mouse buttons, wheel and gamepads between frames
  uint32_t mouseWentDown;      // MK_ bits of buttons that went down since the frame began
  uint32_t mouseWentUp;        // MK_ bits of buttons that went up since the frame began
  uint32_t mousePressedBits;   // what MousePressed reports during this frame
  uint32_t mouseReleasedBits;  // what MouseReleased reports during this frame
  int32_t wheelTurned;         // WHEEL_DELTA units turned since the frame began
  int32_t wheelFrame;          // what MouseWheel reports during this frame
  GamepadState gamepads[platform::kMaxGamepads];  // each pad by its number

  // Start-up has completed (the surfaces exist) and CleanUp has not run: a
  // focus change may turn presentation back on, whatever `status` says.
  bool started;
  // The platform call whose failure set `status`, named in the report; null
  // when the status is not a call's failure.
  const char* failedCall;

  // A start-up step's failure: `status` = `code`, `failedCall` = `call`; false.
  bool StepFailed(int code, const char* call);
  // True once the surfaces exist (and, with `needsLock`, the back buffer has
  // been locked); otherwise writes `what` (the routine's name) to the debug
  // log the first time in the run and returns false. Routines that need the
  // back buffer call it first and return their failure value when it is false.
  bool CanDraw(const char* what, bool needsLock = true);
  // The voices PlayOverlapping plays a buffer with: the buffer and the
  // duplicates made of it (sharing its samples), and when each was started.
  struct SoundVoices {
    platform::IDirectSoundBuffer* original = nullptr;  // the buffer they duplicate
    platform::IDirectSoundBuffer* voices[kSoundVoices] = {};  // [0] is the original
    uint64_t started[kSoundVoices] = {};                      // 0: never
  };
  std::vector<SoundVoices> soundVoices;  // for each registry index, its voices
  uint64_t voiceStarts;  // voices started so far, to tell the oldest

 private:
  // Releases the back buffer, then the primary surface, where set.
  void ReleaseSurfaces();
  // Settles the window scale for a window of the current width and height
  // (the environment, then the desktop's size) and tells the backend.
  void ChooseWindowScale();
  // Arms the recording ZORVO_RECORD names, if any (start of Initialize).
  void ArmRecordingFromEnvironment();
  // Opens the armed recording now that the back buffer's size is known.
  void OpenRecording();

  // Writes a failed presentation (`operation` "Fast blit" or "Flip" and its
  // result) to the debug log the first time its kind occurs, so a failure
  // that repeats every frame is written once.
  void LogPresentFailure(const char* operation, platform::HRESULT result);
  // Restores whichever of the two surfaces is lost; true when neither is lost
  // afterwards. Writes the first failed restore of each result to the log.
  bool RestoreLostSurfaces();
  // True the first time the kind (`kind`, `operation`, `result`) is seen in
  // the run, and records it; false for a kind seen before. Kinds beyond the
  // table's size count as seen, so nothing is reported without bound.
  bool FirstOfKind(int kind, const char* operation, platform::HRESULT result);

  // What FirstOfKind keeps apart: a log line, a lost surface (one report,
  // whichever call meets the loss first), and status reports (kStatusKind
  // plus the status code).
  enum : int { kLogKind = 0, kLostKind = 1, kStatusKind = 16 };
  // The kinds of failure already written or reported, for the whole run.
  struct FailureKind {
    int kind;  // what was done about it: a log line, a status report, a box
    const char* operation;
    platform::HRESULT result;
  };
  FailureKind failureKinds[32];
  int32_t failureKindCount;
  bool drawRefusalLogged;  // CanDraw has written its line
};

// The one display context.
extern WinDX Zorvo;
