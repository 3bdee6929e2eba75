# The sdl backend's expansion and scaling kernels.
if(TARGET PkgConfig::SDL2)
  zorvo_add_bench(bench_scale ${CMAKE_CURRENT_LIST_DIR}/bench_scale.cpp)
endif()
