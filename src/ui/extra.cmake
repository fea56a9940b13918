# The two ISRG root certificates, taken from Debian's ca-certificates at build time and compiled in.
set(_isrg_dir /usr/share/ca-certificates/mozilla)
set(_isrg_out ${PROJECT_BINARY_DIR}/generated/isrg_roots.inc)
foreach(_c ISRG_Root_X1 ISRG_Root_X2)
  if(NOT EXISTS ${_isrg_dir}/${_c}.crt)
    message(FATAL_ERROR "${_isrg_dir}/${_c}.crt is missing: run scripts/setup.sh (package ca-certificates)")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_isrg_dir}/${_c}.crt)
endforeach()
file(READ ${_isrg_dir}/ISRG_Root_X1.crt ISRG_X1_PEM)
file(READ ${_isrg_dir}/ISRG_Root_X2.crt ISRG_X2_PEM)
file(CONFIGURE OUTPUT ${_isrg_out} CONTENT
  "// Generated from Debian's ca-certificates; do not edit.\nR\"PEM(@ISRG_X1_PEM@)PEM\"\nR\"PEM(@ISRG_X2_PEM@)PEM\"\n" @ONLY)

# OpenCV's headers warn under C++20; they are not ours to fix.
target_include_directories(dorzan_core SYSTEM PUBLIC ${OpenCV_INCLUDE_DIRS})

# Flag-style medal pictures: drawn by our own generator at build time and embedded as Qt resources.
add_executable(gen_flags ${PROJECT_SOURCE_DIR}/tools/gen_flags.cpp)
target_include_directories(gen_flags PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gen_flags PRIVATE Qt6::Gui)
set(_flag_dir ${PROJECT_BINARY_DIR}/generated/flags)
set(_flag_pngs "")
foreach(_size 1 2 3 4)
  foreach(_boss 0 1 2 3)
    foreach(_rank 1 2 3)
      list(APPEND _flag_pngs ${_flag_dir}/medals/${_size}${_boss}${_rank}.png)
    endforeach()
  endforeach()
endforeach()
add_custom_command(
  OUTPUT ${_flag_dir}/medals.qrc ${_flag_pngs}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:gen_flags> ${_flag_dir}
  DEPENDS gen_flags
  COMMENT "Drawing the flag medal pictures"
  VERBATIM)
add_custom_command(
  OUTPUT ${_flag_dir}/qrc_medals.cpp
  COMMAND Qt6::rcc --name dorzan_medals -o ${_flag_dir}/qrc_medals.cpp ${_flag_dir}/medals.qrc
  DEPENDS ${_flag_dir}/medals.qrc ${_flag_pngs}
  VERBATIM)
set_source_files_properties(${_flag_dir}/qrc_medals.cpp PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
target_sources(dorzan_core PRIVATE ${_flag_dir}/qrc_medals.cpp)

# The toasts' own Win32 calls.
if(WIN32)
  target_sources(dorzan_core PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/win32/toast_win32.cpp)
endif()
