// Skills: abilities that actors learn and enemies use, with their messages,
// SP cost, scope, the strength of their effect and what they change, plus
// the special kinds that teleport, escape or turn a switch on.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_System.h"

enum TQorSkillType : uint8_t {
    stNormal = 0,
    stTeleport = 1,
    stEscape = 2,
    stSwitch = 3,
};

// Scopes 0 and 1 are offensive, 2..4 supportive.
enum TQorSkillScope : uint8_t {
    ssOneEnemy = 0,
    ssAllEnemies = 1,
    ssSelf = 2,
    ssOneAlly = 3,
    ssAllAllies = 4,
};

class TQorSkillItem : public TCatalogItem {
  public:
    explicit TQorSkillItem(int32_t id);

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Cuts the condition and attribute tables to what the database can use
    // before writing; the player itself never writes the database.
    void SaveToStream(TStream& stream) override;

    bool HasCondition(int32_t conditionId) const { return Conditions.Get(conditionId) != 0; }
    bool HasAttribute(int32_t attributeId) const { return Attributes.Get(attributeId) != 0; }
    void SetConditionCount(int32_t n) { Conditions.Resize(n, 0); }
    void SetAttributeCount(int32_t n) { Attributes.Resize(n, 0); }

    AnsiString Description;
    AnsiString UseMessage1;
    AnsiString UseMessage2;
    int32_t FailureMessage;
    uint8_t SkillType;  // TQorSkillType
    int32_t SPCost;
    uint8_t Scope;  // TQorSkillScope
    int32_t SwitchId;
    int32_t AnimationId;
    TQorSound Sound;
    bool UsableOnMap;
    bool UsableInBattle;
    int32_t PhysicalInfluence;
    int32_t MagicInfluence;
    int32_t Variance;
    int32_t Power;
    int32_t SuccessRate;
    bool AffectHP;
    bool AffectSP;
    bool AffectAttack;
    bool AffectDefense;
    bool AffectSpirit;
    bool AffectAgility;
    bool Absorb;
    bool IgnoreDefense;
    TCatalogByteTable Conditions{0};  // byte per condition
    TCatalogByteTable Attributes{0};  // byte per attribute
    bool ChangesResistance;
};

class TQorSkill : public TCatalogOf<TQorSkillItem> {
  public:
    TQorSkillItem* ItemById(int32_t id) const { return RequireById(id, "Skill %d not found"); }
};
