/*
 * Checks how records, Id-ordered lists and byte tables turn into length-framed chunks and back.
 * TProbe, TLeaf and TOwner describe their fields once in DescribeField, and the tests drive both
 * saving and loading through that description. A load begins with Clear, so what Clear sets must
 * equal the defaults given in DescribeField, or a field left out on saving would come back
 * changed. Expected bytes are spelled out by hand, so a change of format shows even where writer
 * and reader still agree with each other.
 */
#include "data/Catalog.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/ChunkBytes.h"

namespace {

// A small record of each field kind, with start values equal to its chunk defaults.
class TProbe : public TCatalogBaseItem {
  public:
    // Value, Flag and Ratio have no initialisers, so this call gives them their first values. The
    // base constructor could not do it, because a virtual call made there does not reach this
    // override.
    TProbe() { Clear(); }
    void Clear() override {
        Value = 7;
        Flag = true;
        Ratio = 1.5;
        Text.clear();
        Note.clear();
    }
    // The second argument of a setter is the value at which the chunk is left out, and it has to
    // match Clear. With SetString the flag plays that part: true leaves an empty string out, false
    // writes it even when empty, as a chunk of length 0.
    void DescribeField(int32_t id, TCatalogVarData& v, bool) override {
        switch (id) {
            case 1:
                v.SetInteger(&Value, 7);
                break;
            case 2:
                v.SetBoolean(&Flag, true);
                break;
            case 3:
                v.SetReal(&Ratio, 1.5);
                break;
            case 4:
                v.SetString(&Text, true);
                break;
            case 5:
                v.SetString(&Note, false);
                break;
        }
    }
    int32_t Value;
    bool Flag;
    double Ratio;
    AnsiString Text, Note;
};

class TLeaf : public TCatalogItem {
  public:
    explicit TLeaf(int32_t id) : TCatalogItem(id) { Clear(); }
    // Id is left alone here, because a list entry keeps its Id when it is cleared and loaded
    // again.
    void Clear() override {
        Name.clear();
        Value = 0;
    }
    void DescribeField(int32_t id, TCatalogVarData& v, bool) override {
        if (id == 1) v.SetString(&Name, true);
        if (id == 2) v.SetInteger(&Value, 0);
    }
    int32_t Value;
};

class TLeafList : public TCatalogOf<TLeaf> {
  public:
    // The Id that was asked for fills the %d, so a failed lookup of 4 raises "Leaf 4 is missing".
    TLeaf* ItemById(int32_t id) const { return RequireById(id, "Leaf %d is missing"); }
    TLeaf* ItemAt(int index) const { return RequireAt(index, "No leaf at %d"); }
};

// Owns one of each composite kind.
class TOwner : public TCatalogBaseItem {
  public:
    // The 3 is what the table reads outside its stored bytes, and also what Resize fills with when
    // no fill is given.
    TOwner() : Table(3) { Clear(); }
    // The composites must be cleared as well: a chunk absent from the input never reaches its
    // field, which would otherwise keep the content of an earlier load.
    void Clear() override {
        Kind = 0;
        Label.clear();
        Number = 0;
        Sub.Clear();
        Leaves.Clear();
        Table.Clear();
    }
    void DescribeField(int32_t id, TCatalogVarData& v, bool) override {
        switch (id) {
            case 1:
                v.SetFixed(&Kind, 1);
                break;
            case 2:
                v.SetRecord(&Sub);
                break;
            case 3:
                v.SetList(&Leaves);
                break;
            case 4:
                v.SetString(&Label, true);
                break;
            case 5:
                v.SetInteger(&Number, 0);
                break;
            // One table takes two chunks, the count under 10 and the bytes under 11. The two can
            // disagree in a file, so the table has to cope with either being the longer.
            case 10:
                Table.DescribeCount(v);
                break;
            case 11:
                Table.DescribeBytes(v);
                break;
        }
    }
    uint8_t Kind;
    AnsiString Label;
    int32_t Number;
    TProbe Sub;
    TLeafList Leaves;
    TCatalogByteTable Table;
};

// Builds a list as its count followed by the entries, each an Id, chunk 2 holding ten times the
// Id, and a terminator: {4} gives 01 04 02 01 28 00. Ids must stay between 1 and 12, since id * 10
// has to fit the seven bits of a one-byte integer.
TByteVec LeafListBytes(std::initializer_list<int> ids) {
    TByteVec v = Bytes({static_cast<int>(ids.size())});
    for (int id : ids) v = Concat({v, Bytes({id, 0x02, 0x01, id * 10, 0x00})});
    return v;
}

// Walks by position rather than by Id, so the result shows the stored order as well as which Ids
// exist.
std::vector<int32_t> Ids(const TCatalog& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Items(i)->Id);
    return ids;
}

}  // namespace

TEST(CatalogRecord, FieldsAtTheirDefaultsWriteOnlyTheTerminator) {
    TProbe p;
    EXPECT_EQ(SavedBytes(p), Bytes({0x05, 0x00, 0x00}));  // only the always-written string
    p.Note = "x";
    p.Value = -1;
    p.Flag = false;
    p.Ratio = 0.25;
    p.Text = "ab";
    // Integers go out in groups of seven bits, highest first, with the top bit set on all but the
    // last byte, so -1 needs five bytes. The real is eight bytes, lowest first: 0.25 ends in D0
    // 3F.
    EXPECT_EQ(SavedBytes(p),
              Concat({Bytes({0x01, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}), Bytes({0x02, 0x01, 0x00}),
                      Bytes({0x03, 0x08, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F}),
                      Bytes({0x04, 0x02, 'a', 'b'}), Bytes({0x05, 0x01, 'x', 0x00})}));
}

TEST(CatalogRecord, NaNCountsAsItsDefault) {
    TProbe p;
    // NaN compares unequal to everything, itself included, so a plain comparison with 1.5 would
    // write the chunk.
    p.Ratio = std::nan("");
    EXPECT_EQ(SavedBytes(p), Bytes({0x05, 0x00, 0x00}));
}

TEST(CatalogRecord, CompositeFieldsAreAlwaysWrittenFramedByTheirLength) {
    TOwner o;
    EXPECT_EQ(SavedBytes(o), Bytes({0x01, 0x01, 0x00,              // fixed byte
                                    0x02, 0x03, 0x05, 0x00, 0x00,  // sub-record
                                    0x03, 0x01, 0x00,              // empty sub-list
                                    0x0B, 0x00,                    // empty block; count left out
                                    0x00}));
    // The list chunk becomes six bytes: count 1, Id 2, chunk 2 of length 1 holding 5, terminator.
    // Resize(2) fills the table with its default 3 and Set replaces the second byte, which gives
    // 03 09.
    o.Leaves.GetOrCreateItem(2)->Value = 5;
    o.Table.Resize(2);
    o.Table.Set(2, 9);
    TByteVec bytes = SavedBytes(o);
    EXPECT_EQ(bytes,
              Bytes({0x01, 0x01, 0x00, 0x02, 0x03, 0x05, 0x00, 0x00, 0x03, 0x06, 0x01, 0x02,
                     0x02, 0x01, 0x05, 0x00, 0x0A, 0x01, 0x02, 0x0B, 0x02, 0x03, 0x09, 0x00}));
    // Saving the loaded copy again covers every field at once; the single lookups after it show
    // that the values are also readable.
    TOwner back;
    LoadBytes(back, bytes);
    EXPECT_EQ(SavedBytes(back), bytes);
    EXPECT_EQ(back.Leaves.ItemById(2)->Value, 5);
    EXPECT_EQ(back.Table.Get(1), 3);
    EXPECT_EQ(back.Table.Get(2), 9);
}

TEST(CatalogRecord, ReaderSkipsWhatItDoesNotKnowAndLaterChunksWin) {
    TProbe p;
    // Multi-byte numbers here are 0x81 0x00, which is 1 * 128 + 0 = 128, and 0x87 0x68, which is 7
    // * 128 + 104 = 1000. The two-byte boolean would turn Flag false if it were read, so Flag
    // staying true shows that it was passed over.
    LoadBytes(p, Bytes({0x01, 0x01, 0x03,        // Value 3
                        0x63, 0x02, 0xAA, 0xBB,  // unknown id 99
                        0x02, 0x02, 0x00, 0x00,  // boolean of the wrong length
                        0x04, 0x01, 'q',         //
                        0x01, 0x02, 0x81, 0x00,  // Value again: 128
                        0x87, 0x68, 0x01, 0x7F,  // id 1000 is read, not known
                        0x00}));
    EXPECT_EQ(p.Value, 128);
    EXPECT_TRUE(p.Flag);
    EXPECT_EQ(p.Text, "q");

    // Loading starts from Clear: nothing of the earlier content survives.
    LoadBytes(p, Bytes({0x00}));
    EXPECT_EQ(p.Value, 7);
    EXPECT_EQ(p.Text, "");
}

TEST(CatalogRecord, SubObjectsCannotShiftTheChunksAfterThem) {
    // The list uses six of the nine bytes its chunk declares. The reader must go on from the
    // declared end, not from where the list stopped, or the first 0xEE would be taken for a chunk
    // id.
    TOwner o;
    // The sub-list chunk is longer than its list; the fixed byte after it is still found.
    LoadBytes(o, Concat({Bytes({0x03, 0x09}), LeafListBytes({4}), Bytes({0xEE, 0xEE, 0xEE}),
                         Bytes({0x01, 0x01, 0x2A, 0x00})}));
    EXPECT_EQ(Ids(o.Leaves), std::vector<int32_t>{4});
    EXPECT_EQ(o.Leaves.ItemById(4)->Value, 40);
    EXPECT_EQ(o.Kind, 0x2A);
}

TEST(CatalogRecord, AssignCopiesWhatTheSourceWrites) {
    TOwner a;
    a.Kind = 2;
    a.Sub.Value = 99;
    a.Leaves.AddItem()->Name = "one";
    TOwner b;
    // The target starts with more leaves than the source, so a count of 1 afterwards shows that
    // Assign replaces the list instead of merging into it.
    b.Leaves.AddItem();
    b.Leaves.AddItem();
    b.Assign(a);
    EXPECT_EQ(b.Kind, 2);
    EXPECT_EQ(b.Sub.Value, 99);
    ASSERT_EQ(b.Leaves.Count(), 1);
    EXPECT_EQ(b.Leaves.Items(0)->Name, "one");
    b.Leaves.Items(0)->Name = "changed";
    EXPECT_EQ(a.Leaves.Items(0)->Name, "one");
}

TEST(CatalogList, LoadsInIdOrderAndRepeatedIdsReadIntoOneEntry) {
    TLeafList list;
    LoadBytes(list, LeafListBytes({3, 1, 2}));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(list.FindItem(2)->Value, 20);

    // A repeated Id loads again from Clear, so the later entry wins whole.
    LoadBytes(list, Concat({Bytes({3}), Bytes({5, 0x01, 0x01, 'a', 0x02, 0x01, 0x09, 0x00}),
                            Bytes({2, 0x00}), Bytes({5, 0x02, 0x01, 0x03, 0x00})}));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(list.FindItem(5)->Name, "");
    EXPECT_EQ(list.FindItem(5)->Value, 3);

    // The count written is that of the merged list, 2, and not the 3 that was read.
    TMemoryStream out;
    list.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), Bytes({2, 2, 0x00, 5, 0x02, 0x01, 0x03, 0x00}));
}

TEST(CatalogList, LookupsAndEditsKeepIdOrder) {
    TLeafList list;
    for (int id : {1, 2, 7}) list.GetOrCreateItem(id);
    EXPECT_EQ(list.FindItem(7)->Id, 7);
    EXPECT_EQ(list.FindItem(8), nullptr);
    EXPECT_EQ(list.FindItem(0), nullptr);
    EXPECT_EQ(list.FindItem(-3), nullptr);

    // The new entry goes into the gap between 2 and 7, and asking again returns the same object.
    // AddItem then takes the last Id plus one, 8, and does not fill gaps.
    TLeaf* five = list.GetOrCreateItem(5);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 2, 5, 7}));
    EXPECT_EQ(list.GetOrCreateItem(5), five);
    EXPECT_EQ(list.AddItem()->Id, 8);
    // Zero and negative Ids are valid keys and sort before 1; the lookups above returned null
    // because the entries did not exist yet.
    list.GetOrCreateItem(-3);
    list.GetOrCreateItem(0);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{-3, 0, 1, 2, 5, 7, 8}));
    EXPECT_EQ(list.FindItem(-3)->Id, -3);

    TLeafList dense;
    for (int i = 0; i < 4; ++i) dense.AddItem()->Value = i + 1;
    // The argument is an Id, not a position. The entries above it move down by one, so Ids stay
    // without gaps; an Id that is not there changes nothing.
    dense.DeleteItem(2);
    EXPECT_EQ(Ids(dense), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(dense.FindItem(2)->Value, 3);  // the former 3, renumbered
    dense.DeleteItem(9);
    EXPECT_EQ(dense.Count(), 3);

    // The position just past the end gives null while a negative one raises, so a loop may stop on
    // null but must not run below zero.
    EXPECT_EQ(dense.Items(3), nullptr);
    EXPECT_THROW(dense.Items(-1), EListError);
    EXPECT_EQ(TLeafList().AddItem()->Id, 1);
}

TEST(CatalogList, RaisingLookupsUseTheListsMessage) {
    TLeafList list;
    list.AddItem();
    EXPECT_EQ(list.ItemById(1)->Id, 1);
    EXPECT_EQ(list.ItemAt(0)->Id, 1);
    try {
        list.ItemById(4);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Leaf 4 is missing");
    }
    EXPECT_THROW(list.ItemAt(1), Exception);
    EXPECT_THROW(list.ItemAt(-1), EListError);
}

TEST(CatalogList, AssignDeepCopies) {
    TLeafList a, b;
    // The Ids have gaps on purpose: the copy must keep 4 and 9 rather than number its entries from
    // 1.
    a.GetOrCreateItem(4)->Value = 1;
    a.GetOrCreateItem(9)->Name = "n";
    b.AddItem();
    b.Assign(a);
    EXPECT_EQ(Ids(b), (std::vector<int32_t>{4, 9}));
    b.FindItem(4)->Value = 2;
    EXPECT_EQ(a.FindItem(4)->Value, 1);
    EXPECT_EQ(b.FindItem(9)->Name, "n");
}

TEST(CatalogByteTable, OutsideTheStoredRangeReadsTheDefault) {
    // Ids run from 1 to Count, and Id n is kept in Bytes[n - 1]. The fill 0 passed to Resize
    // differs from the default 2, which tells stored bytes from defaults in the checks below.
    TCatalogByteTable t(2);
    EXPECT_EQ(t.Get(1), 2);
    t.Resize(3, 0);
    t.Set(3, 4);
    t.Set(4, 4);  // ignored
    t.Set(0, 4);  // ignored
    EXPECT_EQ(t.Bytes, Bytes({0, 0, 4}));
    EXPECT_EQ(t.Get(0), 2);
    EXPECT_EQ(t.Get(3), 4);
    EXPECT_EQ(t.Get(4), 2);
    t.Resize(5);
    EXPECT_EQ(t.Bytes, Bytes({0, 0, 4, 2, 2}));
    t.Resize(-1);
    EXPECT_EQ(t.Count, 0);

    // Count and block chunks that disagree: only bytes both cover are used.
    TOwner o;
    // Count 4 with a block of two bytes: Id 2 reads its stored 8, while Id 3 lies within the count
    // but has no byte and reads the default 3.
    LoadBytes(o, Bytes({0x0A, 0x01, 0x04, 0x0B, 0x02, 0x07, 0x08, 0x00}));
    EXPECT_EQ(o.Table.Get(2), 8);
    EXPECT_EQ(o.Table.Get(3), 3);
    LoadBytes(o, Bytes({0x0A, 0x01, 0x01, 0x0B, 0x02, 0x07, 0x08, 0x00}));
    EXPECT_EQ(o.Table.Get(2), 3);
    // Writing takes at most the count's bytes, and never more than the block holds.
    LoadBytes(o, Bytes({0x0A, 0x01, 0x03, 0x0B, 0x01, 0x07, 0x00}));
    EXPECT_EQ(SavedBytes(o), Bytes({0x01, 0x01, 0x00, 0x02, 0x03, 0x05, 0x00, 0x00, 0x03, 0x01,
                                    0x00, 0x0A, 0x01, 0x03, 0x0B, 0x01, 0x07, 0x00}));
    LoadBytes(o, Bytes({0x0A, 0x01, 0x01, 0x0B, 0x02, 0x07, 0x08, 0x00}));
    EXPECT_EQ(SavedBytes(o), Bytes({0x01, 0x01, 0x00, 0x02, 0x03, 0x05, 0x00, 0x00, 0x03, 0x01,
                                    0x00, 0x0A, 0x01, 0x01, 0x0B, 0x01, 0x07, 0x00}));
}

TEST(CatalogByteTable, GrowingGivesEveryIdAboveTheOldCountTheFill) {
    struct TCase {
        const char* What;
        TByteVec Record;  // count chunk 10, block chunk 11 of TOwner's table (default 3)
        int32_t NewCount;
        TByteVec Bytes;
    };
    // Resize has to cut the block to the old count before it fills. In the first case the count is
    // 1, so 08 and 09 are dropped and Ids 2 and 3 get 3. In the second the count falls from 4 to
    // 3, yet the one-byte block still has to grow.
    const TCase cases[] = {
        // The block stored bytes beyond its count: they are not the table's.
        {"block longer than the count",
         Bytes({0x0A, 0x01, 0x01, 0x0B, 0x03, 0x07, 0x08, 0x09, 0x00}), 3,
         Bytes({0x07, 0x03, 0x03})},
        {"block shorter than the count", Bytes({0x0A, 0x01, 0x04, 0x0B, 0x01, 0x07, 0x00}), 3,
         Bytes({0x07, 0x03, 0x03})},
        {"shrinking keeps the first bytes",
         Bytes({0x0A, 0x01, 0x03, 0x0B, 0x03, 0x07, 0x08, 0x09, 0x00}), 2, Bytes({0x07, 0x08})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TOwner o;
        LoadBytes(o, c.Record);
        o.Table.Resize(c.NewCount);
        EXPECT_EQ(o.Table.Count, c.NewCount);
        EXPECT_EQ(o.Table.Bytes, c.Bytes);
        for (int32_t id = 1; id <= c.NewCount; ++id) EXPECT_EQ(o.Table.Get(id), c.Bytes[id - 1]);
    }
}

TEST(CatalogMalformed, DamagedInputRaisesTheReadError) {
    struct TCase {
        const char* What;
        TByteVec Bytes;
        bool AsList;
    };
    // Damage inside a chunk counts even where the stream goes on: in "integer running past its
    // chunk" the length is 1 but 0x81 asks for another byte, and the 0x00 that follows belongs to
    // the parent.
    const TCase cases[] = {
        {"empty record", Bytes({}), false},
        {"no terminator", Bytes({0x01, 0x01, 0x05}), false},
        {"cut inside a length", Bytes({0x01, 0x81}), false},
        {"negative chunk length", Bytes({0x63, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}), false},
        {"chunk length past the end", Bytes({0x63, 0x10, 0x00}), false},
        {"string past the end", Bytes({0x04, 0x05, 'a', 0x00}), false},
        {"integer cut off", Bytes({0x05, 0x02, 0x81}), false},
        {"integer running past its chunk", Bytes({0x05, 0x01, 0x81, 0x00, 0x00}), false},
        {"sub-record reading past its chunk", Bytes({0x02, 0x02, 0x01, 0x01, 0x05, 0x00}), false},
        {"sub-list count past its chunk", Bytes({0x03, 0x01, 0x05, 0x00}), false},
        {"block past the end", Bytes({0x0B, 0x81, 0x00, 0x00}), false},
        {"list count past the end", Bytes({0x05, 0x01, 0x00}), true},
        {"negative list count", Bytes({0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}), true},
        {"list cut inside an entry", Bytes({0x02, 0x01, 0x00, 0x02}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.AsList) {
            TLeafList list;
            // Without an entry to begin with, the count of 0 after the failed load would prove
            // nothing.
            list.AddItem();
            EXPECT_THROW(LoadBytes(list, c.Bytes), EReadError);
            EXPECT_EQ(list.Count(), 0);  // a failed list load leaves it empty
        } else {
            TOwner o;
            EXPECT_THROW(LoadBytes(o, c.Bytes), EReadError);
        }
    }
}
