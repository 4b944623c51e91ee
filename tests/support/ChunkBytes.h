// Small helpers for tests of the chunked container: byte vectors written as
// lists of numbers, and saving or loading an object through a memory stream.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Streams.h"

using TByteVec = std::vector<uint8_t>;

inline TByteVec Bytes(std::initializer_list<int> values) {
    TByteVec v;
    for (int b : values) v.push_back(static_cast<uint8_t>(b));
    return v;
}

inline TByteVec Concat(std::initializer_list<TByteVec> parts) {
    TByteVec v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

inline TByteVec TextBytes(const std::string& s) {
    return TByteVec(s.begin(), s.end());
}

template <class T>
TByteVec SavedBytes(T& object) {
    TMemoryStream m;
    object.SaveToStream(m);
    return m.Bytes();
}

template <class T>
void LoadBytes(T& object, const TByteVec& bytes) {
    TMemoryStream m(bytes);
    object.LoadFromStream(m);
}
