// Reading a music track a block at a time (internal to sound/): the decoder
// of every build, libsndfile (track_sndfile.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TrackDecoder {
 public:
  virtual ~TrackDecoder() = default;
  // Reads up to `frames` frames as 16-bit samples, `channels()` a frame,
  // into `out`: the frames read, 0 at the end of the track, -1 when the file
  // turns out damaged (the reason in `why`).
  virtual int64_t Read(int16_t* out, int64_t frames, std::string* why) = 0;
  // Goes back to the first frame. False when the file cannot be read again.
  virtual bool Rewind() = 0;

  int rate = 0;        // frames per second
  int channels = 0;    // 1 or 2 (more in the file are mixed down to two)
  int64_t frames = 0;  // the track's length in frames
};

// Opens the track in `path`, or null with the reason in `why`.
std::unique_ptr<TrackDecoder> OpenTrack(const char* path, std::string* why);
