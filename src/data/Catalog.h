// The chunked record container every persistent record and list is built on.
//
// A record is a sequence of chunks (id, length, payload) ended by a 0 id; a
// record class only says, per chunk id, where the field lives and how it is
// stored (DescribeField), and the container does the reading and writing. A
// list is a count followed by (Id, record) pairs, kept in ascending Id order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/StreamUtils.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

class TCatalog;
class TCatalogBaseItem;

enum TCatalogFieldKind : uint8_t {
    fkInteger = 0,
    fkFixed = 1,  // raw bytes inside the record
    fkBlock = 2,  // a byte block the record owns
    fkString = 3,
    fkList = 4,    // an owned sub-list
    fkRecord = 5,  // an owned sub-record
    fkBoolean = 6,
    fkReal = 7,
    fkNone = 8,
};

// Filled by a record's DescribeField for one chunk id at a time; it holds no
// data of its own, only where the field is and how it is written.
struct TCatalogVarData {
    TCatalogFieldKind Kind = fkNone;
    void* Data = nullptr;                   // fkInteger/fkFixed/fkString/fkBoolean/fkReal
    std::vector<uint8_t>* Block = nullptr;  // fkBlock
    TCatalog* List = nullptr;               // fkList
    TCatalogBaseItem* Record = nullptr;     // fkRecord
    int32_t Size = 0;                       // bytes for fkFixed, fkBlock, fkBoolean, fkReal
    int32_t DefaultInt = 0;
    bool DefaultBool = false;
    double DefaultReal = 0.0;
    bool OmitEmpty = false;

    // One typed setter per kind of owned storage; each sets DefaultInt to
    // 2147483647 as the generic field setter does.
    void SetFixed(void* data, int32_t size);                   // raw bytes inside the record
    void SetBlock(std::vector<uint8_t>* block, int32_t size);  // heap block: `size` bytes of it
    void SetList(TCatalog* list);
    void SetRecord(TCatalogBaseItem* record);
    void SetInteger(int32_t* data, int32_t defaultValue);
    void SetBoolean(bool* data, bool defaultValue);
    void SetReal(double* data, double defaultValue);
    void SetString(AnsiString* data, bool omitEmpty);
};

// A record stored as chunks.
class TCatalogBaseItem {
  public:
    TCatalogBaseItem() = default;
    virtual ~TCatalogBaseItem() = default;
    TCatalogBaseItem(const TCatalogBaseItem&) = delete;
    TCatalogBaseItem& operator=(const TCatalogBaseItem&) = delete;

    // Fills `varData` for chunk `id`, or leaves its Kind at fkNone. `forReading`
    // lets a class prepare a field (size an array) before it is read.
    virtual void DescribeField(int32_t id, TCatalogVarData& varData, bool forReading) = 0;
    virtual void Clear() {}
    // Copies through the chunk form: what the source writes is what arrives.
    virtual void Assign(TCatalogBaseItem& source);
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream);

    // Highest chunk id ever written; higher ids may still be read.
    static constexpr int32_t kMaxWrittenChunkId = 999;
};

class TCatalogItem : public TCatalogBaseItem {
  public:
    explicit TCatalogItem(int32_t id) : Id(id) {}
    virtual void SetId(int32_t id) { Id = id; }

    int32_t Id;
    AnsiString Name;
};

// Creates a list entry of the list's own class ("ItemClass").
using TCatalogItemClass = std::unique_ptr<TCatalogItem> (*)(int32_t id);

template <class TItem>
std::unique_ptr<TCatalogItem> CatalogCreate(int32_t id) {
    return std::make_unique<TItem>(id);
}

// A list of owned records in ascending Id order.
class TCatalog {
  public:
    explicit TCatalog(TCatalogItemClass itemClass) : ItemClass(itemClass) {}
    virtual ~TCatalog() = default;
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    virtual void LoadItem(int index, TStream& stream);
    virtual void SaveItem(int index, TStream& stream);
    virtual void Assign(TCatalog& source);
    virtual void LoadFromStream(TStream& stream);
    virtual void SaveToStream(TStream& stream);

    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // nullptr at or past the end; a negative index raises EListError.
    TCatalogItem* Items(int index) const;
    TCatalogItem* FindItem(int32_t id) const;
    // Inserted at its place when missing; any Id is accepted.
    TCatalogItem* GetOrCreateItem(int32_t id);
    // Appends an item with Id = last Id + 1 (1 for an empty list).
    TCatalogItem* AddItem();
    // Removes the item and lowers the Id of every later item by one.
    void DeleteItem(int32_t id);

    const TCatalogItemClass ItemClass;

  protected:
    // Raising lookups for list classes (their ItemById / ItemAt): `message` is
    // the list's own missing-entry text, a "%d" in it takes the id or index.
    // RequireAt raises EListError for a negative index, as Items does.
    TCatalogItem* RequireById(int32_t id, const char* message) const;
    TCatalogItem* RequireAt(int index, const char* message) const;

  private:
    std::vector<std::unique_ptr<TCatalogItem>> FItems;
};

// Typed access over TCatalog so that list classes stay short:
//   class TQorSwitch : public TCatalogOf<TQorSwitchItem> { ... };
template <class TItem>
class TCatalogOf : public TCatalog {
  public:
    TCatalogOf() : TCatalog(&CatalogCreate<TItem>) {}

    TItem* Items(int index) const { return static_cast<TItem*>(TCatalog::Items(index)); }
    TItem* FindItem(int32_t id) const { return static_cast<TItem*>(TCatalog::FindItem(id)); }
    TItem* GetOrCreateItem(int32_t id) {
        return static_cast<TItem*>(TCatalog::GetOrCreateItem(id));
    }
    TItem* AddItem() { return static_cast<TItem*>(TCatalog::AddItem()); }

  protected:
    TItem* RequireById(int32_t id, const char* message) const {
        return static_cast<TItem*>(TCatalog::RequireById(id, message));
    }
    TItem* RequireAt(int index, const char* message) const {
        return static_cast<TItem*>(TCatalog::RequireAt(index, message));
    }
};

// One byte per database id, stored as a count chunk and a block chunk of that
// many bytes: byte i belongs to id i + 1. Ids outside 1..count (or beyond the
// bytes actually stored, when the two chunks disagree) read as the default.
class TCatalogByteTable {
  public:
    explicit TCatalogByteTable(uint8_t outsideDefault) : Default(outsideDefault) {}

    // For the owner's DescribeField: the count chunk (chunk default 0) and the block chunk.
    void DescribeCount(TCatalogVarData& varData) { varData.SetInteger(&Count, 0); }
    void DescribeBytes(TCatalogVarData& varData) { varData.SetBlock(&Bytes, Count); }

    uint8_t Get(int32_t id) const;
    // Ignored outside 1..Count.
    void Set(int32_t id, uint8_t value);
    // Count := n (0 when negative); every id above the old count (or beyond
    // the stored bytes) gets `fill`.
    void Resize(int32_t n, uint8_t fill);
    void Resize(int32_t n) { Resize(n, Default); }
    void Clear() {
        Count = 0;
        Bytes.clear();
    }

    const uint8_t Default;
    int32_t Count = 0;
    std::vector<uint8_t> Bytes;
};
