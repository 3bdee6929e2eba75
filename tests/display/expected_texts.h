// The error-name and explanation texts each status code is reported with,
// written out independently of the library's table.
#pragma once

#include <string>

namespace display_test {

// Shared by codes 1, 3, 5, 7 and 34, so a change of wording here changes what is expected for all
// five. Being inline, the constant is one object however many test files include this header.
inline const std::string kWindowHelp =
    "Are you using Windows 98/2000/NT? Zorvo requires one of these. Still having trouble? Please "
    "report error and system configuration.";
// Shared by the codes 9, 11, 13, 15 and 17.
inline const std::string kDirectXHelp =
    "Are you using DirectX SDK 3.1 or 8.1? Zorvo requires one of these. Still having trouble? "
    "Please report error and system configuration.";
// Starts with a space because it is appended directly to a finished sentence, in codes 29 to 32.
inline const std::string kSoundTail =
    " Make sure you are using DirectX 3.1, 7 or 8.1. Close any open applications. Try restarting "
    "system. If you are using a large or high quality sound file, try reducing it.";

// The two parts are kept apart because the box shows both, while the log entry uses the name
// alone.
struct ExpectedTexts {
  std::string name;
  std::string explanation;
};

// Builds fresh strings on each call, so a caller may change its copy. Some entries copy the
// constants above, which are set up at program start; calling this from the initialiser of a
// global in another source file could read them too early.
inline ExpectedTexts TextsOf(int code) {
  switch (code) {
    case 0:
      return {"Error: NO_INIT (User did not initialize Zorvo)",
              "You must start Zorvo by calling:\n  Zorvo.Initialize (fullscreen, xres, yres)\n\n"
              "from the initialize() function. See documentation for starting Zorvo."};
    case 1:
      return {"Error: INITCLASS_FAILED (Cannot Initialize Window Class)", kWindowHelp};
    case 3:
      return {"Error: INITWINTEMP_FAILED (Cannot Initialize Temp Window)", kWindowHelp};
    case 5:
      return {"Error: INITWINREAL_FAILED (Cannot Initialize Main Window)", kWindowHelp};
    case 7:
      return {"Error: SHOWWIN_FAILED (Unable to show Main Window)", kWindowHelp};
    case 9:
      return {"Error: DDSTART_FAILED (Unable to start DirectX)", kDirectXHelp};
    case 11:
      return {"Error: DDSETLEVEL_FAILED (Unable to set DirectX Cooperative Level)", kDirectXHelp};
    case 13:
      return {"Error: SETMODE_FAILED (Unable to set screen mode)", kDirectXHelp};
    case 15:
      return {"Error: FRONTSURFACE_FAILED (Unable to create primary surface)", kDirectXHelp};
    case 17:
      return {"Error: BACKSURFACE_FAILED (Unable to create secondary surface)", kDirectXHelp};
    // Unlike its neighbours, this text describes a failure while frames are being drawn, not one
    // during start-up.
    case 20:
      return {"Error: LOCK_FAILED (Unable to lock the back buffer)",
              "Zorvo could not lock the back buffer to draw the frame. Frames are skipped until "
              "the back buffer can be locked again; this is reported once per kind of failure."};
    case 21:
      return {"Error: REQSIZE_FAILED (Requested size too large)",
              "The requested game size must be smaller than the current screen settings. Reduce "
              "requested size to less than the screen size or use fullscreen mode.\n\nIf you are "
              "unsure of screen size initialize Zorvo as follows:\n\nZorvo.Initialize (false, "
              "700, 500);"};
    case 22:
      return {"Error: BPP_FAILED (Screen depth not supported)",
              "Zorvo supports 16-bit screen depths ONLY!\n\nPlease adjust your screen depth to "
              "16-bit as follows:\n- Right click on desktop\n- Select Properties\n- Goto "
              "Settings Tab\n- Select High Color (16-bit)"};
    case 23:
      return {"Error: SOUNDINIT_FAILED (Unable to initialize Direct Sound)",
              "Zorvo unable to initialize sound. Is sound card installed and working?"};
    case 24:
      return {"Error: SOUNDCOOP_FAILED (Unable to set Direct Sound Cooperative Level",
              "Zorvo unable to set Direct Sound cooperative level. Is sound card installed and "
              "working?"};
    case 25:
      return {"Error: SOUNDCREATE_FAILED (Unable to create Direct Sound buffer.",
              "Zorvo unable to create a sound buffer for your sound. Try shortening the sound "
              "file (total length), reducing the sound resolution (bits per sample), reducing the "
              "sound quality (samples per second), or eliminating a channel (mono vs. stereo)."};
    case 26:
      return {"Error: SOUNDMATCH_FAILED (Loaded sounds do not match.",
              "You are attempting to load several sounds with different quality, resolution, and "
              "channel info. All sounds to be played simultaneously must have the same "
              "resolution (bits per sample), same quality (samples per second), and same number "
              "of channels (mono vs. stereo). Edit WAV files accordinging."};
    case 27:
      return {"Error: SOUNDCAPS_FAILED (Unable to get Sound Buffer Capabilities.",
              "Zorvo was unable to retrieve sound buffer capabilities. You may be running out of "
              "memory. Close any open applications. Make sure you have DirectX 3.1, 7 or 8.1."};
    case 28:
      return {"Error: SOUNDBUFLEN_FAILED (Direct Sound buffer and SoundX buffers do not match.",
              "Direct Sound and SoundX buffer lengths do not match. Internal error. Please report "
              "this problem and the code that generated it."};
    // The sentence and the tail join into "Direct Sound buffer was lost. Make sure you are using
    // DirectX ...". The plus sign works on a literal here because its right-hand side is a
    // std::string.
    case 29:
      return {"Error: SOUNDLOST_FAIL (Direct Sound buffer was lost.",
              "Direct Sound buffer was lost." + kSoundTail};
    case 30:
      return {"Error: SOUNDINVALID_FAIL (Direct Sound Invalid Call.",
              "DirectX, via Zorvo, made an invalid sound call." + kSoundTail};
    case 31:
      return {"Error: SOUNDPARAM_FAIL (Direct Sound Invalid Parameter.",
              "DirectX, via Zorvo, used an invalid parameter." + kSoundTail};
    case 32:
      return {"Error: SOUNDPARAM_FAIL (Direct Sound needs Priority Level",
              "DirectX, via Zorvo, is using an invalid priority level." + kSoundTail};
    case 33:
      return {"Error: IMAGEUSE_FAILED (Image used incorrectly)",
              "Purpose of image on load does not match its use. Images loaded with DRAW_ALPHA "
              "must be drawn with DrawAlpha. Images loaded with DRAW_MASKED must be drawn with "
              "DrawMasked. Etc."};
    case 34:
      return {"Error: SCREENDC_FAILED (Unable to read the screen depth)", kWindowHelp};
    // Takes every number without a case, including the gaps between the listed codes: TextsOf(2)
    // and TextsOf(19) both give "Error: UNREGISTERED". A new code therefore needs its own case
    // before a test can expect its text.
    default:
      return {"Error: UNREGISTERED", "Unregistered error with Zorvo. Please report."};
  }
}

// The box of `code`; a report of a failed platform call names it last.
inline std::string BoxTextOf(int code, const std::string& failedCall = "") {
  const ExpectedTexts texts = TextsOf(code);
  // The opening sentence is the same for every code, and blank lines separate the parts. Code 1
  // gives "Unable to start Zorvo.", then "Error: INITCLASS_FAILED (Cannot Initialize Window
  // Class)", then the help text.
  std::string text = "Unable to start Zorvo.\n\n" + texts.name + "\n\n" + texts.explanation;
  // An empty name stands for a report without a platform call and leaves the paragraph out
  // altogether. The box ends the sentence with a full stop; the log line does not.
  if (!failedCall.empty()) text += "\n\nThe call that failed: " + failedCall + ".";
  return text;
}

// The log counterpart of the box: the name without the explanation. With a failed call "X", code 2
// gives "Zorvo Error: UNREGISTERED\n  Zorvo The call that failed: X\n  ".
inline std::string LogEntryOf(int code, const std::string& failedCall = "") {
  // The two spaces come after the newline, so they indent whatever is written next and also end
  // the entry. A comparison with a whole log has to include them.
  std::string entry = "Zorvo " + TextsOf(code).name + "\n  ";
  if (!failedCall.empty()) entry += "Zorvo The call that failed: " + failedCall + "\n  ";
  return entry;
}

}  // namespace display_test
