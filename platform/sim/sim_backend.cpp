// The sim backend object: forwards each service to its file and owns nothing
// but the process-wide sim state.
#include <memory>

#include "platform/backend.h"
#include "platform/recording.h"
#include "platform/shared_internal.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

class SimBackend final : public Backend {
 public:
  const char* Name() const override { return "sim"; }

  ScreenInfo Screen() override { return State().screen; }
  FrameExtents Frame(DWORD style) override {
    if ((style & WS_POPUP) != 0) return {0, 0, 0, 0};
    return State().frame;
  }
  HRESULT SetDisplayMode(int width, int height, int bitsPerPixel) override {
    State().screen = {width, height, bitsPerPixel};
    return DD_OK;
  }

  PixelFormat SurfaceFormat(SurfaceRole role) override { return SurfaceFormatFor(role); }
  int SurfacePitch(SurfaceRole, int width, int bitsPerPixel) override {
    return PitchFor(width, bitsPerPixel);
  }
  bool InVideoMemory(SurfaceRole role) override {
    return State().videoMemory[static_cast<size_t>(role)];
  }

  void SetWindowScale(int scale) override { State().windowScale = scale; }
  void SetWindowResizable(bool resizable) override { State().resizable = resizable; }
  double Seconds() override { return ReadSimClock(); }

  void PumpEvents() override {
    RunFrameHook();
    DeliverDueMessages();
  }
  void QueueEmpty() override { NoteFrame(); }
  HWND ForegroundWindow() override { return Foreground(); }

  // A "Present" fault stands for a window that cannot show frames: nothing
  // is recorded and the copy or flip reports it.
  bool PresentDesktop(const PixelView& desktop, const RECT& changed) override {
    if (TakeFault("Present") != 0) return false;
    RecordDesktop(desktop, changed);
    return true;
  }
  // The copy onto the desktop is kept aside until the desktop is read or
  // changed otherwise: a frame pays one copy of its back buffer in one block
  // where it can (its rows follow each other), not row by row into the
  // desktop's wider rows.
  bool CopyToDesktop(const PixelView& source, int64_t sourceX, int64_t sourceY,
                     const PixelView& desktop, uint8_t* desktopPixels, const RECT& changed,
                     bool* shown) override {
    if (!StageDesktopCopy(source, sourceX, sourceY, desktop, desktopPixels, changed)) return false;
    *shown = true;
    return true;
  }
  void SurfaceChanging(const PixelView& surface, bool copyIn) override {
    DesktopSurfaceChanging(surface, copyIn);
  }
  void SurfaceReading(const PixelView& surface) override { DesktopSurfaceReading(surface); }
  bool PresentFront(const PixelView& front) override {
    if (TakeFault("Present") != 0) return false;
    RecordFront(front);
    return true;
  }

  int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override {
    RecordMessageBox(owner, text, caption, type);
    return 1;
  }

  bool OpenAudio(AudioSink* sink, AudioFormat* obtained) override {
    return OpenSimAudio(sink, obtained);
  }
  void CloseAudio() override { CloseSimAudio(); }
  void LockAudio() override { AudioMutex().lock(); }
  void UnlockAudio() override { AudioMutex().unlock(); }

  HRESULT Fault(const char* operation) override { return TakeFault(operation); }
};

}  // namespace

SimState& State() {
  static SimState state;
  return state;
}

std::mutex& AudioMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unique_ptr<Backend> CreateBackend() {
  return std::make_unique<SimBackend>();
}

bool Select() {
  return UseBackend("sim");
}

int WindowScale() {
  return State().windowScale;
}

bool WindowResizable() {
  return State().resizable;
}

void Reset() {
  CloseSimAudio();
  FlushStaged();  // a desktop surface that outlives the reset keeps its pixels
  State() = SimState{};
  ResetSharedState();
  ResetRecording();
}

}  // namespace platform::sim
