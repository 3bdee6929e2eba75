// Scripted input of the headless entry point: names of keys and pad buttons,
// and the options' values, as sim input.
#include "examples/headless_input.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace headless {
namespace {

using namespace platform;

// Each option parser splits its value at the last '@', checks every part, and only then scripts a
// press and a matching release on the sim backend, so a refused value leaves no half-made input
// behind. Names are upper-cased before the table lookups, and every number goes through Number,
// which takes plain digits within a range. A release is scripted for the frame after the last one
// held. Apart from the flag in Pad, nothing is remembered between calls.
constexpr long kLastFrame = 1000000;

struct Named {
  const char* name;
  int code;
};

// Entries must be upper case, since they are compared with upper-cased input. Several names may
// share one code.
constexpr Named kKeys[] = {
    {"RETURN", VK_RETURN},   {"ENTER", VK_RETURN},     {"ESCAPE", VK_ESCAPE},
    {"ESC", VK_ESCAPE},      {"SPACE", VK_SPACE},      {"TAB", VK_TAB},
    {"BACK", VK_BACK},       {"BACKSPACE", VK_BACK},   {"LEFT", VK_LEFT},
    {"UP", VK_UP},           {"RIGHT", VK_RIGHT},      {"DOWN", VK_DOWN},
    {"HOME", VK_HOME},       {"END", VK_END},          {"PRIOR", VK_PRIOR},
    {"PAGEUP", VK_PRIOR},    {"NEXT", VK_NEXT},        {"PAGEDOWN", VK_NEXT},
    {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},    {"SHIFT", VK_SHIFT},
    {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},     {"MENU", VK_MENU},
    {"ALT", VK_MENU},        {"PAUSE", VK_PAUSE},      {"CAPITAL", VK_CAPITAL},
    {"ADD", VK_ADD},         {"SUBTRACT", VK_SUBTRACT}, {"MULTIPLY", VK_MULTIPLY},
    {"DIVIDE", VK_DIVIDE},   {"DECIMAL", VK_DECIMAL},
};

constexpr Named kPadButtons[] = {
    {"A", PAD_A},
    {"B", PAD_B},
    {"X", PAD_X},
    {"Y", PAD_Y},
    {"BACK", PAD_BACK},
    {"GUIDE", PAD_GUIDE},
    {"START", PAD_START},
    {"LEFT_STICK", PAD_LEFT_STICK},
    {"RIGHT_STICK", PAD_RIGHT_STICK},
    {"LEFT_SHOULDER", PAD_LEFT_SHOULDER},
    {"RIGHT_SHOULDER", PAD_RIGHT_SHOULDER},
    {"UP", PAD_UP},
    {"DOWN", PAD_DOWN},
    {"LEFT", PAD_LEFT},
    {"RIGHT", PAD_RIGHT},
};

std::string Upper(const std::string& s) {
  std::string out;
  // The loop variable is unsigned because toupper is undefined for a negative char.
  for (unsigned char c : s) out.push_back(static_cast<char>(std::toupper(c)));
  return out;
}

// A whole decimal number from `low` to `high`; false for anything else.
bool Number(const std::string& text, long low, long high, long* value) {
  // Nine digits give at most 999999999, which fits even a 32-bit long, so strtol cannot overflow.
  // Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  for (unsigned char c : text) {
    // Checked first because strtol alone would accept a sign, leading spaces or trailing text.
    if (!std::isdigit(c)) return false;
  }
  *value = std::strtol(text.c_str(), nullptr, 10);
  // The value is stored even when it is out of range, so callers may use it only after true.
  return *value >= low && *value <= high;
}

// "1" to "24" after a prefix such as "F".
int Numbered(const std::string& name, const char* prefix, long last) {
  const std::string p = prefix;
  long n = 0;
  // The lower bound is 0 so that "NUMPAD0" passes; "F0" therefore yields 0, not -1, and the caller
  // has to refuse it.
  if (name.compare(0, p.size(), p) != 0 || !Number(name.substr(p.size()), 0, last, &n)) return -1;
  return static_cast<int>(n);
}

// Splits "WHAT@WHEN" at its last '@'.
bool SplitAt(const std::string& value, std::string* what, std::string* when) {
  const size_t at = value.rfind('@');
  // An empty name is refused here; an empty WHEN gets through and fails later in Number.
  if (at == std::string::npos || at == 0) return false;
  *what = value.substr(0, at);
  *when = value.substr(at + 1);
  return true;
}

bool Frame(const std::string& text, long* frame) {
  return Number(text, 1, kLastFrame, frame);
}

}  // namespace

int VirtualKeyNamed(const std::string& name) {
  const std::string n = Upper(name);
  if (n.size() == 1 && (std::isupper(static_cast<unsigned char>(n[0])) ||
                        std::isdigit(static_cast<unsigned char>(n[0])))) {
    return n[0];
  }
  if (const int f = Numbered(n, "F", 24); f >= 1) return VK_F1 + f - 1;
  // The length of 7 allows one digit after the prefix, so "NUMPAD07" is refused although it reads
  // as 7.
  if (const int k = Numbered(n, "NUMPAD", 9); k >= 0 && n.size() == 7) return VK_NUMPAD0 + k;
  for (const Named& k : kKeys) {
    if (n == k.name) return k.code;
  }
  return 0;
}

int PadButtonNamed(const std::string& name) {
  const std::string n = Upper(name);
  for (const Named& b : kPadButtons) {
    if (n == b.name) return b.code;
  }
  return -1;
}

bool Key(const std::string& value) {
  std::string name, when;
  long frame = 0;
  if (!SplitAt(value, &name, &when) || !Frame(when, &frame)) return false;
  const int vk = VirtualKeyNamed(name);
  if (vk == 0) return false;
  sim::KeyDown(vk, static_cast<int>(frame));
  sim::KeyUp(vk, static_cast<int>(frame + 1));
  return true;
}

bool Hold(const std::string& value) {
  std::string name, when;
  if (!SplitAt(value, &name, &when)) return false;
  const size_t dash = when.find('-');
  long from = 0, to = 0;
  // The split is at the first dash: "2-10" gives 2 and 10, while "2-3-4" leaves "3-4", which fails
  // the digit check. Equal ends are allowed and hold the key for one frame.
  if (dash == std::string::npos || !Frame(when.substr(0, dash), &from) ||
      !Frame(when.substr(dash + 1), &to) || to < from) {
    return false;
  }
  const int vk = VirtualKeyNamed(name);
  if (vk == 0) return false;
  sim::KeyDown(vk, static_cast<int>(from));
  sim::KeyUp(vk, static_cast<int>(to + 1));
  return true;
}

bool Click(const std::string& value) {
  std::string where, when;
  long frame = 0, x = 0, y = 0;
  if (!SplitAt(value, &where, &when) || !Frame(when, &frame)) return false;
  const size_t comma = where.find(',');
  if (comma == std::string::npos || !Number(where.substr(0, comma), 0, 32767, &x) ||
      !Number(where.substr(comma + 1), 0, 32767, &y)) {
    return false;
  }
  sim::MouseMove(static_cast<int>(x), static_cast<int>(y), static_cast<int>(frame));
  sim::MouseButton(sim::Button::kLeft, true, static_cast<int>(frame));
  sim::MouseButton(sim::Button::kLeft, false, static_cast<int>(frame + 1));
  return true;
}

bool Pad(const std::string& value) {
  std::string name, when;
  long frame = 0;
  if (!SplitAt(value, &name, &when) || !Frame(when, &frame)) return false;
  const int button = PadButtonNamed(name);
  // Unlike the key lookup, 0 counts as a valid code here; only a negative one means no such
  // button.
  if (button < 0) return false;
  // Kept across calls so that repeated pad options plug in pad 0 once. It is reached only after
  // the value has passed its checks.
  static bool connected = false;
  if (!connected) {
    sim::ConnectGamepad(0, "Headless Pad", 1);
    connected = true;
  }
  sim::GamepadButton(0, button, true, static_cast<int>(frame));
  sim::GamepadButton(0, button, false, static_cast<int>(frame + 1));
  return true;
}

}  // namespace headless
