// Recordings of a run: every input message the program took from the queue
// and every clock reading it made, each stamped with its frame, in a small
// text file that can be replayed on the sim backend.
//
// The file is lines of text, written as they happen and flushed at the start
// of every frame, so a run that crashes keeps what it recorded:
//
//   zorvo-recording 1             format version (readers refuse a newer one)
//   library 0.1.0                 the library that wrote it
//   back-buffer 320 240           the program's back-buffer size
//   clock 0 0x0p+0 *e6e62bdc      a clock reading in frame 0 (start-up)
//   message 1 100 27 1 *e0eb77f4  WM_KEYDOWN (0x100), wParam 0x27 (VK_RIGHT),
//                                 lParam 0x1, taken from the queue before frame 1
//   clock 1 0x1.1111111111111p-6 *e79bf5f7   frame 1 began at 1/60 s
//   gamepad-name 2 0 5061642031 *...  pad 0 is named "Pad 1" (bytes in hex,
//                                 "-" for none) before its WM_GAMEPADADDED
//
// Numbers in a message line are hexadecimal (wParam and lParam as their 64
// bits); a clock reading is a C hexadecimal floating-point number, so it reads
// back exactly. Frames count as the sim backend counts them: frame n starts
// when the queue is found empty for the n-th time; what is taken before that
// belongs to frame n, what is read while it runs too. Messages that the
// layer makes itself (the characters the translate step adds for keys) or
// that the program posts (PostMessageA, from a window procedure or its frame
// function) are not recorded: the replayed program makes them again. Only
// what a backend or a test's script posts as input is. Every
// record line ends in `*` and eight hexadecimal digits, a 32-bit FNV-1a hash
// of the bytes before the space that precedes the `*`, so a changed byte is
// found.
//
// The shared layer records (platform/recorder.cpp); the reader below is what
// replay uses and what the fuzz target runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// The format this library writes and the newest it reads.
constexpr int kRecordingFormat = 1;
// The first word of a recording.
constexpr const char* kRecordingMagic = "zorvo-recording";
// A recording longer than this many frames is refused as damaged there.
constexpr int kMaxRecordedFrame = 100'000'000;

// One line of a recording after the header.
struct RecordedEvent {
  // A clock reading, a message taken from the queue, or the name a gamepad's
  // device gave before its WM_GAMEPADADDED (the one input that travels
  // beside the messages).
  enum class Kind { kClock, kMessage, kGamepadName };
  Kind kind;                             // which of the two
  int frame;                             // frame it belongs to (0: before the first frame)
  double seconds;                        // kClock: the reading
  UINT message;                          // kMessage: the message number
  WPARAM wParam;                         // kMessage: its wParam; kGamepadName: the pad
  LPARAM lParam;                         // kMessage: its lParam
  std::string name = {};                 // kGamepadName: the name
};

// A recording as read back.
struct Recording {
  int format = 0;               // format version of the file
  std::string library;          // library version that wrote it
  int width = 0, height = 0;    // back-buffer size of the recorded program
  std::vector<RecordedEvent> events;  // in file order
  int lastFrame = 0;            // highest frame any kept line names
  int frames = 0;               // frames that started: the highest with a clock reading
  // Empty when every line was whole and sound. Otherwise why reading stopped:
  // a refused header (then `events` is empty and `refused` is true), or the
  // first damaged or cut-short line (the events before it are kept).
  std::string problem;
  bool refused = false;
};

// Reads a recording from memory. Never fails harder than `problem` says.
Recording ParseRecording(const char* bytes, size_t size);
// Reads the file at `path`; a file that cannot be read is refused.
Recording ReadRecording(const std::string& path);

// The lines the recorder writes, each with its newline.
std::string RecordingHeader(int width, int height, const char* library);
std::string RecordingLine(const RecordedEvent& event);

// ---------------------------------------------------------------------------
// Recording a run (platform/recorder.cpp)

// From now on input messages and clock readings are kept, for the file at
// `path`, which StartRecording opens. An empty path stops recording. Called
// before the program starts (WinDX::Initialize does it for ZORVO_RECORD).
void ArmRecording(const std::string& path);
bool RecordingArmed();
// The program has started with a back buffer of `width` x `height`: opens
// the file, writes the header and what was kept so far. False, with the
// reason in `why`, when the file cannot be written (recording then stops).
// Also tells a replay in progress (SetStartCheck).
bool StartRecording(int width, int height, const char* library, std::string* why);
// The backend's clock, read once per call and recorded when recording. Every
// reading the library makes of the time goes through here.
double ReadClock();
// Frames started so far, as the recorder counts them.
int RecordedFrames();

// A replay (the sim backend) checks the program's back-buffer size when the
// program starts; null removes the check.
using StartCheck = void (*)(int width, int height);
void SetStartCheck(StartCheck check);

// Called by the message queue: a message taken from it (`input` false for
// the ones the layer or the program made itself), and the queue found empty.
void NoteMessageTaken(const MSG& message, bool input);
// A backend named gamepad `pad` (SetGamepadName), for the next frame.
void NoteGamepadName(int pad, const std::string& name);
void NoteQueueEmpty();
// Puts what was recorded on disk (the queue does when it hands out WM_QUIT).
void FlushRecording();
// Returns the recorder to its start (the sim backend's Reset).
void ResetRecording();

}  // namespace platform
