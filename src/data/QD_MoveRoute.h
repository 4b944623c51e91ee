// A character's scripted walk: a byte block of movement commands with two
// flags, decoded into a list of commands that the map characters run.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"

// One decoded command; only the operands of its code are meaningful.
struct TQorMoveRouteItem {
    int32_t Code = 0;
    int32_t SwitchId = 0;      // 32, 33
    AnsiString GraphicName;    // 34
    int32_t GraphicIndex = 0;  // 34
    AnsiString SoundName;      // 35
    int32_t SoundVolume = 0;   // 35
    int32_t SoundTempo = 0;    // 35
    int32_t SoundBalance = 0;  // 35

    void Clear() { *this = TQorMoveRouteItem(); }
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
};

class TQorMoveRoute : public TCatalogBaseItem {
  public:
    TQorMoveRoute() { Clear(); }

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Appends the commands held in the first EncodedSize bytes of Encoded (only
    // the bytes the block really holds; nothing for a negative size).
    void Decode();
    // Encoded and EncodedSize from the command list.
    void Encode();

    int Count() const { return static_cast<int>(FCommands.size()); }
    // nullptr outside 0..Count-1.
    TQorMoveRouteItem* Commands(int index) const;
    // Appends a command (for building routes in code); Encode stores it.
    TQorMoveRouteItem& AddCommand(int32_t code);
    // Replaces the route's bytes and decodes them.
    void SetEncoded(const uint8_t* bytes, int32_t size);
    // Same number of commands with the same codes; operands are not compared.
    bool SameCommands(const TQorMoveRoute& other) const;

    int32_t EncodedSize;
    std::vector<uint8_t> Encoded;
    bool Repeat;
    bool Skippable;

  private:
    std::vector<std::unique_ptr<TQorMoveRouteItem>> FCommands;
};
