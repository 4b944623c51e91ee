/*
 * Turns 32-bit integers and byte strings into stream bytes and back, with strings built on the
 * integer coder. Each call starts where the previous one left the stream, so values must be read
 * in the order they were written.
 */
#include "data/StreamUtils.h"

int32_t ReadBerInt(TStream& stream) {
    uint32_t value = 0;
    for (;;) {
        uint8_t b = stream.ReadByte();
        // Bytes 0x81 0x00 give 1, then (1 << 7) + 0 = 128.
        value = (value << 7) + (b & 0x7F);
        if ((b & 0x80) == 0) break;
    }
    return static_cast<int32_t>(value);
}

int32_t ReadBerLength(TStream& stream) {
    int32_t n = ReadBerInt(stream);
    if (n < 0 || n > stream.Remaining()) throw EReadError();
    return n;
}

AnsiString ReadBerString(TStream& stream) {
    int32_t n = ReadBerLength(stream);
    AnsiString s(static_cast<size_t>(n), '\0');
    stream.ReadBuffer(s.data(), n);
    return s;
}

int BerIntSize(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    // Zero still takes one group. Stopping at five keeps the largest shift at 28; 35 would be
    // undefined for a 32-bit value.
    int groups = 1;
    while (groups < 5 && (v >> (7 * groups)) != 0) ++groups;
    return groups;
}

void WriteBerInt(TStream& stream, int32_t value, bool withCount) {
    uint32_t v = static_cast<uint32_t>(value);
    int groups = BerIntSize(value);
    uint8_t buf[6];
    int n = 0;
    if (withCount) buf[n++] = static_cast<uint8_t>(groups);
    for (int g = groups - 1; g >= 0; --g) {
        uint8_t b = static_cast<uint8_t>((v >> (7 * g)) & 0x7F);
        if (g != 0) b |= 0x80;
        buf[n++] = b;
    }
    stream.WriteBuffer(buf, n);
}

void WriteBerString(TStream& stream, const AnsiString& text) {
    WriteBerInt(stream, static_cast<int32_t>(text.size()));
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}
