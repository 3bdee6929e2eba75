# The API documentation: Doxygen over the public headers (the list the install
# uses) and the pages in docs/. `cmake --build BUILD --target docs` writes
# BUILD/docs/html/index.html and fails on any Doxygen warning.
find_program(ZORVO_DOXYGEN doxygen)
set(ZORVO_DOCS_OUT ${CMAKE_BINARY_DIR}/docs)
set(ZORVO_DOCS_INPUT "${CMAKE_SOURCE_DIR}/docs/mainpage.md ${CMAKE_SOURCE_DIR}/docs/testing.md ${CMAKE_SOURCE_DIR}/docs/browser.md")
foreach(header IN LISTS ZORVO_PUBLIC_HEADERS)
  string(APPEND ZORVO_DOCS_INPUT " ${CMAKE_SOURCE_DIR}/${header}")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/docs/Doxyfile.in ${ZORVO_DOCS_OUT}/Doxyfile @ONLY)
if(ZORVO_DOXYGEN)
  add_custom_target(docs COMMAND ${ZORVO_DOXYGEN} ${ZORVO_DOCS_OUT}/Doxyfile
                    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    COMMENT "Building the API documentation in ${ZORVO_DOCS_OUT}/html")
endif()
