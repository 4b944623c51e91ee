/*
 * Checks the map record, its two tile layers and the loading and saving of numbered map files.
 * Record tests feed hand-made chunks to a map and compare the layers, whose size must follow the
 * map's width and height whatever the chunks hold. Layer tests cover resizing, filling and the
 * wrapping of coordinates on looping maps. The file tests use a temporary game folder and a
 * database, because LoadMap also looks up the map's chip set and fails when it is missing.
 */
#include "data/QD_Map.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "data/DataBaseObj.h"
#include "engine/RuntimeData.h"
#include "gamewriter/GameWriter.h"
#include "support/RecordChunks.h"
#include "support/ScopedGlobals.h"
#include "support/TempFolderFixture.h"

namespace {

using R = TQorMap;

// Clear is needed after construction: a new map has layers of width 0, and Clear gives them the
// start size of 20 by 15 and their fill tiles.
std::unique_ptr<R> NewMap() {
    auto m = std::make_unique<R>(1);
    m->Clear();
    return m;
}

TByteVec MapRecord(std::initializer_list<TByteVec> chunks) {
    return RecordBytes(chunks);
}

TEST(QD_Map, FileNames) {
    EXPECT_EQ(MapFileName(1), "Map0001.qmu");
    EXPECT_EQ(MapFileName(7), "Map0007.qmu");
    EXPECT_EQ(MapFileName(12345), "Map12345.qmu");
}

TEST(QD_Map, ChunkTableAndStartValues) {
    // Each row gives a chunk id, the field it fills, the field's start value and a name. LoopType
    // stands in a list of its own; its chunk 11 is written even at 0, as the check of the written
    // ids below shows.
    ExpectChunkTable<R>(NewMap,
                        {
                            {1, &R::ChipSetId, 1, "ChipSetId"},
                            {36, &R::PanoramaSpeedX, 0, "PanoramaSpeedX"},
                            {38, &R::PanoramaSpeedY, 0, "PanoramaSpeedY"},
                            {91, &R::SaveCounter, 0, "SaveCounter"},
                        },
                        {
                            {31, &R::UsePanorama, false, "UsePanorama"},
                            {33, &R::PanoramaLoopX, false, "PanoramaLoopX"},
                            {34, &R::PanoramaLoopY, false, "PanoramaLoopY"},
                            {35, &R::PanoramaAutoScrollX, false, "PanoramaAutoScrollX"},
                            {37, &R::PanoramaAutoScrollY, false, "PanoramaAutoScrollY"},
                        },
                        {{11, &R::LoopType, 0, "LoopType"}});
    R map(1);
    map.Clear();
    EXPECT_EQ(WrittenChunkIds(SavedBytes(map)), (std::vector<int32_t>{11, 71, 72, 81}));
    // A record without size or tile chunks still gives full layers. Position (19, 14) is the last
    // tile of a 20 by 15 layer, so the fill is checked up to its far corner.
    LoadBytes(map, MapRecord({TextChunk(32, "Sky")}));
    EXPECT_EQ(map.PanoramaName, "Sky");
    EXPECT_EQ(map.Width, 20);
    EXPECT_EQ(map.Height, 15);
    EXPECT_EQ(map.LowerLayer.Width, 20);
    EXPECT_EQ(map.UpperLayer.Height, 15);
    EXPECT_EQ(map.LowerLayer.GetTile(19, 14), 0);
    EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10000);
    EXPECT_FALSE(map.LowerLayer.LoopX);
}

TEST(QD_Map, CreatedMapHasEmptyLayersUntilCleared) {
    R map(4);
    EXPECT_EQ(map.Id, 4);
    EXPECT_EQ(map.LowerLayer.Width, 0);
    // An empty layer has no tile at (0, 0), and GetTile answers -1 for a position outside the
    // layer.
    EXPECT_EQ(map.LowerLayer.GetTile(0, 0), -1);
    EXPECT_EQ(map.UpperLayer.FillTile, 10000);
}

TEST(QD_Map, TileRowsAreLittleEndian) {
    R map(1);
    // Three columns by two rows at two bytes a tile make 12 bytes, stored row by row. The bytes
    // 0x34, 0x12 give 0x1234, and 0x10, 0x27 give 0x2710, which is 10000. Tiles are unsigned, so
    // two 0xFF bytes read as 65535 and can't be mistaken for the -1 of GetTile.
    LoadBytes(map,
              MapRecord({IntChunk(2, 3), IntChunk(3, 2),
                         RawChunk(71, Bytes({1, 0, 2, 0, 0x34, 0x12, 0xFF, 0xFF, 0, 1, 5, 0})),
                         RawChunk(72, Bytes({0x10, 0x27, 0x11, 0x27, 0, 0, 0, 0, 0, 0, 0, 0}))}));
    EXPECT_EQ(map.LowerLayer.GetTile(0, 0), 1);
    EXPECT_EQ(map.LowerLayer.GetTile(2, 0), 0x1234);
    EXPECT_EQ(map.LowerLayer.GetTile(0, 1), 65535);
    EXPECT_EQ(map.LowerLayer.GetTile(1, 1), 256);
    EXPECT_EQ(map.LowerLayer.GetTile(2, 1), 5);
    EXPECT_EQ(map.UpperLayer.GetTile(0, 0), 10000);
    EXPECT_EQ(map.UpperLayer.GetTile(1, 0), 10001);
    // Written back the same way.
    TByteVec again = SavedBytes(map);
    R copy(1);
    LoadBytes(copy, again);
    EXPECT_EQ(copy.LowerLayer.Tiles, map.LowerLayer.Tiles);
}

TEST(QD_Map, TileChunkOfAnotherLengthKeepsTheFillTiles) {
    R map(1);
    // A 30 by 20 layer needs 1200 bytes. The lower chunk has 600, enough for the start size of 20
    // by 15, and the upper one has 1202. Neither is used in part: the whole layer keeps its fill
    // tile.
    LoadBytes(map, MapRecord({IntChunk(2, 30), IntChunk(3, 20), RawChunk(71, TByteVec(600, 7)),
                              RawChunk(72, TByteVec(30 * 20 * 2 + 2, 7))}));
    EXPECT_EQ(map.LowerLayer.Width, 30);
    EXPECT_EQ(map.LowerLayer.Height, 20);
    EXPECT_EQ(map.LowerLayer.GetTile(29, 19), 0);
    EXPECT_EQ(map.UpperLayer.GetTile(29, 19), 10000);
}

TEST(QD_Map, SizesThatCannotComeFromTheFileAreRefused) {
    struct Case {
        const char* what;
        TByteVec bytes;
    };
    // Sizes are checked before memory is taken for them, and the product needs more than 32 bits.
    // 65536 * 65536 would wrap to 0 and INT_MAX * INT_MAX to 1, so both would pass for tiny maps.
    std::vector<Case> cases = {
        {"width 0", MapRecord({IntChunk(2, 0), IntChunk(3, 15)})},
        {"negative height", MapRecord({IntChunk(2, 20), IntChunk(3, -15)})},
        {"width 0 before the tiles", MapRecord({IntChunk(2, 0), RawChunk(71, {})})},
        {"huge size before the tiles",
         MapRecord({IntChunk(2, 100000), IntChunk(3, 100000), RawChunk(71, TByteVec(8, 0))})},
        {"huge size without tiles", MapRecord({IntChunk(2, 65536), IntChunk(3, 65536)})},
        {"size overflowing 32 bits", MapRecord({IntChunk(2, INT_MAX), IntChunk(3, INT_MAX)})},
    };
    for (auto& c : cases) {
        R map(1);
        EXPECT_THROW(LoadBytes(map, c.bytes), EReadError) << c.what;
    }
    // A size whose tiles fit is taken even without tile chunks.
    R map(1);
    // The 2400 bytes after the record are what one layer of 40 * 30 tiles takes at two bytes each.
    LoadBytes(map, Concat({MapRecord({IntChunk(2, 40), IntChunk(3, 30)}), TByteVec(2400, 0)}));
    EXPECT_EQ(map.Width, 40);
}

TEST(QD_Map, LayersTakeTheMapSizeWhateverTheChunks) {
    // These 600 bytes fit the start size of 20 by 15. In the second case they are read before the
    // size chunks, so the layer is filled first and then grows to 30 by 20, which must keep the 7
    // at its origin.
    TByteVec tiles(20 * 15 * 2, 0);
    tiles[0] = 7;  // (0, 0)
    struct Case {
        const char* what;
        TByteVec bytes;
        int32_t lowerAtOrigin;
    };
    std::vector<Case> cases = {
        // Padded so that the tiles the size asks for could have been in the file.
        {"no tile chunks", Concat({MapRecord({IntChunk(2, 30), IntChunk(3, 20)}), TByteVec(2400)}),
         0},
        {"size after the tiles",
         Concat(
             {MapRecord({RawChunk(71, tiles), IntChunk(2, 30), IntChunk(3, 20)}), TByteVec(2400)}),
         7},
    };
    for (auto& c : cases) {
        R map(1);
        LoadBytes(map, c.bytes);
        for (TQorMapLayer* layer : {&map.LowerLayer, &map.UpperLayer}) {
            EXPECT_EQ(layer->Width, 30) << c.what;
            EXPECT_EQ(layer->Height, 20) << c.what;
        }
        EXPECT_EQ(map.LowerLayer.GetTile(0, 0), c.lowerAtOrigin) << c.what;
        // (29, 19) lies outside the old 20 by 15 area, so it shows the fill tile of the part that
        // was added.
        EXPECT_EQ(map.LowerLayer.GetTile(29, 19), 0) << c.what;
        EXPECT_EQ(map.UpperLayer.GetTile(29, 19), 10000) << c.what;
    }
}

TEST(QD_Map, LayerResizeKeepsTheOverlapAndFills) {
    TQorMapLayer layer;
    layer.FillTile = 9;
    layer.Resize(3, 2);
    // The 3 by 2 layer holds the rows 0 1 2 and 3 4 5. Cut to two columns and grown to three rows
    // it becomes 0 1, 3 4 and 9 9: tiles keep their column and row, not their index in the vector.
    for (size_t i = 0; i < layer.Tiles.size(); ++i) layer.Tiles[i] = static_cast<uint16_t>(i);
    layer.Resize(2, 3);
    EXPECT_EQ(layer.Tiles, (std::vector<uint16_t>{0, 1, 3, 4, 9, 9}));
    layer.FillTile = 5;
    layer.Fill();
    EXPECT_EQ(layer.Tiles, std::vector<uint16_t>(6, 5));
    // A negative width counts as 0, which leaves no tiles at all. Reset then goes back to 20 by
    // 15, filled with the current fill tile.
    layer.Resize(-1, 4);
    EXPECT_EQ(layer.Width, 0);
    EXPECT_TRUE(layer.Tiles.empty());
    layer.Reset();
    EXPECT_EQ(layer.Width, 20);
    EXPECT_EQ(layer.Tiles, std::vector<uint16_t>(300, 5));
}

TEST(QD_Map, GetTileWrapsOnlyWhereTheMapLoops) {
    R map(1);
    map.Clear();
    map.Width = 4;
    map.Height = 3;
    map.LowerLayer.Resize(4, 3);
    // The tile at (x, y) is 100 + 4 * y + x, so an expected value tells which position was read.
    for (int i = 0; i < 12; ++i) map.LowerLayer.Tiles[i] = static_cast<uint16_t>(100 + i);
    struct Case {
        uint8_t loop;
        int32_t x, y, tile;
    };
    // Wrapping must give a remainder from 0 up, while the C++ operator % keeps the sign of a
    // negative number. At (-5, 4) x becomes 3 and y becomes 1, so the tile is 100 + 4 + 3 = 107.
    // INT_MIN wraps to x 0 and y 1, giving 104; it is included because it can't be negated in 32
    // bits.
    std::vector<Case> cases = {
        {ltNone, 0, 0, 100},
        {ltNone, 3, 2, 111},
        {ltNone, -1, 0, -1},
        {ltNone, 4, 0, -1},
        {ltNone, 0, 3, -1},
        {ltHorizontal, -1, 0, 103},
        {ltHorizontal, 0, -1, -1},
        {ltHorizontal, 9, 1, 105},
        {ltVertical, 0, -1, 108},
        {ltVertical, -1, 0, -1},
        {ltVertical, 1, 7, 105},
        {ltBoth, -1, -1, 111},
        {ltBoth, -5, 4, 107},
        {ltBoth, INT_MIN, INT_MIN, 104},
        {ltBoth, INT_MAX, INT_MAX, 107},
    };
    for (auto& c : cases) {
        // SetLoopType also passes the looping on to the layers, and it is the layer's own LoopX
        // and LoopY that GetTile goes by.
        map.SetLoopType(c.loop);
        EXPECT_EQ(map.LowerLayer.GetTile(c.x, c.y), c.tile)
            << int(c.loop) << " at " << c.x << "," << c.y;
    }
    map.SetLoopType(ltHorizontal);
    EXPECT_TRUE(map.LoopsHorizontally());
    EXPECT_FALSE(map.LoopsVertically());
    EXPECT_TRUE(map.UpperLayer.LoopX);
    EXPECT_FALSE(map.UpperLayer.LoopY);

    TQorMapLayer empty;
    // With looping on, an empty layer would mean a division by zero, so its size has to be checked
    // before the wrapping.
    empty.LoopX = empty.LoopY = true;
    EXPECT_EQ(empty.GetTile(-1, -1), -1);
    EXPECT_EQ(empty.GetTile(0, 0), -1);
}

TEST(QD_Map, WritingGivesTheLayersTheMapSize) {
    R map(1);
    map.Clear();
    // Just the map's numbers change here; the layers are still 20 by 15. Written at that size,
    // their chunks would not match 25 by 16 and the reader would drop them, losing the 5001.
    map.Width = 25;
    map.Height = 16;
    map.LowerLayer.Tiles[0] = 5001;
    R back(1);
    LoadBytes(back, SavedBytes(map));
    EXPECT_EQ(back.LowerLayer.Width, 25);
    EXPECT_EQ(back.LowerLayer.GetTile(0, 0), 5001);
    EXPECT_EQ(back.LowerLayer.GetTile(24, 15), 0);
    EXPECT_EQ(back.UpperLayer.GetTile(24, 15), 10000);
}

// Names come in the order of events and then pages, without empty names or repeats. Event 5 has no
// page 1, so a walk that counted page ids up from 1 would stop or fail there; the walk has to go
// by position.
TEST(QD_Map, CharSetNamesWalkEventsAndPagesByPosition) {
    R map(1);
    map.Clear();
    TQorEventItem* a = map.Events.GetOrCreateItem(2);
    a->Pages.FindItem(1)->GraphicName = "People";
    TQorEventItem* b = map.Events.GetOrCreateItem(5);
    b->Pages.Clear();  // pages 2 and 3 only
    b->Pages.GetOrCreateItem(2)->GraphicName = "Animals";
    b->Pages.GetOrCreateItem(3)->GraphicName = "People";
    map.Events.GetOrCreateItem(7);  // no graphic
    EXPECT_EQ(map.CharSetNames(), (std::vector<AnsiString>{"People", "Animals"}));
}

// Members are built in the order they are declared, and gameFolder needs the path of folder. The
// database has to exist before a map is loaded, as LoadMap finds the chip set there; chip set 1,
// which a cleared map uses, is present without being added.
class QD_MapFile : public ::testing::Test {
  protected:
    TTempFolder folder;
    TScopedGameFolder gameFolder{folder.Path()};
    TQorDataBase db;
};

TEST_F(QD_MapFile, LoadMapReadsTheNumberedFileAndSetsLooping) {
    R written(7);
    written.Clear();
    // LoopType is set directly and goes into the file as a number. The flags checked on the layers
    // after loading were therefore derived from it by LoadMap.
    written.LoopType = ltBoth;
    written.SaveCounter = 12;
    written.Events.AddItem()->Name = "Door";
    WriteFile(folder / "Map0007.qmu", MapBytes(written));

    R map(0);
    map.LoadMap(7);
    EXPECT_EQ(map.Id, 7);
    EXPECT_EQ(map.SaveCounter, 12);
    EXPECT_TRUE(map.LowerLayer.LoopX);
    EXPECT_TRUE(map.UpperLayer.LoopY);
    ASSERT_EQ(map.Events.Count(), 1);
    EXPECT_EQ(map.Events.ItemAt(0)->Name, "Door");

    // Letter case of the file name does not matter.
    WriteFile(folder / "map0008.QMU", MapBytes(written));
    map.LoadMap(8);
    EXPECT_EQ(map.Id, 8);
}

TEST_F(QD_MapFile, MissingDamagedAndForeignFiles) {
    R map(0);
    try {
        map.LoadMap(3);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + folder.Path() + "/Map0003.qmu").c_str());
    }
    R good(1);
    good.Clear();
    TByteVec bytes = MapBytes(good);
    TByteVec lower = bytes;
    // Index 0 is the length byte, which puts the "M" of the header at index 4.
    lower[4] = 'm';  // "QorMapUnit" -> "QormapUnit"
    struct Case {
        const char* what;
        TByteVec bytes;
    };
    // The map tree's header is also ten characters long, so comparing lengths would not tell the
    // two kinds of file apart. The cut case lacks just the last byte.
    std::vector<Case> cases = {
        {"header letter case", lower},
        {"header only", TByteVec(bytes.begin(), bytes.begin() + 11)},
        {"cut", TByteVec(bytes.begin(), bytes.end() - 1)},
        {"map tree header", Concat({TextBytes("\x0AQorMapTree"), Bytes({0})})},
    };
    for (auto& c : cases) {
        WriteFile(folder / "Map0001.qmu", c.bytes);
        EXPECT_THROW(map.LoadMap(1), EReadError) << c.what;
    }
}

TEST_F(QD_MapFile, MissingChipSetRaisesItsOwnError) {
    R written(1);
    written.Clear();
    written.ChipSetId = 4;
    WriteFile(folder / "Map0001.qmu", MapBytes(written));
    R map(0);
    try {
        map.LoadMap(1);
        // A missing chip set is told apart from a damaged file: the file itself reads well, and
        // the message names the id 4. Once the database has that chip set, the same file loads.
        FAIL();
    } catch (const EReadError&) {
        FAIL() << "not a read error";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find('4'), std::string::npos) << e.what();
    }
    db.ChipSets->GetOrCreateItem(4);
    map.LoadMap(1);
    EXPECT_EQ(map.ChipSetId, 4);
}

TEST_F(QD_MapFile, SaveToFileCountsTheSave) {
    R map(2);
    map.Clear();
    map.Dirty = 1;
    map.SaveCounter = 4;
    // The counter goes up before the bytes are written, so the file holds 5 as well. MapBytes,
    // used in the tests above, leaves the counter as it is.
    map.SaveToFile(folder / "Map0002.qmu");
    EXPECT_EQ(map.Dirty, 0);
    EXPECT_EQ(map.SaveCounter, 5);
    R back(0);
    back.LoadMap(2);
    EXPECT_EQ(back.SaveCounter, 5);
}

}  // namespace
