# What the browser build installs besides the headers and the libraries
# (included by ZorvoInstall.cmake): the decoders built for the browser under
# lib/zorvo-web/, and in lib/cmake/Zorvo/ the package, zorvo_web_page() with
# its page templates, the text font and the resampler every page loads.
set(ZORVO_WEB_CODEC_DIR ${CMAKE_INSTALL_LIBDIR}/zorvo-web)
foreach(name ${ZORVO_WEB_CODEC_LIBS})
  install(FILES ${ZORVO_WEB_LIBS}/lib/lib${name}.a DESTINATION ${ZORVO_WEB_CODEC_DIR}/lib
          COMPONENT development)
endforeach()
install(FILES ${ZORVO_WEB_LIBS}/VERSIONS DESTINATION ${ZORVO_WEB_CODEC_DIR} COMPONENT development)
install(FILES cmake/ZorvoWeb.cmake cmake/ZorvoWebCodecs.cmake platform/web/page.html.in
              platform/web/persistent.js
              platform/web/index.html.in ${ZORVO_WEB_FONT} ${ZORVO_WEB_RESAMPLER}
        DESTINATION ${ZORVO_CMAKE_DIR} COMPONENT development)

configure_package_config_file(cmake/ZorvoWebConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfig.cmake
                              INSTALL_DESTINATION ${ZORVO_CMAKE_DIR}
                              PATH_VARS ZORVO_WEB_CODEC_DIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/ZorvoConfigVersion.cmake
        DESTINATION ${ZORVO_CMAKE_DIR} COMPONENT development)
