// Music: the track's state and the stream the mixer pulls it through.
//
// Everything the mixer reads (playing, the converter, the decoder, the
// counters) is changed only while the backend's audio lock is held; the
// mixer's pull runs under the same lock. The pull decodes what it needs, a
// block at a time, so no more than a block and what the converter holds is
// ever in memory.
#include "sound/music.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "platform/backend.h"
#include "platform/mixer.h"
#include "sound/track_internal.h"

using namespace platform;

namespace {

// Frames decoded at a time.
constexpr int64_t kBlockFrames = 4096;

// Set when the process exits. A Music that outlives main (a global) is
// destroyed after the backend and its audio output are gone: nothing pulls
// it any more, and the backend must not be asked for its lock.
bool g_exiting = false;
void NoteExit() {
  g_exiting = true;
}

}  // namespace

struct Music::Track final : public AudioStream {
  ~Track() {
    if (!attached || g_exiting) return;
    AudioLock lock;
    TheMixer().Detach(this);
  }

  // ---- AudioStream, on the audio thread
  bool Active() const override { return playing && !paused; }

  void Read(int16_t* out, int frames) override {
    const int channels = device.channels;
    int made = 0;
    while (made < frames && converter != nullptr) {
      made += converter->Get(out + made * channels, frames - made);
      if (made == frames) break;
      if (inputDone) {
        playing = false;  // everything decoded has been heard
        break;
      }
      Decode();
    }
    std::fill(out + made * channels, out + frames * channels, int16_t{0});
    heard += made;
  }

  // Puts the next block of the track into the converter; at the end, starts
  // over when looping, or flushes the converter for good.
  void Decode() {
    std::string why;
    const int64_t got = decoder->Read(block.data(), kBlockFrames, &why);
    if (got > 0) {
      rewound = false;
      if (!converter->Put(block.data(), static_cast<int>(got))) {
        Finish("not enough memory to convert the track");
      }
      return;
    }
    if (got == 0 && looping && !rewound) {
      // Seamless: the first frames follow the last through the same converter.
      if (decoder->Rewind()) {
        rewound = true;
        return;
      }
      why = "the file cannot be read again from its start";
    }
    Finish(got == 0 && why.empty() ? "" : why.c_str());
  }

  // No more input: what the converter holds still plays out. A reason makes
  // it a damaged track; without one the track has ended.
  void Finish(const char* reason) {
    converter->Flush();
    inputDone = true;
    const std::string line = reason[0] != '\0'
                                 ? "Music: " + path + ": " + reason + "; the track stops.\n"
                                 : "Music: " + path + ": the track has ended.\n";
    debugLog.Write(line.c_str());
  }

  // ---- under the audio lock
  // Back to the first frame with nothing converted yet. False when the file
  // cannot be read from its start again.
  bool Restart() {
    heard = 0;
    inputDone = false;
    rewound = false;
    if (converter != nullptr) converter->Clear();
    return decoder->Rewind();
  }

  std::string path;
  std::unique_ptr<TrackDecoder> decoder;
  std::unique_ptr<StreamConverter> converter;  // made for the device at Play
  AudioFormat device{0, 0};
  std::vector<int16_t> block;
  bool playing = false;
  bool paused = false;
  bool looping = false;
  bool inputDone = false;  // the decoder has given its last frame
  bool rewound = false;    // nothing was read since the last rewind
  int64_t heard = 0;       // device frames pulled since Play
  bool attached = false;   // the mixer knows the track
};

Music::Music() = default;
Music::~Music() = default;

bool Music::Open(const char* path) {
  if (path == nullptr) path = "";
  track_.reset();
  std::string why;
  std::unique_ptr<TrackDecoder> decoder = OpenTrack(path, &why);
  if (decoder == nullptr) return LogRefusal("Music::Open", path, why);
  try {
    auto track = std::make_unique<Track>();
    track->path = path;
    track->block.resize(static_cast<size_t>(kBlockFrames) * decoder->channels);
    track->decoder = std::move(decoder);
    track_ = std::move(track);
  } catch (const std::bad_alloc&) {
    return LogRefusal("Music::Open", path, "Not enough memory.");
  }
  return true;
}

void Music::Play(bool loop) {
  if (track_ == nullptr) return;
  Track& t = *track_;
  AudioLock lock;
  const AudioFormat device = TheMixer().DeviceFormat();
  if (device.rate <= 0) {
    // Said once for the run: a game may ask every frame until the device opens.
    static bool said = false;
    if (!said) debugLog.Write("Music::Play: No sound device is open.\n");
    said = true;
    return;
  }
  if (t.converter == nullptr || device.rate != t.device.rate ||
      device.channels != t.device.channels) {
    t.converter = MakeStreamConverter({t.decoder->rate, t.decoder->channels, 16}, device);
    t.device = device;
    if (t.converter == nullptr) {
      debugLog.Write(("Music::Play: " + t.path + ": the track cannot be converted.\n").c_str());
      return;
    }
  }
  if (!t.Restart()) {
    debugLog.Write(("Music::Play: " + t.path + ": the file cannot be read again.\n").c_str());
    t.playing = false;
    return;
  }
  // Registered once the backend exists, so it runs before the backend goes.
  static const bool registered = std::atexit(NoteExit) == 0;
  (void)registered;
  t.looping = loop;
  t.paused = false;
  t.playing = true;
  TheMixer().Attach(&t);
  t.attached = true;
  CurrentBackend().AudioActive();
}

void Music::Pause() {
  if (track_ == nullptr) return;
  AudioLock lock;
  track_->paused = true;
}

void Music::Resume() {
  if (track_ == nullptr) return;
  AudioLock lock;
  track_->paused = false;
  if (track_->playing) CurrentBackend().AudioActive();
}

void Music::Stop() {
  if (track_ == nullptr) return;
  AudioLock lock;
  track_->playing = false;
  track_->paused = false;
  track_->Restart();
}

void Music::SetVolume(float volume) {
  if (track_ == nullptr) return;
  const float v = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  const float gain = GainOfAttenuation(static_cast<LONG>(v * 5000.0f - 5000.0f));
  AudioLock lock;
  track_->gain = gain;
}

double Music::Position() const {
  if (track_ == nullptr) return 0.0;
  int64_t heard = 0;
  int rate = 0;
  {
    AudioLock lock;
    heard = track_->heard;
    rate = track_->device.rate;
  }
  if (rate <= 0) return 0.0;
  const double seconds = static_cast<double>(heard) / rate;
  const double length = Length();
  if (length <= 0.0) return 0.0;
  return track_->looping ? std::fmod(seconds, length) : std::min(seconds, length);
}

double Music::Length() const {
  if (track_ == nullptr) return 0.0;
  return static_cast<double>(track_->decoder->frames) / track_->decoder->rate;
}

bool Music::Playing() const {
  if (track_ == nullptr) return false;
  AudioLock lock;
  return track_->playing && !track_->paused;
}
