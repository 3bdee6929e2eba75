// Sim sound output: opened on request, mixed only when a test pulls frames.
#include <mutex>

#include "platform/backend.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

// Keeps one borrowed sink in the sim state: opening stores it, closing clears it and pulling mixes
// from it, each under the audio mutex.
bool OpenSimAudio(AudioSink* sink, AudioFormat* obtained) {
  if (TakeFault("OpenAudio") != 0 || sink == nullptr) return false;
  std::lock_guard<std::mutex> hold(AudioMutex());
  State().sink = sink;
  if (obtained != nullptr) *obtained = State().audioFormat;
  return true;
}

void CloseSimAudio() {
  std::lock_guard<std::mutex> hold(AudioMutex());
  State().sink = nullptr;
}

void SetAudioFormat(AudioFormat format) {
  // A refused format leaves the previous one standing; an accepted one reaches a program only at
  // its next open.
  if (format.rate <= 0 || (format.channels != 1 && format.channels != 2)) return;
  State().audioFormat = format;
}

bool PullAudio(int16_t* out, int frames) {
  std::lock_guard<std::mutex> hold(AudioMutex());
  AudioSink* sink = State().sink;
  if (sink == nullptr || out == nullptr || frames < 0) return false;
  // Mixing under the lock keeps CloseSimAudio from returning mid-mix; zero frames succeed without
  // calling the sink.
  if (frames > 0) sink->Mix(out, frames);
  return true;
}

bool AudioOpen() {
  std::lock_guard<std::mutex> hold(AudioMutex());
  return State().sink != nullptr;
}

}  // namespace platform::sim
