// The party: its saved form byte for byte and its repair of damaged
// payloads, the roster with its face sheets, the inventory, gold, the
// timer with its page refreshes, the turn test, the averages and the
// exhaustion, and whether an item may be used in each scene.
#include "world/QGD_PartyInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "support/ChunkBytes.h"
#include "support/SeedFolder.h"
#include "world/EventWorld.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_Teleport.h"
#include "world/WorldFixtures.h"

namespace {

// The extreme arguments show that sums, negations and products are bounded before they can
// overflow 32 bits.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Tests work on the global party through P(). Those that need several actors or distinct faces
// call AddActors first, which edits the records and then restarts the game state on them.
class PartyInfoTest : public worldfix::WorldTest {
  protected:
    // Actors 1..4 with face cells of their own in one face file: cell i
    // of "Faces" is filled with colour index 10 + i.
    void AddActors(int32_t count) {
        Env.Game.Write("FaceSet/Faces.png",
                       mainfix::PngBytes(mainfix::Picture(192, 96, [](int32_t x, int32_t y) {
                           // The sheet holds 4 x 2 cells of 48 pixels. The pixel (50, 50) lies in
                           // cell 1 + 1 * 4 = 5 and gets colour 15.
                           return static_cast<uint8_t>(10 + x / 48 + y / 48 * 4);
                       })));
        for (int32_t id = 1; id <= count; ++id) {
            TQorPlayerItem& a = *DbActors->GetOrCreateItem(id);
            a.FaceName = "Faces";
            // With the id as face index, an actor's face has the colour 10 + id, so a pixel tells
            // whose face a sheet shows.
            a.FaceIndex = id;
        }
        Restart();
    }
    // Reads one pixel well inside the cell. The sheet is used without a null test, so the position
    // must be 0..3.
    static uint8_t FacePixel(int32_t position) {
        return GamePartyInfo->GetFaceSheet(position)->ScanLine(10)[10];
    }
    TQorgPartyInfo& P() { return *GamePartyInfo; }
};

TEST_F(PartyInfoTest, PartyOfActorOneWritesTheStartRecord) {
    // The whole record is compared, so a block that is added, dropped or moved shows here even if
    // saving and loading still agree with each other.
    EXPECT_EQ(SavedBytes(P()), Bytes({0x01, 0x01, 0x01, 0x02, 0x02, 0x01, 0x00, 0x0B, 0x01, 0x00,
                                      0x0C, 0x00, 0x0D, 0x00, 0x0E, 0x00, 0x00}));
}

TEST_F(PartyInfoTest, LoadThenSaveIsIdenticalAndVictoriesStartAgain) {
    AddActors(2);
    P().AddMember(2);
    // Item 7 is gained before item 2, so the record is taken from an inventory that had to put a
    // smaller id in front.
    P().GainItem(7, 3);
    P().GainItem(2, 99);
    P().UseItem(1);
    P().GainGold(1234);
    P().SetTimer(30);
    P().StartTimer(true, false);
    P().AddBattle();
    P().AddVictory();
    P().AddDefeat();
    P().AddEscape();
    P().AddTurn();
    P().AddStep();
    const TByteVec saved = SavedBytes(P());
    TQorgPartyInfo other;
    LoadBytes(other, saved);
    EXPECT_EQ(SavedBytes(other), saved);
    // The bytes above agree although the saving party had counted a victory and this one holds 0:
    // the count is not part of the record.
    EXPECT_EQ(other.Victories, 0);
    EXPECT_EQ(other.Battles, 1);
    EXPECT_EQ(other.GetItemCount(7), 3);
    // Position 1 holds actor 2, whose colour is 10 + 2. The sheets belong to the party object, so
    // loading has to build them anew.
    EXPECT_EQ(other.GetFaceSheet(1)->ScanLine(10)[10], 12) << "the saved roster's faces";
}

TEST_F(PartyInfoTest, DamagedBlocksLoadWithCountsThatAgree) {
    // Loading must not believe a stored count. It is lowered to what the blocks can back, to at
    // most four members, and a negative one becomes 0; for inventory blocks of unequal length the
    // shortest decides.
    struct Case {
        const char* What;
        TByteVec Payload;
        int32_t Members, Items;
    } cases[] = {
        {"member count beyond its block", Bytes({0x01, 0x01, 0x03, 0x02, 0x02, 0x01, 0x00, 0x00}),
         1, 0},
        {"negative counts",
         Bytes({0x01, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x0B, 0x05, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F,
                0x00}),
         0, 0},
        {"more than four members",
         Bytes({0x01, 0x01, 0x06, 0x02, 0x0C, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0x00}), 4, 0},
        {"inventory blocks of different lengths",
         Bytes({0x0B, 0x01, 0x05, 0x0C, 0x06, 1, 0, 2, 0, 3, 0,   0x0D,
                0x02, 9,    9,    0x0E, 0x05, 0, 0, 0, 0, 0, 0x00}),
         1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TQorgPartyInfo p;
        LoadBytes(p, c.Payload);
        EXPECT_EQ(p.MemberCount, c.Members);
        // The arrays are raw bytes: members and item ids take two bytes per entry, counts and uses
        // one. Later code indexes them by the counts, so their sizes must match exactly.
        EXPECT_EQ(p.Members.size(), static_cast<size_t>(c.Members) * 2);
        EXPECT_EQ(p.ItemCount, c.Items);
        EXPECT_EQ(p.ItemIds.size(), static_cast<size_t>(c.Items) * 2);
        EXPECT_EQ(p.ItemCounts.size(), static_cast<size_t>(c.Items));
        EXPECT_EQ(p.ItemUses.size(), static_cast<size_t>(c.Items));
        // The position just past the last item answers 0 instead of raising.
        EXPECT_EQ(p.GetItemId(c.Items), 0);
    }
}

TEST_F(PartyInfoTest, StartingPartySkipsActorsTheGameLacksAndStopsAtTheBlock) {
    AddActors(2);
    // Ids 0 and 9 have no actor and the second 2 is a duplicate, which leaves 2 and 1 in the order
    // listed.
    DbSystem->SetParty({0, 9, 2, 2, 1});
    DbSystem->PartySize = kMaxInt;  // damaged: the block holds five
    // Clear does not leave an empty party: it fills the roster again from the starting party in
    // the database.
    P().Clear();
    ASSERT_EQ(P().MemberCount, 2);
    EXPECT_EQ(P().GetMemberId(0), 2);
    EXPECT_EQ(P().GetMemberId(1), 1);
    EXPECT_EQ(FacePixel(0), 12);
}

TEST_F(PartyInfoTest, RosterChangesMoveTheFaces) {
    AddActors(5);
    for (int32_t id = 2; id <= 5; ++id) P().AddMember(id);
    EXPECT_EQ(P().MemberCount, 4) << "a fifth member is refused";
    P().AddMember(1);
    P().AddMember(70001);
    EXPECT_EQ(P().MemberCount, 4);
    EXPECT_EQ(FacePixel(3), 14);
    // Takes an actor id, not a position. The members behind it move down one place, and their
    // sheets have to move along, or each would show the face of its former neighbour.
    P().RemoveMember(1);
    ASSERT_EQ(P().MemberCount, 3);
    EXPECT_EQ(P().GetMemberId(0), 2);
    EXPECT_EQ(FacePixel(0), 12);
    EXPECT_EQ(FacePixel(2), 14);
    EXPECT_EQ(FacePixel(3), 14) << "the old last sheet keeps its picture";
    P().RemoveMember(9);
    EXPECT_EQ(P().MemberCount, 3);
    // Members end at the current count, while face sheets exist for all four positions; this is
    // why position 3 has a picture above but no member here.
    EXPECT_EQ(P().GetMember(3), nullptr);
    EXPECT_EQ(P().GetMember(-1), nullptr);
    EXPECT_EQ(P().GetFaceSheet(4), nullptr);
    EXPECT_TRUE(P().IsMember(4));
}

TEST_F(PartyInfoTest, MissingFaceFileRaisesAndNegativeIndexShowsNone) {
    AddActors(2);
    DbActors->FindItem(2)->FaceName = "Nowhere";
    Restart();
    EXPECT_THROW(P().AddMember(2), EFOpenError);
    DbActors->FindItem(2)->FaceIndex = -1;
    // Makes the next AddMember a real addition, whatever state the exception left the roster in.
    P().RemoveMember(2);
    // The record still names the missing file, so an addition that does not raise shows that a
    // negative index opens no file.
    P().AddMember(2);
    EXPECT_EQ(FacePixel(1), 0);
}

TEST_F(PartyInfoTest, GainAndLoseKeepTheInventoryOrderedAndBounded) {
    struct Op {
        bool Gain;
        int32_t Item, N;
    };
    struct Case {
        const char* What;
        std::vector<Op> Ops;
        // The ids and counts expected afterwards, in inventory order, which is by ascending id.
        std::vector<std::pair<int32_t, int32_t>> Held;
    } cases[] = {
        {"over 99 is lost", {{true, 5, 150}}, {{5, 99}}},
        {"smaller ids go first",
         {{true, 5, 1}, {true, 2, 1}, {true, 9, 2}},
         {{2, 1}, {5, 1}, {9, 2}}},
        {"sums never wrap", {{true, 5, 50}, {true, 5, kMaxInt}}, {{5, 99}}},
        {"ids beyond 16 bits change nothing", {{true, 70000, 1}, {true, 0, 1}, {true, -3, 1}}, {}},
        {"nothing for n <= 0", {{true, 5, 0}, {true, 6, -4}}, {}},
        {"losing more removes", {{true, 5, 3}, {false, 5, 10}}, {}},
        {"losing all of a huge loss", {{true, 5, 3}, {false, 5, kMaxInt}}, {}},
        {"a negative loss is no gain", {{true, 5, 3}, {false, 5, kMinInt}}, {{5, 3}}},
        {"losing a whole-argument id", {{true, 4464, 3}, {false, 70000, 1}}, {{4464, 3}}},
    };
    // Ids are stored in 16 bits, but arguments must be compared whole: 70000 cut to 16 bits is
    // 4464, so the last case would lose a piece of an item nobody named. A loss of kMinInt has no
    // positive counterpart in 32 bits and must leave the three pieces alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        P().Clear();
        for (const Op& op : c.Ops) {
            if (op.Gain)
                P().GainItem(op.Item, op.N);
            else
                P().LoseItem(op.Item, op.N);
        }
        // Stops the test on a wrong count, since the loop below reads positions up to the expected
        // one.
        ASSERT_EQ(P().ItemCount, static_cast<int32_t>(c.Held.size()));
        for (size_t i = 0; i < c.Held.size(); ++i) {
            EXPECT_EQ(P().GetItemId(static_cast<int32_t>(i)), c.Held[i].first);
            EXPECT_EQ(P().GetItemCountAt(static_cast<int32_t>(i)), c.Held[i].second);
        }
    }
}

TEST_F(PartyInfoTest, UseLimitsConsumeOnTheLastUse) {
    TQorItemItem& potion = AddItem(itMedicine);
    potion.Uses = 3;
    TQorItemItem& charm = AddItem(itMedicine);
    // Zero uses stands for no limit: ten uses further down consume nothing.
    charm.Uses = 0;
    P().GainItem(potion.Id, 2);
    P().GainItem(charm.Id, 1);
    // The third use takes one of the two potions away and sets the counter back to 0 for the next
    // one.
    for (int i = 0; i < 3; ++i) P().UseItem(potion.Id);
    EXPECT_EQ(P().GetItemCount(potion.Id), 1);
    EXPECT_EQ(P().GetItemUsesAt(0), 0);
    P().UseItem(potion.Id);
    P().LoseItem(potion.Id, 0);
    EXPECT_EQ(P().GetItemUsesAt(0), 1) << "a loss of 0 keeps the counter";
    P().GainItem(potion.Id, 1);
    EXPECT_EQ(P().GetItemUsesAt(0), 1) << "a gain keeps it too";
    // Two potions are held at this point, so one remains to show the counter that the loss has
    // reset.
    P().LoseItem(potion.Id, 1);
    EXPECT_EQ(P().GetItemUsesAt(0), 0) << "a loss resets it";
    for (int i = 0; i < 10; ++i) P().UseItem(charm.Id);
    EXPECT_EQ(P().GetItemCount(charm.Id), 1);
    // An id without an item record raises, whereas CanUseItem answers false for such an id.
    EXPECT_THROW(P().UseItem(99), Exception);
}

TEST_F(PartyInfoTest, GoldKeepsTheSignAndTheRange) {
    struct Case {
        int32_t Start;
        bool Gain;
        int32_t N, Gold;
    } cases[] = {
        {10, true, 5, 15},         {10, true, -20, 0},          {10, false, -5, 15},
        {10, false, 20, 0},        {10, true, kMaxInt, 999999}, {10, false, kMinInt, 999999},
        {999999, true, 1, 999999}, {10, false, kMaxInt, 0},
    };
    // A negative gain is a loss and the reverse, and the result is kept in 0..999999: 10 gaining
    // -20 ends at 0, and 10 losing -5 at 15. Losing kMinInt must reach the upper bound, though its
    // negation does not fit 32 bits.
    for (const Case& c : cases) {
        P().Gold = c.Start;
        if (c.Gain)
            P().GainGold(c.N);
        else
            P().LoseGold(c.N);
        EXPECT_EQ(P().Gold, c.Gold) << c.Start << (c.Gain ? " + " : " - ") << c.N;
    }
}

TEST_F(PartyInfoTest, TimerCountsDownAndRefreshesPagesEachShownSecond) {
    // A second is 60 frames, and 59 are added so that the first number is shown for a full second:
    // 1 gives 60 + 59 = 119. The upper bound 359999 is 5999 * 60 + 59, and negative times give 0.
    const std::pair<int32_t, int32_t> set[] = {{0, 59}, {1, 119},          {6000, 359999},
                                               {-5, 0}, {kMaxInt, 359999}, {kMinInt, 0}};
    for (auto [seconds, frames] : set) {
        P().SetTimer(seconds);
        EXPECT_EQ(P().TimerFrames, frames) << seconds;
    }
    P().SetTimer(2);
    P().UpdateTimer();
    EXPECT_EQ(P().TimerFrames, 179) << "not running";
    P().StartTimer(true, true);
    int ticks = 0;
    // The timer stops when the shown second becomes 0, not when the frames do: from 179 down to 59
    // takes 120 updates.
    while (P().TimerRunning) {
        P().UpdateTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 120);
    EXPECT_EQ(P().TimerFrames, 59);
    EXPECT_FALSE(P().TimerVisible || P().TimerInBattle);
}

TEST_F(PartyInfoTest, TurnTest) {
    struct Case {
        int32_t Every, First;
        std::vector<int32_t> TrueOn;
    } cases[] = {
        {0, 3, {3}},
        {2, 3, {3, 5, 7}},
        {3, 0, {0, 3, 6}},
        {-2, 1, {1, 3, 5, 7}},
    };
    // A turn counts from First on, in steps of Every, whose sign is ignored; a step of 0 leaves
    // First alone. With 2 and 3, turn 1 is two turns off but too early, so the first hit is 3.
    for (const Case& c : cases) {
        for (int32_t turn = 0; turn <= 8; ++turn) {
            P().Turns = turn;
            const bool expected =
                std::find(c.TrueOn.begin(), c.TrueOn.end(), turn) != c.TrueOn.end();
            EXPECT_EQ(P().IsTurn(c.Every, c.First), expected)
                << c.Every << "/" << c.First << " on " << turn;
        }
    }
    // The remainder of kMinInt by -1 overflows in C++. The turn also lies one before First, so the
    // answer must be false.
    P().Turns = kMinInt;
    EXPECT_FALSE(P().IsTurn(-1, kMinInt + 1));
}

TEST_F(PartyInfoTest, ExhaustionAveragesAndCommands) {
    TQorgPlayerItem& a = Actor();
    const int32_t maxHP = a.GetMaxHP();
    a.SP = 0;
    DbActors->FindItem(1)->SetCurve(1, 1, 0);
    a.HP = maxHP;
    // Agrees with HP making up two thirds of the measure: full HP takes 66 of the 100 points away
    // and 34 remain.
    EXPECT_EQ(P().GetExhaustionPercent(), 34) << "no SP at full HP";
    a.HP = 0;
    EXPECT_EQ(P().GetExhaustionPercent(), 100);
    a.HP = maxHP * 3;
    EXPECT_EQ(P().GetExhaustionPercent(), 0) << "above the maximum";
    // HP this large overflows 32 bits as soon as it is multiplied for a percentage.
    a.HP = kMaxInt;
    EXPECT_EQ(P().GetExhaustionPercent(), 0);
    EXPECT_TRUE(P().AnyMemberCanAct());
    DbActors->FindItem(1)->AutoBattle = true;
    EXPECT_FALSE(P().AnyMemberCanAct());
    P().RemoveMember(1);
    // No members means nothing to divide by: the party counts as fully exhausted, and both
    // averages fall back to 1.
    EXPECT_EQ(P().GetExhaustionPercent(), 100) << "an empty party";
    EXPECT_EQ(P().GetAverageAgility(), 1);
    EXPECT_EQ(P().GetAverageLevel(), 1);
}

TEST_F(PartyInfoTest, ItemUseDependsOnTheScene) {
    // The table below keeps the addresses of these records, so adding another item must not move
    // the earlier ones.
    TQorItemItem& medicine = AddItem(itMedicine);
    TQorItemItem& fieldMedicine = AddItem(itMedicine);
    fieldMedicine.MapOnly = true;
    TQorItemItem& book = AddItem(itSkillBook);
    TQorItemItem& weapon = AddItem(itWeapon);
    TQorItemItem& mapSwitch = AddItem(itSwitchItem);
    mapSwitch.SwitchOnMap = true;
    TQorSkillItem& heal = *DbSkills->FindItem(1);
    heal.Scope = ssOneAlly;
    heal.AffectHP = true;
    TQorItemItem& scroll = AddItem(itSkillItem);
    scroll.SkillId = 1;
    TQorSkillItem& bolt = AddSkill();
    TQorItemItem& boltScroll = AddItem(itSkillItem);
    boltScroll.SkillId = bolt.Id;
    TQorSkillItem& teleport = AddSkill();
    teleport.SkillType = stTeleport;
    TQorItemItem& wing = AddItem(itSkillItem);
    wing.SkillId = teleport.Id;
    struct Case {
        const TQorItemItem* Item;
        bool Menu, Battle;
    } cases[] = {
        {&medicine, true, true},    {&fieldMedicine, true, false}, {&book, true, false},
        {&weapon, false, false},    {&mapSwitch, true, false},     {&scroll, true, true},
        {&boltScroll, false, true}, {&wing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Item->Id);
        GameSystem->Scene = scMenu;
        EXPECT_EQ(P().CanUseItem(c.Item->Id), c.Menu);
        GameSystem->Scene = scBattle;
        EXPECT_EQ(P().CanUseItem(c.Item->Id), c.Battle);
        GameSystem->Scene = scField;
        EXPECT_FALSE(P().CanUseItem(c.Item->Id));
    }
    // The loop ended in the field scene, where no item may be used, so the scene is set back
    // before the remaining checks.
    GameSystem->Scene = scMenu;
    EXPECT_FALSE(P().CanUseItem(0));
    EXPECT_FALSE(P().CanUseItem(999));
    worldfix::TScopedObject<TQorgTeleport> teleports(GameTeleports);
    GameTeleports->SetDestination(2, 0, 0, false, 0);
    EXPECT_TRUE(P().CanUseItem(wing.Id));
    // A table of one entry set to 0 bars actor 1, the sole member, so the scroll has no user left.
    // The same table on the medicine below has no effect.
    scroll.UsableByTable.Resize(1, 0);
    EXPECT_FALSE(P().CanUseItem(scroll.Id)) << "no member may use it";
    EXPECT_FALSE(Actor().CanUseItem(scroll.Id));
    medicine.UsableByTable.Resize(1, 0);
    EXPECT_TRUE(Actor().CanUseItem(medicine.Id)) << "medicine suits everyone";
}

TEST_F(PartyInfoTest, LoadRefreshesTheHeroGraphic) {
    // Puts a map and a hero into the globals for this test, so that loading the party has a hero
    // to refresh.
    worldfix::TScopedObject<TQorgMap> map(GameMap);
    worldfix::TScopedObject<TQorgParty> hero(GameParty);
    DbActors->FindItem(1)->GraphicName = "Walker";
    DbActors->FindItem(1)->GraphicIndex = 5;
    Restart();
    const TByteVec saved = SavedBytes(P());
    // The hero has no graphic after the restart, so the name found below can come from loading
    // alone.
    EXPECT_EQ(GameParty->GraphicName, "");
    LoadBytes(P(), saved);
    EXPECT_EQ(GameParty->GraphicName, "Walker");
    EXPECT_EQ(GameParty->GraphicIndex, 5);
}

// Pages that test the timer are chosen again each time the shown second
// changes, on the map the hero is on.
TEST(PartyInfoTimer, TheShownSecondRefreshesTheMapsPages) {
    eventfix::EventWorld world;
    TQorMap& m = world.Map(1);
    world.AddEvent(m, 1, 3, 3);
    TQorEventPageItem* late = m.Events.FindItem(1)->Pages.GetOrCreateItem(2);
    late->Condition.Flags = ecTimer;
    late->Condition.TimerSeconds = 1;
    // Set before the map is entered, so that the choice of page made on entry sees 2 seconds and
    // takes page 1.
    GamePartyInfo->SetTimer(2);
    world.Enter(1, 0, 0);
    ASSERT_EQ(world.Event(1).GetPageId(), 1);
    GamePartyInfo->StartTimer(true, false);
    // 179 frames less 59 are 120, which is still 2 seconds; one more update gives 119 and the
    // second page, whose condition asks for 1 second, takes over.
    for (int tick = 0; tick < 59; ++tick) GamePartyInfo->UpdateTimer();
    EXPECT_EQ(world.Event(1).GetPageId(), 1) << "still 2 seconds shown";
    GamePartyInfo->UpdateTimer();
    EXPECT_EQ(GamePartyInfo->GetTimerSeconds(), 1);
    EXPECT_EQ(world.Event(1).GetPageId(), 2);
}

TEST(PartyInfoSeeds, CommittedSeedsLoad) {
    mainfix::TGameEnvironment env;
    std::map<std::string, TByteVec> seeds;
    {
        // GameActors points at a local object, so it is set before the party is built and cleared
        // before the block ends.
        TQorgPlayer actors;
        GameActors = &actors;
        TQorgPartyInfo party;
        seeds["start"] = SavedBytes(party);
        party.GainItem(3, 7);
        party.GainItem(1, 99);
        party.GainGold(500);
        party.SetTimer(10);
        party.StartTimer(true, true);
        party.AddStep();
        seeds["game"] = SavedBytes(party);
        GameActors = nullptr;
    }
    // Written out by hand, not saved from a party as the two seeds above are.
    seeds["counts"] = Bytes({0x01, 0x01, 0x07, 0x02, 0x02, 0x01, 0x00, 0x0B, 0x01, 0x04, 0x0C,
                             0x02, 0x01, 0x00, 0x0D, 0x03, 1,    2,    3,    0x0E, 0x00, 0x00});
    CheckSeedFolder(std::filesystem::path(TESSARK_SOURCE_DIR) / "fuzz" / "corpus" / "PartyInfo",
                    seeds, [](const TByteVec& bytes) {
                        // Each load gets actors and a party of its own, so that no seed depends on
                        // what another one left behind.
                        TQorgPlayer actors;
                        GameActors = &actors;
                        TQorgPartyInfo party;
                        LoadBytes(party, bytes);
                        GameActors = nullptr;
                    });
}

}  // namespace
