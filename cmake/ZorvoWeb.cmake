# Pages of the browser build.
#   zorvo_web_page(NAME TARGET [DATA file@/name ...] [FOLDER dir] [UNLISTED])
# makes TARGET (an executable linked with zorvo_main) into
# ${ZORVO_WEB_PAGES}/NAME/ (or FOLDER/NAME/): index.html, NAME.js, NAME.wasm
# and NAME.data with the DATA files preloaded into the page's file system (the
# program's working directory, "/"). UNLISTED pages stay off the index page.
# Beside the pages: fonts/ (the text font) and lib/ (the resampler), which
# every page loads. The same file serves Zorvo's own build and, installed
# beside the page templates, a game's project through find_package(Zorvo).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/page.html.in)
  set(ZORVO_WEB_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})  # installed
else()
  get_filename_component(ZORVO_WEB_TEMPLATES ${CMAKE_CURRENT_LIST_DIR}/../platform/web ABSOLUTE)
endif()
set(ZORVO_WEB_PAGES ${CMAKE_BINARY_DIR}/pages CACHE PATH "Where the browser pages are written")
set(ZORVO_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "The DejaVu Sans file the pages load")
set(ZORVO_WEB_RESAMPLER "" CACHE FILEPATH
    "libsamplerate.js of the npm package @alexanderolsen/libsamplerate-js")

if(NOT EXISTS ${ZORVO_WEB_FONT})
  message(FATAL_ERROR "No font at ${ZORVO_WEB_FONT} (Debian: fonts-dejavu-core)")
endif()
if(NOT EXISTS "${ZORVO_WEB_RESAMPLER}")
  message(FATAL_ERROR "No resampler at '${ZORVO_WEB_RESAMPLER}' (scripts/web.sh installs it)")
endif()
file(MAKE_DIRECTORY ${ZORVO_WEB_PAGES}/fonts ${ZORVO_WEB_PAGES}/lib)
configure_file(${ZORVO_WEB_FONT} ${ZORVO_WEB_PAGES}/fonts/DejaVuSans.ttf COPYONLY)
configure_file(${ZORVO_WEB_RESAMPLER} ${ZORVO_WEB_PAGES}/lib/libsamplerate.js COPYONLY)

# What every page links with travels on Zorvo::zorvo_main itself (its
# INTERFACE_LINK_OPTIONS, set where the target is made): C++ exceptions are
# caught, memory grows on demand, the loop runs per frame.

set(ZORVO_WEB_PAGE_LIST "" CACHE INTERNAL "")

function(zorvo_web_page name target)
  cmake_parse_arguments(PAGE "UNLISTED" "FOLDER" "DATA" ${ARGN})
  set(ZORVO_PAGE_ROOT "..")
  set(dir ${ZORVO_WEB_PAGES}/${name})
  if(PAGE_FOLDER)
    set(ZORVO_PAGE_ROOT "../..")
    set(dir ${ZORVO_WEB_PAGES}/${PAGE_FOLDER}/${name})
  endif()
  file(MAKE_DIRECTORY ${dir})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${dir})
  # Persistent storage for PrefPath: IndexedDB behind /persistent.
  target_link_options(${target} PRIVATE -lidbfs.js
                      "SHELL:--pre-js ${ZORVO_WEB_TEMPLATES}/persistent.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZORVO_WEB_TEMPLATES}/persistent.js)
  foreach(item IN LISTS PAGE_DATA)
    target_link_options(${target} PRIVATE "SHELL:--preload-file ${item}")
    string(REGEX REPLACE "@.*$" "" file ${item})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
  endforeach()
  set(ZORVO_PAGE_NAME ${name})
  configure_file(${ZORVO_WEB_TEMPLATES}/page.html.in ${dir}/index.html @ONLY)
  if(NOT PAGE_UNLISTED)
    set(ZORVO_WEB_PAGE_LIST ${ZORVO_WEB_PAGE_LIST} ${name} CACHE INTERNAL "")
  endif()
endfunction()

# The page that lists every program's page; call after the last zorvo_web_page.
function(zorvo_web_index)
  set(ZORVO_PAGE_LINKS "")
  foreach(name IN LISTS ZORVO_WEB_PAGE_LIST)
    string(APPEND ZORVO_PAGE_LINKS "    <li><a href=\"${name}/\">${name}</a></li>\n")
  endforeach()
  configure_file(${ZORVO_WEB_TEMPLATES}/index.html.in ${ZORVO_WEB_PAGES}/index.html
                 @ONLY)
endfunction()
