// The switch and variable name lists are the same shape; both are checked here.
#include "data/QD_Switch.h"

#include <gtest/gtest.h>

#include "data/QD_Variable.h"
#include "support/ChunkBytes.h"

template <class TList>
class NameList : public ::testing::Test {};

using NameLists = ::testing::Types<TQorSwitch, TQorVariable>;
TYPED_TEST_SUITE(NameList, NameLists);

// The input stores id 2 before id 1, and the save puts them in id order. An empty name is written
// as a bare end mark with no chunk. Lookup goes by id from 1, so both 0 and 3 throw.
TYPED_TEST(NameList, NamesLoadByNumberAndMissingOnesRaise) {
    TypeParam list;
    const TByteVec bytes = Bytes({0x02, 0x02, 0x00, 0x01, 0x01, 0x02, 'O', 'n', 0x00});
    LoadBytes(list, bytes);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.ItemById(1)->Name, "On");
    EXPECT_EQ(list.ItemById(2)->Name, "");
    EXPECT_EQ(SavedBytes(list), Bytes({0x02, 0x01, 0x01, 0x02, 'O', 'n', 0x00, 0x02, 0x00}));
    EXPECT_THROW(list.ItemById(3), Exception);
    EXPECT_THROW(list.ItemById(0), Exception);
}
