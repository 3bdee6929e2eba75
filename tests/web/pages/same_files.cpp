// Reads every file of a folder with LoadImage or SoundX::LoadFile and prints
// one line a file: "same-files: NAME" and what was read (size and a hash of
// the pixels and alpha; rate, channels, frames and a hash of the samples), or
// "refused" (Ogg Vorbis and MP3: the loudness of 8 stretches, see below). One PNG is also copied to a file written at run time and read
// from there. Natively: same_files_digest FOLDER. In the browser the page
// holds the folder as /same; it prints the lines, then "same-files: done",
// and ends.
#include <zorvo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <dirent.h>
#else
#include <filesystem>
#endif

namespace {

uint64_t Fnv(const uint8_t* bytes, size_t size, uint64_t hash = 1469598103934665603ull) {
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
#ifdef __EMSCRIPTEN__
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    }
    closedir(dir);
  }
#else
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
#endif
  std::sort(names.begin(), names.end());
  return names;
}

std::string Ending(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

void Report(const std::string& label, const std::string& path) {
  const std::string ending = Ending(path);
  char line[256];
  if (ending == "png" || ending == "tif") {
    Image image;
    if (!LoadImage(path.c_str(), image, DRAW_ALPHA)) {
      std::printf("same-files: %s refused\n", label.c_str());
      return;
    }
    std::snprintf(line, sizeof line, "%dx%d pixels %016llx alpha %016llx", image.width,
                  image.height,
                  static_cast<unsigned long long>(Fnv(image.pixels, image.pixelBytes)),
                  static_cast<unsigned long long>(Fnv(image.alpha, image.alphaBytes)));
  } else if (ending == "wav" || ending == "ogg" || ending == "flac" || ending == "aiff" ||
             ending == "mp3") {
    SoundX sound;
    if (!sound.LoadFile(path.c_str())) {
      std::printf("same-files: %s refused\n", label.c_str());
      return;
    }
    int used = std::snprintf(line, sizeof line, "%d Hz %d ch %d bits %d frames", sound.rate,
                             sound.channels, sound.bits, sound.frames);
    if (ending != "ogg" && ending != "mp3") {
      std::snprintf(line + used, sizeof line - used, " %016llx",
                    static_cast<unsigned long long>(
                        Fnv(sound.data, static_cast<size_t>(sound.dataBytes))));
    } else {
      // Vorbis and MPEG decode in floating point, whose last bit may round
      // apart between the two machines (their maths libraries; the native
      // MPEG decoder's vector kernels): the loudness of each of 8 stretches
      // instead (sums of magnitudes), compared within a tolerance.
      const auto* samples = reinterpret_cast<const int16_t*>(sound.data);
      const size_t count = static_cast<size_t>(sound.dataBytes) / 2;
      used += std::snprintf(line + used, sizeof line - used, " lossy");
      for (size_t part = 0; part < 8; ++part) {
        long long sum = 0;
        for (size_t i = count * part / 8; i < count * (part + 1) / 8; ++i) sum += std::abs(samples[i]);
        used += std::snprintf(line + used, sizeof line - used, " %lld", sum);
      }
    }
  } else {
    return;
  }
  std::printf("same-files: %s %s\n", label.c_str(), line);
}

// Copies `from` to `to`; false when either cannot be opened.
bool Copy(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
    std::fwrite(buffer, 1, got, out);
  }
  std::fclose(in);
  return std::fclose(out) == 0;
}

void ReportFolder(const std::string& folder, const std::string& scratch) {
  // The image code packs pixels as 5-6-5 on both sides, whatever the screen.
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  for (const std::string& name : Names(folder)) Report(name, folder + "/" + name);
  const std::string written = scratch + "/written-at-run-time.png";
  if (Copy(folder + "/rgba16.png", written)) Report("written:rgba16.png", written);
  std::remove(written.c_str());
  std::printf("same-files: done\n");
  std::fflush(stdout);
}

}  // namespace

#ifdef __EMSCRIPTEN__
void initialize() {
  Zorvo.Initialize(0, 64, 64);
  ReportFolder("/same", "/tmp");
}

void frame() { Zorvo.Quit(); }
#else
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: same_files_digest FOLDER\n");
    return 2;
  }
  const char* scratch = std::getenv("TMPDIR");
  ReportFolder(argv[1], scratch != nullptr ? scratch : "/tmp");
  return 0;
}
#endif
