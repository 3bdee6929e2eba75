# TIFF loading against libtiff's own decoder.
pkg_check_modules(TIFF REQUIRED IMPORTED_TARGET libtiff-4)
zorvo_add_bench(bench_tiff bench_tiff.cpp)
target_link_libraries(bench_tiff PRIVATE PkgConfig::TIFF)
