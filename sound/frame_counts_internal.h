// Internal to SoundX::LoadFile: how many frames a WAV or AIFF file says it
// holds, read from its own chunks. The sound-file library shrinks its count
// of a file cut short to what the file holds, and for the encodings it
// decodes in blocks (GSM 6.10, IMA and MS ADPCM in WAV) it decodes every
// block it can start, so a data chunk that is not a whole number of blocks
// gives frames past the file's own count; the chunks tell both.
#pragma once

#include <cstdint>

namespace frame_counts {

struct Counts {
  bool known = false;   // a WAV or AIFF file whose chunks give its length
  bool blocks = false;  // its samples are coded in blocks
  bool fact = false;    // `stated` came from a WAV fact chunk
  // Frames the file says it holds: the fact chunk (for blocks), the data
  // chunk's size, or an AIFF file's COMM chunk.
  int64_t stated = -1;
  // Frames of the whole blocks (or frames) inside the file; -1 where the
  // file does not tell (AIFF).
  int64_t present = -1;
};

// The counts of the file at `path`; `known` is false for other files, for
// compressed AIFF and for files whose chunks cannot be followed.
Counts Read(const char* path);

}  // namespace frame_counts
