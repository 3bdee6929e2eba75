// Zorvo in one header: the display context `Zorvo`, the application contract,
// images and drawing, files and image formats, sound, matrices and the
// camera, the debug log and status codes, and the sim backend for headless
// runs and tests.
//
//   #include <zorvo.h>          // or <zorvo/zorvo.h>
//
//   void initialize() { Zorvo.SetTitle("Game"); Zorvo.Initialize(0, 640, 480); }
//   void frame() {
//     if (Zorvo.KeyPressed(platform::VK_ESCAPE)) Zorvo.Quit();
//     if (Zorvo.LockScreen()) {
//       Zorvo.ClearScreen();
//       Zorvo.FillBox(10, 10, 40, 40, Zorvo.ScreenColor(255, 200, 0));
//       Zorvo.UnlockScreen();
//     }
//     Zorvo.ViewUpdate();
//   }
//
// Link Zorvo::zorvo_main (CMake) or `pkg-config --libs zorvo_main`.
#pragma once

#include "core/debug_log.h"
#include "core/pixel_layout.h"
#include "core/status.h"
#include "core/status_report.h"
#include "display/app.h"
#include "display/replay.h"
#include "display/screenshot.h"
#include "display/windx.h"
#include "draw/blit.h"
#include "draw/draw_target.h"
#include "draw/glyph_cache.h"
#include "draw/image.h"
#include "draw/shapes.h"
#include "draw/sprites.h"
#include "draw/text_console.h"
#include "fileio/byte_order.h"
#include "fileio/exit_hook.h"
#include "fileio/fields.h"
#include "fileio/file.h"
#include "fileio/load_image.h"
#include "fileio/packbits.h"
#include "fileio/tiff.h"
#include "math/camera.h"
#include "math/matrix.h"
#include "math/vector.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "sound/music.h"
#include "sound/sound_x.h"
