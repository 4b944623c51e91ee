/*
 * Reads and writes records and lists in a chunked binary form. A record is a run of chunks (id,
 * length, payload) ended by id 0; DescribeField ties a chunk id to a kind, a pointer into the
 * object and a default, and that one description drives both loading and saving. Saving leaves out
 * many values that equal their default, so loading must clear the object first. A list writes its
 * count, then the Id and the record of each item, and may itself be the payload of a parent's
 * chunk. Lookup and insertion rely on the items standing in ascending order of Id.
 */
#include "data/Catalog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/Format.h"

// ---- TCatalogVarData

void TCatalogVarData::SetFixed(void* data, int32_t size) {
    // The descriptor keeps only a pointer, so the owner must outlive it. On loading, a chunk whose
    // length differs from this size is skipped and the field keeps its cleared value.
    Kind = fkFixed;
    Data = data;
    Size = size;
    DefaultInt = 2147483647;
}

// The size limits what is saved; loading ignores it and gives the block the length of the chunk.
void TCatalogVarData::SetBlock(std::vector<uint8_t>* block, int32_t size) {
    Kind = fkBlock;
    Block = block;
    Size = size;
    DefaultInt = 2147483647;
}

void TCatalogVarData::SetList(TCatalog* list) {
    Kind = fkList;
    List = list;
    Size = 0;
    DefaultInt = 2147483647;
}

void TCatalogVarData::SetRecord(TCatalogBaseItem* record) {
    Kind = fkRecord;
    Record = record;
    Size = 0;
    DefaultInt = 2147483647;
}

// The default decides whether the field is saved at all: a value equal to it gets no chunk, so the
// owner's Clear has to restore that same value.
void TCatalogVarData::SetInteger(int32_t* data, int32_t defaultValue) {
    Kind = fkInteger;
    Data = data;
    Size = 0;
    DefaultInt = defaultValue;
}

void TCatalogVarData::SetBoolean(bool* data, bool defaultValue) {
    Kind = fkBoolean;
    Data = data;
    Size = 1;
    DefaultBool = defaultValue;
}

void TCatalogVarData::SetReal(double* data, double defaultValue) {
    Kind = fkReal;
    Data = data;
    Size = 8;
    DefaultReal = defaultValue;
}

// A string has no default to compare with; omitEmpty alone decides whether an empty one is left
// out.
void TCatalogVarData::SetString(AnsiString* data, bool omitEmpty) {
    Kind = fkString;
    Data = data;
    Size = 0;
    OmitEmpty = omitEmpty;
}

// ---- TCatalogBaseItem

namespace {

// An integer payload must end inside its chunk; reading on into the next
// chunk would make the reader step back afterwards.
int32_t ReadBerIntWithin(TStream& stream, int64_t length) {
    // Seven bits per byte, highest group first, the top bit meaning that more follow: 0x81 0x00
    // gives (1 << 7) + 0 = 128. Unsigned, so that the five bytes of a negative number wrap into
    // place instead of overflowing.
    uint32_t value = 0;
    for (int64_t i = 0; i < length; ++i) {
        uint8_t b = stream.ReadByte();
        value = (value << 7) + (b & 0x7F);
        if ((b & 0x80) == 0) {
            // Steps over payload bytes left after the number, so that the next read starts at the
            // next chunk's id.
            stream.Seek(length - i - 1, TSeekOrigin::soCurrent);
            return static_cast<int32_t>(value);
        }
    }
    // Reached when the length is 0 or the last byte of the chunk still announces another.
    throw EReadError();
}

// Sub-objects read from their chunk only (in place when the stream holds it
// in memory, else from a copy), so that whatever they consume can never reach
// into the chunks after them.
template <class TObject>
void LoadFramed(TObject& object, TStream& stream, int32_t length) {
    if (const uint8_t* direct = stream.DirectBytes(length)) {
        // The outer stream moves on before the object loads, so it stands at the next chunk even
        // if the object reads less than its payload.
        stream.Seek(length, TSeekOrigin::soCurrent);
        TBytesStream framed(direct, static_cast<size_t>(length));
        object.LoadFromStream(framed);
        return;
    }
    std::vector<uint8_t> payload(static_cast<size_t>(length));
    stream.ReadBuffer(payload.data(), length);
    TBytesStream framed(payload.data(), payload.size());
    object.LoadFromStream(framed);
}

}  // namespace

// A chunk that is absent leaves its field as Clear set it. If a read raises, the fields loaded up
// to then stay changed; there is no rollback here.
void TCatalogBaseItem::LoadFromStream(TStream& stream) {
    Clear();
    for (;;) {
        int32_t id = ReadBerInt(stream);
        if (id == 0) return;
        int32_t length = ReadBerLength(stream);
        TCatalogVarData v;
        DescribeField(id, v, true);
        switch (v.Kind) {
            case fkInteger:
                *static_cast<int32_t*>(v.Data) = ReadBerIntWithin(stream, length);
                break;
            case fkFixed:
                if (length == v.Size) {
                    stream.ReadBuffer(v.Data, length);
                } else {
                    stream.Seek(length, TSeekOrigin::soCurrent);
                }
                break;
            case fkBoolean:
                if (length == 1) {
                    *static_cast<bool*>(v.Data) = stream.ReadByte() != 0;
                } else {
                    stream.Seek(length, TSeekOrigin::soCurrent);
                }
                break;
            case fkReal:
                if (length == 8) {
                    double d;
                    stream.ReadBuffer(&d, 8);
                    *static_cast<double*>(v.Data) = d;
                } else {
                    stream.Seek(length, TSeekOrigin::soCurrent);
                }
                break;
            case fkBlock:
                v.Block->assign(static_cast<size_t>(length), 0);
                stream.ReadBuffer(v.Block->data(), length);
                break;
            case fkString: {
                auto* s = static_cast<AnsiString*>(v.Data);
                s->assign(static_cast<size_t>(length), '\0');
                stream.ReadBuffer(s->data(), length);
                break;
            }
            case fkList:
                LoadFramed(*v.List, stream, length);
                break;
            case fkRecord:
                LoadFramed(*v.Record, stream, length);
                break;
            // A chunk id that the record does not describe is passed over by its length, so
            // unknown data does not stop the load.
            default:
                stream.Seek(length, TSeekOrigin::soCurrent);
                break;
        }
    }
}

void TCatalogBaseItem::SaveToStream(TStream& stream) {
    // The length stands before the payload, so a nested object is written here first to learn its
    // size. Each nested SaveToStream has a scratch of its own, so deeper levels do not overwrite
    // this one.
    TMemoryStream scratch;
    auto writeFramed = [&](int32_t id, auto& object) {
        scratch.Clear();
        object.SaveToStream(scratch);
        WriteBerInt(stream, id);
        WriteBerInt(stream, static_cast<int32_t>(scratch.Size()));
        stream.WriteBuffer(scratch.Memory(), scratch.Size());
    };
    for (int32_t id = 1; id <= kMaxWrittenChunkId; ++id) {
        TCatalogVarData v;
        DescribeField(id, v, false);
        switch (v.Kind) {
            case fkInteger: {
                int32_t value = *static_cast<const int32_t*>(v.Data);
                if (value == v.DefaultInt) break;
                WriteBerInt(stream, id);
                // The loader expects a length before the number; no separate write supplies it
                // here, unlike in the other cases.
                WriteBerInt(stream, value, true);
                break;
            }
            case fkFixed:
                WriteBerInt(stream, id);
                WriteBerInt(stream, v.Size);
                stream.WriteBuffer(v.Data, v.Size);
                break;
            case fkBoolean: {
                bool value = *static_cast<const bool*>(v.Data);
                if (value == v.DefaultBool) break;
                WriteBerInt(stream, id);
                WriteBerInt(stream, 1);
                stream.WriteByte(value ? 1 : 0);
                break;
            }
            case fkReal: {
                double value = *static_cast<const double*>(v.Data);
                // A NaN equals nothing, so the plain comparison alone would write it; the
                // unordered test leaves it out, and a later load gets the cleared value.
                if (value == v.DefaultReal || std::isunordered(value, v.DefaultReal)) break;
                WriteBerInt(stream, id);
                WriteBerInt(stream, 8);
                stream.WriteBuffer(&value, 8);
                break;
            }
            case fkBlock: {
                // The size comes from the owner's count field; a block that
                // holds fewer bytes is written as it is, never overread or
                // padded out to a count that may be damaged.
                size_t size = v.Size > 0 ? static_cast<size_t>(v.Size) : 0;
                // With a count of 10 and a block of 4 bytes, 4 bytes are written under a length of
                // 4.
                size = std::min(size, v.Block->size());
                WriteBerInt(stream, id);
                WriteBerInt(stream, static_cast<int32_t>(size));
                stream.WriteBuffer(v.Block->data(), static_cast<int64_t>(size));
                break;
            }
            case fkString: {
                const auto* s = static_cast<const AnsiString*>(v.Data);
                // Without OmitEmpty an empty string still gets a chunk of length 0, which
                // overrides whatever Clear put in the field.
                if (s->empty() && v.OmitEmpty) break;
                WriteBerInt(stream, id);
                WriteBerString(stream, *s);
                break;
            }
            case fkList:
                writeFramed(id, *v.List);
                break;
            case fkRecord:
                writeFramed(id, *v.Record);
                break;
            default:
                break;
        }
    }
    WriteBerInt(stream, 0);
}

// Copies by saving and loading, so only what DescribeField exposes for writing is carried over,
// and an item's Id is not. Assigning an object to itself works, since its bytes are taken before
// the load clears it.
void TCatalogBaseItem::Assign(TCatalogBaseItem& source) {
    TMemoryStream m;
    source.SaveToStream(m);
    m.SetPosition(0);
    LoadFromStream(m);
}

// ---- TCatalog

void TCatalog::LoadItem(int index, TStream& stream) {
    TCatalogItem* item = Items(index);
    if (item == nullptr) throw EListError(index);
    item->LoadFromStream(stream);
}

void TCatalog::SaveItem(int index, TStream& stream) {
    TCatalogItem* item = Items(index);
    if (item == nullptr) throw EListError(index);
    item->SaveToStream(stream);
}

void TCatalog::Assign(TCatalog& source) {
    // Clearing the target would empty the source as well if they were the same list.
    if (&source == this) return;
    Clear();
    for (auto& item : source.FItems) GetOrCreateItem(item->Id)->Assign(*item);
}

void TCatalog::LoadFromStream(TStream& stream) {
    Clear();
    try {
        // Every entry takes at least two bytes (its Id and a terminator), so
        // a count beyond the bytes left is damage, not a list.
        int32_t count = ReadBerLength(stream);
        // Ids normally arrive ascending and are appended; entries out of order
        // or repeated go through a map so that no order of Ids costs more than
        // n log n.
        std::map<int32_t, std::unique_ptr<TCatalogItem>> unordered;
        bool ordered = true;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = ReadBerInt(stream);
            // Example: Ids 1, 3, 2. The first two are appended; 2 is not above 3, so both move
            // into the map, 2 joins them, and the list is rebuilt as 1, 2, 3.
            if (ordered && (FItems.empty() || FItems.back()->Id < id)) {
                FItems.push_back(ItemClass(id));
                FItems.back()->LoadFromStream(stream);
                continue;
            }
            if (ordered) {
                for (auto& item : FItems) {
                    int32_t itemId = item->Id;
                    unordered.emplace(itemId, std::move(item));
                }
                FItems.clear();
                ordered = false;
            }
            // A repeated Id loads into the same item, whose load clears it first, so the last
            // entry wins.
            auto& slot = unordered[id];
            if (!slot) slot = ItemClass(id);
            slot->LoadFromStream(stream);
        }
        if (!ordered) {
            for (auto& [id, item] : unordered) FItems.push_back(std::move(item));
        }
    } catch (...) {
        // A failed load leaves an empty list, never a half-read one.
        Clear();
        throw;
    }
}

void TCatalog::SaveToStream(TStream& stream) {
    WriteBerInt(stream, Count());
    for (auto& item : FItems) {
        WriteBerInt(stream, item->Id);
        item->SaveToStream(stream);
    }
}

// The two ends differ: a negative index raises, while one past the end returns nullptr, which
// callers must check.
TCatalogItem* TCatalog::Items(int index) const {
    if (index < 0) throw EListError(index);
    if (index >= Count()) return nullptr;
    return FItems[static_cast<size_t>(index)].get();
}

TCatalogItem* TCatalog::FindItem(int32_t id) const {
    // The last Id is the highest, so a larger one is refused without a scan.
    if (!FItems.empty() && FItems.back()->Id < id) return nullptr;
    // In a list without gaps, Id n stands at index n - 1. With Ids 1, 2, 3, 5, Id 3 is found
    // directly, while 5 exceeds the count of 4 and needs the scan below.
    if (id >= 1 && id <= Count() && FItems[static_cast<size_t>(id - 1)]->Id == id) {
        return FItems[static_cast<size_t>(id - 1)].get();
    }
    for (auto& item : FItems) {
        if (item->Id == id) return item.get();
    }
    return nullptr;
}

// Keeps the order: with Ids 1, 2, 5, asking for 4 inserts before 5 and asking for 7 appends. The
// append is reached only if the list is empty or its last Id is smaller, as the loop otherwise
// finds or inserts.
TCatalogItem* TCatalog::GetOrCreateItem(int32_t id) {
    if (!FItems.empty() && FItems.back()->Id >= id) {
        for (size_t i = 0; i < FItems.size(); ++i) {
            if (FItems[i]->Id == id) return FItems[i].get();
            if (FItems[i]->Id > id) {
                auto it = FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(i), ItemClass(id));
                return it->get();
            }
        }
    }
    FItems.push_back(ItemClass(id));
    return FItems.back().get();
}

TCatalogItem* TCatalog::AddItem() {
    // The unsigned addition avoids signed overflow when the last Id is 2147483647.
    int32_t id =
        FItems.empty() ? 1 : static_cast<int32_t>(static_cast<uint32_t>(FItems.back()->Id) + 1);
    FItems.push_back(ItemClass(id));
    return FItems.back().get();
}

// Later items move down by one Id, so Ids 1, 2, 4, 5 without 2 become 1, 3, 4. Ids noted elsewhere
// for those items no longer match. An Id that is not in the list changes nothing.
void TCatalog::DeleteItem(int32_t id) {
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i]->Id != id) continue;
        FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(i));
        for (size_t j = i; j < FItems.size(); ++j) {
            FItems[j]->SetId(static_cast<int32_t>(static_cast<uint32_t>(FItems[j]->Id) - 1));
        }
        return;
    }
}

namespace {

AnsiString FillMessage(const char* message, int32_t value) {
    AnsiString text = message;
    // Only the first %d is replaced; a message without one is used as it stands.
    size_t at = text.find("%d");
    if (at != AnsiString::npos) text.replace(at, 2, FormatInt(value));
    return text;
}

}  // namespace

TCatalogItem* TCatalog::RequireById(int32_t id, const char* message) const {
    TCatalogItem* item = FindItem(id);
    if (item == nullptr) throw Exception(FillMessage(message, id));
    return item;
}

// The message serves only an index past the end; a negative one already raises EListError inside
// Items.
TCatalogItem* TCatalog::RequireAt(int index, const char* message) const {
    TCatalogItem* item = Items(index);
    if (item == nullptr) throw Exception(FillMessage(message, index));
    return item;
}

// ---- TCatalogByteTable

uint8_t TCatalogByteTable::Get(int32_t id) const {
    // Ids start at 1. The block may be shorter than Count: with Count 5 and 3 bytes, Id 4 reads as
    // Default.
    if (id < 1 || id > Count || static_cast<size_t>(id) > Bytes.size()) return Default;
    return Bytes[static_cast<size_t>(id - 1)];
}

void TCatalogByteTable::Set(int32_t id, uint8_t value) {
    if (id < 1 || id > Count) return;
    // Growing with Default keeps the Ids in between reading as before: setting Id 5 over 3 bytes
    // stores Default for Id 4.
    if (Bytes.size() < static_cast<size_t>(Count))
        Bytes.resize(static_cast<size_t>(Count), Default);
    Bytes[static_cast<size_t>(id - 1)] = value;
}

void TCatalogByteTable::Resize(int32_t n, uint8_t fill) {
    if (n < 0) n = 0;
    // Only the bytes of ids 1..Count are the table's; a block that stored more
    // than its count must not bring stale bytes back as the table grows.
    size_t kept = std::min(Bytes.size(), static_cast<size_t>(std::max(Count, 0)));
    // Cutting first matters when growing: with Count 3, 5 stored bytes and n = 6, Ids 4 to 6 all
    // get fill instead of two old bytes. If the block was shorter than Count, the Ids it lacked
    // now read as fill, no longer as Default.
    Bytes.resize(kept);
    Bytes.resize(static_cast<size_t>(n), fill);
    Count = n;
}
