# The boss-name templates: a real blob placed in resources/fight_names.blob is embedded as it is;
# without one, our own maker draws them from Debian's fonts at build time.
find_package(ZLIB REQUIRED)
target_link_libraries(dorzan_core PUBLIC ZLIB::ZLIB)
set(_names_cpp ${PROJECT_BINARY_DIR}/generated/fight_names.cpp)
set(_names_blob ${PROJECT_SOURCE_DIR}/resources/fight_names.blob)
if(EXISTS ${_names_blob})
  file(READ ${_names_blob} _blob)
  string(STRIP "${_blob}" _blob)
  file(WRITE ${_names_cpp}.in "namespace dorzan {\nextern const char* const FIGHT_NAMES_BLOB;\nconst char* const FIGHT_NAMES_BLOB = \"@_blob@\";\n}  // namespace dorzan\n")
  configure_file(${_names_cpp}.in ${_names_cpp} @ONLY)
else()
  add_executable(gen_names ${PROJECT_SOURCE_DIR}/tools/gen_names.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fights/bar_reader.cpp)
  target_include_directories(gen_names PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(gen_names PRIVATE Qt6::Core Qt6::Network Qt6::Gui ${OpenCV_LIBS} Freetype::Freetype ZLIB::ZLIB)
  set(_title_font /usr/share/fonts/truetype/unfonts-core/UnBatangBold.ttf)
  set(_gothic_font /usr/share/fonts/truetype/nanum/NanumGothic.ttf)
  add_custom_command(OUTPUT ${_names_cpp}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:gen_names> ${_title_font} ${_gothic_font} ${_names_cpp}
    DEPENDS gen_names
    COMMENT "Drawing the boss-name templates"
    VERBATIM)
endif()
target_sources(dorzan_core PRIVATE ${_names_cpp})
