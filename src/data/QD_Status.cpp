/*
 * Gives a condition its start values and ties each chunk number of the stored record to one field.
 * Clear runs first, from the constructor, and picks either the ordinary or the death values by Id.
 * DescribeField then names the field and default for one chunk at a time, for reading and writing
 * alike. The two must agree on every default, since a field without a chunk keeps what Clear gave
 * it. LoadFromStream corrects the death record after the chunks are in.
 */
#include "data/QD_Status.h"

void TQorStatusItem::Clear() {
    // The base constructor has stored Id by now, so this test already works during construction.
    // Condition 1 starts with kind 1, colour 5, priority 100 and no actions; condition 2 starts
    // with 0, 6, 50 and no restriction.
    const bool death = Id == kDeathId;
    Name.clear();
    StatusKind = death ? 1 : 0;
    Color = death ? 5 : 6;
    Priority = death ? 100 : 50;
    Restriction = death ? rsCannotAct : rsNone;
    // These five numbers appear again as the defaults of chunks 11 to 15. Change both places
    // together, or a rate left out at its default would come back as another number.
    RateA = 100;
    RateB = 80;
    RateC = 60;
    RateD = 30;
    RateE = 0;
    HoldTurns = 0;
    ReleaseChance = 0;
    DamageReleaseChance = 0;
    HalveAttack = false;
    HalveDefense = false;
    HalveSpirit = false;
    HalveAgility = false;
    HitRate = 100;
    SealPhysical = false;
    SealPhysicalLevel = 0;
    SealMagic = false;
    SealMagicLevel = 0;
    ActorMessage.clear();
    EnemyMessage.clear();
    AlreadyMessage.clear();
    ContinueMessage.clear();
    ReleaseMessage.clear();
    TurnHPPercent = 0;
    TurnHP = 0;
    StepHPInterval = 0;
    StepHP = 0;
    TurnSPPercent = 0;
    TurnSP = 0;
    StepSPInterval = 0;
    StepSP = 0;
}

// Death's colour and priority are left out when they hold death's own start
// values, not the ordinary ones: with the ordinary defaults a death record of
// colour 6 would be written without its colour and read back as 5. Reading is
// the same either way, since a missing chunk keeps what Clear set.
void TQorStatusItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    const bool death = Id == kDeathId;
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            // No start value is passed here, so no death case is needed. The 1 is the same for
            // Restriction, whose start value is 0 in an ordinary condition, so it is not a
            // default.
            v.SetFixed(&StatusKind, 1);
            break;
        case 3:
            v.SetInteger(&Color, death ? 5 : 6);
            break;
        case 4:
            v.SetInteger(&Priority, death ? 100 : 50);
            break;
        case 5:
            v.SetFixed(&Restriction, 1);
            break;
        case 11:
            v.SetInteger(&RateA, 100);
            break;
        case 12:
            v.SetInteger(&RateB, 80);
            break;
        case 13:
            v.SetInteger(&RateC, 60);
            break;
        case 14:
            v.SetInteger(&RateD, 30);
            break;
        case 15:
            v.SetInteger(&RateE, 0);
            break;
        case 21:
            v.SetInteger(&HoldTurns, 0);
            break;
        case 22:
            v.SetInteger(&ReleaseChance, 0);
            break;
        case 23:
            v.SetInteger(&DamageReleaseChance, 0);
            break;
        case 31:
            v.SetBoolean(&HalveAttack, false);
            break;
        case 32:
            v.SetBoolean(&HalveDefense, false);
            break;
        case 33:
            v.SetBoolean(&HalveSpirit, false);
            break;
        case 34:
            v.SetBoolean(&HalveAgility, false);
            break;
        case 35:
            v.SetInteger(&HitRate, 100);
            break;
        case 41:
            v.SetBoolean(&SealPhysical, false);
            break;
        case 42:
            v.SetInteger(&SealPhysicalLevel, 0);
            break;
        case 43:
            v.SetBoolean(&SealMagic, false);
            break;
        case 44:
            v.SetInteger(&SealMagicLevel, 0);
            break;
        case 51:
            v.SetString(&ActorMessage, true);
            break;
        case 52:
            v.SetString(&EnemyMessage, true);
            break;
        case 53:
            v.SetString(&AlreadyMessage, true);
            break;
        case 54:
            v.SetString(&ContinueMessage, true);
            break;
        case 55:
            v.SetString(&ReleaseMessage, true);
            break;
        case 61:
            v.SetInteger(&TurnHPPercent, 0);
            break;
        case 62:
            v.SetInteger(&TurnHP, 0);
            break;
        case 63:
            v.SetInteger(&StepHPInterval, 0);
            break;
        case 64:
            v.SetInteger(&StepHP, 0);
            break;
        case 65:
            v.SetInteger(&TurnSPPercent, 0);
            break;
        case 66:
            v.SetInteger(&TurnSP, 0);
            break;
        case 67:
            v.SetInteger(&StepSPInterval, 0);
            break;
        case 68:
            v.SetInteger(&StepSP, 0);
            break;
    }
}

void TQorStatusItem::LoadFromStream(TStream& stream) {
    // The messages can only be emptied after the base class has read the record, because chunks 53
    // and 54 would fill them again. Conditions other than death keep both texts as read.
    TCatalogItem::LoadFromStream(stream);
    if (Id == kDeathId) {
        AlreadyMessage.clear();
        ContinueMessage.clear();
    }
}

TQorStatusItem* TQorStatus::ItemById(int32_t id) const {
    // The message carries a %d for the requested id, so a failed lookup can name the condition.
    return RequireById(id, "Condition %d does not exist");
}
