# The two ISRG root certificates, taken from Debian's ca-certificates at build time and compiled in.
set(_isrg_dir /usr/share/ca-certificates/mozilla)
set(_isrg_out ${CMAKE_BINARY_DIR}/generated/isrg_roots.inc)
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
