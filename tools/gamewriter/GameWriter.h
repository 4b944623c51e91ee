// Writing games: the database file, the map tree file and map files in the
// player's formats, from the engine's own record classes, and a whole game
// folder built in memory and written at once. Tests build their fixtures
// with it; so is the demo game made.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "platform/Streams.h"

// "Tessark.qdb": the header, then chunks 11 to 25 ascending, no terminator.
// Records cut their condition and attribute tables to `db`'s lists, and the
// system record counts the save, as the editor's writer does.
void WriteDataBase(TStream& stream, TQorDataBase& db);
// "Tessark.qmt": the header, the nodes, the order, the value and the start
// positions.
void WriteMapTree(TStream& stream, TQorMapTree& tree);
// A map file: the header and the record, as it is (the save counter is left
// as it stands).
void WriteMap(TStream& stream, TQorMap& map);

std::vector<uint8_t> DataBaseBytes(TQorDataBase& db);
std::vector<uint8_t> MapTreeBytes(TQorMapTree& tree);
std::vector<uint8_t> MapBytes(TQorMap& map);

// Raises EFCreateError when the file cannot be created.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A game folder in memory. It owns a database of its own, which is the
// current one (the Db globals point at it) while it lives unless another is
// created after it.
class TGameFolderWriter {
  public:
    // A reset database (one entry in every list), no maps.
    TGameFolderWriter();

    // Map `id`: a tree node named "MAP" + the id's four digits under
    // `parentId` and a 20 by 15 map, appended to the tree's order. Adding
    // an Id again returns the map that is there.
    TQorMap& AddMap(int32_t id, int32_t parentId = 0);
    TQorMap& Map(int32_t id);
    // No maps and an empty tree.
    void ClearMaps();
    bool HasMap(int32_t id) const { return FMaps.count(id) != 0; }
    const std::map<int32_t, std::unique_ptr<TQorMap>>& Maps() const { return FMaps; }

    // Creates the folder when missing and writes "Tessark.qdb",
    // "Tessark.qmt" and one "MapNNNN.qmu" per map.
    void Write(const std::string& folder);

    std::unique_ptr<TQorDataBase> Db;
    TQorMapTree Tree;

  private:
    std::map<int32_t, std::unique_ptr<TQorMap>> FMaps;
};

// Script lines for fixtures: code, indent, text and parameters.
void AddLine(TQorEventScriptList& script, int32_t code, int32_t indent = 0,
             const AnsiString& text = {}, std::vector<int32_t> params = {});
// Sets a page's script to a copy of `lines`, ended by a code-0 line when
// the last line is not one.
void SetScript(TQorBaseEventPageItem& page, const TQorEventScriptList& lines);
