// Seed files for the RecordLists fuzz target, written by the record writers
// themselves. With TESSARK_WRITE_FUZZ_SEEDS=1 this test (re)writes them into
// fuzz/corpus/RecordLists/; it always checks that the generated and the
// committed seeds load, so a seed never turns into a file the readers reject.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/QD_Animation.h"
#include "data/QD_Attrib.h"
#include "data/QD_ChipSet.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Ground.h"
#include "data/QD_MonGroup.h"
#include "data/QD_Monster.h"
#include "data/QD_Status.h"
#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"

namespace fs = std::filesystem;

namespace {

// The first byte picks the list, as in the fuzz target.
enum TListTag : uint8_t {
    // The values run from 0 to 7 and are stored as the first byte of the seeds, so reordering them
    // would send committed seeds to another list's reader.
    tagTerrains,
    tagAttributes,
    tagConditions,
    tagEnemies,
    tagTroops,
    tagAnimations,
    tagChipSets,
    tagCommonEvents,
};

// Puts the tag in front of the list's normal saved form; LoadSeed takes that byte off again before
// the rest reaches the reader.
template <class TList>
TByteVec Tagged(TListTag tag, TList& list) {
    return Concat({TByteVec{tag}, SavedBytes(list)});
}

// Builds one small list per tag and keys its bytes by seed name. The records mix set fields with
// untouched ones, negative numbers, nested lists and flag sets, so that the seeds lead into many
// parts of the readers.
std::map<std::string, TByteVec> Seeds() {
    std::map<std::string, TByteVec> seeds;

    TQorGround terrains;
    terrains.GetOrCreateItem(1)->Name = "Grass";
    TQorGroundItem* sea = terrains.GetOrCreateItem(2);
    sea->BoatPassable = sea->ShipPassable = true;
    sea->Damage = -3;
    sea->Backdrop = "Ocean";
    sea->BushDepth = 2;
    seeds["terrains"] = Tagged(tagTerrains, terrains);

    TQorAttrib attributes;
    attributes.GetOrCreateItem(1)->Name = "Sword";
    TQorAttribItem* fire = attributes.GetOrCreateItem(2);
    fire->AttributeKind = 1;
    fire->RateA = 400;
    fire->RateE = -50;
    seeds["attributes"] = Tagged(tagAttributes, attributes);

    TQorStatus conditions;
    TQorStatusItem* death = conditions.GetOrCreateItem(1);
    death->Name = "Dead";
    death->ActorMessage = " falls.";
    TQorStatusItem* poison = conditions.GetOrCreateItem(2);
    poison->Name = "Poison";
    poison->TurnHPPercent = 5;
    poison->StepHPInterval = 4;
    poison->SealMagic = true;
    poison->SealMagicLevel = 5;
    poison->AlreadyMessage = " is already poisoned.";
    seeds["conditions"] = Tagged(tagConditions, conditions);

    TQorMonster enemies;
    TQorMonsterItem* slime = enemies.GetOrCreateItem(1);
    slime->Name = "Slime";
    slime->GraphicName = "Slime";
    slime->CriticalHits = true;
    slime->CriticalChance = 4;
    // The count is set before the rank, so that index 2 exists when it is written; the attribute
    // ranks below follow the same order.
    slime->SetConditionRankCount(3);
    slime->ConditionRanks.Set(2, 4);
    slime->SetAttributeRankCount(2);
    slime->AttributeRanks.Set(1, 0);
    TQorMonsterActItem* heal = slime->Actions.AddItem();
    heal->ActionKind = 1;
    heal->SkillId = 3;
    heal->ConditionKind = acHPPercent;
    heal->ConditionB = 30;
    heal->SwitchOnFlag = true;
    heal->SwitchOnId = 8;
    // Id 2 is not asked for, and the HP of 0 sits at the low edge.
    enemies.GetOrCreateItem(3)->MaxHP = 0;
    seeds["enemies"] = Tagged(tagEnemies, enemies);

    TQorMonGroup troops;
    TQorMonGroupItem* pair = troops.GetOrCreateItem(1);
    pair->Name = "Two slimes";
    for (int32_t i = 1; i <= 2; ++i) {
        TQorMonGroupMonsterItem* m = pair->Members.GetOrCreateItem(i);
        // The two members stand at X 100 and 200, and the second one is hidden.
        m->X = 100 * i;
        m->Y = 80;
        m->Hidden = i == 2;
    }
    // Three flags start as 1, then the one at index 2 is turned to 0, so the saved list holds both
    // values.
    pair->TerrainFlags.Resize(3, 1);
    pair->TerrainFlags.Set(2, 0);
    TQorBattleEventPageItem* page = pair->Pages.GetOrCreateItem(3);
    // Two conditions are combined in one flag value, which the page must carry through saving
    // together.
    page->Trigger.Flags = bfTurn | bfActorHP;
    page->Trigger.TurnInterval = 2;
    page->Trigger.TurnStart = 1;
    // Cleared first, so the script holds exactly the two lines added here, whatever a new page
    // starts with.
    page->Lines.Clear();
    page->Lines.Add(10110, 0, "Help!", {});
    page->Lines.Add(0, 0);
    seeds["troops"] = Tagged(tagTroops, troops);

    TQorAnimation animations;
    TQorAnimationItem* blow = animations.GetOrCreateItem(1);
    blow->Name = "Blow";
    blow->GraphicName = "Hit";
    blow->Frames.Clear();
    // Gives three frames of one cell, with cell pictures 0, 1, 2 and zooms 80, 90, 100.
    for (int f = 0; f < 3; ++f) {
        TQorAnimationPatternItem* frame = blow->Frames.AddItem();
        TQorAnimationCellItem* cell = frame->Cells.AddItem();
        cell->CellIndex = f;
        cell->Zoom = 80 + 10 * f;
        cell->Transparency = 20;
    }
    TQorAnimationTimingItem* t = blow->Timings.AddItem();
    t->Frame = 1;
    t->Sound.FileName = "Punch";
    t->FlashScope = 1;
    // A second record with nothing set, so the seed also holds an untouched item.
    animations.GetOrCreateItem(2);
    seeds["animations"] = Tagged(tagAnimations, animations);

    TQorChipSet chipSets;
    TQorChipSetItem* world = chipSets.GetOrCreateItem(1);
    world->Name = "World";
    world->GraphicName = "World";
    world->Terrains[0] = 2;
    // Several flags share one tile entry; the lower and upper tables are filled at different
    // indices.
    world->LowerFlags[18] = pfDown | pfUp | pfWallEdge;
    world->UpperFlags[5] = pfStar | pfCounter;
    world->WaterAnimationType = 1;
    chipSets.GetOrCreateItem(2);
    seeds["chipsets"] = Tagged(tagChipSets, chipSets);

    TQorCommonEvent common;
    TQorCommonEventItem* clock = common.GetOrCreateItem(1);
    clock->Name = "Clock";
    clock->Trigger = etParallel;
    clock->SwitchFlag = true;
    clock->SwitchId = 2;
    clock->Lines.Clear();
    // This line carries a number parameter and no text, the reverse of the troop page's line.
    clock->Lines.Add(11410, 0, "", {60});
    clock->Lines.Add(0, 0);
    common.GetOrCreateItem(2)->Trigger = etAutoStart;
    seeds["common-events"] = Tagged(tagCommonEvents, common);
    return seeds;
}

// Loads into a fresh list, so nothing carries over between seeds. An exception from the reader
// fails the test, and the count check catches a body that loads without error but yields no
// records, such as one holding just an end mark.
template <class TList>
void LoadList(const TByteVec& body) {
    TList list;
    LoadBytes(list, body);
    EXPECT_GT(list.Count(), 0);
}

void LoadSeed(const TByteVec& bytes) {
    // Both bytes[0] and begin() + 1 below need at least one byte. The assertion leaves this
    // function at once on an empty seed.
    ASSERT_FALSE(bytes.empty());
    TByteVec body(bytes.begin() + 1, bytes.end());
    // The remainder maps any first byte to a tag, so a byte of 10 gives 2 and picks the
    // conditions. The 8 must stay equal to the number of tags.
    switch (bytes[0] % 8) {
        case tagTerrains:
            LoadList<TQorGround>(body);
            break;
        case tagAttributes:
            LoadList<TQorAttrib>(body);
            break;
        case tagConditions:
            LoadList<TQorStatus>(body);
            break;
        case tagEnemies:
            LoadList<TQorMonster>(body);
            break;
        case tagTroops:
            LoadList<TQorMonGroup>(body);
            break;
        case tagAnimations:
            LoadList<TQorAnimation>(body);
            break;
        case tagChipSets:
            LoadList<TQorChipSet>(body);
            break;
        case tagCommonEvents:
            LoadList<TQorCommonEvent>(body);
            break;
    }
}

}  // namespace

TEST(RecordListSeeds, GeneratedAndCommittedSeedsLoad) {
    // Passes LoadSeed as the check, so generated and committed bytes go through the same tag
    // switch.
    CheckSeedFolder(fs::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "RecordLists", Seeds(),
                    LoadSeed);
}
