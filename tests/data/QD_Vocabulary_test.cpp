/*
 * Checks the term record against hand-built chunk streams: the bytes an empty record saves, the
 * fields loaded chunks reach, and the set that an odd set number yields. A chunk is an id, a
 * string length and the text, and a single 0x00 ends the record. Ids therefore tie the tests to
 * the record's layout, where the shop and inn terms repeat once per set.
 */
#include "data/QD_Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ChunkBytes.h"

TEST(Vocabulary, EmptyRecordWritesEveryDescribedChunk) {
    std::vector<int> ids;
    for (auto [lo, hi] :
         {std::pair{1, 37}, {41, 51}, {54, 64}, {67, 77}, {80, 89}, {101, 108}, {123, 140}}) {
        for (int id = lo; id <= hi; ++id) ids.push_back(id);
    }
    for (int id : {92, 93, 95, 110, 112, 114, 115, 117, 146, 147, 148, 151, 152, 153}) {
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // 37 + 11 + 11 + 11 + 10 + 8 + 18 = 106 ids from the ranges and 14 loose ones.
    ASSERT_EQ(ids.size(), 120u);
    TByteVec expected;
    for (int id : ids) {
        TMemoryStream m;
        WriteBerInt(m, id);
        // An empty string still gets its chunk, with length 0.
        expected = Concat({expected, m.Bytes(), Bytes({0x00})});
    }
    expected.push_back(0x00);
    TQorVocabulary v;
    EXPECT_EQ(SavedBytes(v), expected);
}

TEST(Vocabulary, ChunksLandInTheirFieldsAndSets) {
    TQorVocabulary v;
    auto chunk = [](int id, const char* text) {
        TMemoryStream m;
        WriteBerInt(m, id);
        WriteBerString(m, text);
        return m.Bytes();
    };
    // Ids 38, 116 and 154 have no field, so the reader must step over their text to reach the next
    // chunk.
    LoadBytes(
        v, Concat({chunk(1, "appears"), chunk(37, "learned"), chunk(38, "skipped"),
                   chunk(43, "Buy"), chunk(64, "Thanks1"), chunk(67, "Hello2"),
                   chunk(84, "Cancel0"), chunk(85, "Price1"), chunk(95, "G"), chunk(116, "skipped"),
                   chunk(117, "Quit"), chunk(153, "No"), chunk(154, "skipped"), Bytes({0x00})}));
    EXPECT_EQ(v.EnemyAppears, "appears");
    EXPECT_EQ(v.SkillLearned, "learned");
    EXPECT_EQ(v.ShopTerms(0).BuyCommand, "Buy");
    EXPECT_EQ(v.ShopTerms(1).SellDone, "Thanks1");
    EXPECT_EQ(v.ShopTerms(2).Greeting, "Hello2");
    EXPECT_EQ(v.InnTerms(0).CancelCommand, "Cancel0");
    EXPECT_EQ(v.InnTerms(1).PriceBefore, "Price1");
    EXPECT_EQ(v.Currency, "G");
    EXPECT_EQ(v.TitleShutdown, "Quit");
    EXPECT_EQ(v.No, "No");

    TQorVocabulary copy;
    copy.Assign(v);
    EXPECT_EQ(SavedBytes(copy), SavedBytes(v));
    EXPECT_EQ(copy.ShopTerms(1).SellDone, "Thanks1");

    // Loading starts from empty strings again.
    LoadBytes(v, Bytes({0x00}));
    EXPECT_EQ(v.TitleShutdown, "");
    EXPECT_EQ(v.ShopTerms(0).BuyCommand, "");
}

TEST(Vocabulary, SetNumbersOutsideTheirRangeGiveSetZero) {
    TQorVocabulary v;
    v.ShopTerms(0).Greeting = "zero";
    v.InnTerms(0).Question = "zero";
    // Comparing addresses proves it is the same set, not an equal copy.
    for (int set : {-1, 3, 1000}) EXPECT_EQ(&v.ShopTerms(set), &v.ShopTerms(0));
    for (int set : {-1, 2}) EXPECT_EQ(&v.InnTerms(set), &v.InnTerms(0));
    EXPECT_NE(&v.ShopTerms(2), &v.ShopTerms(0));
    EXPECT_NE(&v.InnTerms(1), &v.InnTerms(0));
}
