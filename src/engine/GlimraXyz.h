// XYZ pictures: the engine's own compressed 8-bit format ("XYZ1", 16-bit
// width and height, then one zlib stream of a 768-byte palette and the rows).
#pragma once

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Reads one XYZ image from the stream's position into an 8-bit bitmap.
// Content the stream lacks stays zero. Refuses with EInvalidGraphic
// "Invalid XYZ Image" (also for images above kMaxImageBytes of pixels),
// Exception "Zlib Error" for damaged data, EReadError for a cut header.
void ReadXyz(TBitmap& bitmap, TStream& stream);
void LoadXyzFile(TBitmap& bitmap, const AnsiString& fileName);

// Writes an 8-bit bitmap of at most 65535 pixels a side.
void WriteXyz(const TBitmap& bitmap, TStream& stream);
