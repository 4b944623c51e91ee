/*
 * Converts a movement route between its stored byte block and a list of command objects. Loading
 * reads the fields and then decodes the block; saving encodes the list and then writes the fields.
 * The list is therefore what counts when a route is saved.
 */
#include "data/QD_MoveRoute.h"

#include <algorithm>

// Nothing marks a command's length, so the code alone decides how many operands follow. A code
// with operands needs the same case, in the same order, here and in SaveToStream, or the commands
// after it are misread.
void TQorMoveRouteItem::LoadFromStream(TStream& stream) {
    Code = ReadBerInt(stream);
    switch (Code) {
        case 32:
        case 33:
            SwitchId = ReadBerInt(stream);
            break;
        case 34:
            GraphicName = ReadBerString(stream);
            GraphicIndex = ReadBerInt(stream);
            break;
        case 35:
            SoundName = ReadBerString(stream);
            SoundVolume = ReadBerInt(stream);
            SoundTempo = ReadBerInt(stream);
            SoundBalance = ReadBerInt(stream);
            break;
        default:
            break;
    }
}

void TQorMoveRouteItem::SaveToStream(TStream& stream) const {
    WriteBerInt(stream, Code);
    switch (Code) {
        case 32:
        case 33:
            WriteBerInt(stream, SwitchId);
            break;
        case 34:
            WriteBerString(stream, GraphicName);
            WriteBerInt(stream, GraphicIndex);
            break;
        case 35:
            WriteBerString(stream, SoundName);
            WriteBerInt(stream, SoundVolume);
            WriteBerInt(stream, SoundTempo);
            WriteBerInt(stream, SoundBalance);
            break;
        default:
            break;
    }
}

void TQorMoveRoute::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 11:
            v.SetInteger(&EncodedSize, 0);
            break;
        case 12:
            // The size passed is what EncodedSize holds at this moment, so field 11 has to be
            // handled before field 12.
            v.SetBlock(&Encoded, EncodedSize);
            break;
        case 21:
            v.SetBoolean(&Repeat, true);
            break;
        case 22:
            v.SetBoolean(&Skippable, false);
            break;
    }
}

void TQorMoveRoute::Clear() {
    EncodedSize = 0;
    Encoded.clear();
    Repeat = true;
    Skippable = false;
    FCommands.clear();
}

void TQorMoveRoute::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    Decode();
}

void TQorMoveRoute::SaveToStream(TStream& stream) {
    // Bytes put straight into Encoded without decoding them are replaced here from the list.
    Encode();
    TCatalogBaseItem::SaveToStream(stream);
}

void TQorMoveRoute::Decode() {
    // Must precede the cast below, where -1 would become a huge size and let the whole block
    // through.
    if (EncodedSize <= 0) return;
    size_t n = std::min(Encoded.size(), static_cast<size_t>(EncodedSize));
    TBytesStream s(Encoded.data(), n);
    while (s.Position() < s.Size()) {
        auto item = std::make_unique<TQorMoveRouteItem>();
        item->LoadFromStream(s);
        FCommands.push_back(std::move(item));
    }
}

void TQorMoveRoute::Encode() {
    TMemoryStream s;
    for (const auto& item : FCommands) item->SaveToStream(s);
    Encoded = s.Bytes();
    EncodedSize = static_cast<int32_t>(Encoded.size());
}

TQorMoveRouteItem* TQorMoveRoute::Commands(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FCommands[static_cast<size_t>(index)].get();
}

// Each command is allocated on its own, so the returned reference stays good while the list grows,
// until Clear or SetEncoded empties it.
TQorMoveRouteItem& TQorMoveRoute::AddCommand(int32_t code) {
    FCommands.push_back(std::make_unique<TQorMoveRouteItem>());
    FCommands.back()->Code = code;
    return *FCommands.back();
}

void TQorMoveRoute::SetEncoded(const uint8_t* bytes, int32_t size) {
    // Decode only appends, so the old commands have to go first. The bytes must not lie inside
    // this route's own Encoded, which is overwritten below.
    FCommands.clear();
    if (size < 0) size = 0;
    Encoded.assign(bytes, bytes + size);
    EncodedSize = size;
    Decode();
}

bool TQorMoveRoute::SameCommands(const TQorMoveRoute& other) const {
    // Equal counts make the index into the other list valid. Repeat and Skippable play no part.
    if (Count() != other.Count()) return false;
    for (size_t i = 0; i < FCommands.size(); ++i) {
        if (FCommands[i]->Code != other.FCommands[i]->Code) return false;
    }
    return true;
}
