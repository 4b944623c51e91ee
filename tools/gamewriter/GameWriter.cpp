/*
 * Serializes in-memory engine records to bytes and lays a whole game out as a folder. Database
 * lists are framed as chunks of id, length and payload, while maps and the map tree stream through
 * their own savers. The byte-returning functions run the same stream writers against memory, and
 * the folder writer hands those bytes to WriteFile. FMaps and Tree describe the same maps, so
 * adding and clearing change both together.
 */
#include "gamewriter/GameWriter.h"

#include <filesystem>

#include "data/StreamUtils.h"
#include "platform/FileNames.h"
#include "platform/Format.h"

namespace {

// Makes `db` the database whose lists the record writers consult, and puts
// the previous one back afterwards.
class TCurrentDataBase {
  public:
    // The initializer reads the DataBase global before the body calls AssignGlobals, so the
    // earlier database is captured, not `db`.
    explicit TCurrentDataBase(TQorDataBase& db) : FPrevious(DataBase) { db.AssignGlobals(); }
    ~TCurrentDataBase() {
        // With no earlier database nothing is put back, and the globals stay as `db` set them.
        if (FPrevious != nullptr) FPrevious->AssignGlobals();
    }

  private:
    TQorDataBase* FPrevious;
};

template <class TObject>
void WriteChunk(TStream& stream, int32_t id, TObject& object) {
    // The length goes in front of the payload, so the object is saved to memory first to learn its
    // size.
    TMemoryStream payload;
    object.SaveToStream(payload);
    WriteBerInt(stream, id);
    WriteBerInt(stream, static_cast<int32_t>(payload.Size()));
    stream.WriteBuffer(payload.Memory(), payload.Size());
}

template <class TWrite>
std::vector<uint8_t> Written(TWrite write) {
    TMemoryStream m;
    write(m);
    return m.Bytes();
}

}  // namespace

void WriteDataBase(TStream& stream, TQorDataBase& db) {
    // A named local, so the switch lasts through the last chunk and is undone even when a record
    // writer throws.
    TCurrentDataBase current(db);
    WriteBerString(stream, DataBaseHeader);
    WriteChunk(stream, 11, *db.Actors);
    WriteChunk(stream, 12, *db.Skills);
    WriteChunk(stream, 13, *db.Items);
    WriteChunk(stream, 14, *db.Enemies);
    WriteChunk(stream, 15, *db.Troops);
    WriteChunk(stream, 16, *db.Terrains);
    WriteChunk(stream, 17, *db.Attributes);
    WriteChunk(stream, 18, *db.Conditions);
    WriteChunk(stream, 19, *db.Animations);
    WriteChunk(stream, 20, *db.ChipSets);
    WriteChunk(stream, 21, *db.Vocabulary);
    WriteChunk(stream, 22, *db.System);
    WriteChunk(stream, 23, *db.Switches);
    WriteChunk(stream, 24, *db.Variables);
    WriteChunk(stream, 25, *db.CommonEvents);
}

void WriteMapTree(TStream& stream, TQorMapTree& tree) {
    // No header is written here, unlike in the other two writers: SaveTree has to produce the
    // whole file.
    tree.SaveTree(stream);
}

void WriteMap(TStream& stream, TQorMap& map) {
    WriteBerString(stream, MapFileHeader);
    map.SaveToStream(stream);
}

std::vector<uint8_t> DataBaseBytes(TQorDataBase& db) {
    return Written([&](TStream& s) { WriteDataBase(s, db); });
}

std::vector<uint8_t> MapTreeBytes(TQorMapTree& tree) {
    return Written([&](TStream& s) { WriteMapTree(s, tree); });
}

std::vector<uint8_t> MapBytes(TQorMap& map) {
    return Written([&](TStream& s) { WriteMap(s, map); });
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- TGameFolderWriter

TGameFolderWriter::TGameFolderWriter() : Db(std::make_unique<TQorDataBase>()) {}

TQorMap& TGameFolderWriter::AddMap(int32_t id, int32_t parentId) {
    // operator[] makes a null slot for a new id, so a non-null slot means the map exists. In that
    // case `parentId` is ignored.
    auto& slot = FMaps[id];
    if (slot) return *slot;
    slot = std::make_unique<TQorMap>(id);
    slot->Clear();
    TQorMapTreeItem* node = Tree.GetOrCreateItem(id);
    // Id 7 gives "MAP0007".
    node->Name = "MAP" + FormatDigits(id, 4);
    node->ParentId = parentId;
    // Reached once per id, thanks to the early return; a repeated call must not list the node
    // twice.
    Tree.TreeOrder.push_back(node);
    return *slot;
}

TQorMap& TGameFolderWriter::Map(int32_t id) {
    auto it = FMaps.find(id);
    // Lookup without creation: a missing id throws here, where AddMap would make the map.
    if (it == FMaps.end())
        throw Exception("No map " + FormatInt(id) + " in the game being written");
    return *it->second;
}

void TGameFolderWriter::ClearMaps() {
    // References returned by AddMap and Map die here. The tree goes too, or adding an id again
    // would append its node to TreeOrder a second time.
    FMaps.clear();
    Tree.Clear();
}

void TGameFolderWriter::Write(const std::string& folder) {
    // Files are written one after another, so an exception midway leaves the earlier ones on disk.
    if (!ForceDirectories(folder)) throw EFCreateError(folder);
    WriteFile(JoinPath(folder, "Tessark.qdb"), DataBaseBytes(*Db));
    WriteFile(JoinPath(folder, "Tessark.qmt"), MapTreeBytes(Tree));
    for (auto& [id, map] : FMaps) WriteFile(JoinPath(folder, MapFileName(id)), MapBytes(*map));
}

// ---- Scripts

void AddLine(TQorEventScriptList& script, int32_t code, int32_t indent, const AnsiString& text,
             std::vector<int32_t> params) {
    script.Add(code, indent, text, std::move(params));
}

void SetScript(TQorBaseEventPageItem& page, const TQorEventScriptList& lines) {
    page.Lines.Assign(lines);
    int n = page.Lines.Count();
    // The empty check comes first because Lines(n - 1) would otherwise ask for line -1. Pack runs
    // once the closing line is in place.
    if (n == 0 || page.Lines.Lines(n - 1)->Code != 0) page.Lines.Add(0, 0);
    page.Pack();
}
