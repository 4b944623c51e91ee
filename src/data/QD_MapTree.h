// The map tree: every map of the game as a node with its name, parent, kind
// (map or area) and the settings it passes on to its children, plus the
// new-game start positions of the party and the three vehicles. Read once
// at start-up from "Tessark.qmt".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_System.h"

class TQorEncountItem : public TCatalogItem {
  public:
    explicit TQorEncountItem(int32_t id);
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    // A troop 0 is written without its chunk and so reads back as troop 1.
    int32_t TroopId;
};

class TQorEncount : public TCatalogOf<TQorEncountItem> {};

enum TQorMapNodeType : uint8_t { ntArea = 2 };

// Inherited settings: 0 takes the parent's choice.
enum TQorMapMusicMode : uint8_t { mmParent = 0, mmKeep = 1, mmPlay = 2 };
enum TQorMapBackdropMode : uint8_t { bmParent = 0, bmTerrain = 1, bmOwn = 2 };
enum TQorMapPermission : uint8_t { mpParent = 0, mpAllowed = 1, mpForbidden = 2 };

class TQorMapTreeItem : public TCatalogItem {
  public:
    explicit TQorMapTreeItem(int32_t id);
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Resets the inherited settings and the encounters; the name, the tree
    // links and the area rectangle stay as they are.
    void Clear() override;

    bool IsArea() const { return NodeType == ntArea; }

    int32_t ParentId = 0;
    int32_t NodeValue3 = 0;
    uint8_t NodeType = 0;
    int32_t NodeValue5 = 0;
    int32_t NodeValue6 = 0;
    bool NodeFlag7 = false;
    uint8_t MusicMode;
    TQorMusic Music;
    uint8_t BattleBackgroundMode;
    AnsiString BattleBackground;
    uint8_t TeleportMode;
    uint8_t EscapeMode;
    uint8_t SaveMode;
    TQorEncount Encounters;
    int32_t EncounterSteps;
    // Left, top, right, bottom in tiles of the parent map.
    int32_t AreaRect[4] = {0, 0, 0, 0};
};

class TQorMapStartPosition : public TCatalogBaseItem {
  public:
    TQorMapStartPosition() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    // A map id of 0 means no start position.
    int32_t PartyMapId, PartyX, PartyY;
    int32_t BoatMapId, BoatX, BoatY;
    int32_t ShipMapId, ShipX, ShipY;
    int32_t AirshipMapId, AirshipX, AirshipY;
};

class TQorMapTree : public TCatalogOf<TQorMapTreeItem> {
  public:
    TQorMapTree() = default;

    // The node list alone; the order, which refers to the nodes, is emptied first.
    void LoadFromStream(TStream& stream) override;
    // The nodes alone, as every list copies; the order, which referred to the
    // nodes that are replaced, is emptied.
    void Assign(TCatalog& source) override;
    void Clear();
    // The node leaves the order too before it is freed.
    void DeleteItem(int32_t id);

    // GameFolder's "Tessark.qmt".
    void Load();
    // The whole file: raises EFOpenError when it cannot be opened, EReadError
    // for a wrong header or a file cut short, and the missing-entry error for
    // an order entry without a node.
    void LoadFromFile(const std::string& path);
    // The file's content from the header on.
    void LoadTree(TStream& stream);
    // The editor's form of the file (the player never writes it).
    void SaveTree(TStream& stream);

    TQorMapTreeItem* ItemById(int32_t id) const { return RequireById(id, "Map %d not found"); }
    TQorMapTreeItem* ItemAt(int index) const {
        return RequireAt(index, "Map tree has no entry %d");
    }

    std::vector<TQorMapTreeItem*> TreeOrder;  // nodes stay owned by the tree
    int32_t TreeValue = 0;
    TQorMapStartPosition StartPosition;
};

extern TQorMapTree* MapTree;

// The header string of the file.
extern const char* const MapTreeHeader;
