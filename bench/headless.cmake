# A small game's headless frame on the sim backend against its drawing plus
# one copy of the back buffer.
zorvo_add_bench(bench_headless ${CMAKE_CURRENT_LIST_DIR}/bench_headless.cpp)
