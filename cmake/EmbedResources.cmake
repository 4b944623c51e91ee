# Script mode: writes OUTPUT, a C++ source holding the bytes of every file in
# RESOURCES ("NAME=path" entries joined by '|') and FindEmbeddedResource().

string(REPLACE "|" ";" _entries "${RESOURCES}")
string(REPEAT "0x[0-9a-f][0-9a-f]," 16 _line)
set(_body "")
set(_table "")
set(_index 0)
foreach(entry ${_entries})
  string(REGEX MATCH "^[^=]*" _name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" _file "${entry}")
  file(READ "${_file}" _hex HEX)
  string(LENGTH "${_hex}" _len)
  math(EXPR _size "${_len} / 2")
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(REGEX REPLACE "(${_line})" "\\1\n    " _bytes "${_bytes}")
  string(APPEND _body "const uint8_t kData${_index}[] = {\n    ${_bytes}0};\n")
  string(APPEND _table "    {\"${_name}\", kData${_index}, ${_size}},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Generated from the resources folder at build time; do not edit.
#include <cstring>

#include \"platform/EmbeddedResources.h\"

namespace {
${_body}
const EmbeddedResource kResources[] = {
${_table}};
}  // namespace

const EmbeddedResource* FindEmbeddedResource(const char* name) {
    for (const EmbeddedResource& r : kResources)
        if (std::strcmp(r.Name, name) == 0) return &r;
    return nullptr;
}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
