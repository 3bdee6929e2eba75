# The sound mixer: mixing many voices into one device stream.
zorvo_add_bench(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/bench_mixer.cpp)
