// Music: a long track streamed from its file while it plays, a little ahead
// of the sound output, so that it never sits in memory whole (about a second
// of it at most, whatever the track's length).
//
//   Music theme;
//   if (theme.Open("theme.ogg")) theme.Play();   // loops until Stop
//
// Open reads every format SoundX::LoadFile reads, told by the content. The
// track plays beside every sound, converted to the output's format on the
// way. Decoding happens as the output pulls, never in the frame loop. Loops
// are seamless: the start follows the end with no gap. A track that ends
// (without looping) or turns out damaged part-way stops, with a line in the
// debug log. Play, Pause, Resume and Stop need an open sound device (after
// Zorvo.Initialize); without one they do nothing.
#pragma once

#include <memory>

class Music {
 public:
  Music();
  ~Music();  // Stops the track and closes its file.
  Music(const Music&) = delete;
  Music& operator=(const Music&) = delete;

  // Opens a track, stopping and closing the one open before. False, with the
  // reason on standard output and in the debug log, when the file is missing,
  // not a sound file, empty or of a rate outside 100 to 200000 Hz; nothing is
  // open then.
  bool Open(const char* path);
  // Plays from the start, looping when `loop`, until Stop.
  void Play(bool loop = true);
  void Pause();   // Holds the track where it is.
  void Resume();  // Goes on from where Pause held it.
  void Stop();    // Stops; the next Play starts from the beginning.
  // Volume 0..1 as Zorvo.PlayVolumePan takes it (1 is full, 0 is -50 dB).
  void SetVolume(float volume);
  // Seconds of the track heard so far (within the current loop), as the
  // output has pulled it.
  double Position() const;
  double Length() const;  // The track's length in seconds; 0 when none is open.
  // True from Play until Stop or the end of a track that does not loop;
  // false while paused.
  bool Playing() const;

 private:
  struct Track;
  std::unique_ptr<Track> track_;
};
