# The sound mixer: mixing many voices into one device stream.
zorvo_add_bench(bench_mixer ${CMAKE_CURRENT_LIST_DIR}/bench_mixer.cpp)
# What a game plays: voices of mixed formats and a streamed track, against
# SDL_MixAudioFormat and SDL2_mixer in the same run; streaming decode cost.
pkg_check_modules(SDL2_MIXER IMPORTED_TARGET SDL2_mixer)
if(SDL2_MIXER_FOUND)
  zorvo_add_bench(bench_voices ${CMAKE_CURRENT_LIST_DIR}/bench_voices.cpp)
  target_link_libraries(bench_voices PRIVATE PkgConfig::SDL2_MIXER PkgConfig::SDL2 PkgConfig::SNDFILE)
endif()
