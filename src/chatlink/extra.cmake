# Guild-chat reader: the generated KS X 1001 syllable table, the product kernel and the two
# reader fonts beside the executable.

# KS X 1001 syllables, decoded at build time by our own small generator.
add_executable(ks_gen ${CMAKE_CURRENT_SOURCE_DIR}/chatlink/ks_gen.c)
set_target_properties(ks_gen PROPERTIES LINKER_LANGUAGE C)
set(_ks_inc ${PROJECT_BINARY_DIR}/generated/ks_syllables.inc)
add_custom_command(OUTPUT ${_ks_inc}
  COMMAND ks_gen > ${_ks_inc}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${_ks_inc}.tmp ${_ks_inc}
  DEPENDS ks_gen VERBATIM)
target_sources(dorzan_core PRIVATE ${_ks_inc})
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/chatlink/ks_syllables.cpp
  PROPERTIES OBJECT_DEPENDS ${_ks_inc})

# Width-group products: Eigen with AVX2/FMA in one translation unit chosen at run time,
# OpenCV's gemm otherwise.
find_path(EIGEN3_INCLUDE Eigen/Dense PATH_SUFFIXES eigen3)
if(EIGEN3_INCLUDE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/chatlink/group_product_avx2.cpp PROPERTIES
    COMPILE_OPTIONS "-mavx2;-mfma;-O3;-isystem;${EIGEN3_INCLUDE}"
    COMPILE_DEFINITIONS "DORZAN_EIGEN_AVX2;EIGEN_DONT_PARALLELIZE;EIGEN_MPL2_ONLY"
    SKIP_PRECOMPILE_HEADERS ON)
  target_compile_definitions(dorzan_core PRIVATE DORZAN_HAVE_AVX2_PRODUCT)
endif()

# Row costs of the products: AVX2 lanes with the scalar arithmetic (no FMA, no contraction).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/chatlink/group_cost_avx2.cpp PROPERTIES
    COMPILE_OPTIONS "-mavx2;-mno-fma;-ffp-contract=off;-O3"
    COMPILE_DEFINITIONS "DORZAN_COST_AVX2"
    SKIP_PRECOMPILE_HEADERS ON)
  target_compile_definitions(dorzan_core PRIVATE DORZAN_HAVE_AVX2_COST)
endif()

# Reader fonts: resources/ first, else the system's packages. The game's own chat font is not
# available here; a free Korean font of a different design stands in under its name.
function(dorzan_reader_font name)
  set(_src "")
  foreach(c ${ARGN})
    if(EXISTS ${c})
      set(_src ${c})
      break()
    endif()
  endforeach()
  if(NOT _src)
    message(WARNING "reader font ${name} not found")
    return()
  endif()
  foreach(dir ${PROJECT_BINARY_DIR}/bin ${PROJECT_BINARY_DIR}/bench)
    configure_file(${_src} ${dir}/${name} COPYONLY)
  endforeach()
endfunction()
dorzan_reader_font(NanumGothicBold.ttf
  ${PROJECT_SOURCE_DIR}/resources/NanumGothicBold.ttf
  /usr/share/fonts/truetype/nanum/NanumGothicBold.ttf)
dorzan_reader_font(Kernoa_Classic_TTF.ttf
  ${PROJECT_SOURCE_DIR}/resources/Kernoa_Classic_TTF.ttf
  /usr/share/fonts/truetype/unfonts-core/UnDotumBold.ttf)
