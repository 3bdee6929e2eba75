// Replays a recording of Coin Chase played in a real window and checks it
// against what that window showed and played:
//
//   coin_chase_replay_check RECORDING TITLE DISK_AUDIO.raw SHOT.png...
//
// Each screenshot was taken while the game was paused (Space), so it shows
// every frame from the one that took the pause key to the one before the key
// that resumed; the replay must draw those frames all alike and exactly as
// the screenshot (the first pause for the first screenshot, and so on). TITLE
// is the window's last title ("Coin Chase - score N"): the replay must end
// with it, and play N chimes, each starting in a frame whose score went up,
// as many as the real run's sound output (DISK_AUDIO.raw, 44100 Hz stereo
// 16-bit, from SDL's disk driver) holds. Exit status 0 when all holds.
#include <zorvo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/recording.h"

namespace sim = platform::sim;

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

// Starts of sound (a sample above the noise floor after a tenth of a second
// of silence) in interleaved stereo samples.
std::vector<size_t> Onsets(const std::vector<int16_t>& samples) {
  std::vector<size_t> out;
  size_t quiet = 4410;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    if (std::abs(samples[i]) <= 8 && std::abs(samples[i + 1]) <= 8) {
      ++quiet;
      continue;
    }
    if (quiet >= 4410) out.push_back(i / 2);
    quiet = 0;
  }
  return out;
}

// The pause windows: for each Space press (not a repeat), the frame that
// took it, paired with the frame before the next press (or the last frame).
struct Pause {
  int first, last;
};
std::vector<Pause> Pauses(const platform::Recording& r) {
  std::vector<int> presses;
  for (const platform::RecordedEvent& e : r.events) {
    const bool repeat = (static_cast<uint64_t>(e.lParam) & (1u << 30)) != 0;
    if (e.kind == platform::RecordedEvent::Kind::kMessage && e.message == platform::WM_KEYDOWN &&
        e.wParam == platform::VK_SPACE && !repeat) {
      presses.push_back(e.frame);
    }
  }
  std::vector<Pause> out;
  for (size_t i = 0; i < presses.size(); i += 2) {
    out.push_back({presses[i], i + 1 < presses.size() ? presses[i + 1] - 1 : r.frames});
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s RECORDING TITLE DISK_AUDIO.raw SHOT.png...\n", argv[0]);
    return 2;
  }
  const std::string recordingPath = argv[1], title = argv[2];
  std::vector<std::string> shots(argv + 4, argv + argc);
  if (!sim::Select()) return 2;
  sim::Reset();

  const platform::Recording recording = platform::ReadRecording(recordingPath);
  Check(recording.problem.empty(), "the recording reads whole (" + recording.problem + ")");
  const std::vector<Pause> pauses = Pauses(recording);
  Check(pauses.size() >= shots.size(), std::to_string(pauses.size()) + " pauses for " +
                                           std::to_string(shots.size()) + " screenshots");

  // Per frame: the score seen in the title, the sound mixed in that frame's
  // time, and the presented pictures of the pause windows.
  std::vector<int16_t> mixed;
  std::vector<size_t> frameStart;  // first mixed frame of each replayed frame
  std::vector<int> scoreAt;
  std::vector<std::string> unstable, mismatched;
  std::vector<uint16_t> pausePicture;
  const sim::ReplayResult result = sim::Replay(recordingPath, [&](int frame) {
    frameStart.push_back(mixed.size() / 2);
    std::vector<int16_t> block(2 * 735);  // 1/60 s at 44100 Hz
    sim::PullAudio(block.data(), 735);
    mixed.insert(mixed.end(), block.begin(), block.end());
    int score = 0;
    std::sscanf(Zorvo.GetTitle(), "Coin Chase - score %d", &score);
    scoreAt.push_back(score);
    for (size_t i = 0; i < pauses.size() && i < shots.size(); ++i) {
      if (frame < pauses[i].first || frame > pauses[i].last) continue;
      const sim::Snapshot& shown = sim::LastDesktop();
      std::vector<uint16_t> picture;
      for (int y = shown.changed.top; y < shown.changed.bottom; ++y) {
        for (int x = shown.changed.left; x < shown.changed.right; ++x) {
          picture.push_back(shown.Pixel16(x, y));
        }
      }
      if (frame == pauses[i].first) {
        pausePicture = picture;
      } else if (picture != pausePicture) {
        unstable.push_back("frame " + std::to_string(frame));
      }
      if (frame == pauses[i].last) {
        const sim::PictureMatch m = sim::MatchesPicture(shots[i]);
        Check(static_cast<bool>(m), shots[i] + " is frame " + std::to_string(frame) +
                                        " of the replay " + m.message);
      }
    }
    return true;
  });
  Check(result.complete, "the replay ran every recorded frame (" + std::to_string(result.framesRun) +
                             " of " + std::to_string(result.framesRecorded) + ") " + result.message);
  Check(unstable.empty(), "the paused frames are all alike");
  Check(std::string(Zorvo.GetTitle()) == title,
        "the replay ends titled \"" + std::string(Zorvo.GetTitle()) + "\", the window was \"" +
            title + "\"");

  // Sounds: one chime per catch, starting in the frame of the catch.
  int score = 0;
  std::sscanf(title.c_str(), "Coin Chase - score %d", &score);
  const std::vector<size_t> onsets = Onsets(mixed);
  Check(static_cast<int>(onsets.size()) == score,
        std::to_string(onsets.size()) + " chimes in the replay for a score of " +
            std::to_string(score));
  for (size_t onset : onsets) {
    size_t f = 0;
    while (f + 1 < frameStart.size() && frameStart[f + 1] <= onset) ++f;
    const bool scored = f < scoreAt.size() && (f == 0 ? scoreAt[f] > 0 : scoreAt[f] > scoreAt[f - 1]);
    Check(scored, "a chime starts in frame " + std::to_string(f + 1) + ", where the score went up");
  }
  std::ifstream disk(argv[3], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
  std::vector<int16_t> played(bytes.size() / 2);
  if (!played.empty()) std::memcpy(played.data(), bytes.data(), played.size() * 2);
  Check(Onsets(played).size() == onsets.size(),
        std::to_string(Onsets(played).size()) + " chimes in the window's sound output");
  return g_failures == 0 ? 0 : 1;
}
