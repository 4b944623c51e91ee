// The run-time actors: one per database actor, with the level and
// experience, the permanent stat modifiers, the learned skills, the
// equipment, HP, SP and conditions, and a script's overrides of name,
// title, map graphic and face. An actor is a battler and supplies the
// actor side of every battler operation: stats from the database's level
// curves plus modifiers plus equipment, ranks, weapon and armour flags, and
// the automatic choice of an action for actors that fight on their own.
//
// The list (GameActors) is saved with the game. Entries are recreated
// whenever it loads, so other objects keep actor ids, never entries.
//
// Levels stay within 1..kMaxLevel whatever the database or a save says:
// the experience curve takes one step per level, and an unbounded level
// would take billions of them.
#pragma once

#include <cstdint>
#include <vector>

#include "data/QD_Item.h"
#include "data/QD_Player.h"
#include "world/QGD_Unit.h"

class TQorgPlayerItem : public TQorgUnitItem {
  public:
    static constexpr int32_t kSlotCount = 5;
    static constexpr int32_t kMaxLevel = 99;
    static constexpr int32_t kMaxExp = 999999;
    // A name or title equal to the database's is stored as this.
    static const AnsiString kDatabaseMarker;

    explicit TQorgPlayerItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Start of a game: the database actor at its initial level, with the
    // skills of that level and the initial equipment it may wear (the
    // inventory is not touched).
    void Clear() override;
    // Counts cut to the blocks read, the level to 1..kMaxLevel.
    void LoadFromStream(TStream& stream) override;

    // The database record; nullptr when the database has no such actor.
    const TQorPlayerItem* Record() const;

    // ---- Identity and graphics
    AnsiString GetName() override;
    AnsiString GetTitle();
    void SetName(const AnsiString& name);
    void SetTitle(const AnsiString& title);
    AnsiString GetCharsetName();
    int32_t GetCharsetIndex();
    int32_t GetCharsetTransparency();  // 0 or 3
    void SetCharset(const AnsiString& name, int32_t index, bool transparent);
    AnsiString GetFaceName();
    int32_t GetFaceIndex();
    void SetFace(const AnsiString& name, int32_t index);

    // ---- Levels
    int32_t GetLevel() const { return Level; }
    int32_t GetExp() const { return Exp; }
    // Total experience for `level` (levels above kMaxLevel + 1 count as
    // that one); 1000000 once the requirement passes 999999.
    int32_t GetExpForLevel(int32_t level);
    int32_t GetMaxLevel();
    int32_t GetNextLevelExp();
    // With `messages` the level-up lines go to the message queue.
    void GainExp(int32_t n, bool messages);
    void LoseExp(int32_t n);
    void LevelUp(int32_t n, bool messages);
    void LevelDown(int32_t n);

    // ---- Stats
    int32_t GetMaxHP() override;
    int32_t GetMaxSP() override;
    int32_t GetBaseAttack() override;
    int32_t GetBaseDefense() override;
    int32_t GetBaseSpirit() override;
    int32_t GetBaseAgility() override;
    int32_t GetBaseAttributeRank(int32_t attributeId) override;
    int32_t GetConditionRank(int32_t conditionId) override;
    // Stat 0..5 (max HP, max SP, attack, defense, spirit, agility): the
    // permanent modifier within -999..999; HP and SP are then capped.
    void ChangeParam(int32_t stat, int32_t n);
    void ReduceParam(int32_t stat, int32_t n);
    int32_t GetParamTotal();

    // ---- Skills (ids 1..65535, kept ascending)
    int32_t GetSkill(int32_t index) const;
    void LearnSkill(int32_t skillId);
    void ForgetSkill(int32_t skillId);
    bool HasSkill(int32_t skillId) const;
    AnsiString GetSkillCommandName();

    // ---- Equipment (slots 0 weapon, 1 shield or second weapon, 2 armour,
    // 3 helmet, 4 accessory)
    int32_t GetEquipment(int32_t slot) const;
    bool IsEquipped(int32_t itemId) const;
    bool CanEquip(int32_t slot, int32_t itemId);
    // Through the inventory: the old item goes back, the new one is taken.
    void Equip(int32_t slot, int32_t itemId);
    void Unequip(int32_t slot);
    // Without the inventory.
    void SetEquipmentDirect(int32_t slot, int32_t itemId);
    int32_t GetEquippableCount(int32_t slot);
    int32_t GetEquippable(int32_t slot, int32_t n);
    bool HasTwoWeapons() const;
    bool IsEquipmentLocked() const;
    bool IsAutoBattle() const;

    // ---- Battler operations
    bool HasWeaponAttribute(int32_t attributeId) override;
    int32_t GetWeaponConditionChance(int32_t conditionId) override;
    int32_t GetArmorConditionGuard(int32_t conditionId) override;
    double GetCriticalRate() override;
    int32_t GetHitRate() override;
    bool HasStrongDefense() override;
    bool HasFirstStrike() override;
    bool HasDoubleAttack() override;
    bool HasAttackAll() override;
    bool IgnoresEvasion() override;
    bool PreventsCritical() override;
    bool RaisesEvasion() override;
    bool HalvesSPCost() override;
    bool PreventsTerrainDamage() override;
    int32_t GetAttackSPCost() override;
    bool IsSameSide(TQorgUnitItem& other) override;
    bool IsActor() override { return true; }
    bool IsEnemy() override { return false; }
    bool CanUseItem(int32_t itemId) override;
    // Automatic battle action (auto-battle, berserk, confused); draws as
    // the ratings are computed.
    void ChooseAction() override;

    // Whether the battle asks this actor for a command.
    bool CanChooseCommand();
    int32_t GetAttackAnimation();
    int32_t GetSecondAttackAnimation();

    // ---- Ratings of the automatic choice
    long double RateSkill(int32_t skillId);
    long double RateSkillOn(int32_t skillId, TQorgUnitItem& target);
    long double RateAttack();
    long double RateAttackOn(TQorgUnitItem& enemy);

    // On the map, at the start of each step.
    void ApplyWalkDamage();

    // ---- Saved fields
    AnsiString NameOverride;
    AnsiString TitleOverride;
    AnsiString CharsetOverride;
    int32_t CharsetIndexOverride;
    int32_t CharsetTransparency;
    AnsiString FaceOverride;
    int32_t FaceIndexOverride;
    int32_t Level;
    int32_t Exp;
    int32_t MaxHPPlus;
    int32_t MaxSPPlus;
    int32_t AttackPlus;
    int32_t DefensePlus;
    int32_t SpiritPlus;
    int32_t AgilityPlus;
    int32_t SkillCount;
    std::vector<uint8_t> Skills;  // SkillCount 16-bit little-endian ids
    uint8_t Equipment[kSlotCount * 2];

  private:
    const TQorItemItem* EquippedItem(int32_t slot) const;
    const TQorItemItem* Weapon(int32_t slot) const;  // slot 0 or 1, a weapon there
    int32_t Curve(int32_t stat) const;
    int32_t BaseStat(int32_t stat, int32_t TQorItemItem::*bonus, int32_t modifier);
    bool SlotTakes(int32_t slot, const TQorItemItem& item) const;
    // The equipment menu lists the item for the slot: this actor may use
    // it and its type belongs there.
    bool SlotListsItem(int32_t slot, int32_t itemId) const;
    void SetSlot(int32_t slot, int32_t itemId);
    // Both hands hold items and one of them is two-handed.
    bool HandsClash() const;
    void CapHPSP();
    void GainExp64(int64_t n, bool messages);
    bool AnyWeaponFlag(bool TQorItemItem::*flag) const;
    bool AnyArmorFlag(bool TQorItemItem::*flag) const;
    int32_t LastPartyPosition();
};

class TQorgPlayer : public TCatalogOf<TQorgPlayerItem> {
  public:
    // One entry per database actor, each cleared.
    TQorgPlayer();

    // New game: every database actor's entry cleared (created when missing).
    void Reset();
    // The saved entries of database actors; actors the save lacks start
    // fresh, entries of actors the database no longer has are dropped.
    void LoadFromStream(TStream& stream) override;

    // Raise the missing-actor error when there is no such entry.
    TQorgPlayerItem* GetItem(int32_t index) const;
    TQorgPlayerItem* GetActor(int32_t actorId) const;
};

extern TQorgPlayer* GameActors;
