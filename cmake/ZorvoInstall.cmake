# Install rules and the package files: headers under include/zorvo/ (keeping
# the folder layout, so `#include "display/windx.h"` resolves), libzorvo.a and
# libzorvo_main.a, a CMake package (find_package(Zorvo CONFIG) gives
# Zorvo::zorvo and Zorvo::zorvo_main) and pkg-config files (zorvo, zorvo_main);
# with the examples, the headless entry point too (libzorvo_headless.a,
# Zorvo::zorvo_headless, zorvo_headless.pc).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZORVO_INCLUDE_SUBDIR ${CMAKE_INSTALL_INCLUDEDIR}/zorvo)
set(ZORVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Zorvo)

# The public headers: what an application includes. Headers of the library's
# own internals (*_internal.h, the sdl backend, the mixer and sound device,
# text rasterisation, the draw kernels) are not installed.
set(ZORVO_PUBLIC_HEADERS
    core/debug_log.h
    core/pixel_layout.h
    core/status.h
    core/status_report.h
    display/app.h
    display/replay.h
    display/screenshot.h
    display/windx.h
    draw/blit.h
    draw/draw_target.h
    draw/glyph_cache.h
    draw/image.h
    draw/shapes.h
    draw/sprites.h
    draw/text_console.h
    fileio/byte_order.h
    fileio/exit_hook.h
    fileio/fields.h
    fileio/file.h
    fileio/load_image.h
    fileio/packbits.h
    fileio/tiff.h
    math/camera.h
    math/matrix.h
    math/vector.h
    platform/backend.h
    platform/platform.h
    platform/recording.h
    platform/sim/sim.h
    sound/music.h
    sound/sound_x.h)

# The headers are found through the source tree while building and through
# include/zorvo once installed. The one header that includes them all,
# include/zorvo/zorvo.h, is found as <zorvo.h> and as <zorvo/zorvo.h> in both.
# Applications need C++20.
set_target_properties(zorvo PROPERTIES INTERFACE_INCLUDE_DIRECTORIES
    "$<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR};${CMAKE_CURRENT_SOURCE_DIR}/include/zorvo;${CMAKE_CURRENT_SOURCE_DIR}/include>;$<INSTALL_INTERFACE:${ZORVO_INCLUDE_SUBDIR};${CMAKE_INSTALL_INCLUDEDIR}>")
target_compile_features(zorvo PUBLIC cxx_std_20)

foreach(header IN LISTS ZORVO_PUBLIC_HEADERS)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${ZORVO_INCLUDE_SUBDIR}/${folder} COMPONENT development)
endforeach()

install(FILES include/zorvo/zorvo.h DESTINATION ${ZORVO_INCLUDE_SUBDIR} COMPONENT development)

install(TARGETS zorvo zorvo_main EXPORT ZorvoTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(EXPORT ZorvoTargets NAMESPACE Zorvo:: DESTINATION ${ZORVO_CMAKE_DIR}
        COMPONENT development)

if(ZORVO_WEB)
  include(${CMAKE_CURRENT_LIST_DIR}/ZorvoWebInstall.cmake)
  return()
endif()

configure_package_config_file(cmake/ZorvoConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfig.cmake
                              INSTALL_DESTINATION ${ZORVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfigVersion.cmake
        DESTINATION ${ZORVO_CMAKE_DIR} COMPONENT development)

# pkg-config: paths relative to the prefix the files end up in, so an install
# moved with DESTDIR or --prefix keeps working.
file(RELATIVE_PATH ZORVO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ZORVO_PC_TO_PREFIX "${ZORVO_PC_TO_PREFIX}")
foreach(pc zorvo zorvo_main)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/ZorvoDocs.cmake)

# The headless entry point: its archive, Zorvo::zorvo_headless and
# zorvo_headless.pc (which requires zorvo). What it takes from the library
# beyond what any program does is SaveScreenshot, which zorvo.pc asks the
# linker to keep (zorvo_screenshot_kept), so `-lzorvo_headless` links on
# either side of `pkg-config --libs zorvo`.
if(TARGET zorvo_headless)
  install(TARGETS zorvo_headless EXPORT ZorvoTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
  configure_file(cmake/zorvo_headless.pc.in ${CMAKE_CURRENT_BINARY_DIR}/zorvo_headless.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zorvo_headless.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endif()
