// Building record bytes chunk by chunk, and checking a record class's chunk
// table against a table of (chunk id, field, start value) rows: each row's
// chunk is read on its own and must land in its field and nowhere else.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/StreamUtils.h"
#include "support/ChunkBytes.h"

inline TByteVec BerBytes(int32_t value) {
    TMemoryStream m;
    WriteBerInt(m, value);
    return m.Bytes();
}

inline TByteVec RawChunk(int32_t id, const TByteVec& payload) {
    return Concat({BerBytes(id), BerBytes(static_cast<int32_t>(payload.size())), payload});
}

inline TByteVec IntChunk(int32_t id, int32_t value) {
    return RawChunk(id, BerBytes(value));
}
inline TByteVec BoolChunk(int32_t id, bool value) {
    return RawChunk(id, Bytes({value ? 1 : 0}));
}
inline TByteVec TextChunk(int32_t id, const std::string& s) {
    return RawChunk(id, TextBytes(s));
}

// The chunks followed by the record terminator.
inline TByteVec RecordBytes(std::initializer_list<TByteVec> chunks) {
    TByteVec v = Concat(chunks);
    v.push_back(0);
    return v;
}

// Chunk ids in the order a record writes them.
inline std::vector<int32_t> WrittenChunkIds(const TByteVec& bytes) {
    std::vector<int32_t> ids;
    TBytesStream s(bytes.data(), bytes.size());
    for (;;) {
        int32_t id = ReadBerInt(s);
        if (id == 0) break;
        int32_t length = ReadBerLength(s);
        ids.push_back(id);
        s.Seek(length, TSeekOrigin::soCurrent);
    }
    return ids;
}

template <class TRecord, class TField>
struct TChunkRow {
    int32_t Id;
    TField TRecord::*Field;
    TField Start;
    const char* Name;
};

template <class TRecord>
using TIntRow = TChunkRow<TRecord, int32_t>;
template <class TRecord>
using TBoolRow = TChunkRow<TRecord, bool>;
template <class TRecord>
using TByteRow = TChunkRow<TRecord, uint8_t>;

// Every field starts at its start value; reading one chunk with another
// value changes exactly that field.
template <class TRecord, class TMake>
void ExpectChunkTable(TMake make, const std::vector<TIntRow<TRecord>>& ints,
                      const std::vector<TBoolRow<TRecord>>& bools,
                      const std::vector<TByteRow<TRecord>>& bytes) {
    auto expectAllStart = [&](TRecord& r, const void* changed) {
        for (auto& row : ints) {
            if (&row != changed) {
                EXPECT_EQ(r.*row.Field, row.Start) << row.Name;
            }
        }
        for (auto& row : bools) {
            if (&row != changed) {
                EXPECT_EQ(r.*row.Field, row.Start) << row.Name;
            }
        }
        for (auto& row : bytes) {
            if (&row != changed) {
                EXPECT_EQ(r.*row.Field, row.Start) << row.Name;
            }
        }
    };
    {
        auto r = make();
        expectAllStart(*r, nullptr);
    }
    for (auto& row : ints) {
        auto r = make();
        int32_t value = row.Start == -77 ? 77 : -77;
        LoadBytes(*r, RecordBytes({IntChunk(row.Id, value)}));
        EXPECT_EQ((*r).*row.Field, value) << row.Name << " from chunk " << row.Id;
        expectAllStart(*r, &row);
    }
    for (auto& row : bools) {
        auto r = make();
        LoadBytes(*r, RecordBytes({BoolChunk(row.Id, !row.Start)}));
        EXPECT_EQ((*r).*row.Field, !row.Start) << row.Name << " from chunk " << row.Id;
        expectAllStart(*r, &row);
    }
    for (auto& row : bytes) {
        auto r = make();
        uint8_t value = static_cast<uint8_t>(row.Start + 9);
        LoadBytes(*r, RecordBytes({RawChunk(row.Id, Bytes({value}))}));
        EXPECT_EQ((*r).*row.Field, value) << row.Name << " from chunk " << row.Id;
        expectAllStart(*r, &row);
    }
}
