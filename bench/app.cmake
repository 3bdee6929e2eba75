# Dotfield's headless frame and its parts.
if(TARGET dotfield_scene)
  zorvo_add_bench(bench_dotfield ${CMAKE_CURRENT_LIST_DIR}/bench_dotfield.cpp)
  target_link_libraries(bench_dotfield PRIVATE dotfield_scene)
  target_compile_definitions(bench_dotfield PRIVATE DOTFIELD_APP_DIR="${CMAKE_BINARY_DIR}/app")
  add_dependencies(bench_dotfield dotfield_dot)
endif()

# Presentation in a real window (scripts/present_cost.sh): the demo built full
# screen as well, and the floor it is measured against, a cold copy of the
# 32-bit frame.
if(TARGET dotfield)
  add_executable(dotfield_fullscreen ${CMAKE_SOURCE_DIR}/app/dotfield.cpp)
  target_compile_definitions(dotfield_fullscreen PRIVATE DOTFIELD_FULL_SCREEN=1)
  target_link_libraries(dotfield_fullscreen PRIVATE dotfield_sort zorvo_main zorvo)
  set_target_properties(dotfield_fullscreen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  add_dependencies(dotfield_fullscreen dotfield_dot)
endif()
add_executable(present_floor ${CMAKE_CURRENT_LIST_DIR}/present_floor.cpp)

# The floors a presented frame is compared with: a ready 32-bit frame put on
# an X window through shared memory, and a ready 16-bit frame shown through
# SDL's window surface.
pkg_check_modules(FLOOR_X11 IMPORTED_TARGET x11 xext)
if(FLOOR_X11_FOUND)
  add_executable(floor_xshm ${CMAKE_CURRENT_LIST_DIR}/floor_xshm.c)
  target_link_libraries(floor_xshm PRIVATE PkgConfig::FLOOR_X11)
endif()
if(TARGET PkgConfig::SDL2)
  add_executable(floor_sdl ${CMAKE_CURRENT_LIST_DIR}/floor_sdl.c)
  target_link_libraries(floor_sdl PRIVATE PkgConfig::SDL2)
endif()
