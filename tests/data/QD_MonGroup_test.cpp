/*
 * Checks the records of enemy troops: their members, their terrain flags and their battle event
 * pages with triggers and script lines. Start values and chunk ids are compared with tables, and a
 * filled troop is written and read back. Other tests read hand-made records with too few terrain
 * flags or with gaps in the page ids. Lookups by id and by position are kept apart throughout,
 * since they differ once ids have gaps.
 */
#include "data/QD_MonGroup.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/RecordChunks.h"

namespace {

using T = TQorBattleEventTrigger;
using M = TQorMonGroupMonsterItem;

TEST(QD_MonGroup, ChunkTablesAndStartValues) {
    // The upper limits start at 100 and the lower ones at 0, so a record that leaves them out
    // covers the full range. Flags is listed apart because its chunk is written even at 0.
    ExpectChunkTable<T>([] { return std::make_unique<T>(); },
                        {
                            {2, &T::SwitchA, 1, "SwitchA"},
                            {3, &T::SwitchB, 1, "SwitchB"},
                            {4, &T::VariableId, 1, "VariableId"},
                            {5, &T::VariableValue, 0, "VariableValue"},
                            {6, &T::TurnInterval, 0, "TurnInterval"},
                            {7, &T::TurnStart, 0, "TurnStart"},
                            {8, &T::ExhaustionMin, 0, "ExhaustionMin"},
                            {9, &T::ExhaustionMax, 100, "ExhaustionMax"},
                            {10, &T::EnemyIndex, 0, "EnemyIndex"},
                            {11, &T::EnemyHPMin, 0, "EnemyHPMin"},
                            {12, &T::EnemyHPMax, 100, "EnemyHPMax"},
                            {13, &T::ActorId, 1, "ActorId"},
                            {14, &T::ActorHPMin, 0, "ActorHPMin"},
                            {15, &T::ActorHPMax, 100, "ActorHPMax"},
                        },
                        {}, {{1, &T::Flags, 0, "Flags"}});
    T trigger;
    EXPECT_EQ(WrittenChunkIds(SavedBytes(trigger)), std::vector<int32_t>{1});
    ExpectChunkTable<M>([] { return std::make_unique<M>(1); },
                        {
                            {1, &M::MonsterId, 1, "MonsterId"},
                            {2, &M::X, 0, "X"},
                            {3, &M::Y, 0, "Y"},
                        },
                        {{4, &M::Hidden, false, "Hidden"}}, {});
}

// A new troop has no members but already owns page 1. That page holds one line with code 0, and
// its script is four zero bytes.
TEST(QD_MonGroup, FreshTroopHasOneEmptyPage) {
    TQorMonGroupItem troop(1);
    EXPECT_EQ(troop.Members.Count(), 0);
    ASSERT_EQ(troop.Pages.Count(), 1);
    TQorBattleEventPageItem* page = troop.Pages.Items(0);
    EXPECT_EQ(page->Id, 1);
    EXPECT_EQ(page->Trigger.Flags, 0);
    EXPECT_EQ(page->Trigger.ExhaustionMax, 100);
    EXPECT_EQ(page->ScriptSize, 4);
    EXPECT_EQ(page->Script, Bytes({0, 0, 0, 0}));
    ASSERT_EQ(page->Lines.Count(), 1);
    EXPECT_EQ(page->Lines.Lines(0)->Code, 0);
}

TEST(QD_MonGroup, TerrainFlags) {
    TQorMonGroupItem troop(1);
    EXPECT_EQ(troop.TerrainFlag(1), 1);
    // Count 4 with three bytes stored: terrain 4 reads as allowed.
    LoadBytes(troop, RecordBytes({IntChunk(4, 4), RawChunk(5, Bytes({0, 1, 0}))}));
    struct TCase {
        int32_t Terrain;
        uint8_t Flag;
    };
    for (TCase c : {TCase{-1, 1}, TCase{0, 1}, TCase{1, 0}, TCase{2, 1}, TCase{3, 0}, TCase{4, 1},
                    TCase{5, 1}}) {
        EXPECT_EQ(troop.TerrainFlag(c.Terrain), c.Flag) << c.Terrain;
    }
    troop.Clear();
    EXPECT_EQ(troop.TerrainFlags.Count, 0);
    EXPECT_EQ(troop.TerrainFlag(1), 1);
}

TEST(QD_MonGroup, TroopSurvivesWritingAndReading) {
    TQorMonGroupItem troop(3);
    troop.Name = "Slimes";
    for (int32_t i = 1; i <= 3; ++i) {
        M* member = troop.Members.GetOrCreateItem(i);
        member->MonsterId = 10 + i;
        member->X = 40 * i;
        // Negative positions check that the sign survives the number format.
        member->Y = -i;
        member->Hidden = i == 2;
    }
    // Both flags are filled with 1 and the second is then set to 0, so one of each value has to
    // come back.
    troop.TerrainFlags.Resize(2, 1);
    troop.TerrainFlags.Set(2, 0);
    TQorBattleEventPageItem* page = troop.Pages.GetOrCreateItem(2);
    page->Trigger.Flags = bfTurn | bfEnemyHP;
    page->Trigger.TurnInterval = 3;
    page->Trigger.TurnStart = 5;
    // A new page already has its line with code 0. It is removed first so that the text comes
    // before the line with code 0 that is added last.
    page->Lines.Clear();
    page->Lines.Add(10110, 0, "Ouch", {});
    page->Lines.Add(0, 0);

    TQorMonGroupItem back(3);
    LoadBytes(back, SavedBytes(troop));
    EXPECT_EQ(back.Name, "Slimes");
    ASSERT_EQ(back.Members.Count(), 3);
    int present = 0;
    for (int i = 0; i < back.Members.Count(); ++i) {
        const M* m = back.Members.Items(i);
        EXPECT_EQ(m->MonsterId, 11 + i);
        EXPECT_EQ(m->X, 40 * (i + 1));
        EXPECT_EQ(m->Y, -(i + 1));
        if (!m->Hidden) ++present;
    }
    // Just member 2 is hidden, which leaves two of the three.
    EXPECT_EQ(present, 2);
    EXPECT_EQ(back.TerrainFlag(1), 1);
    EXPECT_EQ(back.TerrainFlag(2), 0);
    // The second page is the one added above; the first is the page the troop was created with.
    ASSERT_EQ(back.Pages.Count(), 2);
    const TQorBattleEventPageItem* p2 = back.Pages.Items(1);
    EXPECT_EQ(p2->Trigger.Flags, bfTurn | bfEnemyHP);
    EXPECT_EQ(p2->Trigger.TurnInterval, 3);
    EXPECT_EQ(p2->Trigger.TurnStart, 5);
    ASSERT_EQ(p2->Lines.Count(), 2);
    EXPECT_EQ(p2->Lines.Lines(0)->Text, "Ouch");
}

TEST(QD_MonGroup, PagesWithGapsAreAllReachableByPosition) {
    TMemoryStream pages;
    WriteBerInt(pages, 2);
    // The pages are stored with id 3 before id 2, and without a page 1. Each trigger's switch is
    // set to the page's id, so the checks can tell whether a record ended up under the right page.
    for (int32_t id : {3, 2}) {
        WriteBerInt(pages, id);
        TQorBattleEventPageItem page(id);
        page.Trigger.Flags = bfSwitchA;
        page.Trigger.SwitchA = id;
        page.SaveToStream(pages);
    }
    TQorMonGroupItem troop(1);
    LoadBytes(troop, RecordBytes({RawChunk(11, pages.Bytes())}));
    ASSERT_EQ(troop.Pages.Count(), 2);
    // Reading the list replaces the page a new troop starts with. The pages are then in id order,
    // whatever their order in the file, and Items gives null past the end.
    EXPECT_EQ(troop.Pages.FindItem(1), nullptr);
    EXPECT_EQ(troop.Pages.Items(0)->Id, 2);
    EXPECT_EQ(troop.Pages.Items(0)->Trigger.SwitchA, 2);
    EXPECT_EQ(troop.Pages.Items(1)->Id, 3);
    EXPECT_EQ(troop.Pages.Items(2), nullptr);
}

// ItemById raises for an unknown id, where FindItem, used on the pages above, gives null. Callers
// of ItemById need no null check but must expect the exception.
TEST(QD_MonGroup, MissingTroopRaises) {
    TQorMonGroup list;
    list.GetOrCreateItem(1);
    EXPECT_EQ(list.ItemById(1)->Pages.Count(), 1);
    EXPECT_THROW(list.ItemById(7), Exception);
}

}  // namespace
