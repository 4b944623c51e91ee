// Map files: one "MapNNNN.qmu" per map, holding its chip set, size, looping,
// panorama settings, two tile layers, its events and the editor's save
// counter. One map is loaded at a time, into CurrentMap.
//
// The map owns the graphics that draw it and feeds them at every load, so
// this module is the one record built with the graphics layer: its source
// includes the graphics, this header only names them, and it stays free of
// anything above the data records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_Event.h"

class TQorChipSetItem;
class TQorChipSetGraphic;
class TQorCharSetGraphic;

// One layer of 16-bit tiles, row by row (index x + y * Width).
class TQorMapLayer {
  public:
    // 20 by 15 of the fill tile.
    void Reset();
    void Fill();
    // Keeps the tiles that lie within both sizes at their place; new tiles
    // take the fill tile. A negative size counts as 0.
    void Resize(int32_t width, int32_t height);
    // The tile as 0..65535, or -1 outside the layer; a layer that loops in a
    // direction wraps the coordinate first. A layer of size 0 has no tiles.
    int32_t GetTile(int32_t x, int32_t y) const;

    int32_t Width = 0;
    int32_t Height = 0;
    bool LoopX = false;
    bool LoopY = false;
    std::vector<uint16_t> Tiles;
    int32_t FillTile = 0;
};

enum TQorMapLoopType : uint8_t { ltNone = 0, ltVertical = 1, ltHorizontal = 2, ltBoth = 3 };

// A record kept in a file of its own, with a header string before it.
class TQorBaseMapUnit : public TCatalogItem {
  public:
    explicit TQorBaseMapUnit(int32_t id) : TCatalogItem(id) {}

    // Clears, then reads the header and the record. A file that cannot be
    // opened raises EFOpenError; a wrong header or a cut file EReadError.
    virtual void LoadFromFile(const std::string& path);
    // The editor's writer: the header and the record; clears Dirty.
    virtual void SaveToFile(const std::string& path);
    // GameFolder's map file of `id`, which then becomes the Id.
    void LoadMap(int32_t id);

    uint8_t Dirty = 0;
};

// "Map%.4d.qmu": map 7 is "Map0007.qmu", map 12345 "Map12345.qmu".
std::string MapFileName(int32_t id);

extern const char* const MapFileHeader;

class TQorMap : public TQorBaseMapUnit {
  public:
    // The layers start empty, 0 by 0; Clear (or a load) gives them their
    // size. The two graphics are created here and freed with the map.
    explicit TQorMap(int32_t id);
    ~TQorMap() override;

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Refuses a size below 1 by 1, or one whose tiles could not fit in what
    // is left of the stream, with EReadError. Both layers end up the map's size.
    void LoadFromStream(TStream& stream) override;
    // Sets the layers' looping from LoopType and hands the chip set and the
    // character sheets the map uses to the graphics that draw it.
    void LoadFromFile(const std::string& path) override;
    // Counts the save, then writes.
    void SaveToFile(const std::string& path) override;

    bool LoopsHorizontally() const { return LoopType == ltHorizontal || LoopType == ltBoth; }
    bool LoopsVertically() const { return LoopType == ltVertical || LoopType == ltBoth; }
    void SetLoopType(uint8_t value);

    // The character sheets the events' pages show, each once, in event and
    // page order.
    std::vector<AnsiString> CharSetNames() const;

    int32_t ChipSetId;
    int32_t Width;
    int32_t Height;
    uint8_t LoopType;  // TQorMapLoopType
    bool UsePanorama;
    AnsiString PanoramaName;
    bool PanoramaLoopX;
    bool PanoramaLoopY;
    bool PanoramaAutoScrollX;
    int32_t PanoramaSpeedX;
    bool PanoramaAutoScrollY;
    int32_t PanoramaSpeedY;
    TQorMapLayer LowerLayer;
    TQorMapLayer UpperLayer;
    TQorEvent Events;
    int32_t SaveCounter;

  private:
    // Owners of the two graphics below; declared first so that they exist
    // before the references are bound.
    std::unique_ptr<TQorChipSetGraphic> FChipSetGraphic;
    std::unique_ptr<TQorCharSetGraphic> FCharSetGraphic;

  public:
    // The graphics that draw this map (engine/GR_ChipSet.h and
    // engine/GR_CharSet.h), fed by every load; the cache of character sheets
    // lives on from map to map.
    TQorChipSetGraphic& ChipSetGraphic;
    TQorCharSetGraphic& CharSetGraphic;

  private:
    void DescribeLayer(TQorMapLayer& layer, TCatalogVarData& v, bool forReading);
    void LoadGraphics();

    // Bytes from the start of the record being read to the end of its stream.
    int64_t FReadLimit = -1;
};

extern TQorMap* CurrentMap;
