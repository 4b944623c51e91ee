/*
 * Pins down the byte form of integers and strings in the data streams, and what a reader does with
 * damaged input. Integers are split into groups of seven bits, highest first, with the top bit set
 * on all but the last byte. Strings put such an integer in front as their length, so damage to it
 * also breaks the string.
 */
#include "data/StreamUtils.h"

#include <gtest/gtest.h>

#include "support/ChunkBytes.h"

namespace {

struct TBerCase {
    int32_t Value;
    TByteVec Bytes;
};

// Pairs such as 127 and 128 sit where one more byte becomes necessary. 300 is 2 * 128 + 44, hence
// 0x82 0x2C. Negative values are written as unsigned 32-bit numbers and so take five bytes.
const TBerCase kBerTable[] = {
    {0, Bytes({0x00})},
    {127, Bytes({0x7F})},
    {128, Bytes({0x81, 0x00})},
    {300, Bytes({0x82, 0x2C})},
    {16383, Bytes({0xFF, 0x7F})},
    {16384, Bytes({0x81, 0x80, 0x00})},
    {2097151, Bytes({0xFF, 0xFF, 0x7F})},
    {2097152, Bytes({0x81, 0x80, 0x80, 0x00})},
    {268435455, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
    {268435456, Bytes({0x81, 0x80, 0x80, 0x80, 0x00})},
    {2147483647, Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F})},
    {-1, Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F})},
    {-2, Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7E})},
    {INT32_MIN, Bytes({0x88, 0x80, 0x80, 0x80, 0x00})},
};

}  // namespace

TEST(StreamUtils, SevenBitIntegersMatchTheTableBothWays) {
    for (const auto& c : kBerTable) {
        SCOPED_TRACE(c.Value);
        TMemoryStream w;
        WriteBerInt(w, c.Value);
        EXPECT_EQ(w.Bytes(), c.Bytes);
        EXPECT_EQ(BerIntSize(c.Value), static_cast<int>(c.Bytes.size()));

        TMemoryStream withCount;
        // With the flag set, a size byte comes first: 300 becomes 02 82 2C.
        WriteBerInt(withCount, c.Value, true);
        EXPECT_EQ(withCount.Bytes(), Concat({Bytes({static_cast<int>(c.Bytes.size())}), c.Bytes}));

        TMemoryStream r(c.Bytes);
        EXPECT_EQ(ReadBerInt(r), c.Value);
        EXPECT_EQ(r.Position(), static_cast<int64_t>(c.Bytes.size()));
    }
}

TEST(StreamUtils, ReaderTakesAnyNumberOfGroupsAndKeepsTheLow32Bits) {
    TMemoryStream padded(Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x05}));
    EXPECT_EQ(ReadBerInt(padded), 5);
    // 2^35 + 3: the bits above 32 fall away.
    TMemoryStream wide(Bytes({0x81, 0x80, 0x80, 0x80, 0x80, 0x03}));
    EXPECT_EQ(ReadBerInt(wide), 3);
}

TEST(StreamUtils, StringsAreALengthAndRawBytes) {
    // The explicit length is needed, because a plain C string would end at the NUL.
    const AnsiString text("\xB0\xA1 A\0B", 5);  // code-page bytes and a NUL pass unchanged
    TMemoryStream w;
    WriteBerString(w, text);
    EXPECT_EQ(w.Bytes(), Concat({Bytes({5}), TextBytes(text)}));
    w.SetPosition(0);
    EXPECT_EQ(ReadBerString(w), text);

    TMemoryStream empty(Bytes({0x00}));
    EXPECT_EQ(ReadBerString(empty), "");
}

TEST(StreamUtils, DamagedIntegersAndLengthsRaiseTheReadError) {
    const TByteVec cases[] = {
        Bytes({}),                                   // nothing at all
        Bytes({0x81, 0x80}),                         // integer cut off
        Bytes({0x03, 'a', 'b'}),                     // string longer than the stream
        Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),  // negative length
        Bytes({0x87, 0xFF, 0xFF, 0xFF, 0x7F}),       // huge length, nothing behind it
    };
    for (const auto& bytes : cases) {
        TMemoryStream s(bytes);
        // A different exception, such as a failed allocation for the huge length, would not pass
        // here.
        EXPECT_THROW(ReadBerString(s), EReadError);
    }
}
