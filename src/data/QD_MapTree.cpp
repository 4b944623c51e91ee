/*
 * Maps the map tree's nodes, their encounters and the start positions to numbered chunks, and
 * reads or writes the whole tree file around them. The file is a header string, the node list, the
 * order as a count and node ids, one number and the start positions, so LoadTree and SaveTree must
 * keep the same sequence. TreeOrder holds plain pointers into the node list; whatever replaces or
 * frees nodes first takes them out of it.
 */
#include "data/QD_MapTree.h"

#include <bit>
#include <cstring>
#include <vector>

#include "data/StreamUtils.h"
#include "platform/GamePaths.h"

static_assert(std::endian::native == std::endian::little,
              "fixed-size chunks are stored little-endian and read raw");

TQorMapTree* MapTree = nullptr;
const char* const MapTreeHeader = "QorMapTree";

// ---- TQorEncountItem

TQorEncountItem::TQorEncountItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

void TQorEncountItem::Clear() {
    TroopId = 1;
}

void TQorEncountItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    if (id == 1) v.SetInteger(&TroopId, 0);
}

// ---- TQorMapTreeItem

TQorMapTreeItem::TQorMapTreeItem(int32_t id) : TCatalogItem(id) {
    // The modes and EncounterSteps have no initialisers in the class; this call gives them their
    // first values.
    Clear();
}

void TQorMapTreeItem::Clear() {
    MusicMode = mmParent;
    Music.Clear();
    BattleBackgroundMode = bmParent;
    BattleBackground.clear();
    TeleportMode = mpParent;
    EscapeMode = mpParent;
    SaveMode = mpParent;
    Encounters.Clear();
    // Must equal the default given for chunk 44: a value equal to its default is written without a
    // chunk, so on reading it comes back from here.
    EncounterSteps = 25;
}

void TQorMapTreeItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetInteger(&ParentId, 0);
            break;
        case 3:
            v.SetInteger(&NodeValue3, 0);
            break;
        case 4:
            v.SetFixed(&NodeType, 1);
            break;
        case 5:
            v.SetInteger(&NodeValue5, 0);
            break;
        case 6:
            v.SetInteger(&NodeValue6, 0);
            break;
        case 7:
            v.SetBoolean(&NodeFlag7, false);
            break;
        case 11:
            v.SetFixed(&MusicMode, 1);
            break;
        case 12:
            v.SetRecord(&Music);
            break;
        case 21:
            v.SetFixed(&BattleBackgroundMode, 1);
            break;
        case 22:
            v.SetString(&BattleBackground, true);
            break;
        case 31:
            v.SetFixed(&TeleportMode, 1);
            break;
        case 32:
            v.SetFixed(&EscapeMode, 1);
            break;
        case 33:
            v.SetFixed(&SaveMode, 1);
            break;
        case 41:
            v.SetList(&Encounters);
            break;
        case 44:
            v.SetInteger(&EncounterSteps, 25);
            break;
        case 51:
            // Four 32-bit numbers copied as 16 raw bytes. The other fixed chunks here are single
            // bytes, so this is the one that depends on the byte order asserted above.
            v.SetFixed(AreaRect, sizeof(AreaRect));
            break;
        default:
            break;
    }
}

// ---- TQorMapStartPosition

void TQorMapStartPosition::Clear() {
    PartyMapId = PartyX = PartyY = 0;
    BoatMapId = BoatX = BoatY = 0;
    ShipMapId = ShipX = ShipY = 0;
    AirshipMapId = AirshipX = AirshipY = 0;
}

void TQorMapStartPosition::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    int32_t* fields[] = {&PartyMapId, &PartyX, &PartyY, &BoatMapId,    &BoatX,    &BoatY,
                         &ShipMapId,  &ShipX,  &ShipY,  &AirshipMapId, &AirshipX, &AirshipY};
    // Chunks 1..3, 11..13, 21..23, 31..33.
    int32_t group = id / 10, member = id % 10;
    // Keeps the index within the twelve fields and drops ids between the groups, such as 10 or 24.
    // Chunk 22 gives group 2, member 2 and index 2 * 3 + 2 - 1 = 7, which is ShipX.
    if (id < 1 || group > 3 || member < 1 || member > 3) return;
    v.SetInteger(fields[group * 3 + member - 1], 0);
}

// ---- TQorMapTree

void TQorMapTree::Load() {
    LoadFromFile(GameFilePath("Tessark.qmt"));
}

void TQorMapTree::LoadFromFile(const std::string& path) {
    TMemoryStream file;
    file.LoadFromFile(path);
    LoadTree(file);
}

void TQorMapTree::LoadFromStream(TStream& stream) {
    TreeOrder.clear();
    TCatalogOf<TQorMapTreeItem>::LoadFromStream(stream);
}

void TQorMapTree::Assign(TCatalog& source) {
    // Assigning the tree to itself would otherwise lose the order although its nodes stay.
    if (&source == this) return;
    TreeOrder.clear();
    TCatalogOf<TQorMapTreeItem>::Assign(source);
}

// TreeValue and StartPosition keep their values; just the nodes and their order go.
void TQorMapTree::Clear() {
    TreeOrder.clear();
    TCatalogOf<TQorMapTreeItem>::Clear();
}

void TQorMapTree::DeleteItem(int32_t id) {
    TQorMapTreeItem* node = FindItem(id);
    if (node == nullptr) return;
    // Compares pointers, so it has to run while the node still exists; a node listed twice loses
    // both entries.
    std::erase(TreeOrder, node);
    TCatalogOf<TQorMapTreeItem>::DeleteItem(id);
}

void TQorMapTree::LoadTree(TStream& stream) {
    if (ReadBerString(stream) != MapTreeHeader) throw EReadError();
    LoadFromStream(stream);
    // Each entry takes at least one byte, so the count is checked against
    // the bytes left before anything grows.
    int32_t count = ReadBerLength(stream);
    TreeOrder.reserve(static_cast<size_t>(count));
    // LoadFromStream has emptied the order, so entries start at index 0. The nodes must be loaded
    // by now, since each id is looked up among them; an unknown id raises an error and leaves the
    // order filled up to that entry.
    for (int32_t i = 0; i < count; ++i) TreeOrder.push_back(ItemById(ReadBerInt(stream)));
    TreeValue = ReadBerInt(stream);
    StartPosition.LoadFromStream(stream);
}

void TQorMapTree::SaveTree(TStream& stream) {
    WriteBerString(stream, MapTreeHeader);
    SaveToStream(stream);
    WriteBerInt(stream, static_cast<int32_t>(TreeOrder.size()));
    // Pointers mean nothing in a file, so ids are stored: nodes 0, 3 and 1 become the count 3,
    // then 0, 3, 1. A node absent from the order is still saved in the list above.
    for (TQorMapTreeItem* node : TreeOrder) WriteBerInt(stream, node->Id);
    WriteBerInt(stream, TreeValue);
    StartPosition.SaveToStream(stream);
}
