// The text form of a recording: writing its lines and reading them back.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recording.h"

namespace platform {

namespace {

// Longest line a reader takes; the writer's longest is far below it.
constexpr size_t kMaxLine = 400;
// Longest gamepad name, as the shared layer keeps it.
constexpr size_t kMaxName = 127;
// The reader accepts back-buffer sides from 1 to this value, so a header giving 0 or 16385 is
// refused.
constexpr int kMaxSide = 16384;

// The loop variable is unsigned so that bytes from 0x80 up are not sign-extended before the xor.
// The multiplication wraps modulo 2^32, and an empty text gives the starting value.
uint32_t Hash(std::string_view text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// The hash covers `body` alone, without the space and `*`, which is the part ParseEvent cuts off
// and hashes again. Zero padding keeps it at the eight digits the reader insists on.
std::string WithCheck(const std::string& body) {
  char check[16];
  std::snprintf(check, sizeof check, " *%08" PRIx32 "\n", Hash(body));
  return body + check;
}

// Splits on single spaces; empty words (two spaces) make the line damaged.
bool Words(std::string_view line, std::vector<std::string_view>* words) {
  words->clear();
  size_t start = 0;
  // `<=` gives a trailing space or an empty line one more pass, which finds an empty word and
  // fails. After the last word `start` is size + 1 and the loop ends, so success means at least
  // one word and callers may read w[0].
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    if (end == start) return false;
    words->push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

// A whole word of hexadecimal digits (at most 16) as an unsigned number.
bool Hex(std::string_view word, uint64_t* value) {
  // Sixteen digits fill 64 bits exactly, so the shift below never drops any. Upper-case digits are
  // refused, since the writer makes only lower-case ones.
  if (word.empty() || word.size() > 16) return false;
  uint64_t v = 0;
  for (char c : word) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return false;
    }
    // For "1b", 1 becomes 1 << 4 | 11 = 27.
    v = v << 4 | static_cast<uint64_t>(d);
  }
  *value = v;
  return true;
}

// A whole word of decimal digits from 0 to `max`.
bool Decimal(std::string_view word, int max, int* value) {
  // Ten digits reach at most 9,999,999,999, which fits a long long, so the range check comes
  // before anything is narrowed to int.
  if (word.empty() || word.size() > 10) return false;
  long long v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *value = static_cast<int>(v);
  return true;
}

// A finite, non-negative C hexadecimal floating-point number, the whole word.
bool Seconds(std::string_view word, double* value) {
  // Demanding "0x" first shuts out what strtod would otherwise take: leading blanks, a sign, "inf"
  // and "nan".
  if (word.size() < 3 || word.size() > 40 || word.substr(0, 2) != "0x") return false;
  const std::string text(word);
  // strtod sets errno on a range error but does not clear it on success, so an older value would
  // make a good number fail.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno != 0 || !std::isfinite(v) || v < 0) return false;
  *value = v;
  return true;
}

// Reads one record line (without its newline); false when it is damaged.
bool ParseEvent(std::string_view line, RecordedEvent* event) {
  const size_t star = line.rfind(" *");
  if (star == std::string_view::npos) return false;
  uint64_t check = 0;
  const std::string_view checkWord = line.substr(star + 2);
  if (checkWord.size() != 8 || !Hex(checkWord, &check)) return false;
  const std::string_view body = line.substr(0, star);
  if (Hash(body) != check) return false;

  std::vector<std::string_view> w;
  // The words are views into the caller's line, so the name has to be copied into the event byte
  // by byte below.
  if (!Words(body, &w)) return false;
  *event = RecordedEvent{};
  if (w[0] == "clock" && w.size() == 3) {
    event->kind = RecordedEvent::Kind::kClock;
    return Decimal(w[1], kMaxRecordedFrame, &event->frame) && Seconds(w[2], &event->seconds);
  }
  if (w[0] == "message" && w.size() == 5) {
    event->kind = RecordedEvent::Kind::kMessage;
    uint64_t message = 0, wParam = 0, lParam = 0;
    // Hex allows 64 bits, so a message number above 32 bits is refused here rather than cut by the
    // cast.
    if (!Decimal(w[1], kMaxRecordedFrame, &event->frame) || !Hex(w[2], &message) ||
        !Hex(w[3], &wParam) || !Hex(w[4], &lParam) || message > 0xFFFFFFFFu) {
      return false;
    }
    event->message = static_cast<UINT>(message);
    event->wParam = static_cast<WPARAM>(wParam);
    event->lParam = static_cast<LPARAM>(lParam);
    return true;
  }
  if (w[0] == "gamepad-name" && w.size() == 4) {
    event->kind = RecordedEvent::Kind::kGamepadName;
    int pad = 0;
    if (!Decimal(w[1], kMaxRecordedFrame, &event->frame) || !Decimal(w[2], kMaxGamepads - 1, &pad)) {
      return false;
    }
    event->wParam = static_cast<WPARAM>(pad);
    // The name is already empty from the reset above.
    if (w[3] == "-") return true;
    if (w[3].size() % 2 != 0 || w[3].size() > 2 * kMaxName) return false;
    for (size_t i = 0; i < w[3].size(); i += 2) {
      uint64_t byte = 0;
      if (!Hex(w[3].substr(i, 2), &byte)) return false;
      event->name.push_back(static_cast<char>(byte));
    }
    return true;
  }
  return false;
}

// Takes the next line of `rest`; false when no newline ends it (cut short)
// or it is too long.
bool NextLine(std::string_view* rest, std::string_view* line) {
  const size_t newline = rest->find('\n');
  // On failure `rest` stays as it was. A line of exactly kMaxLine bytes still passes.
  if (newline == std::string_view::npos || newline > kMaxLine) return false;
  *line = rest->substr(0, newline);
  rest->remove_prefix(newline + 1);
  return true;
}

Recording Refuse(std::string why) {
  Recording r;
  r.refused = true;
  r.problem = std::move(why);
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writing

std::string RecordingHeader(int width, int height, const char* library) {
  // The library text is cut to 60 characters because the reader refuses a longer one: 8 for
  // "library " plus 60 is its limit of 68.
  char text[160];
  std::snprintf(text, sizeof text, "%s %d\nlibrary %.60s\nback-buffer %d %d\n", kRecordingMagic,
                kRecordingFormat, library, width, height);
  return text;
}

std::string RecordingLine(const RecordedEvent& event) {
  char body[128];
  if (event.kind == RecordedEvent::Kind::kGamepadName) {
    // Built as a string because a name of 127 bytes takes 254 digits, more than `body` holds.
    std::string text = "gamepad-name " + std::to_string(event.frame) + " " +
                       std::to_string(static_cast<uint64_t>(event.wParam)) + " ";
    // Without the dash the line would end in an empty word, which Words rejects.
    if (event.name.empty()) text += "-";
    for (size_t i = 0; i < event.name.size() && i < kMaxName; ++i) {
      char hex[3];
      // The cast keeps a byte such as 0xe9 at two digits; a negative char would widen to ffffffe9
      // and be cut to "ff".
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(event.name[i]));
      text += hex;
    }
    return WithCheck(text);
  }
  if (event.kind == RecordedEvent::Kind::kClock) {
    std::snprintf(body, sizeof body, "clock %d %a", event.frame, event.seconds);
  } else {
    std::snprintf(body, sizeof body, "message %d %" PRIx32 " %" PRIx64 " %" PRIx64, event.frame,
                  static_cast<uint32_t>(event.message), static_cast<uint64_t>(event.wParam),
                  static_cast<uint64_t>(event.lParam));
  }
  return WithCheck(body);
}

// ---------------------------------------------------------------------------
// Reading

Recording ParseRecording(const char* bytes, size_t size) {
  // A null pointer counts as an empty file whatever `size` says, and is refused for its missing
  // header.
  std::string_view rest(bytes, bytes == nullptr ? 0 : size);
  std::string_view line;
  std::vector<std::string_view> w;

  // Header: magic and format, library, back-buffer size.
  if (!NextLine(&rest, &line) || !Words(line, &w) || w.size() != 2 || w[0] != kRecordingMagic) {
    return Refuse("not a recording (no \"zorvo-recording\" header)");
  }
  int format = 0;
  // The wide limit lets a plausible later format, such as 2, get its own message below, while 0 or
  // a non-number is unknown.
  if (!Decimal(w[1], 1'000'000, &format) || format < 1) return Refuse("unknown recording format");
  if (format > kRecordingFormat) {
    return Refuse("recording format " + std::to_string(format) +
                  " is newer than this library reads (" + std::to_string(kRecordingFormat) + ")");
  }
  Recording r;
  r.format = format;
  // Not split into words, so the library text may contain spaces.
  if (!NextLine(&rest, &line) || line.substr(0, 8) != "library " || line.size() > 68) {
    return Refuse("damaged header: no library line");
  }
  r.library = std::string(line.substr(8));
  if (!NextLine(&rest, &line) || !Words(line, &w) || w.size() != 3 || w[0] != "back-buffer" ||
      !Decimal(w[1], kMaxSide, &r.width) || !Decimal(w[2], kMaxSide, &r.height) || r.width < 1 ||
      r.height < 1) {
    return Refuse("damaged header: no back-buffer size");
  }

  // Records, up to the first damaged one. Frames never go back.
  int lineNumber = 3;
  while (!rest.empty()) {
    ++lineNumber;
    RecordedEvent event;
    // A last line without its newline counts as cut short even if its hash would match.
    const bool whole = NextLine(&rest, &line);
    if (!whole) {
      r.problem = "cut short at line " + std::to_string(lineNumber);
      break;
    }
    // Several events may share a frame, but one for frame 4 after frame 5 is damage even with a
    // sound hash.
    if (!ParseEvent(line, &event) || event.frame < r.lastFrame) {
      r.problem = "damaged at line " + std::to_string(lineNumber);
      break;
    }
    r.lastFrame = event.frame;
    // Messages for frame 5 with no clock reading after them leave `frames` at 4 while `lastFrame`
    // is 5.
    if (event.kind == RecordedEvent::Kind::kClock) r.frames = event.frame;
    r.events.push_back(event);
  }
  return r;
}

Recording ReadRecording(const std::string& path) {
  // Binary mode keeps the bytes as written, with no newline translation to upset the hashes.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse("cannot be opened");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Refuse("cannot be read");
  return ParseRecording(bytes.data(), bytes.size());
}

}  // namespace platform
