# Script mode: refuses an #include that crosses the layers of src/ (see
# src/README.md), then touches STAMP. Run by the build before any library;
#   cmake -DSOURCE_DIR=<repo> -DSTAMP=<file> -P cmake/CheckLayers.cmake
#
# Each folder may include its own headers and those of the folders below it;
# the five game folders may include each other. The media libraries' headers
# belong to the platform alone, zlib's to the layers that inflate.

cmake_minimum_required(VERSION 3.25)

set(_game main world windows script scenes)
set(_folders platform data engine ${_game})

set(_allowed_platform platform)
set(_allowed_data data platform)
set(_allowed_engine engine data platform)
foreach(g ${_game})
  set(_allowed_${g} ${_folders})
endforeach()

# The map record owns the graphics that draw it and is built with the engine
# (CMakeLists.txt); its source is the one file of src/data that reaches them.
set(_exception_src/data/QD_Map.cpp engine)

# External headers (the start of the name) and the folders that may use them.
set(_externals SDL fluidsynth libavcodec/ libavformat/ libavutil/ libswscale/ libswresample/
    ft2build freetype/ fontconfig/ ini.h iconv.h zlib.h png.h)
foreach(e ${_externals})
  set(_external_${e} platform)
endforeach()
set(_external_zlib.h platform engine)

set(_errors "")
foreach(folder ${_folders})
  file(GLOB _files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp
       ${SOURCE_DIR}/src/${folder}/*.inc)
  foreach(file ${_files})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    set(allowed ${_allowed_${folder}})
    if(DEFINED _exception_${rel})
      list(APPEND allowed ${_exception_${rel}})
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX MATCH "include[ \t]*([<\"])([^>\"]*)" _ "${line}")
      set(kind "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(kind STREQUAL "\"")
        string(REGEX MATCH "^[^/]*" top "${name}")
        if(NOT name MATCHES "/" OR NOT top IN_LIST _folders)
          list(APPEND _errors "${rel}: \"${name}\": includes inside src/ name their folder")
        elseif(NOT top IN_LIST allowed)
          list(JOIN allowed " " _list)
          list(APPEND _errors "${rel}: \"${name}\": ${folder} may include only ${_list}")
        endif()
      else()
        foreach(e ${_externals})
          string(LENGTH "${e}" len)
          string(SUBSTRING "${name}" 0 ${len} head)
          if(head STREQUAL e AND NOT folder IN_LIST _external_${e})
            list(JOIN _external_${e} " " _list)
            list(APPEND _errors "${rel}: <${name}>: an external library's header, for ${_list} only")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
endforeach()

if(_errors)
  list(JOIN _errors "\n  " _text)
  message(FATAL_ERROR "Layer rule broken (src/README.md):\n  ${_text}")
endif()
file(TOUCH ${STAMP})
