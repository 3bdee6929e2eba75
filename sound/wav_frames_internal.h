// Internal to SoundX::LoadFile: how many frames a WAV file says it holds,
// read from its chunks, for the encodings the sound-file library decodes in
// blocks (GSM 6.10, IMA and MS ADPCM). Such a library decodes every block it
// can start, so a data chunk whose size is not a whole number of blocks (or
// one cut short) gives frames past the file's own count; those are dropped.
#pragma once

#include <cstdint>

namespace wav_frames {

struct Counts {
  bool wav = false;     // a RIFF WAVE file with a format and a data chunk
  bool blocks = false;  // its encoding is decoded in blocks
  int64_t stated = -1;  // frames the file says it holds: the fact chunk, else the data chunk's size
  int64_t present = -1;  // frames of the whole blocks (or frames) inside the file
  bool fact = false;     // `stated` came from a fact chunk
};

// The counts of the file at `path`; `wav` is false for any other file, or
// for a WAV file whose chunks cannot be followed.
Counts Read(const char* path);

}  // namespace wav_frames
