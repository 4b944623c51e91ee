// Shared by the container's fuzz targets: load an object from the fuzzer's
// bytes, and when that succeeds, check that its written form is stable. The
// first write may still normalise (a value the format leaves out, such as an
// event condition's actor 0, comes back as its start value), so the check is
// that the second and third writes agree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

[[noreturn]] inline void FuzzFail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// `prepare` runs before each write (e.g. to undo a counter the write bumps).
template <class T, class Prepare>
void LoadAndRoundTrip(const uint8_t* data, size_t size, Prepare prepare) {
    T first;
    try {
        TBytesStream in(data, size);
        first.LoadFromStream(in);
    } catch (const EReadError&) {
        return;
    }
    TMemoryStream once;
    prepare(first);
    first.SaveToStream(once);
    auto rewrite = [&](TMemoryStream& from, TMemoryStream& to) {
        T next;
        from.SetPosition(0);
        next.LoadFromStream(from);
        prepare(next);
        next.SaveToStream(to);
    };
    TMemoryStream twice, thrice;
    rewrite(once, twice);
    rewrite(twice, thrice);
    if (twice.Bytes() != thrice.Bytes()) FuzzFail("written form does not read back the same");
}

// Reads `object` from the fuzzer's bytes: false when the read raises
// `TRefusal` (or an error derived from it), the one way it may refuse them.
template <class TRefusal, class T>
bool LoadRefusing(T& object, const uint8_t* data, size_t size) {
    try {
        TBytesStream in(data, size);
        object.LoadFromStream(in);
        return true;
    } catch (const TRefusal&) {
        return false;
    }
}

// For a target that loads with a `load` of its own (false when the bytes
// are refused, which a written form never may be): `first`, already loaded,
// writes a form that reads back, `reread` sees that reading before it writes
// again, and the second and third writes agree.
template <class T, class Load, class Reread>
void CheckWrittenForm(T& first, Load load, Reread reread) {
    TMemoryStream once, twice, thrice;
    first.SaveToStream(once);
    T second, third;
    if (!load(second, once.Bytes().data(), once.Bytes().size()))
        FuzzFail("written form does not read back");
    reread(second);
    second.SaveToStream(twice);
    if (!load(third, twice.Bytes().data(), twice.Bytes().size()))
        FuzzFail("second written form does not read back");
    third.SaveToStream(thrice);
    if (twice.Bytes() != thrice.Bytes()) FuzzFail("written form does not read back the same");
}

template <class T, class Load>
void CheckWrittenForm(T& first, Load load) {
    CheckWrittenForm(first, load, [](T&) {});
}

// A list of records with ids from the fuzzer's bytes. A list that loads must
// be in strictly ascending Id order and find each of its records by Id, and
// `probe` then sees every record; a list that fails must be left empty.
template <class TList, class Probe>
void CheckIdList(const uint8_t* data, size_t size, Probe probe) {
    TList list;
    list.AddItem();
    try {
        TBytesStream in(data, size);
        list.LoadFromStream(in);
    } catch (const EReadError&) {
        if (list.Count() != 0) FuzzFail("a failed load left entries behind");
        return;
    }
    for (int i = 1; i < list.Count(); ++i) {
        if (list.Items(i - 1)->Id >= list.Items(i)->Id) FuzzFail("entries out of Id order");
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (list.FindItem(list.Items(i)->Id) != list.Items(i)) FuzzFail("FindItem misses");
        probe(*list.Items(i));
    }
    LoadAndRoundTrip<TList>(data, size, [](TList&) {});
}
