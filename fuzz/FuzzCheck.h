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
