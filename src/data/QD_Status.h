// Conditions: the states battlers suffer (poison, sleep, ...), with their
// restriction, how long they last, what they halve or seal, their HP and SP
// losses and their battle messages. Condition 1 is always death.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

// A condition's restriction on the battler's actions.
enum TQorRestriction : uint8_t {
    rsNone = 0,
    rsCannotAct = 1,
    rsAttackEnemies = 2,  // attacks enemies at random
    rsAttackAllies = 3,   // attacks allies at random
};

class TQorStatusItem : public TCatalogItem {
  public:
    // The Id is set before Clear runs, so a condition created with Id 1 starts
    // with the death values.
    explicit TQorStatusItem(int32_t id) : TCatalogItem(id) { Clear(); }

    void Clear() override;
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Death never shows an "already" or "continues" message, whatever the file holds.
    void LoadFromStream(TStream& stream) override;

    static constexpr int32_t kDeathId = 1;

    uint8_t StatusKind;  // 0 ends with the battle, 1 lasts after it
    int32_t Color;
    int32_t Priority;
    uint8_t Restriction;  // TQorRestriction
    int32_t RateA;        // infliction chance in percent per susceptibility rank
    int32_t RateB;
    int32_t RateC;
    int32_t RateD;
    int32_t RateE;
    int32_t HoldTurns;
    int32_t ReleaseChance;
    int32_t DamageReleaseChance;
    bool HalveAttack;
    bool HalveDefense;
    bool HalveSpirit;
    bool HalveAgility;
    int32_t HitRate;
    bool SealPhysical;
    int32_t SealPhysicalLevel;
    bool SealMagic;
    int32_t SealMagicLevel;
    AnsiString ActorMessage;
    AnsiString EnemyMessage;
    AnsiString AlreadyMessage;
    AnsiString ContinueMessage;
    AnsiString ReleaseMessage;
    int32_t TurnHPPercent;
    int32_t TurnHP;
    int32_t StepHPInterval;
    int32_t StepHP;
    int32_t TurnSPPercent;
    int32_t TurnSP;
    int32_t StepSPInterval;
    int32_t StepSP;
};

class TQorStatus : public TCatalogOf<TQorStatusItem> {
  public:
    TQorStatusItem* ItemById(int32_t id) const;
};
