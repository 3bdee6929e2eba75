# Shapes, DrawSprite and sized text against SDL2_gfx, SDL2 (SDL_BlitScaled,
# SDL2_ttf) and Allegro 4's software primitives.
pkg_check_modules(SDL2GFX REQUIRED IMPORTED_TARGET SDL2_gfx)
pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(ALLEGRO4_SHAPES REQUIRED IMPORTED_TARGET allegro)
zorvo_add_bench(bench_shapes
  ${CMAKE_CURRENT_LIST_DIR}/bench_shapes_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_shapes_sdl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bench_shapes_allegro.cpp)
target_link_libraries(bench_shapes PRIVATE PkgConfig::SDL2GFX PkgConfig::SDL2TTF
                      PkgConfig::ALLEGRO4_SHAPES)
