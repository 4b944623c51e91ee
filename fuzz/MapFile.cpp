// A map file read from the fuzzer's bytes (header and record; the graphics
// are not part of reading): refused with the read error, or loaded with
// layers of the map's size that answer every lookup inside their tiles, and
// a written form that reads back the same.
#include <climits>

#include "FuzzCheck.h"
#include "data/QD_Map.h"
#include "data/StreamUtils.h"

namespace {

volatile int64_t sink;

bool Load(TQorMap& map, TStream& stream) {
    try {
        map.Clear();
        if (ReadBerString(stream) != MapFileHeader) return false;
        map.LoadFromStream(stream);
        return true;
    } catch (const EReadError&) {
        return false;
    }
}

void Write(TQorMap& map, TMemoryStream& to) {
    WriteBerString(to, MapFileHeader);
    map.SaveToStream(to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TQorMap map(0);
    TBytesStream in(data, size);
    if (!Load(map, in)) return 0;
    if (map.Width < 1 || map.Height < 1) FuzzFail("map without tiles loaded");
    map.SetLoopType(map.LoopType);
    const int32_t probes[] = {INT_MIN, -1, 0, 1, map.Width - 1, map.Width, map.Height, INT_MAX};
    for (int32_t x : probes) {
        for (int32_t y : probes)
            sink = int64_t{map.LowerLayer.GetTile(x, y)} + map.UpperLayer.GetTile(x, y);
    }
    sink = static_cast<int64_t>(map.CharSetNames().size());
    TMemoryStream once, twice, thrice;
    Write(map, once);
    TQorMap second(0), third(0);
    once.SetPosition(0);
    if (!Load(second, once)) FuzzFail("written map does not load");
    Write(second, twice);
    twice.SetPosition(0);
    if (!Load(third, twice)) FuzzFail("written map does not load");
    Write(third, thrice);
    if (twice.Bytes() != thrice.Bytes()) FuzzFail("written form does not read back the same");
    return 0;
}
