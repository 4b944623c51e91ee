/*
 * Describes a troop as numbered chunks: its members, its terrain flags and its battle event pages,
 * each page with a nested trigger record and a script. Reading or writing a troop goes down
 * through these lists and records, each level handling its own ids. Every Clear sets the same
 * values that DescribeField passes as defaults, because a field equal to its default has no chunk
 * in the file and keeps what Clear gave it.
 */
#include "data/QD_MonGroup.h"

void TQorBattleEventTrigger::Clear() {
    Flags = 0;
    SwitchA = 1;
    SwitchB = 1;
    VariableId = 1;
    VariableValue = 0;
    TurnInterval = 0;
    TurnStart = 0;
    ExhaustionMin = 0;
    // The upper bounds start at 100, not 0, to agree with chunks 9, 12 and 15; a trigger without
    // those chunks then has the range 0 to 100.
    ExhaustionMax = 100;
    EnemyIndex = 0;
    EnemyHPMin = 0;
    EnemyHPMax = 100;
    ActorId = 1;
    ActorHPMin = 0;
    ActorHPMax = 100;
}

void TQorBattleEventTrigger::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            // One raw byte, passed without a default, unlike the numbers below.
            v.SetFixed(&Flags, 1);
            break;
        case 2:
            v.SetInteger(&SwitchA, 1);
            break;
        case 3:
            v.SetInteger(&SwitchB, 1);
            break;
        case 4:
            v.SetInteger(&VariableId, 1);
            break;
        case 5:
            v.SetInteger(&VariableValue, 0);
            break;
        case 6:
            v.SetInteger(&TurnInterval, 0);
            break;
        case 7:
            v.SetInteger(&TurnStart, 0);
            break;
        case 8:
            v.SetInteger(&ExhaustionMin, 0);
            break;
        case 9:
            v.SetInteger(&ExhaustionMax, 100);
            break;
        case 10:
            v.SetInteger(&EnemyIndex, 0);
            break;
        case 11:
            v.SetInteger(&EnemyHPMin, 0);
            break;
        case 12:
            v.SetInteger(&EnemyHPMax, 100);
            break;
        case 13:
            v.SetInteger(&ActorId, 1);
            break;
        case 14:
            v.SetInteger(&ActorHPMin, 0);
            break;
        case 15:
            v.SetInteger(&ActorHPMax, 100);
            break;
    }
}

void TQorBattleEventPageItem::Clear() {
    // The base class knows nothing of the trigger, so it is reset here, and the call below resets
    // the rest of the page.
    Trigger.Clear();
    TQorBaseEventPageItem::Clear();
}

void TQorBattleEventPageItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 2:
            v.SetRecord(&Trigger);
            break;
        case 11:
            // The script takes two chunks, its size in 11 and its content in 12. Other ids leave v
            // as it was passed in.
            DescribeScriptSize(v);
            break;
        case 12:
            DescribeScript(v);
            break;
    }
}

void TQorMonGroupMonsterItem::Clear() {
    MonsterId = 1;
    X = 0;
    Y = 0;
    Hidden = false;
}

void TQorMonGroupMonsterItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&MonsterId, 1);
            break;
        case 2:
            v.SetInteger(&X, 0);
            break;
        case 3:
            v.SetInteger(&Y, 0);
            break;
        case 4:
            v.SetBoolean(&Hidden, false);
            break;
    }
}

void TQorMonGroupItem::Clear() {
    Name.clear();
    Members.Clear();
    TerrainFlags.Clear();
    Pages.Clear();
    // Has to follow Pages.Clear, which would remove the new page again. A cleared troop therefore
    // has no members but does have one page, with id 1.
    Pages.GetOrCreateItem(1);
}

void TQorMonGroupItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetList(&Members);
            break;
        case 4:
            // The flags are split in the same way as a script: the count in chunk 4, the bytes in
            // chunk 5.
            TerrainFlags.DescribeCount(v);
            break;
        case 5:
            TerrainFlags.DescribeBytes(v);
            break;
        case 11:
            v.SetList(&Pages);
            break;
    }
}

TQorMonGroupItem* TQorMonGroup::ItemById(int32_t id) const {
    // An unknown id raises the missing-entry error with the id in its text, so callers don't have
    // to test for null.
    return RequireById(id, "Troop %d does not exist");
}
