// Message boxes of the web backend: modal as on the desktop. The page shows
// the box (Module.zorvoMessageBox, which also keeps the text on the page);
// without it, window.alert. Both block until the user closes the box, and the
// caption and text also go to the console.
#include <emscripten.h>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

// clang-format off
EM_JS(void, zorvo_message_box, (const char* text, const char* caption), {
  var t = UTF8ToString(text), c = UTF8ToString(caption);
  console.log("[" + c + "]\n" + t);
  if (typeof Module.zorvoMessageBox === "function") {
    Module.zorvoMessageBox(c, t);
  } else {
    window.alert(c ? c + "\n\n" + t : t);
  }
});
// clang-format on

}  // namespace

int WebBackend::MessageBox(HWND, const char* text, const char* caption, UINT) {
  zorvo_message_box(text, caption);  // only MB_OK is used: one OK button
  return 1;
}

}  // namespace platform::web
