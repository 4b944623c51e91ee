// Pictures built into the program: the special-glyph sheet "EXFONT" and
// the logo cards "LOGO1" to "LOGO3". The build embeds the files of the
// resources folder; the bytes are the files' own (PNG or XYZ), read with
// the image loader.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedResource {
    const char* Name;
    const uint8_t* Data;
    size_t Size;
};

// The resource of that name (compared exactly), or nullptr.
const EmbeddedResource* FindEmbeddedResource(const char* name);
