// The party's roster and belongings in a game in progress: up to four
// members (actor ids, the first leads), the inventory of items with their
// quantities and use counters, the gold, the count-down timer of event
// scripts, the battle and step counters and the turn counter of the
// current battle. It also keeps one face picture per party position for
// the menus. Saved with the game; the face pictures and the victory count
// are not (the faces are reloaded, victories count since the last start or
// load).
//
// Ids from scripts are whole 32-bit numbers; only 1..65535 can be stored,
// and any other changes nothing rather than a neighbour's entry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"
#include "engine/GlimraSheet.h"
#include "world/QGD_Player.h"

class TQorgPartyInfo : public TCatalogBaseItem {
  public:
    static constexpr int32_t kMaxMembers = 4;
    static constexpr int32_t kMaxQuantity = 99;
    static constexpr int32_t kMaxGold = 999999;
    static constexpr int32_t kMaxTimerFrames = 359999;
    static constexpr int32_t kFaceSize = 48;

    // The four face sheets, then Clear: reads GameActors for the starting
    // party.
    TQorgPartyInfo();
    TQorgPartyInfo(const TQorgPartyInfo&) = delete;
    TQorgPartyInfo& operator=(const TQorgPartyInfo&) = delete;

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // New game: the database's starting party (its faces loaded), nothing
    // carried, no gold, the timer off, every counter 0.
    void Clear() override;
    // Counts cut to what their blocks hold, then the faces of the saved
    // roster and the hero's graphic.
    void LoadFromStream(TStream& stream) override;

    // ---- Roster
    // The member's run-time actor; nullptr outside 0..MemberCount-1.
    TQorgPlayerItem* GetMember(int32_t index) const;
    // 0 outside 0..MemberCount-1.
    int32_t GetMemberId(int32_t index) const;
    // Appends an actor the game has when the party has room and lacks it.
    void AddMember(int32_t actorId);
    void RemoveMember(int32_t actorId);
    bool IsMember(int32_t actorId) const;
    // nullptr outside 0..3.
    TGlimraSheet* GetFaceSheet(int32_t index);
    // Loads the member's face cell; positions without a member keep theirs.
    void RefreshFace(int32_t index);

    // ---- Inventory
    int32_t GetItemId(int32_t index) const;
    int32_t GetItemCountAt(int32_t index) const;
    int32_t GetItemUsesAt(int32_t index) const;
    int32_t GetItemCount(int32_t itemId) const;
    int32_t GetEquippedCount(int32_t itemId) const;
    bool HasItem(int32_t itemId) const;
    // Quantities stay within 1..99; an entry that reaches 0 goes.
    void GainItem(int32_t itemId, int32_t n);
    void LoseItem(int32_t itemId, int32_t n);
    // One use toward the item's use limit; the last one costs a piece.
    void UseItem(int32_t itemId);
    // Whether the item may be used now, in the menu or in battle.
    bool CanUseItem(int32_t itemId);

    // ---- Gold, within 0..999999
    void GainGold(int32_t n);
    void LoseGold(int32_t n);

    // ---- Timer
    // seconds * 60 + 59 frames, within 0..359999; the flags are kept.
    void SetTimer(int32_t seconds);
    void StartTimer(bool visible, bool inBattle);
    void StopTimer();
    int32_t GetTimerSeconds() const { return TimerFrames / 60; }
    // One frame; map events choose their pages again whenever the shown
    // second changes.
    void UpdateTimer();

    // ---- Counters
    void AddBattle();
    void AddVictory();
    void AddDefeat();
    void AddEscape();
    void AddStep();
    void AddTurn();
    void ResetTurns() { Turns = 0; }
    bool IsTurn(int32_t every, int32_t first) const;
    int32_t GetAverageAgility();
    int32_t GetAverageLevel();
    // 0 (everyone fresh) to 100 (no HP and SP left).
    int32_t GetExhaustionPercent();
    bool AnyMemberCanAct();

    // ---- Saved fields
    int32_t MemberCount = 0;
    std::vector<uint8_t> Members;  // 16-bit little-endian actor ids
    int32_t ItemCount = 0;
    std::vector<uint8_t> ItemIds;     // 16-bit little-endian, ascending
    std::vector<uint8_t> ItemCounts;  // 1..99
    std::vector<uint8_t> ItemUses;
    int32_t Gold = 0;
    int32_t TimerFrames = 0;
    bool TimerRunning = false;
    bool TimerVisible = false;
    bool TimerInBattle = false;
    int32_t Battles = 0;
    int32_t Victories = 0;  // not saved
    int32_t Defeats = 0;
    int32_t Escapes = 0;
    int32_t Turns = 0;
    int32_t Steps = 0;

  private:
    int32_t FindEntry(int32_t itemId) const;
    void RemoveEntry(int32_t index);
    // After a read: every count agrees with its blocks.
    void FitToBlocks();
    // The members' average of `value`, 1 in place of 0.
    int32_t AverageOver(int32_t (*value)(TQorgPlayerItem&));

    std::array<std::unique_ptr<TGlimraSheet>, kMaxMembers> FFaceSheets;
};

extern TQorgPartyInfo* GamePartyInfo;
