// The sound output of the web backend: one Web Audio context fed by the
// shared mixer, signed 16-bit stereo at the context's own rate.
//
// The output is an AudioWorklet node, which plays on the browser's audio
// thread however busy the page's thread is. The page's thread mixes ahead
// of it: the node asks for more each time it has played kRequestFrames, and
// is kept about 0.1 s ahead of what it plays, so a frame that
// keeps the page's thread busy for 50 ms leaves no gap. Where the page is
// cross-origin isolated the mixed frames go through a ring in shared memory;
// otherwise they are posted to the node as messages. A browser without
// worklets gets a ScriptProcessorNode pulling the mixer on the page's thread.
// The mixer always runs between the page's tasks, never inside our code, so
// the audio lock has nothing to hold off.
//
// While nothing plays (the mixer's Active() is false) the output sleeps: what
// was mixed plays out, then a moment of silence (so level meters fall to
// zero), then the context is suspended and no audio thread wakes.
// AudioActive drops the silence still queued, resumes the context and mixes
// at once, from the new sound's first frame.
//
// The page reaches the output as Module.zorvoAudio: {context, node, analyser,
// mode ("shared", "messages" or "script"), underruns (quanta the worklet
// played short), idle (asleep), peak}; the analyser sits between the node and
// the speakers, for level meters, and `peak` is the largest level (0 to 1) of
// any sample mixed since the page last set it to 0: a record that misses no
// sample however late the page looks.
#include <emscripten.h>

#include <algorithm>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

constexpr int kChannels = 2;
constexpr int kScriptFrames = 2048;  // ScriptProcessorNode: frames per callback
constexpr int kRingFrames = 16384;   // shared ring: a power of two, above kAheadFrames
constexpr int kRequestFrames = 1024;  // the worklet asks for more each time it played this many

// clang-format off
// Opens the context and its output; the context's rate, or 0 when the
// browser has no Web Audio. The worklet's output starts once its module is
// loaded (a moment after this returns). A context that a page may not start
// before the user's first gesture is resumed then.
EM_JS(int, zorvo_open_audio, (int scriptFrames, int ringFrames, int requestFrames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  try {
    var context = new Context();
    var analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    analyser.connect(context.destination);
    var audio = { context: context, node: null, analyser: analyser, mode: "", underruns: 0,
                  idle: false, wake: null, peak: 0 };
    var sleep = function() {
      audio.idle = true;
      context.suspend();
    };
    // Mixed frames, interleaved, or null once the output is closed.
    var mix = function(frames) {
      var at = Module._zorvo_web_mix(frames);
      if (!at) return null;
      var samples = HEAP16.subarray(at >> 1, (at >> 1) + frames * 2);
      var peak = 0;
      for (var i = 0; i < samples.length; ++i) {
        var v = samples[i] < 0 ? -samples[i] : samples[i];
        if (v > peak) peak = v;
      }
      if (peak / 32768 > audio.peak) audio.peak = peak / 32768;
      return samples;
    };
    var scriptOutput = function() {
      var node = context.createScriptProcessor(scriptFrames, 0, 2);
      var quiet = 0;  // callbacks in a row with nothing playing
      node.onaudioprocess = function(event) {
        var out = event.outputBuffer, frames = out.length;
        var left = out.getChannelData(0), right = out.getChannelData(1);
        if (Module._zorvo_web_active()) {
          quiet = 0;
        } else if (++quiet >= 2) {  // the last mixed buffer has played
          left.fill(0); right.fill(0);
          sleep();
          return;
        }
        var samples = mix(frames);
        if (!samples) { left.fill(0); right.fill(0); return; }
        for (var i = 0; i < frames; ++i) {
          left[i] = samples[2 * i] / 32768;
          right[i] = samples[2 * i + 1] / 32768;
        }
      };
      node.connect(analyser);
      audio.node = node;
      audio.mode = "script";
      audio.wake = function() {
        quiet = 0;
        audio.idle = false;
        context.resume();
      };
    };
    var workletOutput = function() {
      var ahead = Math.min(ringFrames - requestFrames, Math.ceil(context.sampleRate / 10));
      var shared = typeof SharedArrayBuffer === "function" && self.crossOriginIsolated === true;
      var options = { ringFrames: ringFrames, requestFrames: requestFrames };
      var ring = null, indices = null, sent = 0, played = 0;
      var quietFrom = -1;  // the frame from which nothing played, or -1
      if (shared) {
        options.ring = new SharedArrayBuffer(ringFrames * 2 * 4);
        options.indices = new SharedArrayBuffer(8);  // frames written, frames played
        ring = new Float32Array(options.ring);
        indices = new Int32Array(options.indices);
      }
      var node = new AudioWorkletNode(context, "zorvo-output", {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
        processorOptions: options
      });
      // Mixes what keeps the worklet `ahead` frames ahead of what it played.
      var topUp = function() {
        if (Module.zorvoAudio !== audio || audio.idle) return;
        if (shared) played = Atomics.load(indices, 1);
        var written = shared ? Atomics.load(indices, 0) : sent;
        var buffered = (written - played) | 0;
        if (Module._zorvo_web_active()) {
          quietFrom = -1;
        } else if (quietFrom === -1) {
          quietFrom = written;
        } else if (((played - quietFrom) | 0) >= analyser.fftSize) {
          sleep();
          return;
        }
        var frames = ahead - buffered;
        if (frames <= 0) return;
        var samples = mix(frames);
        if (!samples) return;
        if (shared) {
          for (var i = 0; i < frames; ++i) {
            var at = ((written + i) & (ringFrames - 1)) * 2;
            ring[at] = samples[2 * i] / 32768;
            ring[at + 1] = samples[2 * i + 1] / 32768;
          }
          Atomics.store(indices, 0, (written + frames) | 0);
        } else {
          var chunk = new Float32Array(frames * 2);
          for (var j = 0; j < frames * 2; ++j) chunk[j] = samples[j] / 32768;
          node.port.postMessage(chunk, [chunk.buffer]);
          sent = (sent + frames) | 0;
        }
      };
      node.port.onmessage = function(event) {
        audio.underruns = event.data.underruns;
        played = event.data.played;
        topUp();
      };
      topUp();
      node.connect(analyser);
      audio.node = node;
      audio.mode = shared ? "shared" : "messages";
      audio.wake = function() {
        audio.idle = false;
        quietFrom = -1;
        // The silence still queued is dropped (the worklet is suspended).
        if (shared) {
          Atomics.store(indices, 0, Atomics.load(indices, 1));
        } else {
          sent = played;
          node.port.postMessage({ restart: played });
        }
        context.resume();
        topUp();
      };
    };
    Module.zorvoAudio = audio;
    if (context.audioWorklet && typeof AudioWorkletNode === "function") {
      var source = "(" + function() {
        class ZorvoOutput extends AudioWorkletProcessor {
          constructor(options) {
            super();
            var o = options.processorOptions;
            this.size = o.ringFrames;
            this.every = o.requestFrames;
            this.ring = o.ring ? new Float32Array(o.ring) : null;
            this.indices = o.indices ? new Int32Array(o.indices) : null;
            this.chunks = [];
            this.offset = 0;  // frames of chunks[0] played
            this.played = 0;
            this.asked = 0;
            this.underruns = 0;  // quanta played short once the first frames came
            this.started = false;
            this.port.onmessage = (event) => {
              if (event.data.restart === undefined) {
                this.chunks.push(event.data);
              } else {  // what is queued is dropped; counting goes on from there
                this.chunks = [];
                this.offset = 0;
                this.played = this.asked = event.data.restart;
              }
            };
          }
          process(inputs, outputs) {
            var left = outputs[0][0], right = outputs[0][1], n = left.length, got = 0;
            if (this.ring) {
              var written = Atomics.load(this.indices, 0);
              var played = Atomics.load(this.indices, 1);
              got = Math.min(n, (written - played) | 0);
              for (var i = 0; i < got; ++i) {
                var at = ((played + i) & (this.size - 1)) * 2;
                left[i] = this.ring[at];
                right[i] = this.ring[at + 1];
              }
              Atomics.store(this.indices, 1, (played + got) | 0);
            } else {
              while (got < n && this.chunks.length > 0) {
                var chunk = this.chunks[0], frames = chunk.length / 2;
                var take = Math.min(n - got, frames - this.offset);
                for (var k = 0; k < take; ++k) {
                  left[got + k] = chunk[2 * (this.offset + k)];
                  right[got + k] = chunk[2 * (this.offset + k) + 1];
                }
                got += take;
                this.offset += take;
                if (this.offset === frames) { this.chunks.shift(); this.offset = 0; }
              }
            }
            left.fill(0, got);
            right.fill(0, got);
            if (got > 0) this.started = true;
            if (got < n && this.started) ++this.underruns;
            this.played = (this.played + got) | 0;
            if (((this.played - this.asked) | 0) >= this.every || got < n) {
              this.asked = this.played;
              this.port.postMessage({ played: this.played, underruns: this.underruns });
            }
            return true;
          }
        }
        registerProcessor("zorvo-output", ZorvoOutput);
      } + ")();";
      var url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
      context.audioWorklet.addModule(url).then(function() {
        if (Module.zorvoAudio === audio) workletOutput();
      }).catch(function(e) {
        console.error("web audio: the worklet did not start, so a script processor plays: " + e);
        if (Module.zorvoAudio === audio) scriptOutput();
      });
    } else {
      scriptOutput();
    }
    var resume = function() {
      if (context.state === "suspended" && !audio.idle) context.resume();
    };
    ["keydown", "mousedown", "touchstart"].forEach(function(type) {
      window.addEventListener(type, resume, true);
    });
    resume();
    return context.sampleRate | 0;
  } catch (e) {
    console.error("web audio: cannot open the sound output: " + e);
    return 0;
  }
});

EM_JS(void, zorvo_wake_audio, (), {
  var audio = Module.zorvoAudio;
  if (audio && audio.idle && audio.wake) audio.wake();
});

EM_JS(void, zorvo_close_audio, (), {
  var audio = Module.zorvoAudio;
  if (!audio) return;
  Module.zorvoAudio = null;
  if (audio.node) {
    audio.node.onaudioprocess = null;
    if (audio.node.port) audio.node.port.onmessage = null;
    audio.node.disconnect();
  }
  audio.context.close();
});
// clang-format on

}  // namespace

bool WebBackend::OpenAudio(AudioSink* sink, AudioFormat* obtained) {
  WebState& s = State();
  if (sink == nullptr) return false;
  if (s.audioOpen) CloseAudio();
  const int rate = zorvo_open_audio(kScriptFrames, kRingFrames, kRequestFrames);
  if (rate <= 0) return false;
  s.audioOpen = true;
  s.sink = sink;
  s.audioFormat = {rate, kChannels};
  if (obtained != nullptr) *obtained = s.audioFormat;
  return true;
}

// Something started playing: a sleeping output wakes and mixes at once.
void WebBackend::AudioActive() {
  if (State().audioOpen) zorvo_wake_audio();
}

void WebBackend::CloseAudio() {
  WebState& s = State();
  if (!s.audioOpen) return;
  zorvo_close_audio();
  s.audioOpen = false;
  s.sink = nullptr;
}

}  // namespace platform::web

// Called by the output: 1 while anything plays (the sink's Active()).
extern "C" EMSCRIPTEN_KEEPALIVE int zorvo_web_active() {
  using namespace platform::web;
  const WebState& s = State();
  return s.audioOpen && s.sink != nullptr && s.sink->Active() ? 1 : 0;
}

// Called by the output: mixes `frames` stereo frames and returns where they
// are (valid until the next call), or null while nothing is open.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* zorvo_web_mix(int frames) {
  using namespace platform::web;
  WebState& s = State();
  if (!s.audioOpen || s.sink == nullptr || frames <= 0 || frames > 16384) return nullptr;
  s.mixBuffer.resize(static_cast<size_t>(frames) * kChannels);
  s.sink->Mix(s.mixBuffer.data(), frames);
  return s.mixBuffer.data();
}
