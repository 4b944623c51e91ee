/*
 * Picks the decoder from the picture's first four bytes, falling back to the bitmap reader when
 * neither signature matches.
 */
#include "engine/GlimraImage.h"

#include <cstring>

#include "engine/GlimraPng.h"
#include "engine/GlimraXyz.h"

void ReadImage(TBitmap& bitmap, TStream& stream) {
    const int64_t start = stream.Position();
    uint8_t magic[4];
    stream.ReadBuffer(magic, 4);
    // Back to the saved start, not to 0: the picture may lie inside a longer stream.
    stream.SetPosition(start);
    if (std::memcmp(magic, "\x89PNG", 4) == 0)
        ReadPng(bitmap, stream);
    else if (std::memcmp(magic, "XYZ1", 4) == 0)
        ReadXyz(bitmap, stream);
    else
        ReadBitmap(bitmap, stream);
}

void ReadImageBytes(TBitmap& bitmap, const void* data, size_t size) {
    TBytesStream s(data, size);
    ReadImage(bitmap, s);
}
