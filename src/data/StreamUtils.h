// The coders of the container's variable-length integers and strings. A value
// is stored as groups of 7 bits, most significant group first, with the high
// bit set on every byte but the last; negative values take five bytes (their
// 32-bit pattern). Strings are a length in that form followed by raw bytes.
#pragma once

#include <cstdint>

#include "platform/Streams.h"

// Accumulates 7-bit groups until a byte with the high bit clear; only the low
// 32 bits of the accumulator are kept. Raises EReadError at the end of the stream.
int32_t ReadBerInt(TStream& stream);

// A length read from untrusted data: raises EReadError when it is negative or
// larger than the bytes left in the stream, before anything is allocated.
int32_t ReadBerLength(TStream& stream);

// A length followed by that many bytes (no terminator, no conversion).
AnsiString ReadBerString(TStream& stream);

// With `withCount`, first one byte with the number of groups that follow (1..5),
// which is how integer chunks state their length.
void WriteBerInt(TStream& stream, int32_t value, bool withCount = false);

void WriteBerString(TStream& stream, const AnsiString& text);

// Number of bytes WriteBerInt emits for `value` without the count byte.
int BerIntSize(int32_t value);
