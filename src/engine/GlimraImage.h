// The one image loader: it chooses the reader by the first four bytes, not
// by the file name.
#pragma once

#include <cstddef>

#include "platform/Bitmap.h"
#include "platform/Streams.h"

// 0x89 "PNG" goes to the PNG reader, "XYZ1" to the XYZ reader, anything
// else to the Windows-bitmap reader; each reads from where the stream
// stands. Fewer than four bytes raise EReadError. An empty result is not an
// error here: callers that need a picture check bitmap.Empty().
void ReadImage(TBitmap& bitmap, TStream& stream);
void ReadImageBytes(TBitmap& bitmap, const void* data, size_t size);
