#include "data/QD_Map.h"

#include <algorithm>
#include <bit>

#include "data/DataBaseObj.h"
#include "data/QD_ChipSet.h"
#include "data/StreamUtils.h"
#include "engine/GR_CharSet.h"
#include "engine/GR_ChipSet.h"
#include "platform/Format.h"
#include "platform/GamePaths.h"
#include "platform/RunTime.h"

static_assert(std::endian::native == std::endian::little,
              "tile layers are stored little-endian and read raw");

TQorMap* CurrentMap = nullptr;
const char* const MapFileHeader = "QorMapUnit";

// ---- TQorMapLayer

void TQorMapLayer::Reset() {
    Resize(20, 15);
    Fill();
}

void TQorMapLayer::Fill() {
    std::fill(Tiles.begin(), Tiles.end(), static_cast<uint16_t>(FillTile));
}

void TQorMapLayer::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    std::vector<uint16_t> tiles(static_cast<size_t>(width) * static_cast<size_t>(height),
                                static_cast<uint16_t>(FillTile));
    int32_t keepW = std::min(width, Width), keepH = std::min(height, Height);
    for (int32_t y = 0; y < keepH; ++y) {
        const uint16_t* from = Tiles.data() + static_cast<size_t>(y) * static_cast<size_t>(Width);
        std::copy(from, from + keepW, tiles.data() + static_cast<size_t>(y) * width);
    }
    Tiles = std::move(tiles);
    Width = width;
    Height = height;
}

namespace {

// Adding or subtracting the size until the coordinate is inside, done in one step.
int64_t Wrap(int64_t c, int64_t size) {
    int64_t r = c % size;
    return r < 0 ? r + size : r;
}

// A map size is taken from a file only when its tile block could have come
// from that file; the start size of 20 by 15 is always allowed, since a map
// without size chunks has it.
bool SizeFits(int32_t width, int32_t height, int64_t limit) {
    if (width < 1 || height < 1) return false;
    // The map state measures a map in 1/256 tile in 32 bits.
    constexpr int32_t kMaxSide = 8388607;
    if (width > kMaxSide || height > kMaxSide) return false;
    int64_t bytes = static_cast<int64_t>(width) * height * 2;
    return limit < 0 || bytes <= std::max<int64_t>(limit, 20 * 15 * 2);
}

}  // namespace

int32_t TQorMapLayer::GetTile(int32_t x, int32_t y) const {
    if (Width <= 0 || Height <= 0) return -1;
    int64_t cx = x, cy = y;
    if (LoopX) cx = Wrap(cx, Width);
    if (LoopY) cy = Wrap(cy, Height);
    if (cx < 0 || cx >= Width || cy < 0 || cy >= Height) return -1;
    return Tiles[static_cast<size_t>(cx + cy * Width)];
}

// ---- TQorBaseMapUnit

std::string MapFileName(int32_t id) {
    return "Map" + FormatDigits(id, 4) + ".qmu";
}

void TQorBaseMapUnit::LoadFromFile(const std::string& path) {
    Clear();
    TMemoryStream file;
    file.LoadFromFile(path);
    if (ReadBerString(file) != MapFileHeader) throw EReadError();
    LoadFromStream(file);
}

void TQorBaseMapUnit::SaveToFile(const std::string& path) {
    TMemoryStream m;
    WriteBerString(m, MapFileHeader);
    SaveToStream(m);
    m.SaveToFile(path);
    Dirty = 0;
}

void TQorBaseMapUnit::LoadMap(int32_t id) {
    LoadFromFile(GameFilePath(MapFileName(id)));
    SetId(id);
}

// ---- TQorMap

TQorMap::TQorMap(int32_t id)
    : TQorBaseMapUnit(id),
      FChipSetGraphic(std::make_unique<TQorChipSetGraphic>()),
      FCharSetGraphic(std::make_unique<TQorCharSetGraphic>()),
      ChipSetGraphic(*FChipSetGraphic),
      CharSetGraphic(*FCharSetGraphic) {
    ChipSetId = 1;
    Width = 20;
    Height = 15;
    LoopType = ltNone;
    UsePanorama = false;
    PanoramaLoopX = PanoramaLoopY = false;
    PanoramaAutoScrollX = PanoramaAutoScrollY = false;
    PanoramaSpeedX = PanoramaSpeedY = 0;
    SaveCounter = 0;
    LowerLayer.FillTile = 0;
    UpperLayer.FillTile = 10000;
}

TQorMap::~TQorMap() = default;

void TQorMap::Clear() {
    Dirty = 0;
    ChipSetId = 1;
    Width = 20;
    Height = 15;
    LoopType = ltNone;
    UsePanorama = false;
    PanoramaName.clear();
    PanoramaLoopX = false;
    PanoramaLoopY = false;
    PanoramaAutoScrollX = false;
    PanoramaSpeedX = 0;
    PanoramaAutoScrollY = false;
    PanoramaSpeedY = 0;
    LowerLayer.Reset();
    UpperLayer.Reset();
    Events.Clear();
    SaveCounter = 0;
}

void TQorMap::DescribeLayer(TQorMapLayer& layer, TCatalogVarData& v, bool forReading) {
    if (forReading) {
        // The size comes from the file: check it before the layer grows to it.
        if (!SizeFits(Width, Height, FReadLimit)) throw EReadError();
        layer.Resize(Width, Height);
    } else if (layer.Width != Width || layer.Height != Height) {
        // A layer of another size would be written short or read past its
        // end; give it the map's size first.
        layer.Resize(Width, Height);
    }
    v.SetFixed(layer.Tiles.data(), static_cast<int32_t>(layer.Tiles.size() * 2));
}

void TQorMap::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 1:
            v.SetInteger(&ChipSetId, 1);
            break;
        case 2:
            v.SetInteger(&Width, 20);
            break;
        case 3:
            v.SetInteger(&Height, 15);
            break;
        case 11:
            v.SetFixed(&LoopType, 1);
            break;
        case 31:
            v.SetBoolean(&UsePanorama, false);
            break;
        case 32:
            v.SetString(&PanoramaName, true);
            break;
        case 33:
            v.SetBoolean(&PanoramaLoopX, false);
            break;
        case 34:
            v.SetBoolean(&PanoramaLoopY, false);
            break;
        case 35:
            v.SetBoolean(&PanoramaAutoScrollX, false);
            break;
        case 36:
            v.SetInteger(&PanoramaSpeedX, 0);
            break;
        case 37:
            v.SetBoolean(&PanoramaAutoScrollY, false);
            break;
        case 38:
            v.SetInteger(&PanoramaSpeedY, 0);
            break;
        case 71:
            DescribeLayer(LowerLayer, v, forReading);
            break;
        case 72:
            DescribeLayer(UpperLayer, v, forReading);
            break;
        case 81:
            v.SetList(&Events);
            break;
        case 91:
            v.SetInteger(&SaveCounter, 0);
            break;
        default:
            break;
    }
}

void TQorMap::LoadFromStream(TStream& stream) {
    FReadLimit = stream.Remaining();
    try {
        TQorBaseMapUnit::LoadFromStream(stream);
    } catch (...) {
        FReadLimit = -1;
        throw;
    }
    int64_t limit = FReadLimit;
    FReadLimit = -1;
    // Whatever the run-time state sizes from Width and Height must have been
    // able to come from the file.
    if (!SizeFits(Width, Height, limit)) throw EReadError();
    // A file without a tile chunk, or with the size after it, would leave a
    // layer of another size than the map, whose tiles inside the map read as
    // outside; such a layer takes the map's size, its new tiles the fill tile.
    for (TQorMapLayer* layer : {&LowerLayer, &UpperLayer}) {
        if (layer->Width != Width || layer->Height != Height) layer->Resize(Width, Height);
    }
}

void TQorMap::LoadFromFile(const std::string& path) {
    TQorBaseMapUnit::LoadFromFile(path);
    SetLoopType(LoopType);
    TESSARK_ASSERT(DbChipSets != nullptr);
    LoadGraphics();
}

// The map's tile graphic, then its character sheets: the sheets every page
// shows are marked (loaded when new) before the map is drawn. The purge that
// may drop the others runs also when the chip set or one of the sheets could
// not be found; after a chip-set failure the marks are still the last map's.
void TQorMap::LoadGraphics() {
    try {
        ChipSetGraphic.SetChipSet(DbChipSets->ItemById(ChipSetId));
        CharSetGraphic.ClearUsedMarks();
        for (const AnsiString& name : CharSetNames()) CharSetGraphic.Acquire(name);
    } catch (...) {
        CharSetGraphic.PurgeUnused();
        throw;
    }
    CharSetGraphic.PurgeUnused();
}

void TQorMap::SaveToFile(const std::string& path) {
    SaveCounter = WrapAdd(SaveCounter, 1);
    TQorBaseMapUnit::SaveToFile(path);
}

void TQorMap::SetLoopType(uint8_t value) {
    LoopType = value;
    LowerLayer.LoopX = UpperLayer.LoopX = LoopsHorizontally();
    LowerLayer.LoopY = UpperLayer.LoopY = LoopsVertically();
}

std::vector<AnsiString> TQorMap::CharSetNames() const {
    std::vector<AnsiString> names;
    // By position: events and pages may have gaps in their Ids.
    for (int e = 0; e < Events.Count(); ++e) {
        const TQorEventItem* event = Events.Items(e);
        for (int p = 0; p < event->Pages.Count(); ++p) {
            const AnsiString& name = event->Pages.Items(p)->GraphicName;
            if (name.empty()) continue;
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
    }
    return names;
}
