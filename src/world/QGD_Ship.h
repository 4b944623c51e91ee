// The three vehicles: the boat, the ship and the airship, each a map
// character that stands on its map until the hero boards it, and is then
// carried along with the hero, whose steps test the vehicle's passability.
// Boarding, leaving, climbing and landing are the hero's; a vehicle holds
// its own state, start position, graphic (the database's, or an event's
// override), passability, animation and drawing.
#pragma once

#include <cstdint>

#include "world/QGD_Character.h"

enum TQorVehicleKind : int32_t { vkNone = 0, vkBoat = 1, vkShip = 2, vkAirship = 3 };

class TQorgShip : public TQorgCharacter {
  public:
    // The vehicle of `kind` (TQorVehicleKind) at its start position.
    explicit TQorgShip(int32_t kind);

    // ---- Record: the character's chunks, then 101..112.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // The character's start values, then the kind's start position from the
    // map tree, its speed, facing left, no climb or descent, no override,
    // and its graphic. The kind stays.
    void Clear() override;
    // The saved fields, then the graphic.
    void LoadFromStream(TStream& stream) override;

    // Direction and Facing left.
    void ResetFacing();
    // The override when set, else the database's graphic for the kind.
    AnsiString GetGraphicName() const;
    int32_t GetGraphicIndex() const;
    // Acquires GetGraphicName in the map file's sheet cache and takes it.
    void RefreshGraphic();
    // Stores the override (none when it equals the database's graphic);
    // the graphic itself is refreshed by the caller.
    void SetGraphicOverride(const AnsiString& name, int32_t index);
    // Follows the hero that rides it: counts as updated this frame, takes
    // the hero's map, tile, directions and step, animates and drops any
    // forced route.
    void SyncWithParty(TQorgCharacter& hero);

    // ---- Character slots
    // Only on the hero's map.
    bool IsOnScreen() override;
    // Never with the hero.
    bool CollidesWith(TQorgCharacter& other, bool belowBlocks) override;
    // The vehicle's passability: terrain by kind, the star rule for the boat
    // and the ship, no character test for the airship.
    bool CanMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    // A pattern every 12 frames while moving and every 16 standing, at any
    // speed; an airship on the ground and a jump show pattern 1.
    void UpdateAnimation() override;
    // Only the forced route: a vehicle never moves by itself.
    void UpdateSelfMovement() override;
    // On the ground as a character; in the air with its shadow below,
    // 16 pixels up at full height, without the character flash, the shake
    // or copies on looping maps.
    void Draw(TGlimraBoard& board) override;

    // ---- Saved fields
    int32_t Kind;                    // TQorVehicleKind
    int32_t Ascent;                  // airship climb: 256 down to 0, 8 a frame
    int32_t Descent;                 // airship descent: 256 down to 0, 8 a frame
    AnsiString GraphicOverrideName;  // empty: the database's
    int32_t GraphicOverrideIndex;

  private:
    // The database's graphic for the kind (empty for an unknown kind).
    AnsiString DatabaseGraphicName() const;
    int32_t DatabaseGraphicIndex() const;
};

extern TQorgShip* GameBoat;
extern TQorgShip* GameShip;
extern TQorgShip* GameAirship;
