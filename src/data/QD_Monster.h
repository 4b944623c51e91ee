// Enemies: one kind of enemy each, with its picture, parameters, rewards,
// resistance ranks and the actions it may choose in battle.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

// value × 100 div maximum in 32-bit arithmetic, the form in which HP and SP
// are compared with percentage bounds; 0 when the maximum is 0 or less, so a
// damaged maximum never divides by zero.
int32_t PercentOfMax(int32_t value, int32_t maximum);

// Values of TQorMonsterActItem.ConditionKind: when an action is considered.
enum TQorMonsterActCondition : uint8_t {
    acAlways = 0,
    acSwitch = 1,      // switch ConditionSwitch is on
    acTurn = 2,        // turn rule with ConditionA (period) and ConditionB (first turn)
    acEnemyCount = 3,  // living enemies within A..B
    acHPPercent = 4,   // own HP percent within A..B
    acSPPercent = 5,   // own SP percent within A..B
    acPartyLevel = 6,  // party's average level within A..B
    acExhaustion = 7,  // party's exhaustion percent within A..B
};

class TQorMonsterActItem : public TCatalogItem {
  public:
    explicit TQorMonsterActItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;

    uint8_t ActionKind;   // 0 basic action, 1 skill, 2 transform
    uint8_t BasicAction;  // TQorBasicAction, for kind 0
    int32_t SkillId;
    int32_t TransformId;
    uint8_t ConditionKind;  // TQorMonsterActCondition; other values count as always
    int32_t ConditionA;
    int32_t ConditionB;
    int32_t ConditionSwitch;
    bool SwitchOnFlag;
    int32_t SwitchOnId;
    bool SwitchOffFlag;
    int32_t SwitchOffId;
    int32_t Rating;
};

class TQorMonsterAct : public TCatalogOf<TQorMonsterActItem> {};

class TQorMonsterItem : public TCatalogItem {
  public:
    static constexpr uint8_t kDefaultConditionRank = 1;  // B
    static constexpr uint8_t kDefaultAttributeRank = 2;  // C

    explicit TQorMonsterItem(int32_t id);

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Cuts both rank tables to the database's numbers of conditions and
    // attributes and drops trailing default ranks, then writes.
    void SaveToStream(TStream& stream) override;

    // Susceptibility rank 0..4 to a condition; 1 (B) when not stored.
    int32_t ConditionRank(int32_t conditionId) const { return ConditionRanks.Get(conditionId); }
    // Rank 0..4 for an attribute; 2 (C) when not stored.
    int32_t AttributeRank(int32_t attributeId) const { return AttributeRanks.Get(attributeId); }
    void SetConditionRankCount(int32_t n) { ConditionRanks.Resize(n); }
    void SetAttributeRankCount(int32_t n) { AttributeRanks.Resize(n); }

    // Critical-hit rate in percent: 100 / CriticalChance with CriticalHits;
    // 0 without it, and 0 for a CriticalChance of 0 or less.
    double CriticalRate() const;

    AnsiString GraphicName;  // "Monster" folder
    int32_t Hue;
    int32_t MaxHP;
    int32_t MaxSP;
    int32_t Attack;
    int32_t Defense;
    int32_t Spirit;
    int32_t Agility;
    bool Transparent;
    int32_t Exp;
    int32_t Gold;
    int32_t DropItemId;
    int32_t DropChance;
    bool CriticalHits;
    int32_t CriticalChance;
    bool OftenMisses;
    bool MonsterFlag28;
    TCatalogByteTable ConditionRanks;  // chunks 31 (count) and 32 (bytes)
    TCatalogByteTable AttributeRanks;  // chunks 33 and 34
    TQorMonsterAct Actions;
};

class TQorMonster : public TCatalogOf<TQorMonsterItem> {
  public:
    TQorMonsterItem* ItemById(int32_t id) const;
};
