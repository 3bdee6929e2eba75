// The web backend: its state, the screen it reports, and the factory.
#include <emscripten.h>

#include <algorithm>
#include <memory>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

// The smallest desktop the page reports. A canvas is not bound by the
// device's screen (CSS scales it to the page), so a program asking for a
// window larger than a small screen still starts.
constexpr int kMinDesktopWidth = 1920;
constexpr int kMinDesktopHeight = 1080;

// clang-format off
EM_JS(int, zorvo_screen_width, (), { return (window.screen && screen.width) | 0; });
EM_JS(int, zorvo_screen_height, (), { return (window.screen && screen.height) | 0; });
EM_JS(int, zorvo_persistent_ready, (), { return Module.zorvoPersistent ? 1 : 0; });
// clang-format on

}  // namespace

WebState& State() {
  static WebState* state = new WebState;  // never destroyed: the page outlives main
  return *state;
}

// A 16-bit desktop as large as the device's screen, and at least
// kMinDesktopWidth x kMinDesktopHeight.
ScreenInfo WebBackend::Screen() {
  const int width = std::clamp(zorvo_screen_width(), kMinDesktopWidth, 16384);
  const int height = std::clamp(zorvo_screen_height(), kMinDesktopHeight, 16384);
  return {width, height, 16};
}

// The page's data files are preloaded at the root of its file system.
std::string WebBackend::ProgramFolder() {
  return "/";
}

// platform/web/persistent.js mounts the page's persistent storage before main.
std::string WebBackend::UserDataFolder() {
  return zorvo_persistent_ready() != 0 ? "/persistent/" : "";
}

std::unique_ptr<Backend> CreateBackend() {
  return std::make_unique<WebBackend>();
}

}  // namespace platform::web
