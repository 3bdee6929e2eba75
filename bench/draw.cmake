# Draw routines against memcpy/memset, SDL2, pixman and Allegro 4.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(ALLEGRO4 REQUIRED IMPORTED_TARGET allegro)
zorvo_add_bench(bench_draw
  ${CMAKE_CURRENT_LIST_DIR}/bench_draw_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_draw_zorvo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_draw_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_draw_pixman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_draw_allegro.cpp)
target_link_libraries(bench_draw PRIVATE PkgConfig::PIXMAN PkgConfig::ALLEGRO4)
