#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, LeadBytesAndCharacterLengths) {
    EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(0x80)));
    EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(0x81)));
    EXPECT_TRUE(IsLeadByte(static_cast<unsigned char>(0xFE)));
    EXPECT_FALSE(IsLeadByte(static_cast<unsigned char>(0xFF)));
    EXPECT_FALSE(IsLeadByte('A'));
    EXPECT_TRUE(IsLeadByte('\xB0'));

    const AnsiString s = "A\xC7\xD1z\xB0";  // ASCII, a pair, ASCII, a lone lead byte at the end
    EXPECT_EQ(CharLengthAt(s, 0), 1u);
    EXPECT_EQ(CharLengthAt(s, 1), 2u);
    EXPECT_EQ(CharLengthAt(s, 3), 1u);
    EXPECT_EQ(CharLengthAt(s, 4), 1u);
    EXPECT_EQ(CharLengthAt(s, 5), 0u);
}

TEST(CodePage, FoldsOnlyLettersThatAreCharactersOfTheirOwn) {
    EXPECT_EQ(FoldCaseCp949("Map0001.QMU"), "map0001.qmu");
    // The trail byte 'A' of the pair B0 41 stays; the 'B' after it folds.
    EXPECT_EQ(FoldCaseCp949("\xB0\x41"
                            "B"),
              "\xB0\x41"
              "b");
    EXPECT_EQ(FoldCaseCp949("\xB0"), "\xB0");
}

TEST(CodePage, ConvertsToUtf8AndReplacesWhatIsNotCodePage949) {
    struct TCase {
        AnsiString In;
        std::string Want;
    };
    const TCase cases[] = {
        {"", ""},
        {"Hero.png", "Hero.png"},
        {"\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80"},  // Hangul
        {"\xB0\x41", "\xEC\xBA\x9A"},                      // a pair whose trail byte is a letter
        {"A\x80"
         "B",
         "A\xEF\xBF\xBD"
         "B"},  // not a character of the code page
        {"\xFF"
         "x",
         "\xEF\xBF\xBD"
         "x"},
        {"\xC7\xD1\xB1", "\xED\x95\x9C\xEF\xBF\xBD"},  // cut off in the middle of a pair
        {"\xC7 a", "\xEF\xBF\xBD a"},                  // a lead byte without its trail byte
    };
    for (const TCase& c : cases) EXPECT_EQ(Cp949ToUtf8(c.In), c.Want);
    // Long text goes through in more than one piece of the converter's buffer.
    std::string longIn, longWant;
    for (int i = 0; i < 2000; ++i) {
        longIn += "\xC7\xD1";
        longWant += "\xED\x95\x9C";
    }
    EXPECT_EQ(Cp949ToUtf8(longIn), longWant);
}

TEST(CodePage, ConvertsFromUtf8) {
    EXPECT_EQ(Utf8ToCp949("\xED\x95\x9C\xEA\xB8\x80/x"), "\xC7\xD1\xB1\xDB/x");
    // A character the code page lacks becomes one "?", however many bytes it has.
    EXPECT_EQ(Utf8ToCp949("a\xF0\x9F\x98\x80"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp949("a\xFF"
                          "b"),
              "a?b");
}
