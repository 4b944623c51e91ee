// Actors: every character who can join the party, with the parameter curves
// over levels 1 to 50, the experience curve's parameters, the starting
// equipment, the skills learned by level and the resistance ranks. The
// run-time actors start from these records.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

class TQorPlayerLearningItem : public TCatalogItem {
  public:
    explicit TQorPlayerLearningItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    int32_t Level;
    int32_t SkillId;
};

class TQorPlayerLearning : public TCatalogOf<TQorPlayerLearningItem> {};

class TQorPlayerItem : public TCatalogItem {
  public:
    static constexpr int32_t kParameterCount =
        6;  // max HP, max SP, attack, defense, spirit, agility
    static constexpr int32_t kLevelCount = 50;
    static constexpr int32_t kSlotCount = 5;

    explicit TQorPlayerItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Cuts the rank tables to what the database can use before writing.
    void SaveToStream(TStream& stream) override;

    // Parameter p (0..5) at level 1..50; 0 outside.
    int32_t Curve(int32_t p, int32_t level) const;
    void SetCurve(int32_t p, int32_t level, int32_t value);
    // Item id of equipment slot 0..4; 0 for any other slot.
    int32_t InitialEquipment(int32_t slot) const;
    void SetInitialEquipment(int32_t slot, int32_t itemId);

    // Rank 0..4 (A..E); ids beyond the stored tables have rank C.
    int32_t ConditionRank(int32_t conditionId) const { return ConditionRanks.Get(conditionId); }
    int32_t AttributeRank(int32_t attributeId) const { return AttributeRanks.Get(attributeId); }
    void SetConditionRankCount(int32_t n) { ConditionRanks.Resize(n, 2); }
    void SetAttributeRankCount(int32_t n) { AttributeRanks.Resize(n, 2); }

    // Critical-hit rate in percent: one hit in CriticalChance. A chance of 0
    // or less means no critical hits rather than a division by zero.
    double CriticalRate() const;

    AnsiString Title;
    AnsiString GraphicName;
    int32_t GraphicIndex;
    bool Transparent;
    int32_t InitialLevel;
    int32_t FinalLevel;
    bool CriticalHits;
    int32_t CriticalChance;
    AnsiString FaceName;
    int32_t FaceIndex;
    bool TwoWeapons;
    bool LockEquipment;
    bool AutoBattle;
    bool StrongDefense;
    // 6 parameters x 50 levels of 16-bit little-endian values, parameter-major.
    uint8_t Curves[kParameterCount * kLevelCount * 2];
    int32_t ExpBase;
    int32_t ExpAcceleration;
    int32_t ExpExtra;
    // Five 16-bit little-endian item ids.
    uint8_t InitialEquipmentData[kSlotCount * 2];
    int32_t UnarmedAnimation;
    TQorPlayerLearning Learning;
    bool CustomSkillName;
    AnsiString SkillCommandName;
    TCatalogByteTable ConditionRanks{2};
    TCatalogByteTable AttributeRanks{2};
};

class TQorPlayer : public TCatalogOf<TQorPlayerItem> {
  public:
    TQorPlayerItem* ItemById(int32_t id) const { return RequireById(id, "Actor %d not found"); }
};

// The curve a new actor starts with for parameter p at level 1..50.
int32_t DefaultActorCurve(int32_t p, int32_t level);
