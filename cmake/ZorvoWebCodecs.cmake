# The decoders of the browser build, built for the browser by
# scripts/web_libs.sh: Zorvo::web_codecs, an imported target over the static
# libraries in `dir` (include/ and lib/), in link order (ZORVO_WEB_CODEC_LIBS,
# which the install rules use as well). The library's PNG, TIFF and
# sound-file readers link it, as natively they link libspng, zlib and
# libsndfile.
set(ZORVO_WEB_CODEC_LIBS sndfile FLAC vorbisenc vorbisfile vorbis opus mpg123 mp3lame ogg spng z)

function(zorvo_web_codecs dir)
  if(TARGET Zorvo::web_codecs)
    return()
  endif()
  set(libs "")
  foreach(name ${ZORVO_WEB_CODEC_LIBS})
    if(NOT EXISTS ${dir}/lib/lib${name}.a)
      message(FATAL_ERROR "No lib${name}.a in ${dir}/lib (scripts/web_libs.sh builds them)")
    endif()
    list(APPEND libs ${dir}/lib/lib${name}.a)
  endforeach()
  add_library(Zorvo::web_codecs INTERFACE IMPORTED GLOBAL)
  set_target_properties(Zorvo::web_codecs PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${dir}/include
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
