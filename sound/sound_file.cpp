// SoundX::LoadFile: any sound file the sound-file library reads, as 16-bit
// PCM at the file's own rate, more than two channels mixed down to stereo.
//
// The file is decoded into memory of its own first; the sound's fields
// change only once every frame is in.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "sound/frame_counts_internal.h"
#include "sound/sound_x.h"

namespace {

// ---------------------------------------------------------------------------
// Types

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SoundFile = std::unique_ptr<SNDFILE, SndfileCloser>;

// Where a channel goes when more than two are mixed down to stereo.
enum class Side : uint8_t { kLeft, kRight, kCentre, kNone };

// ---------------------------------------------------------------------------
// Internal helpers

// Frames decoded per read.
constexpr sf_count_t kChunkFrames = 4096;
// Most sample data a loaded sound may take: 256 MiB, about 25 minutes of
// stereo at 44100 Hz. A longer sound would not be played from memory.
constexpr sf_count_t kMaxDataBytes = sf_count_t{1} << 28;
// Weight of a centre channel in each side of the mix (-3 dB).
constexpr double kCentreWeight = 0.70710678118654752;

bool Refuse(const char* path, const std::string& reason) {
  return LogRefusal("SoundX::LoadFile", path, reason);
}

Side SideOfMap(int channel) {
  switch (channel) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
      return Side::kLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
      return Side::kRight;
    case SF_CHANNEL_MAP_LFE:
      return Side::kNone;
    default:  // mono, centres, ambisonic and unknown channels
      return Side::kCentre;
  }
}

// The usual channel order of a format whose file does not state one:
// L, R, C, N (low frequency, left out of the mix) for each channel.
const char* DefaultOrder(int format, int channels) {
  const int container = format & SF_FORMAT_TYPEMASK;
  if (container == SF_FORMAT_FLAC) {
    static const char* const kFlac[] = {"LRC", "LRLR", "LRCLR", "LRCNLR", "LRCNCLR", "LRCNLRLR"};
    if (channels >= 3 && channels <= 8) return kFlac[channels - 3];
  } else if (container == SF_FORMAT_OGG) {
    static const char* const kOgg[] = {"LCR", "LRLR", "LCRLR", "LCRLRN", "LCRLRCN", "LCRLRLRN"};
    if (channels >= 3 && channels <= 8) return kOgg[channels - 3];
  }
  // The order of the WAV channel-mask bits; the other formats use it too.
  return "LRCNLRLRCLRCLCRLCR";
}

// Weights of each file channel in the left and right output channel, each
// side's weights adding up to 1 so that the mix cannot clip.
void MixWeights(SNDFILE* file, const SF_INFO& info, std::vector<double>& left,
                std::vector<double>& right) {
  const int channels = info.channels;
  std::vector<Side> sides(channels, Side::kCentre);
  std::vector<int> map(channels, 0);
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(),
                 static_cast<int>(map.size() * sizeof(int))) == SF_TRUE) {
    for (int c = 0; c < channels; ++c) sides[c] = SideOfMap(map[c]);
  } else {
    const char* order = DefaultOrder(info.format, channels);
    const size_t known = std::strlen(order);
    for (int c = 0; c < channels && static_cast<size_t>(c) < known; ++c) {
      sides[c] = order[c] == 'L'   ? Side::kLeft
                 : order[c] == 'R' ? Side::kRight
                 : order[c] == 'N' ? Side::kNone
                                   : Side::kCentre;
    }
  }
  left.assign(channels, 0.0);
  right.assign(channels, 0.0);
  for (int c = 0; c < channels; ++c) {
    if (sides[c] == Side::kLeft) left[c] = 1.0;
    if (sides[c] == Side::kRight) right[c] = 1.0;
    if (sides[c] == Side::kCentre) left[c] = right[c] = kCentreWeight;
  }
  for (std::vector<double>* side : {&left, &right}) {
    double sum = 0.0;
    for (double w : *side) sum += w;
    // A side that no channel feeds (only low-frequency channels) takes
    // every channel alike.
    for (double& w : *side) w = sum > 0.0 ? w / sum : 1.0 / channels;
  }
}

// The nearest 16-bit sample of a value in -1 to 1; louder values clip.
int16_t ToSample(double x) {
  if (std::isnan(x)) return 0;
  const double v = std::floor(x * 32768.0 + 0.5);
  if (v >= 32767.0) return 32767;
  if (v <= -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

// Reads every frame of `file` into `samples` as 16-bit values, `outChannels`
// a frame (more than two channels of the file mixed down to stereo). False
// with the reason in `why`.
bool ReadSamples(SNDFILE* file, const SF_INFO& info, int outChannels, sf_count_t maxFrames,
                 std::vector<int16_t>& samples, std::string& why) {
  std::vector<double> left, right;
  if (info.channels > 2) MixWeights(file, info, left, right);
  sf_command(file, SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

  if (info.frames > 0) {
    const sf_count_t expected = std::min<sf_count_t>(info.frames, kChunkFrames * 256);
    samples.reserve(static_cast<size_t>(expected) * outChannels);
  }
  std::vector<double> chunk(static_cast<size_t>(kChunkFrames) * info.channels);
  sf_count_t total = 0;
  for (;;) {
    const sf_count_t got = sf_readf_double(file, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    total += got;
    if (total > maxFrames) {
      why = "The sound is too long.";
      return false;
    }
    const double* in = chunk.data();
    for (sf_count_t f = 0; f < got; ++f, in += info.channels) {
      if (info.channels <= 2) {
        for (int c = 0; c < info.channels; ++c) samples.push_back(ToSample(in[c]));
      } else {
        double l = 0.0, r = 0.0;
        for (int c = 0; c < info.channels; ++c) {
          l += left[c] * in[c];
          r += right[c] * in[c];
        }
        samples.push_back(ToSample(l));
        samples.push_back(ToSample(r));
      }
    }
  }
  if (sf_error(file) != SF_ERR_NO_ERROR) {
    why = std::string("The sound file is damaged: ") + sf_strerror(file);
    return false;
  }
  if (total == 0) {
    why = "The sound file holds no samples.";
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool SoundX::LoadFile(const char* path) {
  if (path == nullptr) path = "";
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  SoundFile file(sf_open(path, SFM_READ, &info));
  if (file == nullptr) {
    return Refuse(path, std::string("Cannot read the sound file: ") + sf_strerror(nullptr));
  }
  if (info.channels <= 0 || info.samplerate <= 0) {
    return Refuse(path, "The file has no channels or no sample rate.");
  }
  const int outChannels = info.channels > 2 ? 2 : info.channels;
  const sf_count_t maxFrames = kMaxDataBytes / (2 * outChannels);
  // SF_COUNT_MAX: a stream of unknown length, bounded while it is read.
  if (info.frames != SF_COUNT_MAX && info.frames > maxFrames) {
    return Refuse(path, "The sound is too long.");
  }

  std::vector<int16_t> samples;
  std::string why;
  try {
    if (!ReadSamples(file.get(), info, outChannels, maxFrames, samples, why)) {
      return Refuse(path, why);
    }
  } catch (const std::bad_alloc&) {
    return Refuse(path, "Not enough memory for the samples.");
  }
  sf_count_t total = static_cast<sf_count_t>(samples.size()) / outChannels;
  // What the file says it holds. The library decodes every block it can
  // start, also one the data chunk ends inside, and shrinks its own count of
  // a file cut short to what the file holds; the chunks tell both.
  const frame_counts::Counts counts = frame_counts::Read(path);
  sf_count_t expected = info.frames != SF_COUNT_MAX ? info.frames : 0;
  if (counts.known) expected = counts.stated;
  if (counts.known && counts.blocks) {
    sf_count_t limit = counts.present;
    if (counts.fact && counts.stated < limit) limit = counts.stated;
    if (total > limit) {
      const std::string line = std::string("SoundX::LoadFile: ") + path + ": " +
                               std::to_string(total - limit) + " decoded frames lie past the " +
                               std::to_string(limit) + " the file holds and are dropped.\n";
      debugLog.Write(line.c_str());
      total = limit;
      samples.resize(static_cast<size_t>(total) * outChannels);
    }
  }
  if (total == 0) return Refuse(path, "The sound file holds no samples.");
  if (total < expected) {
    const std::string line = std::string("SoundX::LoadFile: ") + path +
                             ": (Warning only) The file ends early; only the samples present "
                             "are read.\n";
    debugLog.Write(line.c_str());
  }
  const size_t bytes = samples.size() * sizeof(int16_t);
  uint8_t* block = new (std::nothrow) uint8_t[bytes];
  if (block == nullptr) return Refuse(path, "Not enough memory for the samples.");
  std::memcpy(block, samples.data(), bytes);

  TakeSamples(block, static_cast<int32_t>(bytes), static_cast<int32_t>(total),
              static_cast<uint16_t>(outChannels), 16, info.samplerate);
  return true;
}
