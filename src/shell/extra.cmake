# The emblem picture is drawn by our own generator at build time and embedded as a resource, at twice
# the splash knot's side: enough for every badge and the knot, and quick to decode at start.
add_executable(gen_emblem ${PROJECT_SOURCE_DIR}/tools/gen_emblem.cpp)
target_link_libraries(gen_emblem PRIVATE Qt6::Gui)
set(_emblem_dir ${PROJECT_BINARY_DIR}/generated/emblem)
add_custom_command(OUTPUT ${_emblem_dir}/emblem.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_emblem_dir}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:gen_emblem> ${_emblem_dir}/emblem.png 520
  DEPENDS gen_emblem
  COMMENT "Drawing the emblem picture"
  VERBATIM)
qt_add_resources(dorzan_core emblem_picture PREFIX "/emblem" BASE ${_emblem_dir} FILES ${_emblem_dir}/emblem.png)
