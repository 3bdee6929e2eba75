// Recording a run in the shared layer: every input message taken from the
// queue and every clock reading pass through here once, whatever the backend,
// so a new kind of input is recorded as soon as it is a message.
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/recording.h"

namespace platform {

namespace {

struct RecorderState {
  std::string path;     // armed when not empty
  std::FILE* file = nullptr;
  std::string pending;  // lines kept before the file is open
  int frames = 0;       // frames started: the queue found empty
  StartCheck startCheck = nullptr;
  // A program that returns from main without closing the file keeps its end.
  ~RecorderState() {
    if (file != nullptr) std::fclose(file);
  }
};

RecorderState& State() {
  static RecorderState state;
  return state;
}

void Stop() {
  RecorderState& s = State();
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
  s.path.clear();
  s.pending.clear();
}

void Write(const RecordedEvent& event) {
  RecorderState& s = State();
  if (s.path.empty()) return;
  const std::string line = RecordingLine(event);
  if (s.file == nullptr) {
    s.pending += line;
    return;
  }
  if (std::fputs(line.c_str(), s.file) < 0) {
    std::fprintf(stderr, "Zorvo: recording to %s stopped: the file cannot be written\n",
                 s.path.c_str());
    Stop();
  }
}

}  // namespace

void ArmRecording(const std::string& path) {
  Stop();
  State().path = path;
}

bool RecordingArmed() {
  return !State().path.empty();
}

bool StartRecording(int width, int height, const char* library, std::string* why) {
  RecorderState& s = State();
  if (s.startCheck != nullptr) s.startCheck(width, height);
  if (s.path.empty()) return true;
  if (s.file != nullptr) return true;  // a second start-up in one run records on
  // Append-only from here: written line by line, flushed once a frame.
  s.file = std::fopen(s.path.c_str(), "wb");
  const std::string head = RecordingHeader(width, height, library) + s.pending;
  s.pending.clear();
  if (s.file == nullptr || std::fputs(head.c_str(), s.file) < 0 || std::fflush(s.file) != 0) {
    if (why != nullptr) *why = "cannot write " + s.path;
    Stop();
    return false;
  }
  return true;
}

double ReadClock() {
  const double now = CurrentBackend().Seconds();
  RecordedEvent event{};
  event.kind = RecordedEvent::Kind::kClock;
  event.frame = State().frames;
  event.seconds = now;
  Write(event);
  return now;
}

int RecordedFrames() {
  return State().frames;
}

void SetStartCheck(StartCheck check) {
  State().startCheck = check;
}

void NoteMessageTaken(const MSG& message, bool input) {
  if (!input) return;
  RecordedEvent event{};
  event.kind = RecordedEvent::Kind::kMessage;
  event.frame = State().frames + 1;  // it arrived before the next frame
  event.message = message.message;
  event.wParam = message.wParam;
  event.lParam = message.lParam;
  Write(event);
}

void NoteGamepadName(int pad, const std::string& name) {
  RecordedEvent event{};
  event.kind = RecordedEvent::Kind::kGamepadName;
  event.frame = State().frames + 1;  // its WM_GAMEPADADDED comes before the next frame
  event.wParam = static_cast<WPARAM>(pad);
  event.name = name;
  Write(event);
}

void NoteQueueEmpty() {
  ++State().frames;
  // What the last frame and the messages before this one did is on disk
  // before this frame runs, so a crash in it loses nothing recorded.
  FlushRecording();
}

void FlushRecording() {
  RecorderState& s = State();
  if (s.file != nullptr && std::fflush(s.file) != 0) {
    std::fprintf(stderr, "Zorvo: recording to %s stopped: the file cannot be written\n",
                 s.path.c_str());
    Stop();
  }
}

void ResetRecording() {
  Stop();
  State() = RecorderState{};
}

}  // namespace platform
