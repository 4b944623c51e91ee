// The battler: what an actor and an enemy share in and out of battle (HP,
// SP, conditions) and what lasts only for one battle (the battle modifiers
// of the four stats, the attribute-rank shifts, the initiative, the charged
// state and the chosen action). It computes the effective stats, the damage
// of a normal attack and the effect of a skill, whether a skill may be used
// and whether it would reach a target. Everything that differs between the
// two sides (names, base stats, equipment, ranks, the automatic choice of an
// action) is a virtual operation the subclasses supply.
//
// The condition and attribute tables grow to the database's lists on every
// read and write, so that a battler always holds one entry per condition it
// was ever asked about: an actor's saved condition table depends on it.
//
// Every change of HP, SP or a modifier is clamped, formed in 64 bits (a
// huge amount never wraps around into a small one), and returns the amount
// that was actually applied.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_Skill.h"
#include "data/QD_Status.h"

// The kind of a battler's action.
enum TQorActionKind : uint8_t {
    akBasic = 0,
    akSkill = 1,
    akTransform = 2,
    akItem = 3,
    akNone = 4,
    akAutomatic = 5,
};

enum TQorBasicAction : uint8_t {
    baAttack = 0,
    baDoubleAttack = 1,
    baDefend = 2,
    baObserve = 3,
    baCharge = 4,
    baSelfDestruct = 5,
    baEscape = 6,
};

enum TQorTargetScope : uint8_t {
    tsNone = 0,
    tsOneActor = 1,
    tsAllActors = 2,
    tsOneEnemy = 3,
    tsAllEnemies = 4,
};

enum TQorBattleResult : uint8_t {
    brVictory = 0,
    brEscape = 1,
    brDefeat = 2,
    brAbort = 3,  // the abort-battle command, or the timer reaching 0 in battle
};

// The action a battler chose for the current turn.
class TQorgUnitActItem {
  public:
    TQorgUnitActItem() { Clear(); }
    TQorgUnitActItem(const TQorgUnitActItem&) = delete;
    TQorgUnitActItem& operator=(const TQorgUnitActItem&) = delete;

    // No action: Kind none, everything else 0.
    void Clear();

    uint8_t Kind;       // TQorActionKind
    uint8_t BasicType;  // TQorBasicAction
    int32_t SkillId;    // also the skill an item action uses
    int32_t TransformId;
    int32_t ItemId;
    // Top row of the skill list when this battler last chose a skill.
    int32_t SkillTopRow;
    int32_t SwitchOnId;   // 0: none
    int32_t SwitchOffId;  // 0: none
    uint8_t TargetScope;  // TQorTargetScope
    int32_t TargetIndex;  // party position (one actor) or troop position (one enemy)
};

class TQorgUnitItem : public TCatalogItem {
  public:
    explicit TQorgUnitItem(int32_t id);
    ~TQorgUnitItem() override;

    // Battlers describe no chunks of their own; the actor describes its
    // saved fields itself.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Present, no action, HP, SP and modifiers 0, both tables emptied,
    // initiative 0, not charged.
    void Clear() override;

    // ---- Supplied by each side
    virtual AnsiString GetName() = 0;
    virtual int32_t GetMaxHP() = 0;
    virtual int32_t GetMaxSP() = 0;
    virtual int32_t GetBaseAttack() = 0;
    virtual int32_t GetBaseDefense() = 0;
    virtual int32_t GetBaseSpirit() = 0;
    virtual int32_t GetBaseAgility() = 0;
    // 0..4.
    virtual int32_t GetBaseAttributeRank(int32_t attributeId) = 0;
    virtual int32_t GetConditionRank(int32_t conditionId) = 0;
    virtual bool HasWeaponAttribute(int32_t attributeId);
    virtual int32_t GetWeaponConditionChance(int32_t conditionId);
    virtual int32_t GetArmorConditionGuard(int32_t conditionId);
    // In percent.
    virtual double GetCriticalRate() = 0;
    // In percent.
    virtual int32_t GetHitRate() = 0;
    virtual bool HasStrongDefense();
    virtual bool HasFirstStrike();
    virtual bool HasDoubleAttack();
    virtual bool HasAttackAll();
    virtual bool IgnoresEvasion();
    virtual bool PreventsCritical();
    virtual bool RaisesEvasion();
    virtual bool HalvesSPCost();
    virtual bool PreventsTerrainDamage();
    virtual int32_t GetAttackSPCost();
    virtual bool IsSameSide(TQorgUnitItem& other) = 0;
    virtual bool IsActor() = 0;
    virtual bool IsEnemy() = 0;
    virtual bool CanUseItem(int32_t itemId);
    // The one rule for both sides (not overridden).
    virtual bool CanUseSkill(int32_t skillId);
    // Fills Action automatically.
    virtual void ChooseAction() = 0;

    // ---- HP, SP and battle modifiers
    // Nothing for a dead battler; else HP within 1..max.
    int32_t GainHP(int32_t n);
    // Nothing for a dead battler; at 0 HP either death (mayKill) or 1 HP.
    int32_t LoseHP(int32_t n, bool mayKill);
    // Also for dead battlers.
    int32_t GainSP(int32_t n);
    int32_t LoseSP(int32_t n);
    // Codes 2..5 attack, defense, spirit, agility; the modifier stays within
    // -(base div 2)..base. Other codes change nothing.
    int32_t ChangeBattleParam(int32_t code, int32_t n);
    int32_t ReduceBattleParam(int32_t code, int32_t n);

    // Base plus modifier within 1..9999, halved under a halving condition.
    int32_t GetAttack();
    int32_t GetDefense();
    int32_t GetSpirit();
    int32_t GetAgility();

    // ---- Attribute shifts (-1, 0, +1 per attribute id)
    int32_t GetAttributeRank(int32_t attributeId);
    int32_t GetAttributeShift(int32_t attributeId);
    void SetAttributeShift(int32_t attributeId, int32_t shift);
    void SetAttributeShiftCount(int32_t count);
    int32_t AttributeShiftCount() const { return static_cast<int32_t>(FAttributeShifts.size()); }
    bool AttributeRankDown(int32_t attributeId);
    bool AttributeRankUp(int32_t attributeId);

    // ---- Conditions (0 not inflicted, else turns lasted)
    int32_t GetCondition(int32_t conditionId);
    // Raw, no side effects; ignored outside 1..count.
    void SetCondition(int32_t conditionId, int32_t value);
    void SetConditionCount(int32_t count);
    int32_t ConditionCount() const { return FConditionCount; }
    void AddCondition(int32_t conditionId);
    void RemoveCondition(int32_t conditionId);
    int32_t GetTopCondition();
    AnsiString GetConditionName();
    int32_t GetConditionColor();
    int32_t GetConditionHitRate();

    // Text colours of the system skin.
    int32_t GetHPColor();
    int32_t GetSPColor();

    // Conditions zeroed where they are stored, HP and SP to their maximum.
    void FullRecover();
    // One draw.
    void RollInitiative();

    bool IsAlive() const { return Present && HP > 0; }
    bool CanAct();
    bool IsBerserk();
    bool IsConfused();
    // The actor has a rule of its own for this; it hides this one.
    bool CanChooseCommand();
    bool IsHeldByCondition();

    // After a battle: what lasts only for it is dropped, and so are the
    // conditions that end with the battle or may be released.
    void ResetBattleState();

    // ---- Formulas
    // Normal attack before variance and critical hits.
    int32_t GetAttackDamage(TQorgUnitItem& target);
    // One draw when the skill has a variance of 1 or more.
    int32_t GetSkillEffect(int32_t skillId, TQorgUnitItem& target);
    // Asked of the candidate target.
    bool IsSkillEffectiveOn(int32_t skillId);

    bool Present;
    TQorgUnitActItem Action;
    int32_t HP;
    int32_t SP;
    int32_t AttackModifier;
    int32_t DefenseModifier;
    int32_t SpiritModifier;
    int32_t AgilityModifier;
    int32_t Initiative;
    bool Charged;

  protected:
    // Conditions as stored by the actor's save chunks: a count and 16-bit
    // little-endian values, one per condition id.
    int32_t FConditionCount = 0;
    std::vector<uint8_t> FConditions;
    // After a read: the count cut to what the block holds, the block to the count.
    void FitConditionsToCount();

  private:
    void GrowConditions();
    void GrowAttributeShifts();
    // Base stat of code 2..5.
    int32_t BaseOf(int32_t code);
    int32_t* ModifierOf(int32_t code);
    int32_t EffectiveStat(int32_t code);
    bool AnyInflicted(bool (*test)(const TQorStatusItem&));
    // Shift + 1, one per attribute id.
    std::vector<uint16_t> FAttributeShifts;
};

// ---- The enemies of the current battle --------------------------------------

// By troop position, read from GameTroop; without one the troop is empty,
// as in a fresh game.
int32_t TroopMemberCount();
// nullptr outside 0..count-1.
TQorgUnitItem* TroopMember(int32_t index);
// Troop position of the first living enemy, -1 when none lives.
int32_t FirstLivingEnemyIndex();

// Whether a teleport (type 1) or escape (type 2) skill may be used from the
// menu now: the system's permission, a destination in the teleport list, and
// the hero on the ground. False for any other skill type; without a teleport
// list there is no destination, without a hero nobody flies.
bool MapMoveSkillPossible(uint8_t skillType);

// The database's condition record, nullptr when there is none.
const TQorStatusItem* ConditionRecord(int32_t conditionId);
