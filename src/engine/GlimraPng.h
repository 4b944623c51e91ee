// PNG pictures: the reader the player loads game pictures with (8-bit
// palette and 24-bit RGB images only, not interlaced) and a writer.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Reads one PNG image from the stream's position. A palette image gives an
// 8-bit bitmap with a 256-entry palette (entries the file lacks are black),
// an RGB image a 24-bit one. Refuses with EInvalidGraphic "Invalid PNG
// Image" or "Unsupported PNG Image", Exception "Zlib Error", or EReadError
// when the data ends early. Images above kMaxImageSide a side or
// kMaxImageBytes of pixels are "Unsupported PNG Image".
void ReadPng(TBitmap& bitmap, TStream& stream);
void LoadPngFile(TBitmap& bitmap, const AnsiString& fileName);

// Writes an 8-bit bitmap as a palette image of all 256 entries, a 24-bit one
// as RGB; rows unfiltered, deflated into IDAT chunks of at most 64 KiB.
void WritePng(const TBitmap& bitmap, TStream& stream);
