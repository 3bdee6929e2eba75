// The sound output of the web backend: one Web Audio context whose processing
// node pulls every buffer from the sink (the shared mixer), signed 16-bit
// stereo at the context's own rate. The node's callback runs on the page's
// thread between tasks, never inside our code, so the audio lock has nothing
// to hold off.
//
// The page reaches the output as Module.zorvoAudio: {context, node, analyser,
// peak}; the analyser sits between the node and the speakers, for level
// meters, and `peak` is the largest level (0 to 1) of any sample mixed since
// the page last set it to 0, a record that misses no sample however late the
// page looks.
#include <emscripten.h>

#include <algorithm>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

constexpr int kChannels = 2;
constexpr int kBufferFrames = 2048;  // frames per callback: about 43 ms at 48 kHz

// clang-format off
// Opens the context and its node; the context's rate, or 0 when the browser
// has no Web Audio. A context that a page may not start before the user's
// first gesture is resumed then.
EM_JS(int, zorvo_open_audio, (int bufferFrames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  try {
    var context = new Context();
    var node = context.createScriptProcessor(bufferFrames, 0, 2);
    var analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    node.onaudioprocess = function(event) {
      var out = event.outputBuffer;
      var frames = out.length;
      var left = out.getChannelData(0), right = out.getChannelData(1);
      var at = Module._zorvo_web_mix(frames);
      if (!at) { left.fill(0); right.fill(0); return; }
      var samples = HEAP16.subarray(at >> 1, (at >> 1) + frames * 2);
      var peak = 0;
      for (var i = 0; i < frames; ++i) {
        var l = samples[2 * i] / 32768, r = samples[2 * i + 1] / 32768;
        left[i] = l;
        right[i] = r;
        peak = Math.max(peak, l < 0 ? -l : l, r < 0 ? -r : r);
      }
      if (peak > Module.zorvoAudio.peak) Module.zorvoAudio.peak = peak;
    };
    node.connect(analyser);
    analyser.connect(context.destination);
    var resume = function() {
      if (context.state === "suspended") context.resume();
    };
    ["keydown", "mousedown", "touchstart"].forEach(function(type) {
      window.addEventListener(type, resume, true);
    });
    Module.zorvoAudio = { context: context, node: node, analyser: analyser, peak: 0 };
    resume();
    return context.sampleRate | 0;
  } catch (e) {
    console.error("web audio: cannot open the sound output: " + e);
    return 0;
  }
});

EM_JS(void, zorvo_close_audio, (), {
  var audio = Module.zorvoAudio;
  if (!audio) return;
  audio.node.onaudioprocess = null;
  audio.node.disconnect();
  audio.context.close();
  Module.zorvoAudio = null;
});
// clang-format on

}  // namespace

bool WebBackend::OpenAudio(AudioSink* sink, AudioFormat* obtained) {
  WebState& s = State();
  if (sink == nullptr) return false;
  if (s.audioOpen) CloseAudio();
  const int rate = zorvo_open_audio(kBufferFrames);
  if (rate <= 0) return false;
  s.audioOpen = true;
  s.sink = sink;
  s.audioFormat = {rate, kChannels};
  if (obtained != nullptr) *obtained = s.audioFormat;
  return true;
}

void WebBackend::CloseAudio() {
  WebState& s = State();
  if (!s.audioOpen) return;
  zorvo_close_audio();
  s.audioOpen = false;
  s.sink = nullptr;
}

}  // namespace platform::web

// Called by the processing node: mixes `frames` stereo frames and returns
// where they are (valid until the next call), or null while nothing is open.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* zorvo_web_mix(int frames) {
  using namespace platform::web;
  WebState& s = State();
  if (!s.audioOpen || s.sink == nullptr || frames <= 0 || frames > 16384) return nullptr;
  s.mixBuffer.resize(static_cast<size_t>(frames) * kChannels);
  s.sink->Mix(s.mixBuffer.data(), frames);
  return s.mixBuffer.data();
}
