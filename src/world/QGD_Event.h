// The map events of the current map at run time: each a map character whose
// look, movement and trigger come from the page of its map-file event that
// is active under the current switches, variables, items, actors and timer.
// An event chooses its page, moves by the page's move type, turns toward the
// hero when it is started, asks the field interpreter to run its page, runs
// a parallel-process page on an interpreter of its own, and starts itself
// when it touches the hero.
//
// MapEvent and ActivePage point into CurrentMap, which the map state keeps
// loaded while these events live; a map change detaches the old events and
// turns them inert (not Active, no page) before it loads the next file.
#pragma once

#include <cstdint>
#include <memory>

#include "data/Catalog.h"
#include "world/EventScripter.h"
#include "world/QGD_Character.h"

class TQorEventItem;
class TQorEventPageItem;

class TQorgEventItem : public TQorgCharacter {
  public:
    // Its Id is the map-file event's. Creating it takes the event's position
    // and chooses its page; a map file without that event raises.
    explicit TQorgEventItem(int32_t id);

    // ---- Record: the character's chunks, then 101..108.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // The character's start values, then the map-file event's position, the
    // request flags and page-route index cleared, and the page chosen. A
    // page chosen before stays chosen and is not applied again.
    void Clear() override;
    // The saved fields, then the page chosen again (a saved page whose
    // condition still holds keeps the saved state). A negative page-route
    // index reads 0.
    void LoadFromStream(TStream& stream) override;

    // ---- Pages
    // Chooses the page whose conditions hold, trying the last one first, and
    // applies it when it changed: graphic, movement settings, request flags
    // and interpreter reset. No page: the event neither blocks nor is drawn.
    void RefreshPage();
    // The active page's Id, 0 without one.
    int32_t GetPageId() const;
    // The active page's trigger (TQorEventTrigger), etTrigger 5 without one.
    int32_t GetTrigger() const;

    // ---- Starting
    // Asks the field interpreter to run the active page: nothing when the
    // event is not Active, already requested, or its script is only the end
    // line. Action-key and touch pages turn to face the hero unless their
    // direction is fixed or they spin.
    void Start();
    // Event-touch starts: the hero on this tile (below or above the hero),
    // or on the tile ahead (same level). Never while the field interpreter
    // runs.
    bool CheckTouchHere();
    bool CheckTouchAhead();

    // ---- Character slots
    // The character's step; one that did not start checks the tile ahead
    // for the hero.
    void Move(int32_t direction) override;
    // Self movement by the page's move type, the forced route first.
    void UpdateSelfMovement() override;
    // Only with an active page that does not spin.
    void UpdateFacing() override;
    // Nothing without an active page (or when already updated this frame);
    // a parallel page gets its interpreter pass first.
    void Update() override;
    // Only with an active page.
    void Draw(TGlimraBoard& board) override;

    // ---- Not saved
    TQorEventItem* MapEvent = nullptr;
    TQorEventPageItem* ActivePage = nullptr;

    // ---- Saved fields
    bool StartRequested;  // taken (and cleared) by the field interpreter
    int32_t PageRouteIndex;
    bool StartedByDecision;
    std::unique_ptr<TQorgEventScripter> Interpreter;

  private:
    bool PageQualifies(const TQorEventPageItem& page) const;
    void ApplyPage(TQorEventPageItem& page);
    // The hero on (x, y) standing.
    static bool HeroOn(int32_t x, int32_t y);
};

class TQorgEvent : public TCatalogOf<TQorgEventItem> {
  public:
    // By list position / by Id; a missing one raises the program's message.
    TQorgEventItem* GetItem(int index) const;
    TQorgEventItem* GetItemById(int32_t id) const;
    // Every event chooses its page again, in list order.
    void RefreshPages();
    // The saved list, only when the map file loaded now is the one the game
    // was saved with; otherwise the list stays as the map load built it.
    void LoadFromStream(TStream& stream) override;
};
