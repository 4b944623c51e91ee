// qdump: prints a game file of the chunked format.
//
//   qdump FILE...           the database, map tree and map files as JSON
//                           records with their field names; any other file
//                           of the format as a chunk tree
//   qdump --chunks FILE...  every file as a tree of chunks: id, length and
//                           the payload as a number, text, hex or nested
//                           chunks, guessed where no record class knows it
//
// Save files always print as chunk trees, chunks 100 to 114 by the fields of
// the game-state objects they hold.
//
// Texts are code page 949 bytes and are shown converted to UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_Map.h"
#include "data/QD_MapTree.h"
#include "data/QD_MoveRoute.h"
#include "data/StreamUtils.h"
#include "main/QGD_System.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "script/QGD_Scripter.h"
#include "world/QGD_Character.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Monster.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"
#include "world/SaveData.h"

namespace {

// ---- Field names ----------------------------------------------------------

struct TFieldName {
    // Compared as text with the names ClassNames gives, so it must be spelled like the C++ type,
    // as in "TQorgParty".
    const char* Class;
    int32_t Id;
    const char* Name;
};

// FieldName scans this from the top and takes the first row whose class and id both match, so a
// second row for the same pair would have no effect.
const TFieldName kFieldNames[] = {
#include "qdump/FieldNames.inc"
};

// One argument makes both the lookup key and the printed name, so the two cannot drift apart. The
// stringized name is used because the text of type_info::name() depends on the compiler.
#define CLASS_NAME(T) \
    { std::type_index(typeid(T)), #T }
// Keyed by the exact dynamic type: a class derived from a listed one is not found through its
// base. A record class left out here still dumps, but its fields come out as "Chunk" and the id.
const std::map<std::type_index, std::string>& ClassNames() {
    static const std::map<std::type_index, std::string> names = {
        CLASS_NAME(TQorAnimationCellItem),
        CLASS_NAME(TQorAnimationItem),
        CLASS_NAME(TQorAnimationPatternItem),
        CLASS_NAME(TQorAnimationTimingItem),
        CLASS_NAME(TQorAttribItem),
        CLASS_NAME(TQorBattleEventPageItem),
        CLASS_NAME(TQorBattleEventTrigger),
        CLASS_NAME(TQorChipSetItem),
        CLASS_NAME(TQorCommonEventItem),
        CLASS_NAME(TQorEncountItem),
        CLASS_NAME(TQorEventCondition),
        CLASS_NAME(TQorEventItem),
        CLASS_NAME(TQorEventPageItem),
        CLASS_NAME(TQorGroundItem),
        CLASS_NAME(TQorItemItem),
        CLASS_NAME(TQorMap),
        CLASS_NAME(TQorMapStartPosition),
        CLASS_NAME(TQorMapTreeItem),
        CLASS_NAME(TQorMonGroupItem),
        CLASS_NAME(TQorMonGroupMonsterItem),
        CLASS_NAME(TQorMonsterActItem),
        CLASS_NAME(TQorMonsterItem),
        CLASS_NAME(TQorMoveRoute),
        CLASS_NAME(TQorMusic),
        CLASS_NAME(TQorPlayerItem),
        CLASS_NAME(TQorPlayerLearningItem),
        CLASS_NAME(TQorSkillItem),
        CLASS_NAME(TQorSound),
        CLASS_NAME(TQorStatusItem),
        CLASS_NAME(TQorSwitchItem),
        CLASS_NAME(TQorSystem),
        CLASS_NAME(TQorTestPlayerItem),
        CLASS_NAME(TQorVariableItem),
        CLASS_NAME(TQorVocabulary),
        // A saved game's.
        CLASS_NAME(TQorgBaseScripter),
        CLASS_NAME(TQorgBattleScripter),
        CLASS_NAME(TQorgCharacter),
        CLASS_NAME(TQorgCommonEventItem),
        CLASS_NAME(TQorgEventItem),
        CLASS_NAME(TQorgMap),
        CLASS_NAME(TQorgPanorama),
        CLASS_NAME(TQorgParty),
        CLASS_NAME(TQorgPartyInfo),
        CLASS_NAME(TQorgPictureItem),
        CLASS_NAME(TQorgPlayerItem),
        CLASS_NAME(TQorgRegularScripter),
        CLASS_NAME(TQorgSaveHeader),
        CLASS_NAME(TQorgScreen),
        CLASS_NAME(TQorgScriptData),
        CLASS_NAME(TQorgScripter),
        CLASS_NAME(TQorgShip),
        CLASS_NAME(TQorgSystem),
        CLASS_NAME(TQorgTeleportItem),
        CLASS_NAME(TQorgUnitItem),
    };
    return names;
}
#undef CLASS_NAME

// The class whose DescribeField a class hands the chunks it does not
// describe itself.
const char* BaseClassOf(const std::string& name) {
    // The values are string literals, so the returned pointers stay valid for the whole run.
    // FieldName depends on that while it walks the chain through them.
    static const std::map<std::string, const char*> bases = {
        {"TQorgParty", "TQorgCharacter"},
        {"TQorgShip", "TQorgCharacter"},
        {"TQorgEventItem", "TQorgCharacter"},
        {"TQorgPlayerItem", "TQorgUnitItem"},
        {"TQorgScripter", "TQorgBaseScripter"},
        {"TQorgRegularScripter", "TQorgBaseScripter"},
        {"TQorgBattleScripter", "TQorgBaseScripter"},
    };
    auto it = bases.find(name);
    return it != bases.end() ? it->second : nullptr;
}

// Looks the id up under the record's own class first, then under the base BaseClassOf gives, until
// there is none. For a TQorgParty the rows of TQorgParty are searched, then those of
// TQorgCharacter, so a row of the derived class wins. An id with no row, say 7, becomes "Chunk7".
std::string FieldName(const TCatalogBaseItem& record, int32_t id) {
    auto it = ClassNames().find(std::type_index(typeid(record)));
    if (it != ClassNames().end()) {
        for (const char* cls = it->second.c_str(); cls != nullptr; cls = BaseClassOf(cls)) {
            for (const auto& f : kFieldNames) {
                if (f.Id == id && std::string_view(cls) == f.Class) return f.Name;
            }
        }
    }
    return "Chunk" + FormatInt(id);
}

// ---- Output ---------------------------------------------------------------

std::string Quoted(const AnsiString& bytes) {
    // Converting comes before escaping, so the loop works on UTF-8. Its bytes from 0x80 up pass
    // through unchanged; the unsigned loop variable keeps them from looking negative and being
    // caught by the control character test.
    std::string text = Cp949ToUtf8(bytes), out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Prints at most `limit` bytes and marks a cut with dots. With a limit of 48, a 50-byte payload
// shows 48 bytes and " ...", and one of exactly 48 shows no dots. Zero bytes give an empty string.
std::string Hex(const uint8_t* p, size_t n, size_t limit) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < n && i < limit; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
        out += buf;
    }
    if (n > limit) out += " ...";
    return out;
}

// Builds indented JSON text in memory; commas and line breaks come from Separate, so callers just
// pair Open with Close and Key with one value. Open('{'), Key("Id"), Number(3), Close('}') gives a
// brace, an indented "Id": 3 on its own line, and the closing brace under the first. Nothing
// checks the nesting, so a missing Close or a Key without a value yields broken JSON.
class TJson {
  public:
    void Open(char bracket) {
        Separate();
        FOut += bracket;
        FFirst.push_back(true);
    }
    void Close(char bracket) {
        // Popping first makes the closing bracket line up with the line that opened it, one level
        // further out than the elements. There must be an open bracket to pop.
        FFirst.pop_back();
        FOut += '\n' + std::string(2 * FFirst.size(), ' ') + bracket;
    }
    void Key(const std::string& name) {
        // Separate has to run before the flag is set; the other way round it would take the key
        // for a value and drop the comma and line break.
        Separate();
        FOut += Quoted(name) + ": ";
        FPendingValue = true;
    }
    void Value(const std::string& raw) {
        Separate();
        FOut += raw;
    }
    void Number(int64_t v) { Value(std::to_string(v)); }
    // A short array of numbers on one line.
    template <class F>
    void Numbers(size_t n, F at) {
        std::string line = "[";
        // Going through to_string makes byte elements print as numbers, not characters. The whole
        // array then counts as one value, so it gets a single separator.
        for (size_t i = 0; i < n; ++i) line += (i ? ", " : "") + std::to_string(at(i));
        Value(line + "]");
    }
    const std::string& Text() const { return FOut; }

  private:
    void Separate() {
        // A value that follows its key stays on the key's line; using up the flag here lets the
        // next key or element start a new one.
        if (FPendingValue) {
            FPendingValue = false;
            return;
        }
        // The outermost value has no bracket around it and so needs neither comma nor line break.
        if (FFirst.empty()) return;
        if (!FFirst.back()) FOut += ',';
        FFirst.back() = false;
        FOut += '\n' + std::string(2 * FFirst.size(), ' ');
    }

    std::string FOut;
    // One entry per open bracket, true until that bracket has its first element. Its size is also
    // the nesting depth that sets the indentation.
    std::vector<bool> FFirst;
    bool FPendingValue = false;
};

// ---- Records as JSON ------------------------------------------------------

void DumpRecord(TJson& json, TCatalogBaseItem& record);

// Works in mutual recursion with DumpRecord: a record's list field leads back here, and an empty
// list prints as an open and a close bracket.
void DumpList(TJson& json, TCatalog& list) {
    json.Open('[');
    for (int i = 0; i < list.Count(); ++i) DumpRecord(json, *list.Items(i));
    json.Close(']');
}

void DumpScript(TJson& json, const TQorEventScriptList& lines) {
    json.Open('[');
    for (int i = 0; i < lines.Count(); ++i) {
        const TQorEventScriptLine& line = *lines.Lines(i);
        json.Open('{');
        json.Key("Code");
        json.Number(line.Code);
        json.Key("Indent");
        json.Number(line.Indent);
        // Text is left out when empty, while Params is written even with no entries, as [], so a
        // reader of the JSON must allow for a missing Text key.
        if (!line.Text.empty()) {
            json.Key("Text");
            json.Value(Quoted(line.Text));
        }
        json.Key("Params");
        json.Numbers(line.Params.size(), [&](size_t k) { return line.Params[k]; });
        json.Close('}');
    }
    json.Close(']');
}

void DumpMoveRoute(TJson& json, const TQorMoveRoute& route) {
    json.Open('[');
    for (int i = 0; i < route.Count(); ++i) {
        const TQorMoveRouteItem& c = *route.Commands(i);
        json.Open('{');
        json.Key("Code");
        json.Number(c.Code);
        // Operands are printed just for the codes tested here; a command with another code shows
        // its Code alone. A new code with operands needs its own branch or they are silently
        // missing from the output.
        if (c.Code == 32 || c.Code == 33) {
            json.Key("SwitchId");
            json.Number(c.SwitchId);
        } else if (c.Code == 34) {
            json.Key("GraphicName");
            json.Value(Quoted(c.GraphicName));
            json.Key("GraphicIndex");
            json.Number(c.GraphicIndex);
        } else if (c.Code == 35) {
            json.Key("SoundName");
            json.Value(Quoted(c.SoundName));
            json.Key("SoundVolume");
            json.Number(c.SoundVolume);
            json.Key("SoundTempo");
            json.Number(c.SoundTempo);
            json.Key("SoundBalance");
            json.Number(c.SoundBalance);
        }
        json.Close('}');
    }
    json.Close(']');
}

// Prints one line per map row, so a layer 20 wide and 15 high gives 15 arrays of 20 numbers and a
// changed tile shows up in a single line of a text diff.
void DumpLayer(TJson& json, const TQorMapLayer& layer) {
    json.Open('{');
    json.Key("Width");
    json.Number(layer.Width);
    json.Key("Height");
    json.Number(layer.Height);
    json.Key("Rows");
    json.Open('[');
    for (int32_t y = 0; y < layer.Height; ++y) {
        json.Numbers(static_cast<size_t>(layer.Width),
                     [&](size_t x) { return layer.GetTile(static_cast<int32_t>(x), y); });
    }
    json.Close(']');
    json.Close('}');
}

// Fields whose raw bytes have a shape of their own. True when handled.
bool DumpShaped(TJson& json, TCatalogBaseItem& record, const TCatalogVarData& v) {
    // Fields are recognized by address: DescribeField hands out a pointer to the record's own
    // member, which is compared with that member here. This works without chunk ids, but it needs
    // the description to point into this very record and not at a copy.
    if (auto* actor = dynamic_cast<TQorPlayerItem*>(&record)) {
        if (v.Data == actor->Curves) {
            static const char* const kParams[] = {"MaxHP",   "MaxSP",  "Attack",
                                                  "Defense", "Spirit", "Agility"};
            json.Open('{');
            for (int p = 0; p < 6; ++p) {
                json.Key(kParams[p]);
                // Curve counts its second argument from 1, while the array index starts at 0, so
                // indexes 0 to 49 ask for 1 to 50.
                json.Numbers(50,
                             [&](size_t l) { return actor->Curve(p, static_cast<int>(l) + 1); });
            }
            json.Close('}');
            return true;
        }
        if (v.Data == actor->InitialEquipmentData) {
            json.Numbers(5, [&](size_t s) { return actor->InitialEquipment(static_cast<int>(s)); });
            return true;
        }
    }
    if (auto* chipSet = dynamic_cast<TQorChipSetItem*>(&record)) {
        if (v.Data == chipSet->Terrains) {
            json.Numbers(std::size(chipSet->Terrains),
                         [&](size_t i) { return chipSet->Terrains[i]; });
            return true;
        }
    }
    if (auto* node = dynamic_cast<TQorMapTreeItem*>(&record)) {
        if (v.Data == node->AreaRect) {
            json.Numbers(4, [&](size_t i) { return node->AreaRect[i]; });
            return true;
        }
    }
    if (auto* map = dynamic_cast<TQorMap*>(&record)) {
        for (TQorMapLayer* layer : {&map->LowerLayer, &map->UpperLayer}) {
            if (v.Data == layer->Tiles.data()) {
                DumpLayer(json, *layer);
                return true;
            }
        }
    }
    if (auto* sys = dynamic_cast<TQorSystem*>(&record)) {
        if (v.Block == &sys->Party) {
            // The count stored in the record may disagree with the block, which holds two bytes
            // per member, so the smaller one wins. A PartySize of 4 with a 6-byte block prints 3
            // members, and a negative PartySize prints none. Clamping to 0 must come before the
            // cast, which would turn -1 into a huge size.
            size_t n = std::min<size_t>(static_cast<size_t>(std::max(sys->PartySize, 0)),
                                        sys->Party.size() / 2);
            json.Numbers(n, [&](size_t i) { return sys->PartyMember(static_cast<int32_t>(i)); });
            return true;
        }
    }
    // The cast is to the base page type, so page classes derived from it share this branch. It
    // prints the parsed Lines in place of the raw script bytes.
    if (auto* page = dynamic_cast<TQorBaseEventPageItem*>(&record)) {
        if (v.Block == &page->Script) {
            DumpScript(json, page->Lines);
            return true;
        }
    }
    if (auto* route = dynamic_cast<TQorMoveRoute*>(&record)) {
        // As with scripts, the encoded block just identifies the field; what gets printed is the
        // decoded command list.
        if (v.Block == &route->Encoded) {
            DumpMoveRoute(json, *route);
            return true;
        }
    }
    return false;
}

void DumpRecord(TJson& json, TCatalogBaseItem& record) {
    json.Open('{');
    // The id is a member of the item and not one of the fields found by the loop below, so it is
    // written separately. Records that are not catalog items have none.
    if (auto* item = dynamic_cast<TCatalogItem*>(&record)) {
        json.Key("Id");
        json.Number(item->Id);
    }
    // There is no list of fields to go by, so each id up to the highest written one is tried and
    // those the record does not describe are skipped. Fields therefore come out in ascending id
    // order.
    for (int32_t id = 1; id <= TCatalogBaseItem::kMaxWrittenChunkId; ++id) {
        TCatalogVarData v;
        record.DescribeField(id, v, true);
        if (v.Kind == fkNone) continue;
        json.Key(FieldName(record, id));
        // The key is already written at this point, so DumpShaped must either write exactly one
        // value and return true, or write nothing and return false.
        if (DumpShaped(json, record, v)) continue;
        switch (v.Kind) {
            case fkInteger:
                json.Number(*static_cast<int32_t*>(v.Data));
                break;
            case fkBoolean:
                json.Value(*static_cast<bool*>(v.Data) ? "true" : "false");
                break;
            case fkReal: {
                char buf[32];
                // Seventeen significant digits are enough to read the same double back.
                std::snprintf(buf, sizeof buf, "%.17g", *static_cast<double*>(v.Data));
                json.Value(buf);
                break;
            }
            case fkString:
                json.Value(Quoted(*static_cast<AnsiString*>(v.Data)));
                break;
            case fkFixed: {
                auto* p = static_cast<const uint8_t*>(v.Data);
                // A single byte prints as a plain number and longer fixed data as an array, so the
                // JSON type of such a field depends on its declared size.
                if (v.Size == 1) {
                    json.Number(*p);
                } else {
                    json.Numbers(static_cast<size_t>(v.Size), [&](size_t i) { return p[i]; });
                }
                break;
            }
            case fkBlock: {
                // The declared size and the bytes held can differ, so the smaller one limits the
                // loop: a size of 10 over 6 bytes prints 6, and a negative size prints an empty
                // array.
                size_t n = std::min(v.Block->size(), static_cast<size_t>(std::max(v.Size, 0)));
                json.Numbers(n, [&](size_t i) { return (*v.Block)[i]; });
                break;
            }
            case fkList:
                DumpList(json, *v.List);
                break;
            case fkRecord:
                DumpRecord(json, *v.Record);
                break;
            default:
                // The key has been written, so some value must follow for the JSON to stay valid.
                json.Value("null");
                break;
        }
    }
    json.Close('}');
}

// The members appear in the order of the top-level chunk ids that TreeTopChunks maps, from Actors
// at 11 to CommonEvents at 25. A new list needs an entry in both places to show up in both kinds
// of output.
void DumpDataBaseJson(TJson& json, TQorDataBase& db) {
    json.Open('{');
    auto list = [&](const char* name, TCatalog& l) {
        json.Key(name);
        DumpList(json, l);
    };
    list("Actors", *db.Actors);
    list("Skills", *db.Skills);
    list("Items", *db.Items);
    list("Enemies", *db.Enemies);
    list("Troops", *db.Troops);
    list("Terrains", *db.Terrains);
    list("Attributes", *db.Attributes);
    list("Conditions", *db.Conditions);
    list("Animations", *db.Animations);
    list("ChipSets", *db.ChipSets);
    json.Key("Vocabulary");
    DumpRecord(json, *db.Vocabulary);
    json.Key("System");
    DumpRecord(json, *db.System);
    list("Switches", *db.Switches);
    list("Variables", *db.Variables);
    list("CommonEvents", *db.CommonEvents);
    json.Close('}');
}

void DumpMapTreeJson(TJson& json, TQorMapTree& tree) {
    json.Open('{');
    json.Key("Nodes");
    DumpList(json, tree);
    json.Key("TreeOrder");
    // TreeOrder holds pointers to nodes, so their ids are written; they refer to the entries under
    // "Nodes".
    json.Numbers(tree.TreeOrder.size(), [&](size_t i) { return tree.TreeOrder[i]->Id; });
    json.Key("TreeValue");
    json.Number(tree.TreeValue);
    json.Key("StartPosition");
    DumpRecord(json, tree.StartPosition);
    json.Close('}');
}

// ---- Chunk trees ----------------------------------------------------------

// A bounded reader over bytes: every read checks the end, so a damaged file
// prints what it can and says where it stopped.
class TCursor {
  public:
    // Keeps bare pointers and owns nothing, so the bytes must outlive the cursor. Copies and
    // sub-cursors over the same bytes move independently, which the walks below use to look ahead.
    TCursor(const uint8_t* p, size_t n) : FPos(p), FEnd(p + n) {}
    bool AtEnd() const { return FPos >= FEnd; }
    size_t Left() const { return static_cast<size_t>(FEnd - FPos); }
    const uint8_t* Here() const { return FPos; }
    // Reads seven bits per byte, highest group first, with the top bit set on all but the last
    // byte: 81 00 gives (1 << 7) + 0 = 128. The sum is unsigned, so long input wraps without
    // undefined behavior, and 8F FF FF FF 7F gives -1. When the bytes run out it returns false,
    // leaving `value` untouched and the cursor at the end.
    bool Ber(int32_t& value) {
        uint32_t v = 0;
        while (FPos < FEnd) {
            uint8_t b = *FPos++;
            v = (v << 7) + (b & 0x7F);
            if ((b & 0x80) == 0) {
                value = static_cast<int32_t>(v);
                return true;
            }
        }
        return false;
    }
    // A length that fits in what is left.
    bool Length(int32_t& n) { return Ber(n) && n >= 0 && static_cast<size_t>(n) <= Left(); }
    // Does no check of its own. Pass it a count that Length has accepted, or one measured within
    // the same bytes.
    void Skip(size_t n) { FPos += n; }

  private:
    const uint8_t* FPos;
    const uint8_t* FEnd;
};

// Bounds the recursion on deeply nested or damaged data. From this depth on, a guessed payload is
// shown as text, number or hex, and a known list or record gets its heading without its contents.
constexpr int kMaxDepth = 40;

bool IsRecord(const uint8_t* p, size_t n, int depth);

// count, then (Id, record) pairs filling the bytes exactly.
bool IsList(const uint8_t* p, size_t n, int depth) {
    // The bytes 01 01 00 pass: one entry, with id 1 and an empty record. One byte more or less
    // makes the test fail, and this strictness is what keeps chance matches rare.
    TCursor c(p, n);
    int32_t count, id;
    // Length does for a count as well, since an entry takes at least two bytes, its id and its
    // terminator. A count larger than the bytes left cannot be real.
    if (!c.Length(count)) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!c.Ber(id)) return false;
        // Find the record's end by walking it.
        TCursor r(c.Here(), c.Left());
        int32_t cid, len;
        for (;;) {
            if (!r.Ber(cid)) return false;
            if (cid == 0) break;
            if (!r.Length(len)) return false;
            r.Skip(static_cast<size_t>(len));
        }
        // Both cursors end at the same byte, so the difference in what is left is the length just
        // walked: 10 left before and 4 after means a record of 6 bytes.
        c.Skip(c.Left() - r.Left());
    }
    (void)depth;
    return c.AtEnd();
}

// chunks ended by a 0 exactly at the end.
bool IsRecord(const uint8_t* p, size_t n, int depth) {
    (void)depth;
    TCursor c(p, n);
    int32_t id, len;
    for (;;) {
        if (!c.Ber(id)) return false;
        // A 0 id ends the record and must be the last byte. 01 01 05 00 passes, as chunk 1 with
        // the one byte 05 and then the terminator; the same bytes with another one behind them do
        // not.
        if (id == 0) return c.AtEnd();
        if (!c.Length(len)) return false;
        c.Skip(static_cast<size_t>(len));
    }
}

// Bytes from 0x80 up are accepted because Korean text in code page 949 uses them. Control
// characters other than line breaks and tabs rule text out, and so does an empty payload.
bool IsText(const uint8_t* p, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] < 0x20 && p[i] != '\n' && p[i] != '\r' && p[i] != '\t') return false;
    }
    return true;
}

std::string Pad(int depth) {
    return std::string(2 * static_cast<size_t>(depth), ' ');
}

void TreeRecord(const uint8_t* p, size_t n, TCatalogBaseItem* proto, int depth);
// Returns the bytes the list took; `fills` says the list should take them all.
size_t TreeList(const uint8_t* p, size_t n, TCatalog* proto, int depth, bool fills = true);

void TreePayload(const uint8_t* p, size_t n, int depth) {
    // The guesses run from the strictest to the loosest, and their order decides ambiguous
    // payloads: the single byte 41 prints as the text "A" and not as 65. A lone 00 is kept from
    // the record guess by n > 1, and IsList then takes it as a count of 0. The question mark in
    // the output tells a guessed structure from a known one.
    if (depth < kMaxDepth && n >= 1 && IsRecord(p, n, depth) && n > 1) {
        std::printf(" record?\n");
        TreeRecord(p, n, nullptr, depth + 1);
    } else if (depth < kMaxDepth && n >= 1 && IsList(p, n, depth)) {
        std::printf(" list?\n");
        TreeList(p, n, nullptr, depth + 1);
    } else if (IsText(p, n)) {
        std::printf(" %s\n", Quoted(AnsiString(p, p + n)).c_str());
    } else {
        TCursor c(p, n);
        int32_t v;
        // Five groups of seven bits cover 32 bits, so longer payloads are not tried as numbers,
        // and the number must use up all the bytes. The byte 05 gets here because it is no whole
        // record, its count of 5 exceeds what is left, and it is a control character; it prints as
        // 5.
        if (n >= 1 && n <= 5 && c.Ber(v) && c.AtEnd()) {
            std::printf(" %d\n", v);
        } else {
            std::printf(" %s\n", Hex(p, n, 48).c_str());
        }
    }
}

// The prototype supplies just the names and kinds of the fields; the values printed come from the
// bytes, not from the object. A null prototype leaves the payloads to the guesses of TreePayload.
// Damage is reported on a line of its own and ends this record, while the caller carries on.
void TreeRecord(const uint8_t* p, size_t n, TCatalogBaseItem* proto, int depth) {
    TCursor c(p, n);
    for (;;) {
        int32_t id, len;
        if (!c.Ber(id)) {
            std::printf("%s(cut before the terminator)\n", Pad(depth).c_str());
            return;
        }
        if (id == 0) {
            if (!c.AtEnd())
                std::printf("%s(%zu bytes after the terminator)\n", Pad(depth).c_str(), c.Left());
            return;
        }
        if (!c.Length(len)) {
            std::printf("%s[%d] (length beyond the data)\n", Pad(depth).c_str(), id);
            return;
        }
        const uint8_t* payload = c.Here();
        // The outer cursor moves past the payload before it is decoded, so nonsense inside one
        // chunk cannot throw off the chunks after it.
        c.Skip(static_cast<size_t>(len));
        std::string name;
        TCatalogVarData v;
        if (proto != nullptr) {
            proto->DescribeField(id, v, true);
            if (v.Kind != fkNone) name = " " + FieldName(*proto, id);
        }
        std::printf("%s[%d]%s len %d:", Pad(depth).c_str(), id, name.c_str(), len);
        // A cursor of its own keeps a damaged integer from reading on into the next chunk.
        TCursor pc(payload, static_cast<size_t>(len));
        int32_t value;
        switch (v.Kind) {
            case fkInteger:
                if (pc.Ber(value)) {
                    std::printf(" %d\n", value);
                } else {
                    std::printf(" (cut integer)\n");
                }
                break;
            case fkString:
                std::printf(" %s\n", Quoted(AnsiString(payload, payload + len)).c_str());
                break;
            case fkBoolean:
                // The length is tested first, so an empty payload is not read.
                std::printf(" %s\n", len == 1 ? (payload[0] ? "true" : "false") : "(wrong length)");
                break;
            case fkList:
                std::printf(" list\n");
                if (depth < kMaxDepth)
                    TreeList(payload, static_cast<size_t>(len), v.List, depth + 1);
                break;
            case fkRecord:
                std::printf(" record\n");
                if (depth < kMaxDepth)
                    TreeRecord(payload, static_cast<size_t>(len), v.Record, depth + 1);
                break;
            case fkReal:
                // The payload may start at any address, so the double is copied out and not read
                // through a cast pointer. A length other than 8 falls through to the hex dump.
                if (len == 8) {
                    double real;
                    std::memcpy(&real, payload, 8);
                    std::printf(" %.17g\n", real);
                    break;
                }
                [[fallthrough]];
            case fkFixed:
            case fkBlock:
                std::printf(" %s\n", Hex(payload, static_cast<size_t>(len), 48).c_str());
                break;
            default:
                TreePayload(payload, static_cast<size_t>(len), depth);
                break;
        }
    }
}

// Returns how far the list reached, so that a caller can go on behind it. On damage it returns all
// of `n`, which leaves such a caller with nothing more to read.
size_t TreeList(const uint8_t* p, size_t n, TCatalog* proto, int depth, bool fills) {
    TCursor c(p, n);
    int32_t count;
    if (!c.Length(count)) {
        std::printf("%s(count beyond the data)\n", Pad(depth).c_str());
        return n;
    }
    std::printf("%scount %d\n", Pad(depth).c_str(), count);
    std::unique_ptr<TCatalogItem> item;
    // One item serves as the prototype for all the entries, which works because TreeRecord asks it
    // just for descriptions. It stays null when there is no catalog or the catalog cannot make an
    // item.
    try {
        if (proto != nullptr) item = proto->ItemClass(0);
    } catch (const Exception&) {
        // An entry that cannot stand alone: its chunks are guessed.
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t id;
        if (!c.Ber(id)) {
            std::printf("%s(cut before entry %d)\n", Pad(depth).c_str(), i + 1);
            return n;
        }
        // The entry's extent, found by walking its chunks.
        TCursor r(c.Here(), c.Left());
        int32_t cid, len;
        // Stays false when the walk stops before a terminator. The part walked is still passed to
        // TreeRecord, which meets the same obstacle and prints the reason; after that the start of
        // the next entry is unknown, so the list ends.
        bool whole = false;
        for (;;) {
            if (!r.Ber(cid)) break;
            if (cid == 0) {
                whole = true;
                break;
            }
            if (!r.Length(len)) break;
            r.Skip(static_cast<size_t>(len));
        }
        size_t size = c.Left() - r.Left();
        std::printf("%s#%d\n", Pad(depth).c_str(), id);
        TreeRecord(c.Here(), size, item.get(), depth + 1);
        if (!whole) return n;
        c.Skip(size);
    }
    // Leftover bytes are worth a message just where the list should fill its payload. The map tree
    // passes false because more data follows its nodes.
    if (fills && !c.AtEnd()) {
        std::printf("%s(%zu bytes after the list)\n", Pad(depth).c_str(), c.Left());
    }
    return n - c.Left();
}

// The game-state objects of a fresh game of no game (an empty database, map
// tree and map), whose fields name the chunks of a save file.
class TBlankGame {
  public:
    // The global tree and map are pointed at the empty members before the state is made, and the
    // destructor goes the opposite way. The state thus exists only while both globals are set.
    // Since the globals are overwritten and later set to null, do not create one of these while
    // something else relies on them.
    TBlankGame() {
        MapTree = &FTree;
        // Map event 0 stands behind the prototype of the map state's events.
        FMap.Events.GetOrCreateItem(0);
        CurrentMap = &FMap;
        FState = std::make_unique<TQorgSaveData>();
    }
    ~TBlankGame() {
        FState.reset();
        CurrentMap = nullptr;
        MapTree = nullptr;
    }
    TBlankGame(const TBlankGame&) = delete;
    TBlankGame& operator=(const TBlankGame&) = delete;

    // The object of save chunk `id`: a record or a list.
    void Object(int32_t id, TCatalogBaseItem*& record, TCatalog*& list) {
        // Two tables run in parallel by chunk id, and each position is filled in exactly one of
        // them. With ids from 100 to 114, chunk 103 is index 3: no record, but the GamePictures
        // list. Keep both at the same length when adding a chunk.
        TCatalogBaseItem* records[] = {SaveHeader,   GameSystem,    GameScreen, nullptr,
                                       GameParty,    GameBoat,      GameShip,   GameAirship,
                                       nullptr,      GamePartyInfo, nullptr,    GameMap,
                                       GamePanorama, FieldScripter, nullptr};
        TCatalog* lists[] = {nullptr,       nullptr, nullptr, GamePictures, nullptr,
                             nullptr,       nullptr, nullptr, GameActors,   nullptr,
                             GameTeleports, nullptr, nullptr, nullptr,      GameCommonEvents};
        // An id outside the range leaves both outputs as they were, so the caller must set them to
        // null beforehand.
        if (id < TQorgSaveData::kFirstChunk || id > TQorgSaveData::kLastChunk) return;
        record = records[id - TQorgSaveData::kFirstChunk];
        list = lists[id - TQorgSaveData::kFirstChunk];
    }

  private:
    TQorDataBase FDb;
    TQorMapTree FTree;
    TQorMap FMap{0};
    std::unique_ptr<TQorgSaveData> FState;
};

// Top-level chunks up to the end (the database and save files).
void TreeTopChunks(TCursor& c, TQorDataBase* db, TBlankGame* game = nullptr) {
    // The top level has no terminator chunk; it ends with the data. A chunk whose frame is cut
    // ends the walk, as there is no way to find the next one.
    while (!c.AtEnd()) {
        int32_t id, len;
        if (!c.Ber(id) || !c.Length(len)) {
            std::printf("(cut top-level chunk)\n");
            return;
        }
        const uint8_t* payload = c.Here();
        c.Skip(static_cast<size_t>(len));
        TCatalog* list = nullptr;
        TCatalogBaseItem* record = nullptr;
        if (db != nullptr) {
            TCatalog* lists[] = {db->Actors.get(),     db->Skills.get(),     db->Items.get(),
                                 db->Enemies.get(),    db->Troops.get(),     db->Terrains.get(),
                                 db->Attributes.get(), db->Conditions.get(), db->Animations.get(),
                                 db->ChipSets.get()};
            // The table starts at id 11, so 13 is index 2, the items. Ids not matched here leave
            // both pointers null and go to the guesses.
            if (id >= 11 && id <= 20) list = lists[id - 11];
            if (id == 21) record = db->Vocabulary.get();
            if (id == 22) record = db->System.get();
            if (id == 23) list = db->Switches.get();
            if (id == 24) list = db->Variables.get();
            if (id == 25) list = db->CommonEvents.get();
        }
        if (game != nullptr) game->Object(id, record, list);
        std::printf("[%d] len %d:", id, len);
        if (list != nullptr) {
            std::printf(" list\n");
            TreeList(payload, static_cast<size_t>(len), list, 1);
        } else if (record != nullptr) {
            std::printf(" record\n");
            TreeRecord(payload, static_cast<size_t>(len), record, 1);
        } else {
            // Depth 0 is enough here, since TreePayload adds one for nested data and so indents it
            // like the known lists and records above.
            TreePayload(payload, static_cast<size_t>(len), 0);
        }
    }
}

void PrintTree(const std::vector<uint8_t>& bytes, const AnsiString& header, bool hasHeader) {
    TCursor c(bytes.data(), bytes.size());
    if (hasHeader) {
        std::printf("header %s\n", Quoted(header).c_str());
        int32_t n = 0;
        // The header is a length followed by that many bytes. Its text was already read by the
        // caller, so here it is just stepped over.
        if (c.Length(n)) c.Skip(static_cast<size_t>(n));
    }
    if (header == DataBaseHeader) {
        TQorDataBase db;
        TreeTopChunks(c, &db);
    } else if (header == MapTreeHeader) {
        TQorMapTree tree;
        // The node list, then the order, the value and the start positions.
        std::printf("nodes\n");
        // The nodes have no length around them, so the count returned by TreeList is the sole way
        // to find the order behind them. If the list was damaged the cursor lands at the end, and
        // the order is reported as cut.
        c.Skip(TreeList(c.Here(), c.Left(), &tree, 1, false));
        int32_t orderCount;
        if (!c.Length(orderCount)) {
            std::printf("(cut order)\n");
            return;
        }
        std::printf("order (%d):", orderCount);
        // Stops at the first id that cannot be read, so fewer ids than the count in parentheses
        // means the data ran out.
        for (int32_t i = 0, id; i < orderCount && c.Ber(id); ++i) std::printf(" %d", id);
        int32_t value = 0;
        std::printf("\nvalue %s\nstart position\n",
                    c.Ber(value) ? FormatInt(value).c_str() : "(cut)");
        TreeRecord(c.Here(), c.Left(), &tree.StartPosition, 1);
    } else if (header == MapFileHeader) {
        TQorMap map(0);
        map.Clear();
        // Behind its header a map file is a single record with a terminator, not a row of
        // top-level chunks, hence TreeRecord at depth 0.
        TreeRecord(c.Here(), c.Left(), &map, 0);
    } else if (header == TQorgSaveData::kSaveSignature) {
        TBlankGame game;
        TreeTopChunks(c, nullptr, &game);
    } else if (hasHeader) {
        // The header has the right form but matches none of the formats above, so the chunks are
        // walked without names and their contents guessed.
        TreeTopChunks(c, nullptr);
    } else {
        TreePayload(c.Here(), c.Left(), 0);
    }
}

// ---- Files ----------------------------------------------------------------

bool ReadHeader(const std::vector<uint8_t>& bytes, AnsiString& header) {
    TBytesStream s(bytes.data(), bytes.size());
    try {
        AnsiString h = ReadBerString(s);
        // Accepts texts of at least four bytes that begin with "Qor". The output is set just on
        // success, so the caller's header stays empty for other files; a file too short for its
        // stated length ends in the catch below.
        if (h.size() < 4 || h.compare(0, 3, "Qor") != 0) return false;
        header = h;
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

int DumpFile(const std::string& path, bool chunks) {
    TMemoryStream file;
    try {
        file.LoadFromFile(path);
    } catch (const Exception& e) {
        std::fprintf(stderr, "qdump: %s\n", e.what());
        return 1;
    }
    const std::vector<uint8_t>& bytes = file.Bytes();
    AnsiString header;
    bool hasHeader = ReadHeader(bytes, header);
    // Save files are deliberately absent from this test, so they reach PrintTree even without
    // --chunks.
    bool known = header == DataBaseHeader || header == MapTreeHeader || header == MapFileHeader;
    if (chunks || !known) {
        PrintTree(bytes, header, hasHeader);
        return 0;
    }
    // The JSON is collected completely before it is printed, so a file that fails halfway leaves
    // nothing on standard output, just the message on standard error.
    TJson json;
    try {
        TBytesStream s(bytes.data(), bytes.size());
        if (header == DataBaseHeader) {
            TQorDataBase db;
            // The database and the tree get the stream from its first byte, header included. The
            // map branch below must read the header itself before loading.
            db.LoadFromStream(s);
            DumpDataBaseJson(json, db);
        } else if (header == MapTreeHeader) {
            TQorMapTree tree;
            tree.LoadTree(s);
            DumpMapTreeJson(json, tree);
        } else {
            // The map's number is its file name's, when it has the usual form.
            std::string base = path.substr(path.find_last_of('/') + 1);
            int32_t id = 0;
            // The digits are taken from the fourth character on and end at the first other one, so
            // a name starting with "Map0012." gives 12. Names that are too short or start with
            // another letter keep 0, and so do those with no digits there.
            if (base.size() > 7 && (base[0] == 'M' || base[0] == 'm'))
                id = std::atoi(base.c_str() + 3);
            TQorMap map(id);
            ReadBerString(s);
            map.LoadFromStream(s);
            map.SetLoopType(map.LoopType);
            DumpRecord(json, map);
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "qdump: %s: %s (try --chunks)\n", path.c_str(), e.what());
        return 1;
    }
    std::printf("%s\n", json.Text().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool chunks = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--chunks") {
            chunks = true;
        } else if (arg == "-h" || arg == "--help") {
            // Dropping the files collected so far sends a help request to the usage text below, so
            // nothing is dumped and the status is 2, as for a call without files.
            files.clear();
            break;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: qdump [--chunks] FILE...\n"
                     "  the database, map tree and map files as JSON records;\n"
                     "  --chunks (and any other file of the format, save files too) as a\n"
                     "  tree of chunks\n");
        return 2;
    }
    int rc = 0;
    for (const auto& f : files) {
        // The heading appears just with several files, so the JSON of a single file can be piped
        // straight into another program.
        if (files.size() > 1) std::printf("== %s\n", f.c_str());
        // Combining the results with OR lets the remaining files be dumped after a failure and
        // still returns 1 if one of them failed.
        rc |= DumpFile(f, chunks);
    }
    return rc;
}
