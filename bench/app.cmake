# Dotfield's headless frame and its parts.
if(TARGET dotfield_scene)
  zorvo_add_bench(bench_dotfield ${CMAKE_CURRENT_LIST_DIR}/bench_dotfield.cpp)
  target_link_libraries(bench_dotfield PRIVATE dotfield_scene)
  target_compile_definitions(bench_dotfield PRIVATE DOTFIELD_APP_DIR="${CMAKE_BINARY_DIR}/app")
  add_dependencies(bench_dotfield dotfield_dot)
endif()
