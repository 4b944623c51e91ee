/*
 * Looks up the data built into the program by name, decodes it with the engine's own image readers
 * and checks the layout that drawing code can rely on. The glyph sheet goes through the general
 * ReadImageBytes, while the logo cards go straight to ReadXyz, which pins their format as well as
 * their content.
 */
#include "platform/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/GlimraImage.h"
#include "engine/GlimraXyz.h"

namespace {

TBitmap Load(const EmbeddedResource* r) {
    TBitmap bm;
    ReadImageBytes(bm, r->Data, r->Size);
    return bm;
}

TEST(EmbeddedResources, GlyphSheetHoldsFiftyTwoSeparateGlyphs) {
    const EmbeddedResource* r = FindEmbeddedResource("EXFONT");
    ASSERT_NE(r, nullptr);
    TBitmap bm = Load(r);
    ASSERT_EQ(bm.Width, 156);
    ASSERT_EQ(bm.Height, 48);
    ASSERT_EQ(bm.BitsPerPixel, 8);
    // Index 0 is black (the background that text drawing skips), 1 the shape.
    EXPECT_EQ(bm.Palette[0].Red | bm.Palette[0].Green | bm.Palette[0].Blue, 0);
    EXPECT_NE(bm.Palette[1].Red | bm.Palette[1].Green | bm.Palette[1].Blue, 0);
    // With no value above 1, adding up the pixels of a cell below counts the lit ones.
    for (uint8_t p : bm.Pixels) ASSERT_LE(p, 1);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 13; ++col) {
            // Rows 0 and 1 hold A to Z and rows 2 and 3 hold a to z, 13 to a row: row 3, column 2
            // is 'a' + 13 + 2 = 'p'.
            SCOPED_TRACE(testing::Message()
                         << "glyph " << char((row < 2 ? 'A' : 'a') + (row % 2) * 13 + col));
            int set = 0;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    const uint8_t p = bm.ScanLine(row * 12 + y)[col * 12 + x];
                    set += p;
                    // The last column and row stay free, so glyphs never touch.
                    if (x == 11 || y == 11) {
                        EXPECT_EQ(p, 0) << x << "," << y;
                    }
                }
            EXPECT_GE(set, 8);
        }
    }
}

TEST(EmbeddedResources, ThreeLogoCardsInTheEnginesOwnFormat) {
    for (const char* name : {"LOGO1", "LOGO2", "LOGO3"}) {
        SCOPED_TRACE(name);
        const EmbeddedResource* r = FindEmbeddedResource(name);
        ASSERT_NE(r, nullptr);
        // Asserted, not just expected, since the memcmp below reads four bytes.
        ASSERT_GE(r->Size, 8u);
        EXPECT_EQ(std::memcmp(r->Data, "XYZ1", 4), 0);
        TBitmap bm;
        TBytesStream s(r->Data, r->Size);
        ReadXyz(bm, s);
        EXPECT_EQ(bm.Width, 320);
        EXPECT_EQ(bm.Height, 240);
        // Not a blank card: the text's colour appears.
        size_t text = 0;
        for (uint8_t p : bm.Pixels) text += p == 1;
        EXPECT_GT(text, 1000u);
    }
    // An unknown name gives null, and names must match in case too.
    EXPECT_EQ(FindEmbeddedResource("LOGO4"), nullptr);
    EXPECT_EQ(FindEmbeddedResource("logo1"), nullptr);
}

}  // namespace
