// The platform layer: the window manager, device-context, draw-device and
// sound-device operations that the display and sound code of the library are
// written against, with their result codes.
//
// Every operation forwards to the backend chosen at run time (platform/backend.h):
// `sdl` (a real window, the default) or `sim` (in memory, for tests). The
// display code never knows which one it talks to.
//
// Handles are pointers to the layer's own objects. Values of constants and
// result codes are the documented ones of the desktop API these names come
// from, so that logs and tests read the same numbers.
#pragma once

#include <cstdint>

namespace platform {

// ---------------------------------------------------------------------------
// Basic types

using BOOL = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ATOM = uint16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;

struct Window;         // a window of the layer (platform/windows.cpp)
struct DeviceContext;  // a device context: the screen or a surface
struct Module;         // the program module
struct GdiObject;      // cursors, icons, brushes

using HWND = Window*;
using HDC = DeviceContext*;
using HINSTANCE = Module*;
using HGDIOBJ = GdiObject*;
using HCURSOR = GdiObject*;
using HICON = GdiObject*;
using HBRUSH = GdiObject*;

// A rectangle: left and top inside, right and bottom one past the last pixel.
struct RECT {
  LONG left, top, right, bottom;  // edges in pixels
};
// A point in pixels.
struct POINT {
  LONG x, y;  // column and row
};
// A device identifier; the layer knows only the default device (null).
struct GUID {
  uint32_t data1;         // first 32 bits
  uint16_t data2, data3;  // next two 16-bit parts
  uint8_t data4[8];       // last 8 bytes
};

// A window message as the queue holds it.
struct MSG {
  HWND hwnd;      // the window it is for (null: the thread, as WM_QUIT)
  UINT message;   // the message number (WM_...)
  WPARAM wParam;  // first parameter: key code, character, flags or exit code
  LPARAM lParam;  // second parameter: client coordinates packed in 16-bit halves
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// A window class to register.
struct WNDCLASSA {
  UINT style;                 // CS_ bits
  WNDPROC lpfnWndProc;        // the window procedure of every window of the class
  int cbClsExtra;             // extra class bytes (the layer keeps none)
  int cbWndExtra;             // extra window bytes (the layer keeps none)
  HINSTANCE hInstance;        // the module that registers it
  HICON hIcon;                // icon, or null
  HCURSOR hCursor;            // cursor, or null
  HBRUSH hbrBackground;       // background brush, or null
  const char* lpszMenuName;   // menu name (recorded, no menu is shown)
  const char* lpszClassName;  // the class name that CreateWindowExA names
};

constexpr HRESULT Code(uint32_t v) { return static_cast<HRESULT>(v); }

// ---------------------------------------------------------------------------
// Window manager constants

constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int IDC_ARROW = 32512;
constexpr int BLACK_BRUSH = 4;
constexpr int BITSPIXEL = 12;
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr DWORD WS_POPUP = 0x80000000u;
constexpr DWORD WS_SYSMENU = 0x00080000u;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000u;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr UINT MB_OK = 0x0;
constexpr UINT PM_NOREMOVE = 0x0;
constexpr UINT PM_REMOVE = 0x1;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Window messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
// The window was resized: wParam SIZE_RESTORED or SIZE_MAXIMIZED, lParam the
// size it shows the client area at, width low and height high 16 bits.
constexpr UINT WM_SIZE = 0x0005;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
// wParam: the wheel's turn in the signed high 16 bits, in WHEEL_DELTA units per
// notch (positive away from the user; fine-grained wheels send less), the MK_
// flags in the low 16 bits. lParam: the pointer in client coordinates.
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr int WHEEL_DELTA = 120;

// Messages of this layer for gamepads (in the range the desktop leaves to
// applications). A pad keeps its number, 0 to kMaxGamepads - 1, from
// WM_GAMEPADADDED to WM_GAMEPADREMOVED; SetGamepadName (backend.h) names it
// before WM_GAMEPADADDED is posted.
constexpr UINT WM_GAMEPADADDED = 0x8100;    // wParam: the pad's number
constexpr UINT WM_GAMEPADREMOVED = 0x8101;  // wParam: the pad's number
// wParam: pad << 8 | PAD_ button; lParam: 1 pressed, 0 released.
constexpr UINT WM_GAMEPADBUTTON = 0x8102;
// wParam: pad << 8 | PAD_ axis; lParam: the position, -32767..32767 for the
// sticks (x right, y down), 0..32767 for the triggers.
constexpr UINT WM_GAMEPADAXIS = 0x8103;

// Virtual-key codes (the ones the backends produce beyond ASCII letters and
// digits, which are their own upper-case codes).
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;          // F1..F12 are 0x70..0x7B
constexpr int VK_OEM_1 = 0xBA;       // ;
constexpr int VK_OEM_PLUS = 0xBB;    // =
constexpr int VK_OEM_COMMA = 0xBC;   // ,
constexpr int VK_OEM_MINUS = 0xBD;   // -
constexpr int VK_OEM_PERIOD = 0xBE;  // .
constexpr int VK_OEM_2 = 0xBF;       // /
constexpr int VK_OEM_3 = 0xC0;       // `
constexpr int VK_OEM_4 = 0xDB;       // [
constexpr int VK_OEM_5 = 0xDC;       // backslash
constexpr int VK_OEM_6 = 0xDD;       // ]
constexpr int VK_OEM_7 = 0xDE;       // '
constexpr int VK_SNAPSHOT = 0x2C;    // Print Screen
constexpr int VK_LWIN = 0x5B;        // left Windows key
constexpr int VK_RWIN = 0x5C;        // right Windows key
constexpr int VK_APPS = 0x5D;        // the context-menu key
constexpr int VK_NUMPAD0 = 0x60;     // keypad 0..9 are 0x60..0x69
constexpr int VK_MULTIPLY = 0x6A;    // keypad *
constexpr int VK_ADD = 0x6B;         // keypad +
constexpr int VK_SUBTRACT = 0x6D;    // keypad -
constexpr int VK_DECIMAL = 0x6E;     // keypad .
constexpr int VK_DIVIDE = 0x6F;      // keypad /
constexpr int VK_F13 = 0x7C;         // F13..F24 are 0x7C..0x87
constexpr int VK_NUMLOCK = 0x90;     // Num Lock
constexpr int VK_SCROLL = 0x91;      // Scroll Lock
constexpr int VK_OEM_102 = 0xE2;     // the extra key beside left Shift

// Button and modifier flags of the mouse messages' wParam.
constexpr WPARAM MK_LBUTTON = 0x0001;  // left button held
constexpr WPARAM MK_RBUTTON = 0x0002;  // right button held
constexpr WPARAM MK_SHIFT = 0x0004;    // Shift held
constexpr WPARAM MK_CONTROL = 0x0008;  // Control held
constexpr WPARAM MK_MBUTTON = 0x0010;  // middle button held

// Gamepads in the common layout: buttons and axes by position, not by label.
constexpr int kMaxGamepads = 8;
constexpr int PAD_A = 0;  // bottom face button
constexpr int PAD_B = 1;  // right face button
constexpr int PAD_X = 2;  // left face button
constexpr int PAD_Y = 3;  // top face button
constexpr int PAD_BACK = 4;
constexpr int PAD_GUIDE = 5;
constexpr int PAD_START = 6;
constexpr int PAD_LEFT_STICK = 7;   // the left stick pressed in
constexpr int PAD_RIGHT_STICK = 8;  // the right stick pressed in
constexpr int PAD_LEFT_SHOULDER = 9;
constexpr int PAD_RIGHT_SHOULDER = 10;
constexpr int PAD_UP = 11;  // the four directions of the pad
constexpr int PAD_DOWN = 12;
constexpr int PAD_LEFT = 13;
constexpr int PAD_RIGHT = 14;
constexpr int PAD_BUTTON_COUNT = 15;
constexpr int PAD_LEFT_X = 0;  // sticks: -1 left or up .. 1 right or down
constexpr int PAD_LEFT_Y = 1;
constexpr int PAD_RIGHT_X = 2;
constexpr int PAD_RIGHT_Y = 3;
constexpr int PAD_LEFT_TRIGGER = 4;  // triggers: 0 at rest .. 1 fully pulled
constexpr int PAD_RIGHT_TRIGGER = 5;
constexpr int PAD_AXIS_COUNT = 6;

// ---------------------------------------------------------------------------
// Window manager and device-context operations

HCURSOR LoadCursorA(HINSTANCE instance, int id);
HGDIOBJ GetStockObject(int id);
// Registers a window class; 0 on failure.
ATOM RegisterClassA(const WNDCLASSA* windowClass);

// A device context for `window`; a null window gives one for the whole screen.
HDC GetDC(HWND window);
// BITSPIXEL: the screen's colour depth.
int GetDeviceCaps(HDC dc, int index);
int ReleaseDC(HWND window, HDC dc);
// SM_CXSCREEN, SM_CYSCREEN: the screen size in pixels.
int GetSystemMetrics(int index);

// Creates a window of a registered class, not yet shown; null on failure. The
// size is the outer size; the client area is that less the frame the style
// implies. Sends WM_CREATE to the class's window procedure.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style,
                     int x, int y, int width, int height, HWND parent, HINSTANCE instance);
// Sets the window's title (null stands for the empty title); 0 for a window
// that does not exist.
BOOL SetWindowTextA(HWND window, const char* text);
// Copies at most `size` - 1 bytes of the title and a terminator into `text`;
// the number of bytes copied, 0 for a window that does not exist.
int GetWindowTextA(HWND window, char* text, int size);
BOOL GetClientRect(HWND window, RECT* rect);
BOOL ClientToScreen(HWND window, POINT* point);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL ShowWindow(HWND window, int showCommand);
// Non-zero on success.
BOOL UpdateWindow(HWND window);
// Non-zero while the window is shown (a ShowWindow other than SW_HIDE took
// effect); 0 for a hidden window or one that does not exist.
BOOL IsWindowVisible(HWND window);
// The window that receives keyboard input, or null.
HWND GetForegroundWindow();
// Shows a modal message box and returns when it is closed (1, for OK).
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

// Takes one message without waiting; non-zero when one was taken. Messages of
// every window; `filterMin` and `filterMax` of 0 take all message numbers.
BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Posts the character messages that a key message produces.
BOOL TranslateMessage(const MSG* msg);
// Calls the window procedure of the message's window and returns its result.
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Destroys a window: sends WM_DESTROY to its procedure, then frees it.
BOOL DestroyWindow(HWND window);
// Posts WM_QUIT with `exitCode` as its wParam.
void PostQuitMessage(int exitCode);
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int SetBkMode(HDC dc, int mode);
COLORREF SetTextColor(HDC dc, COLORREF color);
// Draws `length` characters of `text` with their top-left corner at (x, y).
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);

// ---------------------------------------------------------------------------
// Draw device

constexpr HRESULT DD_OK = 0;
constexpr HRESULT E_NOTIMPL = Code(0x80004001u);
constexpr HRESULT E_FAIL = Code(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = Code(0x80070057u);
constexpr HRESULT DDHRESULT(uint32_t code) { return Code(0x88760000u | code); }

constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_GENERIC = E_FAIL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_ALREADYINITIALIZED = DDHRESULT(5);
constexpr HRESULT DDERR_CANNOTATTACHSURFACE = DDHRESULT(10);
constexpr HRESULT DDERR_CANNOTDETACHSURFACE = DDHRESULT(20);
constexpr HRESULT DDERR_CURRENTLYNOTAVAIL = DDHRESULT(40);
constexpr HRESULT DDERR_EXCEPTION = DDHRESULT(55);
constexpr HRESULT DDERR_HEIGHTALIGN = DDHRESULT(90);
constexpr HRESULT DDERR_INCOMPATIBLEPRIMARY = DDHRESULT(95);
constexpr HRESULT DDERR_INVALIDCAPS = DDHRESULT(100);
constexpr HRESULT DDERR_INVALIDCLIPLIST = DDHRESULT(110);
constexpr HRESULT DDERR_INVALIDMODE = DDHRESULT(120);
constexpr HRESULT DDERR_INVALIDOBJECT = DDHRESULT(130);
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = DDHRESULT(145);
constexpr HRESULT DDERR_INVALIDRECT = DDHRESULT(150);
constexpr HRESULT DDERR_LOCKEDSURFACES = DDHRESULT(160);
constexpr HRESULT DDERR_NO3D = DDHRESULT(170);
constexpr HRESULT DDERR_NOALPHAHW = DDHRESULT(180);
constexpr HRESULT DDERR_NOCLIPLIST = DDHRESULT(205);
constexpr HRESULT DDERR_NOCOLORCONVHW = DDHRESULT(210);
constexpr HRESULT DDERR_NOCOOPERATIVELEVELSET = DDHRESULT(212);
constexpr HRESULT DDERR_NOCOLORKEY = DDHRESULT(215);
constexpr HRESULT DDERR_NOCOLORKEYHW = DDHRESULT(220);
constexpr HRESULT DDERR_NODIRECTDRAWSUPPORT = DDHRESULT(222);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = DDHRESULT(225);
constexpr HRESULT DDERR_NOFLIPHW = DDHRESULT(230);
constexpr HRESULT DDERR_NOGDI = DDHRESULT(240);
constexpr HRESULT DDERR_NOMIRRORHW = DDHRESULT(250);
constexpr HRESULT DDERR_NOTFOUND = DDHRESULT(255);
constexpr HRESULT DDERR_NOOVERLAYHW = DDHRESULT(260);
constexpr HRESULT DDERR_NORASTEROPHW = DDHRESULT(280);
constexpr HRESULT DDERR_NOROTATIONHW = DDHRESULT(290);
constexpr HRESULT DDERR_NOSTRETCHHW = DDHRESULT(310);
constexpr HRESULT DDERR_NOT4BITCOLOR = DDHRESULT(316);
constexpr HRESULT DDERR_NOT4BITCOLORINDEX = DDHRESULT(317);
constexpr HRESULT DDERR_NOT8BITCOLOR = DDHRESULT(320);
constexpr HRESULT DDERR_NOTEXTUREHW = DDHRESULT(330);
constexpr HRESULT DDERR_NOVSYNCHW = DDHRESULT(335);
constexpr HRESULT DDERR_NOZBUFFERHW = DDHRESULT(340);
constexpr HRESULT DDERR_NOZOVERLAYHW = DDHRESULT(350);
constexpr HRESULT DDERR_OUTOFCAPS = DDHRESULT(360);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = DDHRESULT(380);
constexpr HRESULT DDERR_OVERLAYCANTCLIP = DDHRESULT(382);
constexpr HRESULT DDERR_OVERLAYCOLORKEYONLYONEACTIVE = DDHRESULT(384);
constexpr HRESULT DDERR_PALETTEBUSY = DDHRESULT(387);
constexpr HRESULT DDERR_COLORKEYNOTSET = DDHRESULT(400);
constexpr HRESULT DDERR_SURFACEALREADYATTACHED = DDHRESULT(410);
constexpr HRESULT DDERR_SURFACEALREADYDEPENDENT = DDHRESULT(420);
constexpr HRESULT DDERR_SURFACEBUSY = DDHRESULT(430);
constexpr HRESULT DDERR_CANTLOCKSURFACE = DDHRESULT(435);
constexpr HRESULT DDERR_SURFACEISOBSCURED = DDHRESULT(440);
constexpr HRESULT DDERR_SURFACELOST = DDHRESULT(450);
constexpr HRESULT DDERR_SURFACENOTATTACHED = DDHRESULT(460);
constexpr HRESULT DDERR_TOOBIGHEIGHT = DDHRESULT(470);
constexpr HRESULT DDERR_TOOBIGSIZE = DDHRESULT(480);
constexpr HRESULT DDERR_TOOBIGWIDTH = DDHRESULT(490);
constexpr HRESULT DDERR_UNSUPPORTEDFORMAT = DDHRESULT(510);
constexpr HRESULT DDERR_UNSUPPORTEDMASK = DDHRESULT(520);
constexpr HRESULT DDERR_VERTICALBLANKINPROGRESS = DDHRESULT(537);
constexpr HRESULT DDERR_WASSTILLDRAWING = DDHRESULT(540);
constexpr HRESULT DDERR_XALIGN = DDHRESULT(560);
constexpr HRESULT DDERR_INVALIDDIRECTDRAWGUID = DDHRESULT(561);
constexpr HRESULT DDERR_DIRECTDRAWALREADYCREATED = DDHRESULT(562);
constexpr HRESULT DDERR_NODIRECTDRAWHW = DDHRESULT(563);
constexpr HRESULT DDERR_PRIMARYSURFACEALREADYEXISTS = DDHRESULT(564);
constexpr HRESULT DDERR_NOEMULATION = DDHRESULT(565);
constexpr HRESULT DDERR_REGIONTOOSMALL = DDHRESULT(566);
constexpr HRESULT DDERR_CLIPPERISUSINGHWND = DDHRESULT(567);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = DDHRESULT(568);
constexpr HRESULT DDERR_NOHWND = DDHRESULT(569);
constexpr HRESULT DDERR_HWNDSUBCLASSED = DDHRESULT(570);
constexpr HRESULT DDERR_HWNDALREADYSET = DDHRESULT(571);
constexpr HRESULT DDERR_NOPALETTEATTACHED = DDHRESULT(572);
constexpr HRESULT DDERR_NOPALETTEHW = DDHRESULT(573);
constexpr HRESULT DDERR_BLTFASTCANTCLIP = DDHRESULT(574);
constexpr HRESULT DDERR_NOBLTHW = DDHRESULT(575);
constexpr HRESULT DDERR_NODDROPSHW = DDHRESULT(576);
constexpr HRESULT DDERR_OVERLAYNOTVISIBLE = DDHRESULT(577);
constexpr HRESULT DDERR_NOOVERLAYDEST = DDHRESULT(578);
constexpr HRESULT DDERR_INVALIDPOSITION = DDHRESULT(579);
constexpr HRESULT DDERR_NOTAOVERLAYSURFACE = DDHRESULT(580);
constexpr HRESULT DDERR_EXCLUSIVEMODEALREADYSET = DDHRESULT(581);
constexpr HRESULT DDERR_NOTFLIPPABLE = DDHRESULT(582);
constexpr HRESULT DDERR_CANTDUPLICATE = DDHRESULT(583);
constexpr HRESULT DDERR_NOTLOCKED = DDHRESULT(584);
constexpr HRESULT DDERR_CANTCREATEDC = DDHRESULT(585);
constexpr HRESULT DDERR_NODC = DDHRESULT(586);
constexpr HRESULT DDERR_WRONGMODE = DDHRESULT(587);
constexpr HRESULT DDERR_IMPLICITLYCREATED = DDHRESULT(588);
constexpr HRESULT DDERR_NOTPALETTIZED = DDHRESULT(589);

constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;

constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_BACKBUFFERCOUNT = 0x20;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;

constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;

constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDFLIP_WAIT = 0x1;
constexpr DWORD DDBLTFAST_NOCOLORKEY = 0x0;
constexpr DWORD DDBLTFAST_WAIT = 0x10;

// The pixel format of a surface.
struct DDPIXELFORMAT {
  DWORD dwSize;             // byte size of this record, set by the caller
  DWORD dwFlags;            // which members are valid, or the record's flag bits
  DWORD dwFourCC;           // not used (0)
  DWORD dwRGBBitCount;      // bits per pixel
  DWORD dwRBitMask;         // red mask
  DWORD dwGBitMask;         // green mask
  DWORD dwBBitMask;         // blue mask
  DWORD dwRGBAlphaBitMask;  // alpha mask (0: none)
};

// Surface capabilities.
struct DDSCAPS {
  DWORD dwCaps;  // DDSCAPS_ bits
};

// A colour key range (kept in descriptions, never applied).
struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;   // lowest key value
  DWORD dwColorSpaceHighValue;  // highest key value
};

// The surface description. Its dwSize must be kSurfaceDescSize, the size the
// description has in the desktop API this layer stands in for.
struct DDSURFACEDESC {
  DWORD dwSize;                   // byte size of this record, set by the caller
  DWORD dwFlags;                  // which members are valid, or the record's flag bits
  DWORD dwHeight;                 // rows
  DWORD dwWidth;                  // pixels per row
  LONG lPitch;                    // bytes per row
  DWORD dwBackBufferCount;        // back buffers of a flipping chain
  DWORD dwMipMapCount;            // not used (0)
  DWORD dwAlphaBitDepth;          // not used (0)
  DWORD dwReserved;               // 0
  void* lpSurface;                // first byte of the surface while locked
  DDCOLORKEY ddckCKDestOverlay;   // not used
  DDCOLORKEY ddckCKDestBlt;       // not used
  DDCOLORKEY ddckCKSrcOverlay;    // not used
  DDCOLORKEY ddckCKSrcBlt;        // not used
  DDPIXELFORMAT ddpfPixelFormat;  // the pixel format
  DDSCAPS ddsCaps;                // the capabilities
};
constexpr DWORD kSurfaceDescSize = 108;

// A surface: memory of height rows of pitch bytes.
class IDirectDrawSurface {
 public:
  // The surface attached with `caps` (the back buffer of a chain).
  virtual HRESULT GetAttachedSurface(const DDSCAPS* caps, IDirectDrawSurface** out) = 0;
  // Size, pitch, pixel format and caps into desc.
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
  // Locks the whole surface (rect must be null) and fills desc->lpSurface.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, void* event) = 0;
  virtual HRESULT Unlock(void* surfaceData) = 0;  // Ends a lock.
  // Exchanges the front and back buffer of a flipping chain and shows the new front.
  virtual HRESULT Flip(IDirectDrawSurface* target, DWORD flags) = 0;
  // Copies the whole of `source` (srcRect null) with its top-left corner at (x, y).
  virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, RECT* srcRect,
                          DWORD flags) = 0;
  // DD_OK, or DDERR_SURFACELOST while the surface memory is gone.
  virtual HRESULT IsLost() = 0;
  // Gives lost memory back; 0 when the object can be used again.
  virtual HRESULT Restore() = 0;
  // A device context to draw text into the surface.
  virtual HRESULT GetDC(HDC* out) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;  // Gives back a device context from GetDC.
  // Frees the surface (and the surfaces attached to it); returns 0.
  virtual uint32_t Release() = 0;

 protected:
  virtual ~IDirectDrawSurface() = default;
};

// The draw device: cooperative level, display mode and surfaces.
class IDirectDraw {
 public:
  // DDSCL_NORMAL, or DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
  // Full screen only: the screen mode.
  virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
  // A surface as desc asks; outer must be null.
  virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out,
                                void* outer) = 0;
  virtual uint32_t Release() = 0;  // Frees the object; returns 0.

 protected:
  virtual ~IDirectDraw() = default;
};

// Creates the draw-device object of the default driver (guid null); DD_OK on success.
HRESULT DirectDrawCreate(const GUID* guid, IDirectDraw** out, void* outer);

// ---------------------------------------------------------------------------
// Sound device

constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = DDHRESULT(10);
constexpr HRESULT DSERR_CONTROLUNAVAIL = DDHRESULT(30);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = DDHRESULT(50);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = DDHRESULT(70);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = DDHRESULT(100);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = DDHRESULT(120);
constexpr HRESULT DSERR_ALREADYINITIALIZED = DDHRESULT(130);
constexpr HRESULT DSERR_BUFFERLOST = DDHRESULT(150);

constexpr DWORD DSSCL_NORMAL = 0x1;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr DWORD DSBCAPS_CTRLPAN = 0x40;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x80;
constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x2;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// A PCM format.
struct WAVEFORMATEX {
  uint16_t wFormatTag;      // 1: PCM
  uint16_t nChannels;       // 1 or 2
  DWORD nSamplesPerSec;     // frames per second
  DWORD nAvgBytesPerSec;    // nSamplesPerSec * nBlockAlign
  uint16_t nBlockAlign;     // bytes per frame
  uint16_t wBitsPerSample;  // 8 or 16
  uint16_t cbSize;          // extra format bytes (0)
};

// Buffer description; dwSize must be kBufferDescSize.
struct DSBUFFERDESC {
  DWORD dwSize;               // byte size of this record, set by the caller
  DWORD dwFlags;              // which members are valid, or the record's flag bits
  DWORD dwBufferBytes;        // byte size of the buffer
  DWORD dwReserved;           // 0
  WAVEFORMATEX* lpwfxFormat;  // the PCM format of the buffer
  GUID guid3DAlgorithm;       // not used
};
constexpr DWORD kBufferDescSize = 36;

// Buffer capabilities; dwSize must be kBufferCapsSize.
struct DSBCAPS {
  DWORD dwSize;                // byte size of this record, set by the caller
  DWORD dwFlags;               // which members are valid, or the record's flag bits
  DWORD dwBufferBytes;         // byte size of the buffer
  DWORD dwUnlockTransferRate;  // not measured (0)
  DWORD dwPlayCpuOverhead;     // not measured (0)
};
constexpr DWORD kBufferCapsSize = 20;

// A sound buffer: PCM memory with a play position, volume, pan and playing flag.
class IDirectSoundBuffer {
 public:
  virtual HRESULT GetCaps(DSBCAPS* caps) = 0;  // Flags and byte size into caps.
  // Locks `bytes` from `offset`: one or two regions of the buffer memory.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** region1, DWORD* bytes1,
                       void** region2, DWORD* bytes2, DWORD flags) = 0;
  // Ends a lock; the samples written are converted for the mixer.
  virtual HRESULT Unlock(void* region1, DWORD bytes1, void* region2, DWORD bytes2) = 0;
  // Gives lost memory back; 0 when the object can be used again.
  virtual HRESULT Restore() = 0;
  // Play and write positions in bytes.
  virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;  // Where the next play starts, in bytes.
  virtual HRESULT GetStatus(DWORD* status) = 0;            // DSBSTATUS_ bits.
  // Hundredths of a decibel, DSBVOLUME_MIN to DSBVOLUME_MAX.
  virtual HRESULT SetVolume(LONG volume) = 0;
  // DSBPAN_LEFT to DSBPAN_RIGHT.
  virtual HRESULT SetPan(LONG pan) = 0;
  // Starts playing, once to the end (flags 0).
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;      // Stops; the position stays.
  virtual uint32_t Release() = 0;  // Frees the object; returns 0.

 protected:
  virtual ~IDirectSoundBuffer() = default;
};

// The sound device: cooperative level and buffers.
class IDirectSound {
 public:
  // DSSCL_NORMAL or another level.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
  // A buffer as desc asks; outer must be null.
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out,
                                    void* outer) = 0;
  // A second buffer playing the same memory (no copy) with a position, volume,
  // pan and playing state of its own; a write to either is heard in both.
  virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original,
                                       IDirectSoundBuffer** duplicate) = 0;
  virtual uint32_t Release() = 0;  // Frees the object; returns 0.

 protected:
  virtual ~IDirectSound() = default;
};

// Creates the sound-device object of the default device (guid null); DS_OK on success.
// Where no output device can be opened, the device plays into a silent output
// that keeps the device's pace (SoundOutputIsSilent then says so).
HRESULT DirectSoundCreate(const GUID* guid, IDirectSound** out, void* outer);
// True while the open sound device plays into a silent output.
bool SoundOutputIsSilent();

}  // namespace platform
