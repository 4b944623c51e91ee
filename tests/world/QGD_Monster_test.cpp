/*
 * Checks a battle troop from its setup out of database records to the last frame of its drawing.
 * The fixture fills the records and pictures first and then creates the global game objects.
 * SetupTroop turns a troop record into live enemies, which the tests change directly before they
 * call ChooseAction, Update or Draw. Random choices are made repeatable by storing a seed in the
 * shared RandSeed just before the call. Timing is measured by counting calls of Update, because
 * effects and animations advance there.
 */
#include "world/QGD_Monster.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_MonGroup.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/ScreenFixtures.h"

namespace {

// Monster 1 "Slime" (a 20 x 10 image of colour 50), monster 2 "Bat" (a
// 20 x 10 image of colour 90, max SP 20), troop 1 of three slimes, the
// middle one hidden; a party of actor 1.
class TroopTest : public testing::Test {
  protected:
    TroopTest() {
        RandSeed = 1;
        screenfix::WritePictureFile(env, "Monster/Slime", 20, 10, 50);
        screenfix::WritePictureFile(env, "Monster/Bat", 20, 10, 90);
        slime = DbEnemies->GetOrCreateItem(1);
        slime->Name = "Slime";
        slime->GraphicName = "Slime";
        slime->MaxHP = 80;
        slime->MaxSP = 30;
        slime->Agility = 10;
        slime->Actions.Clear();
        bat = DbEnemies->GetOrCreateItem(2);
        bat->GraphicName = "Bat";
        bat->MaxHP = 50;
        bat->MaxSP = 20;
        bat->Agility = 31;
        TQorMonGroupItem& troop = *DbTroops->GetOrCreateItem(1);
        troop.Members.Clear();
        for (int i = 0; i < 3; ++i) {
            TQorMonGroupMonsterItem& m = *troop.Members.AddItem();
            m.MonsterId = 1;
            // The members stand at x 60, 160 and 260, so their 20 pixel wide pictures do not
            // overlap until a test moves one onto another.
            m.X = 60 + 100 * i;
            m.Y = 100;
            m.Hidden = i == 1;
        }
        DbActors->GetOrCreateItem(1);
        DbActors->GetOrCreateItem(2);
        // The globals come after the records, and the actors before the party, whose AddMember
        // below is given an actor id.
        GameSystem = new TQorgSystem();
        GameScreen = new TQorgScreen();
        GameActors = new TQorgPlayer();
        GamePartyInfo = new TQorgPartyInfo();
        GameTroop = new TQorgMonster();
        GamePartyInfo->AddMember(1);
        board.SetSize(320, 240);
    }
    // Deletes in the reverse order of creation and clears each pointer, so that no later test
    // finds a global pointing at a dead object.
    ~TroopTest() override {
        delete GameTroop;
        GameTroop = nullptr;
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
        delete GameActors;
        GameActors = nullptr;
        delete GameScreen;
        GameScreen = nullptr;
        delete GameSystem;
        GameSystem = nullptr;
    }

    // Returns the new record so that a test can add a condition or a switch to it; the kind, the
    // basic action and the rating are set here.
    TQorMonsterActItem& AddAction(uint8_t basic, int32_t rating) {
        TQorMonsterActItem& a = *slime->Actions.AddItem();
        a.ActionKind = akBasic;
        a.BasicAction = basic;
        a.Rating = rating;
        return a;
    }
    int32_t SoundsPlayed() const {
        int32_t n = 0;
        // A search from position 0 that yields 0 is a prefix test, and its bool adds 1 for each
        // recorded call that starts with the name.
        for (const auto& c : env.Recorder->Calls) n += c.rfind("PlaySoundEx", 0) == 0;
        return n;
    }

    // Declared first and therefore destroyed last, after the destructor body has deleted the
    // globals.
    mainfix::TGameEnvironment env;
    TQorMonsterItem* slime = nullptr;
    TQorMonsterItem* bat = nullptr;
    TGlimraBoard board;
};

// ---- Setting up ---------------------------------------------------------------------

TEST_F(TroopTest, SetupTakesTheMembersAndTheirRecords) {
    GameTroop->SetupTroop(1);
    ASSERT_EQ(GameTroop->Count(), 3);
    TQorgMonsterItem& e = *GameTroop->GetItem(2);
    // Positions count from 0 and ids from 1, so position 2 holds id 3, at x = 60 + 100 * 2 = 260.
    EXPECT_EQ(e.Id, 3);
    EXPECT_EQ(e.X, 260);
    EXPECT_EQ(e.HP, 80);
    EXPECT_EQ(e.SP, 30);
    EXPECT_EQ(e.GetName(), "Slime");
    EXPECT_EQ(e.Sheet.Width(), 20);
    EXPECT_FALSE(GameTroop->GetItem(1)->Present);
    // A hidden member is not counted alive; the battlers see the troop.
    EXPECT_EQ(GameTroop->GetAliveCount(), 2);
    // The battlers' count includes the hidden member, unlike the alive count above, so positions
    // stay the same whether or not a member is shown.
    EXPECT_EQ(TroopMemberCount(), 3);
    EXPECT_EQ(TroopMember(1), GameTroop->GetItem(1));
    EXPECT_THROW(GameTroop->GetItem(3), Exception);
    EXPECT_EQ(GameTroop->GetAverageAgility(), 10);

    // A monster without its picture is in play, unseen.
    slime->GraphicName = "Nothing";
    GameTroop->SetupTroop(1);
    EXPECT_EQ(GameTroop->GetItem(0)->Sheet.Width(), 0);
    EXPECT_EQ(GameTroop->GetItem(0)->HP, 80);

    GameTroop->Clear();
    EXPECT_EQ(GameTroop->Count(), 0);
    EXPECT_EQ(GameTroop->GetAverageAgility(), 1);  // no division by no enemies
}

TEST_F(TroopTest, TransformKeepsHPWithinAndRaisesSP) {
    GameTroop->SetupTroop(1);
    // The bat's maxima are 50 HP and 20 SP. HP is cut to the new maximum (80 becomes 50, 30
    // stays), while SP is lifted to it and not cut: 10 becomes 20, but 50 stays 50.
    const struct { int32_t hp, sp, newHp, newSp; } cases[] = {{80, 50, 50, 50}, {30, 10, 30, 20}};
    for (const auto& c : cases) {
        TQorgMonsterItem& e = *GameTroop->GetItem(0);
        // Begins each case from the slime again; otherwise the second case would transform the bat
        // left by the first.
        e.Setup(1);
        e.HP = c.hp;
        e.SP = c.sp;
        e.Transform(2);
        EXPECT_EQ(e.HP, c.newHp);
        EXPECT_EQ(e.SP, c.newSp);
        EXPECT_EQ(e.MonsterId, 2);
        EXPECT_EQ(e.FlashFrames, 20);
        EXPECT_EQ(e.GetBaseAgility(), 31);
    }
}

// ---- Choosing an action ---------------------------------------------------------------

TEST_F(TroopTest, ActionsAreDrawnByWeightsNearTheBestRating) {
    // Actions defend, observe and charge need no target draw; the weights
    // the ratings become, and the action a draw in 0..sum-1 picks.
    const struct {
        // A weight is the rating less the best rating plus 10, not below 0, and a rating of 0 or
        // less weighs nothing. For 20, 5 and 11 that gives 10, -5 cut to 0, and 1. With no
        // positive rating all weights are 0 and no action is chosen.
        std::vector<int32_t> ratings, weights;
    } cases[] = {
        {{5, 7, 3}, {8, 10, 6}},   {{0, 4, 0}, {0, 10, 0}}, {{-5, 3, 2}, {0, 10, 9}},
        {{20, 5, 11}, {10, 0, 1}}, {{0, 0, 0}, {0, 0, 0}},  {{-3, -1, 0}, {0, 0, 0}},
    };
    GameTroop->SetupTroop(1);
    TQorgMonsterItem& e = *GameTroop->GetItem(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ratings[0] << " " << c.ratings[1] << " " << c.ratings[2]);
        slime->Actions.Clear();
        for (int i = 0; i < 3; ++i) AddAction(static_cast<uint8_t>(baDefend + i), c.ratings[i]);
        const int32_t sum = c.weights[0] + c.weights[1] + c.weights[2];
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            int32_t expected = -1;
            if (sum > 0) {
                // Predicts the choice by making the same draw first. Weights 8, 10 and 6 sum to
                // 24, so 0..7 picks the first action, 8..17 the second and 18..23 the third.
                RandSeed = seed;
                const int32_t r = Random(sum);
                expected = r < c.weights[0] ? 0 : r < c.weights[0] + c.weights[1] ? 1 : 2;
            }
            // The prediction has moved the generator on, so the seed is stored again to give
            // ChooseAction the same number.
            RandSeed = seed;
            e.ChooseAction();
            if (expected < 0) {
                EXPECT_EQ(e.Action.Kind, akNone);
            } else {
                EXPECT_EQ(e.Action.Kind, akBasic);
                EXPECT_EQ(e.Action.BasicType, baDefend + expected) << seed;
            }
        }
    }
}

TEST_F(TroopTest, ConditionsDecideWhichActionsCount) {
    GameTroop->SetupTroop(1);
    TQorgMonsterItem& e = *GameTroop->GetItem(0);
    e.HP = 40;  // 50 percent
    // With a maximum of 0 there is nothing to take a percentage of; the two rows of kind 5 expect
    // it to count as 0 percent, inside 0..0 and outside 1..100.
    slime->MaxSP = 0;
    GameSystem->SetSwitch(3, 1);
    const struct {
        uint8_t kind;
        int32_t a, b, sw;
        // Both ends of a range belong to it: 50 percent HP passes 50..50 and fails 0..49. Kind 3
        // agrees with the two members alive, the hidden one left out. Kind 99, which no other row
        // uses, places no restriction.
        bool holds;
    } cases[] = {
        {0, 0, 0, 0, true},    {1, 0, 0, 3, true},   {1, 0, 0, 4, false},  {3, 2, 2, 0, true},
        {3, 3, 9, 0, false},   {4, 50, 50, 0, true}, {4, 0, 49, 0, false}, {5, 0, 0, 0, true},
        {5, 1, 100, 0, false}, {99, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.a << ".." << c.b);
        slime->Actions.Clear();
        TQorMonsterActItem& a = AddAction(baDefend, 5);
        a.ConditionKind = c.kind;
        a.ConditionA = c.a;
        a.ConditionB = c.b;
        a.ConditionSwitch = c.sw;
        a.SwitchOnFlag = true;
        a.SwitchOnId = 12;
        e.ChooseAction();
        EXPECT_EQ(e.Action.Kind, c.holds ? akBasic : akNone);
        // A failed condition must also clear the switch, or the id 12 of an earlier choice would
        // still be set in this one.
        EXPECT_EQ(e.Action.SwitchOnId, c.holds ? 12 : 0);
    }
}

TEST_F(TroopTest, ASkillOnItselfMustDoSomething) {
    GameSystem->Scene = scBattle;  // where skills may be used
    GameTroop->SetupTroop(1);
    TQorgMonsterItem& e = *GameTroop->GetItem(0);
    TQorSkillItem& cure = *DbSkills->GetOrCreateItem(1);
    cure.SkillType = 0;
    cure.Scope = 2;  // the user
    cure.SPCost = 0;
    slime->Actions.Clear();
    TQorMonsterActItem& a = *slime->Actions.AddItem();
    a.ActionKind = akSkill;
    a.SkillId = 1;
    a.Rating = 5;
    e.ChooseAction();
    EXPECT_EQ(e.Action.Kind, akNone);

    cure.AffectHP = true;  // healing counts even at full HP
    e.ChooseAction();
    EXPECT_EQ(e.Action.Kind, akSkill);
    // Scopes name sides and not relations: the user is itself an enemy, so a skill on itself
    // targets one enemy at the user's own position, 0.
    EXPECT_EQ(e.Action.TargetScope, tsOneEnemy);
    EXPECT_EQ(e.Action.TargetIndex, 0);
}

TEST_F(TroopTest, AttacksPickALivingMemberAndNeverHangWithoutOne) {
    GamePartyInfo->AddMember(2);
    // Position 0 is now dead, which leaves position 1 as the one valid target for every seed.
    GameActors->GetActor(1)->HP = 0;
    GameTroop->SetupTroop(1);
    TQorgMonsterItem& e = *GameTroop->GetItem(0);
    AddAction(baAttack, 5);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        RandSeed = seed;
        e.ChooseAction();
        EXPECT_EQ(e.Action.TargetScope, tsOneActor);
        EXPECT_EQ(e.Action.TargetIndex, 1);
    }
    // Nobody alive: position 0, with no draw (a charged enemy attacks
    // without weighing its actions).
    GameActors->GetActor(2)->HP = 0;
    e.Charged = true;
    RandSeed = 77;
    e.ChooseAction();
    // An unchanged seed proves that no number was drawn; a search that redraws until it hits a
    // living member could not end here.
    EXPECT_EQ(RandSeed, 77u);
    EXPECT_EQ(e.Action.TargetIndex, 0);
    EXPECT_EQ(e.Action.BasicType, baAttack);
}

// ---- Drawing --------------------------------------------------------------------------

TEST_F(TroopTest, DepthOrderPutsTheHigherPositionBehindAndExplosionsOnTop) {
    GameTroop->SetupTroop(1);
    TQorgMonsterItem& first = *GameTroop->GetItem(0);
    TQorgMonsterItem& third = *GameTroop->GetItem(2);
    third.Transform(2);
    // Transform has started a flash; its level is cleared so that the pixels compared below come
    // from the plain pictures.
    third.FlashLevel = 0;
    third.X = first.X;
    GameTroop->Draw(board);
    const uint16_t front = board.ScanLine(100)[first.X];
    // The first enemy drawn alone gives the reference: if the pixel equals the one from the whole
    // troop, nothing covered it.
    board.Clear();
    first.Draw(board);
    EXPECT_EQ(board.ScanLine(100)[first.X], front);  // position 0 in front

    third.StartExplode();
    GameTroop->Update();  // 19 frames left: 1.05 times the size
    board.Clear();
    GameTroop->Draw(board);
    EXPECT_NE(board.ScanLine(100)[first.X], front);

    // A defeated enemy fades for 36 frames, then is gone.
    first.HP = 0;
    first.StartFadeOut();
    // Ends the explosion by hand, so that the updates below serve the fade alone.
    third.ExplodeFrames = 0;
    for (int i = 0; i < 35; ++i) GameTroop->Update();
    EXPECT_TRUE(first.IsVisible());
    GameTroop->Update();
    EXPECT_FALSE(first.IsVisible());
    board.Clear();
    first.Draw(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
}

// ---- Animations -----------------------------------------------------------------------

TEST_F(TroopTest, AnimationsEndByTheirKind) {
    DbSystem->EnemyAttackSound.FileName = "Hit";
    TQorAnimationItem& anim = *DbAnimations->GetOrCreateItem(1);
    anim.Frames.Clear();
    for (int f = 0; f < 4; ++f) anim.Frames.AddItem();
    anim.Timings.Clear();
    GameTroop->SetupTroop(1);
    // Returns the number of updates until the animation ends. The cap of 1000 turns an animation
    // that does not end into a failed comparison instead of a hang.
    auto runLength = [&](int32_t id, int32_t target) {
        GameTroop->ShowAnimation(id, target);
        int32_t n = 0;
        while (GameTroop->AnimationPlaying && n < 1000) {
            GameTroop->Update();
            GameTroop->Draw(board);
            ++n;
        }
        return n;
    };
    env.Recorder->Clear();
    EXPECT_EQ(runLength(0, TQorgMonster::kTargetNone), 20);  // the attack cue
    EXPECT_EQ(SoundsPlayed(), 1);
    // Each animation frame lasts two updates, so four frames take 8. The cue at frame 3 set
    // further down ends its run after 3 * 2 = 6.
    EXPECT_EQ(runLength(1, 0), 8);
    EXPECT_EQ(runLength(1, TQorgMonster::kTargetAll), 8);
    // On no enemy it lasts to its last cue; without cues it ends at once
    // instead of waiting for a counter it has passed.
    EXPECT_EQ(runLength(1, TQorgMonster::kTargetNone), 1);
    TQorAnimationTimingItem& t = *anim.Timings.AddItem();
    t.Frame = 3;
    t.FlashScope = 1;
    t.FlashStrength = 31;
    t.Sound.FileName = "(OFF)";
    EXPECT_EQ(runLength(1, TQorgMonster::kTargetNone), 6);
    // A script's target past the troop flashes and draws on nobody.
    for (int32_t target : {3, 100, -7, INT32_MIN}) EXPECT_EQ(runLength(1, target), 8);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GameTroop->GetItem(i)->FlashLevel, 0.0);
    // One target's flash reaches that enemy only.
    GameTroop->ShowAnimation(1, 2);
    // Five updates reach the cue at frame 3 while the animation of 8 updates is still running, so
    // the flash can be seen before it fades.
    for (int i = 0; i < 5; ++i) GameTroop->Update();
    EXPECT_GT(GameTroop->GetItem(2)->FlashLevel, 0.0);
    EXPECT_EQ(GameTroop->GetItem(0)->FlashLevel, 0.0);
}

}  // namespace
