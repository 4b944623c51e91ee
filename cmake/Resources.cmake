# Embeds the files of resources/ into a static library, tessark_resources,
# behind FindEmbeddedResource() of src/platform/EmbeddedResources.h. The
# source is generated at build time and again whenever a file changes.

set(TESSARK_RESOURCES
  "EXFONT=${CMAKE_SOURCE_DIR}/resources/exfont.png"
  "LOGO1=${CMAKE_SOURCE_DIR}/resources/logo1.xyz"
  "LOGO2=${CMAKE_SOURCE_DIR}/resources/logo2.xyz"
  "LOGO3=${CMAKE_SOURCE_DIR}/resources/logo3.xyz")

set(_res_files "")
foreach(entry ${TESSARK_RESOURCES})
  string(REGEX REPLACE "^[^=]*=" "" _file "${entry}")
  list(APPEND _res_files "${_file}")
endforeach()

set(_res_cpp "${CMAKE_BINARY_DIR}/generated/EmbeddedResources.cpp")
string(REPLACE ";" "|" _res_arg "${TESSARK_RESOURCES}")
add_custom_command(
  OUTPUT "${_res_cpp}"
  COMMAND ${CMAKE_COMMAND} "-DOUTPUT=${_res_cpp}" "-DRESOURCES=${_res_arg}"
          -P "${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake"
  DEPENDS ${_res_files} "${CMAKE_SOURCE_DIR}/cmake/EmbedResources.cmake"
  COMMENT "Embedding resources"
  VERBATIM)

add_library(tessark_resources STATIC "${_res_cpp}")
target_include_directories(tessark_resources PUBLIC ${CMAKE_SOURCE_DIR}/src)
