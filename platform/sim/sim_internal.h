// Internal to the sim backend: its state in one typed struct, and the
// functions of each service file that the backend object forwards to.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sim/sim.h"

namespace platform::sim {

// A window message waiting in the script for its frame.
struct ScriptedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  int beforeFrame;
  bool moves;  // a WM_MOVE: the client origin follows before it is posted
  int x, y;
  std::string padName = {};  // WM_GAMEPADADDED: the name given before it is posted
};

// A failure rule for one operation.
struct FaultRule {
  HRESULT result;
  int times;  // failing calls left; kAlways: no end
  int after;  // calls that still run normally first
};

struct SimState {
  // Screen and surfaces.
  ScreenInfo screen{1024, 768, 16};
  Masks masks = kMasks565;
  std::map<int, int> pitchForWidth;
  FrameExtents frame{3, 26, 3, 3};
  std::array<bool, 4> videoMemory{true, true, true, true};  // by SurfaceRole

  // Faults and counts, looked up by the operation's name as it comes (no
  // string is made for a lookup).
  std::map<std::string, FaultRule, std::less<>> faults;
  std::map<std::string, int, std::less<>> calls;

  // Input script, foreground, frames.
  std::vector<ScriptedMessage> script;
  int mouseX = 0, mouseY = 0;
  WPARAM buttonsHeld = 0;
  bool foregroundFixed = false;
  HWND foreground = nullptr;
  int framesRun = 0;
  int stopAfter = 0;
  bool stopPosted = false;

  // The clock, advanced by frameStep at the start of every frame.
  double clock = 0;
  double frameStep = 1.0 / 60;
  int windowScale = 1;  // as the program last asked for it
  bool resizable = false;

  // A scripted recording: the clock readings of each frame, taken in order,
  // the back-buffer size it asks for, and why it was refused at start.
  bool replaying = false;
  std::map<int, std::deque<double>> replayClock;
  int replayWidth = 0, replayHeight = 0;
  std::string replayProblem;
  std::function<void(int)> frameHook;
  int hookedFrames = 0;  // frames the hook was called for

  // Records.
  std::vector<MessageBoxRecord> messageBoxes;
  int presentCount = 0;
  Snapshot desktop;
  uint64_t desktopVersion = 0;  // PixelView::version of the desktop `desktop` copies
  // The part of `desktop` presented but not yet copied: its pixels are still
  // those of the desktop surface at `pendingPixels`, which is copied from when
  // the record is read or before the surface changes otherwise or goes.
  const uint8_t* pendingPixels = nullptr;
  RECT pending{};  // empty (right <= left) when nothing waits
  // The last rectangle presented, as CopyToDesktop kept it aside: `staged`
  // holds its rows one after the other (stagedRowBytes each), which belong in
  // the desktop at `stagedDesktop` (row pitch stagedPitch) from `stagedFirst`
  // on. They are written there before anything reads or changes that memory
  // (FlushStaged), so the desktop holds what was presented whenever it can be
  // seen; a later present that covers the rectangle replaces them unwritten.
  std::vector<uint8_t> staged;
  uint8_t* stagedDesktop = nullptr;  // null when nothing is kept aside
  uint8_t* stagedFirst = nullptr;
  int stagedPitch = 0;
  size_t stagedRowBytes = 0;
  int stagedRows = 0;
  RECT stagedRect{};
  Snapshot front;
  bool frontLast = false;  // the last presentation was a flip

  // Sound. `sink` is read by PullAudio under `audioMutex`.
  AudioFormat audioFormat{44100, 2};
  AudioSink* sink = nullptr;
};

SimState& State();
// Serialises Mix against LockAudio; separate from State() so Reset keeps it.
std::mutex& AudioMutex();

// sim_screen.cpp
PixelFormat SurfaceFormatFor(SurfaceRole role);
int PitchFor(int width, int bitsPerPixel);
HRESULT TakeFault(const char* operation);

// sim_messages.cpp
void DeliverDueMessages();
void NoteFrame();
HWND Foreground();

// sim_replay.cpp
double ReadSimClock();
void RunFrameHook();

// sim_records.cpp
void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type);
void RecordDesktop(const PixelView& desktop, const RECT& changed);
void RecordFront(const PixelView& front);
// Copies what waits of the desktop record (see SimState::pending).
void CatchUpDesktop();
// The shared layer is about to change `surface`: the record catches up first
// when it waits on that memory.
void DesktopSurfaceChanging(const PixelView& surface, bool copyIn);
// BltFast is about to read `surface`: what is kept aside for it is written.
void DesktopSurfaceReading(const PixelView& surface);
// CopyToDesktop: keeps the copy aside (see SimState::staged) and records the
// present; false (nothing done but writing what was kept aside) when a
// "Present" fault is armed, which the shared layer's own copy then meets.
bool StageDesktopCopy(const PixelView& source, int64_t sourceX, int64_t sourceY,
                      const PixelView& desktop, uint8_t* desktopPixels, const RECT& changed);
// Writes what is kept aside into the desktop.
void FlushStaged();

// sim_audio.cpp
bool OpenSimAudio(AudioSink* sink, AudioFormat* obtained);
void CloseSimAudio();

}  // namespace platform::sim
