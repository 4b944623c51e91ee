// The world-state fuzz target's input, which its seed test writes too: the
// map characters' part of a save file as chunks (id, length, record) in the
// save file's order: the hero (104), the vehicles (105-107), the teleport
// list (110), the map state (111), the panorama (112) and the common events
// (114). Reading and writing go through the game-state globals.
#pragma once

#include <cstdint>
#include <vector>

#include "data/StreamUtils.h"
#include "platform/Streams.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Map.h"
#include "world/QGD_Panorama.h"
#include "world/QGD_Party.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace worldchunks {

// The object of a chunk id, nullptr for other ids. The two lists are no
// records but read and write the same way.
template <class TVisit>
bool WithObject(int32_t id, TVisit visit) {
    switch (id) {
        case 104:
            visit(*GameParty);
            return true;
        case 105:
            visit(*GameBoat);
            return true;
        case 106:
            visit(*GameShip);
            return true;
        case 107:
            visit(*GameAirship);
            return true;
        case 110:
            visit(*GameTeleports);
            return true;
        case 111:
            visit(*GameMap);
            return true;
        case 112:
            visit(*GamePanorama);
            return true;
        case 114:
            visit(*GameCommonEvents);
            return true;
        default:
            return false;
    }
}

inline std::vector<uint8_t> Save() {
    TMemoryStream out;
    for (int32_t id : {104, 105, 106, 107, 110, 111, 112, 114}) {
        TMemoryStream body;
        WithObject(id, [&](auto& object) { object.SaveToStream(body); });
        WriteBerInt(out, id);
        WriteBerInt(out, static_cast<int32_t>(body.Size()));
        out.WriteBuffer(body.Memory(), body.Size());
    }
    return out.Bytes();
}

// Each chunk into its object, in the order given; unknown ids are passed
// over. A damaged chunk raises the object's own error, a length beyond the
// input the read error.
inline void Load(const uint8_t* data, size_t size) {
    TBytesStream in(data, size);
    while (in.Position() < in.Size()) {
        const int32_t id = ReadBerInt(in);
        const int32_t length = ReadBerLength(in);
        if (length < 0 || length > in.Size() - in.Position()) throw EReadError();
        std::vector<uint8_t> payload(static_cast<size_t>(length));
        in.ReadBuffer(payload.data(), length);
        WithObject(id, [&](auto& object) {
            TBytesStream record(payload.data(), payload.size());
            object.LoadFromStream(record);
        });
    }
}

}  // namespace worldchunks
