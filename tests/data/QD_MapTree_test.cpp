/*
 * Checks how the map tree and its parts turn into bytes and back. Nodes, encounter entries and
 * start positions are tested as single records through the chunk helpers. Whole trees go through
 * TreeBytes and LoadTreeBytes, in the file order of header, node list, node order, tree value and
 * start position. The node order holds pointers to the tree's own nodes, so reloading, deleting
 * and assigning must each keep it in step with them.
 */
#include "data/QD_MapTree.h"

#include <gtest/gtest.h>

#include "support/RecordChunks.h"

namespace {

TByteVec TreeBytes(TQorMapTree& tree) {
    TMemoryStream m;
    tree.SaveTree(m);
    return m.Bytes();
}

void LoadTreeBytes(TQorMapTree& tree, const TByteVec& bytes) {
    TBytesStream s(bytes.data(), bytes.size());
    tree.LoadTree(s);
}

// The listed chunks are written even when they hold start values. The encounter step count, chunk
// 44, is left out at its start value of 25, so a reader can't learn that value from the bytes.
TEST(QD_MapTree, NodeWithDefaultsWritesOnlyAlwaysWrittenChunks) {
    TQorMapTreeItem node(1);
    EXPECT_EQ(WrittenChunkIds(SavedBytes(node)),
              (std::vector<int32_t>{4, 11, 12, 21, 31, 32, 33, 41, 51}));
    TQorMapTreeItem back(1);
    // A value other than the start value is put in first. It shows that loading resets the node
    // before reading: without that reset the 3 would survive, since the saved record has no chunk
    // 44.
    back.EncounterSteps = 3;
    LoadBytes(back, SavedBytes(node));
    EXPECT_EQ(back.EncounterSteps, 25);
    EXPECT_EQ(back.Music.FileName, "(OFF)");
}

TEST(QD_MapTree, NodeChunks) {
    // Four signed 32-bit numbers, low byte first: 1, 2, -1 (four 0xFF bytes) and 4 + 1 * 256 =
    // 260.
    TByteVec rect = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 1, 0, 0});
    // A list is its count, then an id and a record for each entry. Entry 2 has an empty record, so
    // its troop keeps the start value 1.
    TByteVec encounters = Concat(
        {BerBytes(2), BerBytes(1), RecordBytes({IntChunk(1, 7)}), BerBytes(2), RecordBytes({})});
    TQorMapTreeItem node(5);
    // The modes are given as single raw bytes, while the numbers are BER integers. Chunk 12 holds
    // a whole record of its own, whose chunk 1 is the music file name.
    LoadBytes(
        node,
        RecordBytes({TextChunk(1, "Town"), IntChunk(2, 3), IntChunk(3, 9), RawChunk(4, Bytes({2})),
                     IntChunk(5, 10), IntChunk(6, 11), BoolChunk(7, true), RawChunk(11, Bytes({2})),
                     RawChunk(12, RecordBytes({TextChunk(1, "Town1")})), RawChunk(21, Bytes({2})),
                     TextChunk(22, "Grass"), RawChunk(31, Bytes({1})), RawChunk(32, Bytes({2})),
                     RawChunk(33, Bytes({1})), RawChunk(41, encounters), IntChunk(44, 40),
                     RawChunk(51, rect)}));
    EXPECT_EQ(node.Name, "Town");
    EXPECT_EQ(node.ParentId, 3);
    EXPECT_EQ(node.NodeValue3, 9);
    EXPECT_TRUE(node.IsArea());
    EXPECT_EQ(node.NodeValue5, 10);
    EXPECT_EQ(node.NodeValue6, 11);
    EXPECT_TRUE(node.NodeFlag7);
    EXPECT_EQ(node.MusicMode, mmPlay);
    EXPECT_EQ(node.Music.FileName, "Town1");
    EXPECT_EQ(node.BattleBackgroundMode, bmOwn);
    EXPECT_EQ(node.BattleBackground, "Grass");
    EXPECT_EQ(node.TeleportMode, mpAllowed);
    EXPECT_EQ(node.EscapeMode, mpForbidden);
    EXPECT_EQ(node.SaveMode, mpAllowed);
    ASSERT_EQ(node.Encounters.Count(), 2);
    EXPECT_EQ(node.Encounters.Items(0)->TroopId, 7);
    EXPECT_EQ(node.Encounters.Items(1)->TroopId, 1);  // troop 0 was left out
    EXPECT_EQ(node.EncounterSteps, 40);
    EXPECT_EQ(node.AreaRect[0], 1);
    EXPECT_EQ(node.AreaRect[1], 2);
    EXPECT_EQ(node.AreaRect[2], -1);
    EXPECT_EQ(node.AreaRect[3], 260);
}

// Clear resets a node's settings but leaves its name, parent and area rectangle alone. Code that
// reuses a node for something else has to set those three itself.
TEST(QD_MapTree, ClearKeepsNameLinksAndArea) {
    TQorMapTreeItem node(2);
    node.Name = "Cave";
    node.ParentId = 1;
    node.AreaRect[2] = 5;
    node.SaveMode = mpForbidden;
    node.Encounters.AddItem();
    node.Clear();
    EXPECT_EQ(node.Name, "Cave");
    EXPECT_EQ(node.ParentId, 1);
    EXPECT_EQ(node.AreaRect[2], 5);
    EXPECT_EQ(node.SaveMode, mpParent);
    EXPECT_EQ(node.Encounters.Count(), 0);
}

TEST(QD_MapTree, StartPositionChunks) {
    TQorMapStartPosition p;
    // Ids 4, 10 and 41 belong to none of the twelve fields. They carry 99 so that a reader which
    // failed to skip them would show up as a wrong value.
    LoadBytes(p,
              RecordBytes({IntChunk(1, 1), IntChunk(2, 2), IntChunk(3, 3), IntChunk(11, 11),
                           IntChunk(12, 12), IntChunk(13, 13), IntChunk(21, 21), IntChunk(22, 22),
                           IntChunk(23, 23), IntChunk(31, 31), IntChunk(32, 32), IntChunk(33, 33),
                           IntChunk(4, 99), IntChunk(10, 99), IntChunk(41, 99)}));
    const int32_t got[] = {p.PartyMapId, p.PartyX,       p.PartyY,    p.BoatMapId,
                           p.BoatX,      p.BoatY,        p.ShipMapId, p.ShipX,
                           p.ShipY,      p.AirshipMapId, p.AirshipX,  p.AirshipY};
    const int32_t want[] = {1, 2, 3, 11, 12, 13, 21, 22, 23, 31, 32, 33};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], want[i]) << i;
    p.Clear();
    // With the fields back at their start values no chunk is written, which leaves just the zero
    // that ends the record.
    EXPECT_EQ(SavedBytes(p), Bytes({0}));
}

// Fills the caller's tree and returns it, so that the call can stand inside an expression. The
// order 3, 1 differs from the id order, so a reader that rebuilt the order from the ids would be
// caught.
TQorMapTree& SampleTree(TQorMapTree& tree) {
    tree.GetOrCreateItem(1)->Name = "World";
    TQorMapTreeItem* town = tree.GetOrCreateItem(3);
    town->Name = "Town";
    town->ParentId = 1;
    tree.TreeOrder = {tree.FindItem(3), tree.FindItem(1)};
    tree.TreeValue = -4;
    tree.StartPosition.PartyMapId = 3;
    tree.StartPosition.PartyX = 7;
    return tree;
}

TEST(QD_MapTree, FileRoundTripAndLookups) {
    TQorMapTree written;
    TByteVec bytes = TreeBytes(SampleTree(written));
    ASSERT_GE(bytes.size(), 11u);
    // The header is a length byte, 10, followed by the ten characters of the name.
    EXPECT_EQ(TByteVec(bytes.begin(), bytes.begin() + 11), TextBytes("\x0AQorMapTree"));

    TQorMapTree tree;
    LoadTreeBytes(tree, bytes);
    ASSERT_EQ(tree.Count(), 2);
    EXPECT_EQ(tree.ItemById(3)->Name, "Town");
    EXPECT_EQ(tree.ItemAt(0)->Name, "World");
    ASSERT_EQ(tree.TreeOrder.size(), 2u);
    EXPECT_EQ(tree.TreeOrder[0], tree.ItemById(3));
    EXPECT_EQ(tree.TreeOrder[1], tree.ItemById(1));
    EXPECT_EQ(tree.TreeValue, -4);
    EXPECT_EQ(tree.StartPosition.PartyMapId, 3);
    EXPECT_EQ(tree.StartPosition.PartyX, 7);
    // ItemById takes an id and ItemAt a position from 0. With ids 1 and 3, id 2 is a gap and
    // position 2 is just past the end.
    EXPECT_THROW(tree.ItemById(2), Exception);
    EXPECT_THROW(tree.ItemAt(2), Exception);
    EXPECT_THROW(tree.ItemAt(-1), EListError);

    // Reading again replaces everything that was there.
    TQorMapTree small;
    small.GetOrCreateItem(9);
    LoadTreeBytes(tree, TreeBytes(small));
    EXPECT_EQ(tree.Count(), 1);
    EXPECT_TRUE(tree.TreeOrder.empty());
    EXPECT_EQ(tree.TreeValue, 0);
    EXPECT_EQ(tree.StartPosition.PartyMapId, 0);
}

TEST(QD_MapTree, OrderNeverOutlivesItsNodes) {
    TQorMapTree tree;
    SampleTree(tree);  // nodes 1 and 3, order 3, 1
    tree.GetOrCreateItem(5)->Name = "Cave";
    tree.TreeOrder.push_back(tree.FindItem(5));
    // Deleting node 3 closes the gap in the ids, and its entry leaves the order. The order 3, 1, 5
    // becomes 1, 4, where 4 is the same "Cave" node under its new id.
    tree.DeleteItem(3);  // 5 becomes 4
    ASSERT_EQ(tree.TreeOrder.size(), 2u);
    EXPECT_EQ(tree.TreeOrder[0]->Id, 1);
    EXPECT_EQ(tree.TreeOrder[1]->Id, 4);
    EXPECT_EQ(tree.TreeOrder[1]->Name, "Cave");
    tree.DeleteItem(9);  // absent: nothing changes
    EXPECT_EQ(tree.TreeOrder.size(), 2u);

    TQorMapTree other;
    SampleTree(other);
    tree.Assign(other);  // the old nodes are gone, and so is the order naming them
    EXPECT_TRUE(tree.TreeOrder.empty());
    EXPECT_EQ(tree.ItemById(3)->Name, "Town");
}

// Troop 0 is the value whose chunk is dropped, although a new entry starts at troop 1. A saved 0
// therefore reads back as 1, while a 1 is written out in full.
TEST(QD_MapTree, EncounterOfTroopZeroIsWrittenWithoutItsChunk) {
    struct TCase {
        int32_t Troop;
        TByteVec Written;
    };
    for (TCase c : {TCase{0, Bytes({0})}, TCase{1, Concat({IntChunk(1, 1), Bytes({0})})}}) {
        TQorEncountItem entry(1);
        EXPECT_EQ(entry.TroopId, 1);
        entry.TroopId = c.Troop;
        EXPECT_EQ(SavedBytes(entry), c.Written) << c.Troop;
        TQorEncountItem back(1);
        LoadBytes(back, SavedBytes(entry));
        EXPECT_EQ(back.TroopId, 1);
    }
}

TEST(QD_MapTree, DamagedFilesAreRefused) {
    TQorMapTree written;
    TByteVec good = TreeBytes(SampleTree(written));

    TByteVec lowerCase = good;
    // Index 0 is the length byte, so index 1 is the "Q".
    lowerCase[1] = 'q';

    struct TCase {
        const char* What;
        TByteVec Bytes;
    };
    std::vector<TCase> cases = {
        {"empty", {}},
        {"header case", lowerCase},
        {"other header", Concat({BerBytes(11), TextBytes("QorDataBase")})},
        {"header only", TextBytes("\x0AQorMapTree")},
        {"cut in the start position", TByteVec(good.begin(), good.end() - 1)},
        {"order count beyond the file",
         Concat({TextBytes("\x0AQorMapTree"), BerBytes(0), BerBytes(1000000)})},
        {"node count beyond the file", Concat({TextBytes("\x0AQorMapTree"), BerBytes(999999)})},
    };
    for (auto& c : cases) {
        TQorMapTree tree;
        EXPECT_THROW(LoadTreeBytes(tree, c.Bytes), EReadError) << c.What;
    }

    // An order entry naming a node that does not exist.
    TQorMapTree bad;
    // The stream is put together by hand because the tree's own order can't name a missing node.
    // After the header and the node list come an order count of 1, the entry 9, a tree value of 0
    // and the zero that ends an empty start position.
    bad.GetOrCreateItem(1);
    TMemoryStream m;
    WriteBerString(m, "QorMapTree");
    bad.SaveToStream(m);
    WriteBerInt(m, 1);
    WriteBerInt(m, 9);
    WriteBerInt(m, 0);
    WriteBerInt(m, 0);
    TQorMapTree tree;
    try {
        LoadTreeBytes(tree, m.Bytes());
        FAIL() << "loaded";
    } catch (const EReadError&) {
        // This handler has to come before the one for Exception, which would also take a read
        // error. The bytes are well formed here, so the failure must come from the lookup of the
        // node.
        FAIL() << "wrong error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Map 9 not found");
    }
}

}  // namespace
