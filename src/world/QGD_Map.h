// The run-time state of the map the hero is on, beside the map file itself
// (CurrentMap), which it never changes: the view's scroll position, the
// script's overrides of the encounter steps, the chip set and the
// panorama, the two tile-substitution tables and the map's run-time
// events. It loads a map when the hero arrives on it, answers the tile and
// passability questions every map character asks, and lists the
// characters on the map (events, hero, vehicles) for collisions and
// drawing. Saved with the game.
//
// A map can be loaded from inside the update of one of its own events (a
// parallel page that moves the ridden vehicle or the hero to another map).
// The old events are then detached, not freed: they turn inert (not
// active, no page) and live until the field scene's next frame calls
// FreeDetachedEvents, so the update and the interpreter step that are
// running still touch live objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"

class TQorChipSetItem;
class TQorChipSetGraphic;
class TQorCharSetGraphic;
class TQorgCharacter;
class TQorgEvent;

// The lower-layer tile id that ends the auto-tiles and starts the plain
// tiles, and the first upper-layer id; each block has 144 tiles.
constexpr int32_t kFirstPlainLowerTile = 5000;
constexpr int32_t kFirstUpperTile = 10000;
constexpr int32_t kSubstitutionSize = 144;

class TQorgMap : public TCatalogBaseItem {
  public:
    TQorgMap();
    ~TQorgMap() override;
    TQorgMap(const TQorgMap&) = delete;
    TQorgMap& operator=(const TQorgMap&) = delete;

    // ---- Record
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Every field to its start value; the event list stays.
    void Clear() override;
    // The catalog reader (the event list reads itself only when the map file
    // is the one the game was saved with), then the chip set of
    // GetChipSetId is applied, as SetChipSet does.
    void LoadFromStream(TStream& stream) override;

    // ---- Geometry of the loaded map file (a 0 by 0 map without one)
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    bool LoopsX() const;
    bool LoopsY() const;
    bool IsValidPos(int32_t x, int32_t y) const;
    // On a looping axis the coordinate brought into 0..size-1 (floor
    // modulo); on the other axis unchanged.
    int32_t WrapX(int32_t x) const;
    int32_t WrapY(int32_t y) const;

    // ---- Tiles
    // The layer's tile with the substitution applied to plain lower tiles
    // 5000..5143 (upper tiles 10000..10143); any other id as it is, -1
    // outside a non-looping map.
    int32_t GetLowerTile(int32_t x, int32_t y) const;
    int32_t GetUpperTile(int32_t x, int32_t y) const;
    // Layer 0 (lower) or 1 (upper): every entry equal to `from` becomes
    // `to` (its low byte); other layers change nothing.
    void SubstituteTile(int32_t layer, int32_t from, int32_t to);
    // The loaded map file's graphics; nullptr without a map file.
    TQorChipSetGraphic* GetChipSetGraphic() const;
    TQorCharSetGraphic* GetCharSetGraphic() const;
    // Flags and terrain of the chip set in use; 0 while none is.
    uint8_t LowerFlagsOfTile(int32_t tileId) const;
    uint8_t UpperFlagsOfTile(int32_t tileId) const;
    int32_t TerrainOfTile(int32_t tileId) const;

    // ---- Overrides
    // The override unless -1, else the hero's map node's steps.
    int32_t GetEncounterSteps() const;
    void SetEncounterSteps(int32_t n) { EncounterStepsOverride = n; }
    // The override unless 0, else the map file's chip set.
    int32_t GetChipSetId() const;
    // Stores the override and switches the chip set and the tile graphic to
    // GetChipSetId's record; a missing one raises its lookup error.
    void SetChipSet(int32_t id);
    bool HasPanorama() const;
    AnsiString GetPanoramaName() const;
    bool GetPanoramaLoopX() const;
    bool GetPanoramaLoopY() const;
    bool GetPanoramaAutoScrollX() const;
    int32_t GetPanoramaSpeedX() const;
    bool GetPanoramaAutoScrollY() const;
    int32_t GetPanoramaSpeedY() const;
    void SetPanoramaLoopX(bool v) { PanoramaLoopX = v; }
    void SetPanoramaLoopY(bool v) { PanoramaLoopY = v; }
    void SetPanoramaAutoScrollX(bool v) { PanoramaAutoScrollX = v; }
    void SetPanoramaSpeedX(int32_t v) { PanoramaSpeedX = v; }
    void SetPanoramaAutoScrollY(bool v) { PanoramaAutoScrollY = v; }
    void SetPanoramaSpeedY(int32_t v) { PanoramaSpeedY = v; }
    // A name other than the one in effect reloads the panorama picture.
    void SetPanorama(const AnsiString& name);

    // ---- Scrolling (1/16 pixel, 256 a tile)
    // Looping axis: wrapped into the map. Else kept within 0..the largest
    // scroll, 0 tested first (a map narrower than the screen takes its
    // negative limit for any v >= 0).
    void SetScrollX(int32_t v);
    void SetScrollY(int32_t v);
    // False when the scroll did not change; else the panorama, the pictures
    // and the screen effects follow by n, even when the limit cut it short.
    bool ScrollDown(int32_t n);
    bool ScrollLeft(int32_t n);
    bool ScrollRight(int32_t n);
    bool ScrollUp(int32_t n);

    // ---- Characters
    // Events, then the hero, then the boat, ship and airship that are on the
    // hero's map. Read the count again after anything that can change the
    // map: GetCharacter gives nullptr past it.
    int32_t GetCharacterCount() const;
    TQorgCharacter* GetCharacter(int32_t i) const;
    // The Id of the last event on (x, y), 0 for none.
    int32_t GetEventIdAt(int32_t x, int32_t y) const;
    // 10000 + the graphic index of the last solid below-hero tile event on
    // (x, y) other than excludeId, 0 for none.
    int32_t GetEventTileAt(int32_t x, int32_t y, int32_t excludeId) const;
    // Whether the tiles of (x, y) let a character through side `bit` (0 down,
    // 1 left, 2 right, 3 up, 4 any side), a below-hero tile event standing in
    // for the upper tile. Characters on the tile are not looked at.
    bool IsPassable(int32_t x, int32_t y, int32_t selfId, int32_t bit) const;
    // Whether vehicle `vehicle` of kind `kind` (1 boat, 2 ship, 3 airship)
    // may enter (x1, y1): the map edge, the characters there (not for the
    // airship), the terrain's flag for the kind and, for the boat and the
    // ship, the star bit of the upper tile.
    bool IsPassableForVehicle(TQorgCharacter& vehicle, int32_t kind, int32_t x1, int32_t y1) const;

    // ---- Loading
    // Loads the hero's map into CurrentMap and builds its events (the old
    // ones are detached). A hero map Id of 0 raises EQorNoMap; a missing map
    // file or chip set raises its lookup error.
    void LoadMap(bool clear);
    // Frees the events that a LoadMap detached. The field scene calls it at
    // the start of each frame.
    void FreeDetachedEvents();
    // Whether `event` is one of the current map's events (not detached).
    bool IsCurrentEvent(const TQorgCharacter* event) const;

    // ---- Saved fields (chunk ids in DescribeField)
    int32_t ScrollX;
    int32_t ScrollY;
    int32_t EncounterStepsOverride;  // -1: none
    int32_t ChipSetId;               // 0: the map file's
    std::unique_ptr<TQorgEvent> Events;
    uint8_t LowerSubstitution[kSubstitutionSize];
    uint8_t UpperSubstitution[kSubstitutionSize];
    AnsiString PanoramaName;  // empty: the map file's
    bool PanoramaLoopX;
    bool PanoramaLoopY;
    bool PanoramaAutoScrollX;
    int32_t PanoramaSpeedX;
    bool PanoramaAutoScrollY;
    int32_t PanoramaSpeedY;

    // ---- Not saved, not cleared
    TQorChipSetItem* ChipSet = nullptr;  // the database record in use
    // Counts the map loads, so that code holding pointers into the map
    // file's pages can see that they went away.
    uint32_t LoadGeneration = 0;

  private:
    std::vector<std::unique_ptr<TQorgEvent>> FDetached;
};

// Raised by LoadMap when the hero is on no map.
class EQorNoMap : public Exception {
  public:
    EQorNoMap();
};

extern TQorgMap* GameMap;
