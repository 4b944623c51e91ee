// A move route from bytes: the first byte chooses the raw command block (as
// the set-move-route command hands it over) or the whole route record.
#include "FuzzCheck.h"
#include "data/QD_MoveRoute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        LoadAndRoundTrip<TQorMoveRoute>(data + 1, size - 1, [](TQorMoveRoute&) {});
        return 0;
    }
    TQorMoveRoute route;
    try {
        route.SetEncoded(data + 1, static_cast<int32_t>(size - 1));
    } catch (const EReadError&) {
        return 0;
    }
    route.Encode();
    TQorMoveRoute again;
    again.SetEncoded(route.Encoded.data(), route.EncodedSize);
    if (!again.SameCommands(route)) FuzzFail("re-encoded route decodes differently");
    again.Encode();
    if (again.Encoded != route.Encoded) FuzzFail("encoding is not stable");
    return 0;
}
