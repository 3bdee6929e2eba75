// Fuzz target: Music over arbitrary bytes (WAV, FLAC, Ogg and AIFF seeds):
// Open, then a bounded stretch of play pulled through the mixer, looped or
// not, with pause and stop. A track that opens has a positive length; its
// position stays within it; a refused one plays nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/debug_log.h"
#include "fuzz/memory_input.h"
#include "platform/mixer.h"
#include "sound/music.h"

namespace {

fuzz_input::MemoryInput* input = nullptr;

void CheckPosition(const Music& music) {
  const double position = music.Position();
  if (!(position >= 0.0) || position > music.Length() + 1e-9) std::abort();
}

}  // namespace

// The sound-file library leaves the Vorbis decoder's state of an Ogg file
// whose headers are cut short unreleased (allocated in vorbis_info_init);
// it is not ours to free. Read only by the leak checker of sanitizer builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
  input = new fuzz_input::MemoryInput("fuzz_music");
  // The mixer as an open device sets it up; pulled here directly.
  platform::TheMixer().SetDeviceFormat({44100, 2});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!input->Set(data, size)) return 0;
  static std::vector<int16_t> out(4096 * 2);
  Music music;
  const bool opened = music.Open(input->path());
  if (opened && !(music.Length() > 0.0)) std::abort();
  if (!opened && music.Length() != 0.0) std::abort();
  music.Play(size % 2 == 0);
  if (!opened && music.Playing()) std::abort();
  for (int pull = 0; pull < 8; ++pull) {
    platform::TheMixer().Mix(out.data(), 4096);
    CheckPosition(music);
    if (pull == 3) music.Pause();
    if (pull == 4) music.Resume();
  }
  music.Stop();
  if (music.Playing() || music.Position() != 0.0) std::abort();
  static int runs = 0;
  if (++runs % 1000 == 0) debugLog.Open("debug.txt");
  return 0;
}
