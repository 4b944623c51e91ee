/*
 * Checks how system fonts are chosen for the two faces and what their glyph masks look like. Tests
 * of real glyphs share a fixture that opens the default font and skips them when none is
 * installed; they reduce masks to the rows and columns touched, or compare whole masks.
 */
#include "platform/SystemFont.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows and columns the shape touches; -1/-1 for an empty mask.
struct TExtent {
    int Top = -1, Bottom = -1, Left = -1, Right = -1;
};
// Rows are visited top down, so the first lit pixel fixes Top and the latest one gives Bottom;
// Left and Right need real comparisons. Pixels at (5,2) and (3,4) give rows 2 to 4 and columns 3
// to 5.
TExtent ExtentOf(const TGlyphMask& m) {
    TExtent e;
    for (int y = 0; y < kGlyphCellSize; ++y)
        for (int x = 0; x < kGlyphCellSize; ++x) {
            if (!m.Lit(x, y)) continue;
            if (e.Top < 0) e.Top = y;
            e.Bottom = y;
            if (e.Left < 0 || x < e.Left) e.Left = x;
            if (x > e.Right) e.Right = x;
        }
    return e;
}

TEST(SystemFont, UnknownFamiliesFailNamingThemAndThePackages) {
    const TFontFamilies none{{{"No Such Family Tessark A"}, {"No Such Family Tessark B"}}};
    try {
        TSystemFont font(none);
        FAIL() << "a font without any known family was opened";
    } catch (const ESystemFontError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("No Such Family Tessark A"), std::string::npos) << message;
        EXPECT_NE(message.find("No Such Family Tessark B"), std::string::npos) << message;
        EXPECT_NE(message.find("fonts-nanum-coding"), std::string::npos) << message;
    }
}

class RealSystemFont : public testing::Test {
  protected:
    // A skip in SetUp keeps the test body from running, so the bodies may use FFont without a null
    // check.
    void SetUp() override {
        try {
            FFont = std::make_unique<TSystemFont>();
        } catch (const ESystemFontError& e) {
            GTEST_SKIP() << "no Korean system font installed (run scripts/setup.sh): " << e.what();
        }
    }
    std::unique_ptr<TSystemFont> FFont;
};

TEST_F(RealSystemFont, RendersLatinAndHangulInsideTheCellOnTheBaseline) {
    for (int face : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "face " << face << ": " << FFont->FaceFont(face).Family
                                        << " " << FFont->FaceFont(face).File);
        const TExtent a = ExtentOf(FFont->Glyph(face, "A"));
        const TExtent g = ExtentOf(FFont->Glyph(face, "g"));
        // Text is passed as bytes of the Korean double-byte encoding, not as UTF-8: B0 A1 is one
        // syllable.
        const TExtent ga = ExtentOf(FFont->Glyph(face, "\xB0\xA1"));  // 가
        ASSERT_GE(a.Top, 0);
        ASSERT_GE(g.Top, 0);
        ASSERT_GE(ga.Top, 0);
        // The baseline sits near the cell's bottom: capitals end on it, the
        // descender of "g" goes below it and still stays in the cell.
        EXPECT_GE(a.Bottom, 7);
        EXPECT_LE(a.Bottom, 10);
        EXPECT_GT(g.Bottom, a.Bottom);
        EXPECT_LE(a.Top, 3);
        // A Hangul syllable takes the full 12-pixel width, a Latin capital
        // about half of it.
        EXPECT_GE(ga.Right - ga.Left, 7);
        EXPECT_LT(a.Right, 9);
        EXPECT_FALSE(FFont->Glyph(face, "$").Empty());
    }
    // The faces differ when two fonts were found.
    if (FFont->FaceFont(0).File != FFont->FaceFont(1).File) {
        // Only checked for different files, since two faces on one file draw equal masks.
        EXPECT_NE(FFont->Glyph(0, "\xB0\xA1"), FFont->Glyph(1, "\xB0\xA1"));
    }
}

TEST_F(RealSystemFont, AFaceWithoutAnyKnownFamilyTakesTheOtherFacesFont) {
    // Only face 1 is unknown here. One usable face is enough for the constructor to succeed; it
    // throws when neither has a known family.
    const TFontFamilies families{{DefaultSystemFontFamilies()[0], {"No Such Family Tessark"}}};
    TSystemFont font(families);
    EXPECT_EQ(font.FaceFont(1).File, font.FaceFont(0).File);
    EXPECT_EQ(font.Glyph(1, "\xB0\xA1"), font.Glyph(0, "\xB0\xA1"));
}

TEST_F(RealSystemFont, BytesThatAreNoCharacterGiveNothing) {
    // A lead byte without its second byte, byte pairs and single bytes that stand for no glyph,
    // and more than one character at once: each yields an empty mask, not an exception.
    for (const char* bytes : {"\xB0", "\xFF\xFF", "\x80", "\x01", "ABC"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        EXPECT_TRUE(FFont->Glyph(0, bytes).Empty());
        EXPECT_TRUE(FFont->Glyph(1, bytes).Empty());
    }
    // The length is given because a plain "\0" would be measured as zero bytes and merely repeat
    // the empty case below.
    EXPECT_TRUE(FFont->Glyph(0, std::string_view("\0", 1)).Empty());
    EXPECT_TRUE(FFont->Glyph(0, "").Empty());
}

}  // namespace
