// Status reports: the error-name and explanation texts of every status code,
// and the message box plus debug-log entry that show one.
#include "core/status_report.h"

#include <string>

#include "core/debug_log.h"
#include "core/status.h"
#include "platform/platform.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------------------
// Texts

constexpr const char* kWindowHelp =
    "Are you using Windows 98/2000/NT? Zorvo requires one of these. Still having trouble? "
    "Please report error and system configuration.";
// Shared by the five display start-up failures, DDSTART_FAILED to BACKSURFACE_FAILED, so an edit
// here changes the advice for all of them.
constexpr const char* kDirectXHelp =
    "Are you using DirectX SDK 3.1 or 8.1? Zorvo requires one of these. Still having trouble? "
    "Please report error and system configuration.";
// Starts with a space because it is appended to a sentence that ends in a full stop; without it
// the two sentences would run together.
constexpr const char* kSoundHelpTail =
    " Make sure you are using DirectX 3.1, 7 or 8.1. Close any open applications. Try "
    "restarting system. If you are using a large or high quality sound file, try reducing it.";

// The two texts of one status code, built afresh by each TextsFor call and returned by value, so
// callers share no state.
struct ErrorTexts {
  // Must point to a string literal: StatusName hands this pointer out after the struct itself is
  // gone.
  const char* name;
  // A std::string and not a pointer, because some sound texts are joined at run time and have no
  // static storage to point to.
  std::string explanation;
};

// Takes a plain int, so a value outside StatusCode is accepted and ends in the default case. The
// order of the cases has no effect on the result. A new failure code needs a case here, or it is
// reported as unregistered.
ErrorTexts TextsFor(int code) {
  switch (code) {
    // Zero is the one start-up code with an even number that has texts of its own; the other even
    // ones up to BACKSURFACE_OK mark steps that succeeded.
    case NO_INIT:
      return {"Error: NO_INIT (User did not initialize Zorvo)",
              "You must start Zorvo by calling:\n  Zorvo.Initialize (fullscreen, xres, yres)\n\n"
              "from the initialize() function. See documentation for starting Zorvo."};
    case INITCLASS_FAILED:
      return {"Error: INITCLASS_FAILED (Cannot Initialize Window Class)", kWindowHelp};
    case INITWINTEMP_FAILED:
      return {"Error: INITWINTEMP_FAILED (Cannot Initialize Temp Window)", kWindowHelp};
    case INITWINREAL_FAILED:
      return {"Error: INITWINREAL_FAILED (Cannot Initialize Main Window)", kWindowHelp};
    case SHOWWIN_FAILED:
      return {"Error: SHOWWIN_FAILED (Unable to show Main Window)", kWindowHelp};
    case DDSTART_FAILED:
      return {"Error: DDSTART_FAILED (Unable to start DirectX)", kDirectXHelp};
    case DDSETLEVEL_FAILED:
      return {"Error: DDSETLEVEL_FAILED (Unable to set DirectX Cooperative Level)", kDirectXHelp};
    case SETMODE_FAILED:
      return {"Error: SETMODE_FAILED (Unable to set screen mode)", kDirectXHelp};
    case FRONTSURFACE_FAILED:
      return {"Error: FRONTSURFACE_FAILED (Unable to create primary surface)", kDirectXHelp};
    case BACKSURFACE_FAILED:
      return {"Error: BACKSURFACE_FAILED (Unable to create secondary surface)", kDirectXHelp};
    case REQSIZE_FAILED:
      return {"Error: REQSIZE_FAILED (Requested size too large)",
              "The requested game size must be smaller than the current screen settings. Reduce "
              "requested size to less than the screen size or use fullscreen mode.\n\nIf you are "
              "unsure of screen size initialize Zorvo as follows:\n\n"
              "Zorvo.Initialize (false, 700, 500);"};
    case BPP_FAILED:
      return {"Error: BPP_FAILED (Screen depth not supported)",
              "Zorvo supports 16-bit screen depths ONLY!\n\nPlease adjust your screen depth to "
              "16-bit as follows:\n- Right click on desktop\n- Select Properties\n- Goto Settings "
              "Tab\n- Select High Color (16-bit)"};
    case SOUNDINIT_FAILED:
      return {"Error: SOUNDINIT_FAILED (Unable to initialize Direct Sound)",
              "Zorvo unable to initialize sound. Is sound card installed and working?"};
    case SOUNDCOOP_FAILED:
      return {"Error: SOUNDCOOP_FAILED (Unable to set Direct Sound Cooperative Level",
              "Zorvo unable to set Direct Sound cooperative level. Is sound card installed and "
              "working?"};
    case SOUNDCREATE_FAILED:
      return {"Error: SOUNDCREATE_FAILED (Unable to create Direct Sound buffer.",
              "Zorvo unable to create a sound buffer for your sound. Try shortening the sound "
              "file (total length), reducing the sound resolution (bits per sample), reducing "
              "the sound quality (samples per second), or eliminating a channel (mono vs. "
              "stereo)."};
    case SOUNDMATCH_FAILED:
      return {"Error: SOUNDMATCH_FAILED (Loaded sounds do not match.",
              "You are attempting to load several sounds with different quality, resolution, "
              "and channel info. All sounds to be played simultaneously must have the same "
              "resolution (bits per sample), same quality (samples per second), and same number "
              "of channels (mono vs. stereo). Edit WAV files accordinging."};
    case SOUNDCAPS_FAILED:
      return {"Error: SOUNDCAPS_FAILED (Unable to get Sound Buffer Capabilities.",
              "Zorvo was unable to retrieve sound buffer capabilities. You may be running out of "
              "memory. Close any open applications. Make sure you have DirectX 3.1, 7 or 8.1."};
    case SOUNDBUFLEN_FAILED:
      return {"Error: SOUNDBUFLEN_FAILED (Direct Sound buffer and SoundX buffers do not match.",
              "Direct Sound and SoundX buffer lengths do not match. Internal error. Please "
              "report this problem and the code that generated it."};
    case SOUNDLOST_FAIL:
      // The std::string wrapper is needed: two C strings cannot be joined with +, so one operand
      // has to be a string object. The three sound cases below do the same.
      return {"Error: SOUNDLOST_FAIL (Direct Sound buffer was lost.",
              std::string("Direct Sound buffer was lost.") + kSoundHelpTail};
    case SOUNDINVALID_FAIL:
      return {"Error: SOUNDINVALID_FAIL (Direct Sound Invalid Call.",
              std::string("DirectX, via Zorvo, made an invalid sound call.") + kSoundHelpTail};
    case SOUNDPARAM_FAIL:
      return {"Error: SOUNDPARAM_FAIL (Direct Sound Invalid Parameter.",
              std::string("DirectX, via Zorvo, used an invalid parameter.") + kSoundHelpTail};
    case SOUNDPRIORITY_FAIL:
      return {
          "Error: SOUNDPARAM_FAIL (Direct Sound needs Priority Level",
          std::string("DirectX, via Zorvo, is using an invalid priority level.") + kSoundHelpTail};
    case IMAGEUSE_FAILED:
      return {"Error: IMAGEUSE_FAILED (Image used incorrectly)",
              "Purpose of image on load does not match its use. Images loaded with DRAW_ALPHA "
              "must be drawn with DrawAlpha. Images loaded with DRAW_MASKED must be drawn with "
              "DrawMasked. Etc."};
    // Nothing in this file keeps the "once per kind" that the text promises: ReportStatus
    // remembers no earlier report and shows a box on every call, so the limit has to be kept by
    // whoever calls it.
    case LOCK_FAILED:
      return {"Error: LOCK_FAILED (Unable to lock the back buffer)",
              "Zorvo could not lock the back buffer to draw the frame. Frames are skipped until "
              "the back buffer can be locked again; this is reported once per kind of failure."};
    // Reuses the window advice, although its number, 34, lies outside the window start-up codes.
    case SCREENDC_FAILED:
      return {"Error: SCREENDC_FAILED (Unable to read the screen depth)", kWindowHelp};
    // Also reached by codes that are no failures, such as INITCLASS_OK (2) and READY (19), as well
    // as by numbers the enum does not have.
    default:
      return {"Error: UNREGISTERED", "Unregistered error with Zorvo. Please report."};
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Reports

const char* StatusName(int code) {
  // The temporary ErrorTexts dies at the end of this statement, but the name points to a literal,
  // so the result stays valid for the whole run and must not be freed.
  return TextsFor(code).name;
}

// Returns an owned string, since a pointer into the temporary's explanation would dangle as soon
// as the function returned.
std::string StatusExplanation(int code) {
  return TextsFor(code).explanation;
}

// The box comes first and the log second, so the log entry appears only once the user has closed
// the box. Code 13 with the failed call "X" shows the SETMODE_FAILED name, the DirectX advice and
// "The call that failed: X.", then logs two lines.
void ReportStatus(int code, const char* failedCall) {
  // Looked up once and kept, because the name is needed again for the log entry after the box.
  const ErrorTexts texts = TextsFor(code);
  // The texts are inserted as they are; none of them is used as a format.
  std::string message =
      std::string("Unable to start Zorvo.\n\n") + texts.name + "\n\n" + texts.explanation;
  // Null is tested before the first character is read; an empty name counts as none, so the box
  // never ends in a paragraph without a call.
  if (failedCall != nullptr && failedCall[0] != '\0') {
    message += std::string("\n\nThe call that failed: ") + failedCall + ".";
  }
  // The box has no owner window, so nothing here needs the display.
  MessageBoxA(nullptr, message.c_str(), "Zorvo", MB_OK);
  // Only the name is logged, not the explanation. DebugLog::Write adds two spaces after the
  // message, and as the line end is already inside it, those spaces indent whatever is written
  // next.
  const std::string entry = std::string("Zorvo ") + texts.name + "\n";
  debugLog.Write(entry.c_str(), "");
  // The same test as for the box, so box and log agree on whether a call is named. As a separate
  // Write it is flushed on its own, and with an open log it raises DebugLog::Changes() a second
  // time.
  if (failedCall != nullptr && failedCall[0] != '\0') {
    const std::string call = std::string("Zorvo The call that failed: ") + failedCall + "\n";
    debugLog.Write(call.c_str(), "");
  }
}
