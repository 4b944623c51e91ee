// The hero: the party as one character on the field map. It walks under the
// player's input, starts map events by the decision key and by touch,
// opens the main menu, boards and leaves the vehicles, climbs and lands the
// airship, rolls random encounters and starts battles, drives the camera
// (the map's scroll position) and loads the map it is placed on. Saved
// with the game; reading it loads the saved map.
#pragma once

#include <cstdint>

#include "platform/Exceptions.h"
#include "world/QGD_Character.h"

class TQorgShip;

// Camera offsets of a freshly placed hero: 9 and 7 tiles from the view's
// left and top edges, in 1/16 pixel.
constexpr int32_t kDefaultPanX = 2304;
constexpr int32_t kDefaultPanY = 1792;

// Camera speed by pan speed 1..6; an index outside reads its nearest entry.
int32_t PanSpeedTable(int32_t speed);

class TQorgParty : public TQorgCharacter {
  public:
    TQorgParty();

    // ---- Record: the character's chunks, then 101..132.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // The character's start values, then Speed 4 and the hero's own.
    void Clear() override;
    // The saved fields, then the saved map is loaded (GameMap->LoadMap).
    void LoadFromStream(TStream& stream) override;
    // Stamps both save counters, then writes.
    void SaveToStream(TStream& stream) override;

    // ---- Character slots
    // Never with the airship.
    bool CollidesWith(TQorgCharacter& other, bool belowBlocks) override;
    // Aboard, the ridden vehicle decides.
    bool CanMove(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    // The step, and the terrain's damage or healing for the party.
    void Move(int32_t direction) override;
    // The step, the camera, and at its end the touch events here.
    void AdvanceStep(int32_t distance) override;
    // Airship, forced route, input, events, menu, encounters.
    void UpdateSelfMovement() override;
    // While a vehicle is named, its graphic changes instead.
    void SetGraphic(const AnsiString& name, int32_t index) override;
    // Places the hero (and the ridden vehicle); another map is loaded and
    // the map tree's music, permissions and battle background apply.
    void SetPosition(int32_t mapId, int32_t x, int32_t y) override;
    // The character's update, boarding and alighting, the ridden vehicle,
    // the camera pan and the menu key.
    void Update() override;
    // Not while aboard or hidden.
    void Draw(TGlimraBoard& board) override;

    // ---- Graphic
    void ResetStepAnimation();
    // The first party member's map graphic; none without members.
    void RefreshGraphic();

    // ---- Camera
    void SetPanX(int32_t v);
    void SetPanY(int32_t v);
    // Direction 0 up .. 3 left, by `tiles`, at PanSpeedTable(speed).
    void PanScreen(int32_t direction, int32_t tiles, int32_t speed);
    void ResetPan(int32_t speed);
    // Frames until both offsets reach their targets (never at a map edge).
    int32_t GetPanFramesLeft() const;

    // ---- Vehicles
    // The ridden vehicle, nullptr when VehicleKind names none (1..3).
    TQorgShip* GetVehicle() const;
    // Boards, leaves, lifts off or lands; true when something happened.
    bool BoardOrLeaveVehicle();
    // The forced exit of a teleport.
    void LeaveVehicle();
    // A climb or descent of the airship is in progress.
    bool UpdateAirship();
    bool CanLandAirship() const;

    // ---- Events and encounters
    bool TriggerEventsHere(int32_t trigger, bool byDecision);
    bool TriggerEventsAhead(int32_t trigger, bool byDecision);
    void CheckEncounter();
    // Picks the troop and the backdrop, draws first strike, and hands them
    // to the field scene's battle start. Without a field scene the battle
    // scene (if any) takes troop, backdrop and escape, and the scene number
    // becomes the battle's.
    void StartEncounter();

    // ---- Saved fields (chunk ids in DescribeField)
    bool Boarding;
    bool Aboard;
    int32_t VehicleKind;  // TQorVehicleKind
    bool Alighting;
    int32_t WalkingSpeed;
    bool MenuRequested;
    bool CameraFollows;
    int32_t PanX;
    int32_t PanY;
    int32_t PanTargetX;
    int32_t PanTargetY;
    int32_t PanSpeed;
    int32_t EncounterProgress;
    bool EncounterPending;
    int32_t MapSaveCount;
    int32_t DatabaseSaveCount;

  private:
    // The tile one step from the hero in `direction`, wrapped; false for a
    // value that is no direction.
    bool TileAhead(int32_t direction, int32_t& x, int32_t& y) const;
    bool StartEventsOn(int32_t x, int32_t y, bool sameLevel, int32_t trigger, bool byDecision);
    void ApplyMapTree();
    void PlayVehicleMapMusic();
};

extern TQorgParty* GameParty;
