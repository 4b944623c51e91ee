// Troops: the groups of enemies met together in battle, with their places on
// the battle screen, the terrains where they may be met at random, and the
// battle event pages whose scripts run during their battles.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_Event.h"

// Bits of TQorBattleEventTrigger::Flags; every flagged condition must hold,
// and a page without any flag never runs.
enum TQorBattleEventFlags : uint8_t {
    bfSwitchA = 0x01,
    bfSwitchB = 0x02,
    bfVariable = 0x04,    // VariableId >= VariableValue
    bfTurn = 0x08,        // TurnInterval (period), TurnStart (first turn)
    bfExhaustion = 0x10,  // ExhaustionMin..ExhaustionMax
    bfEnemyHP = 0x20,     // enemy EnemyIndex's HP percent within EnemyHPMin..EnemyHPMax
    bfActorHP = 0x40,     // actor ActorId's HP percent within ActorHPMin..ActorHPMax
};

class TQorBattleEventTrigger : public TCatalogBaseItem {
  public:
    TQorBattleEventTrigger() { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    uint8_t Flags;  // TQorBattleEventFlags
    int32_t SwitchA;
    int32_t SwitchB;
    int32_t VariableId;
    int32_t VariableValue;
    int32_t TurnInterval;
    int32_t TurnStart;
    int32_t ExhaustionMin;
    int32_t ExhaustionMax;
    int32_t EnemyIndex;  // 0-based position in the troop
    int32_t EnemyHPMin;
    int32_t EnemyHPMax;
    int32_t ActorId;
    int32_t ActorHPMin;
    int32_t ActorHPMax;
};

class TQorBattleEventPageItem : public TQorBaseEventPageItem {
  public:
    explicit TQorBattleEventPageItem(int32_t id) : TQorBaseEventPageItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    TQorBattleEventTrigger Trigger;
};

// A troop's pages may have gaps in their Ids (an editor may leave out page 1);
// FindItem gives nothing for an Id that is missing.
class TQorBattleEventPage : public TCatalogOf<TQorBattleEventPageItem> {};

class TQorMonGroupMonsterItem : public TCatalogItem {
  public:
    explicit TQorMonGroupMonsterItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    int32_t MonsterId;
    int32_t X;  // position on the battle screen, pixels
    int32_t Y;
    bool Hidden;  // not present when the battle starts
};

class TQorMonGroupMonster : public TCatalogOf<TQorMonGroupMonsterItem> {};

class TQorMonGroupItem : public TCatalogItem {
  public:
    explicit TQorMonGroupItem(int32_t id) : TCatalogItem(id), TerrainFlags(1) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    // The flag byte of a terrain; 1 (the troop may be met there) for an id
    // outside the stored flags.
    uint8_t TerrainFlag(int32_t terrain) const { return TerrainFlags.Get(terrain); }

    TQorMonGroupMonster Members;
    TCatalogByteTable TerrainFlags;  // chunks 4 (count) and 5 (bytes)
    TQorBattleEventPage Pages;
};

class TQorMonGroup : public TCatalogOf<TQorMonGroupItem> {
  public:
    TQorMonGroupItem* ItemById(int32_t id) const;
};
