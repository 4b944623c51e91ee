/*
 * Checks the attribute record: its chunks with their start values, and the lookup that turns a
 * rank into one of five rates.
 */
#include "data/QD_Attrib.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using R = TQorAttribItem;

TEST(QD_Attrib, ChunkTableAndStartValues) {
    ExpectChunkTable<R>([] { return std::make_unique<R>(1); },
                        {
                            {11, &R::RateA, 300, "RateA"},
                            {12, &R::RateB, 200, "RateB"},
                            {13, &R::RateC, 100, "RateC"},
                            {14, &R::RateD, 50, "RateD"},
                            {15, &R::RateE, 0, "RateE"},
                        },
                        {}, {{2, &R::AttributeKind, 0, "AttributeKind"}});
    R fresh(1);
    EXPECT_EQ(WrittenChunkIds(SavedBytes(fresh)), std::vector<int32_t>{2});
}

TEST(QD_Attrib, RateByRank) {
    R a(1);
    // Ranks 0 and 4 take the stored 7 and 3, ranks 1 to 3 keep the start values 200, 100 and 50,
    // and ranks -1 and 5 fall outside and give 0.
    LoadBytes(a, RecordBytes({IntChunk(11, 7), IntChunk(15, 3)}));
    struct TCase {
        int32_t Rank, Rate;
    };
    for (TCase c : {TCase{-1, 0}, TCase{0, 7}, TCase{1, 200}, TCase{2, 100}, TCase{3, 50},
                    TCase{4, 3}, TCase{5, 0}}) {
        EXPECT_EQ(a.Rate(c.Rank), c.Rate) << c.Rank;
    }
}

}  // namespace
