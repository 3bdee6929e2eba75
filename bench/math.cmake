# Camera projection throughput.
zorvo_add_bench(bench_camera ${CMAKE_CURRENT_LIST_DIR}/bench_camera.cpp)
