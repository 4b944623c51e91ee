// The battler's rules on a test enemy whose base values are set by hand:
// clamped HP, SP and modifier changes, halving, conditions and their
// priorities, the growing condition table, the skill-use rule with its
// seals, the damage formulas and the draws they take.
#include "world/QGD_Unit.h"

#include <gtest/gtest.h>

#include <limits>

#include "world/QGD_Party.h"
#include "world/QGD_Teleport.h"
#include "world/WorldFixtures.h"

namespace {

using worldfix::TTestEnemy;

class UnitTest : public worldfix::WorldTest {
  protected:
    // Results below rest on the fixture's base values: 500 maximum HP, 100 maximum SP and a
    // Defense of 100.
    TTestEnemy& Subject(int32_t hp = 100) { return AddEnemy(hp); }
};

TEST_F(UnitTest, HPAndSPChangesReturnWhatWasApplied) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Returned is the change that took effect, not the one asked for. A heal of kMax on 100 HP
    // gives 400, and adding first in 32 bits would overflow. The second argument of LoseHP tells
    // whether the loss may kill: with false, 100 HP drop to 1 and 99 is returned.
    struct Case {
        const char* What;
        int32_t HP;
        int (*Change)(TTestEnemy&);
        int32_t Returned, HPAfter;
    } cases[] = {
        {"dead battlers gain nothing", 0, [](TTestEnemy& u) { return u.GainHP(50); }, 0, 0},
        {"huge heal", 100, [](TTestEnemy& u) { return u.GainHP(kMax); }, 400, 500},
        {"negative heal stops at 1", 100, [](TTestEnemy& u) { return u.GainHP(kMin); }, -99, 1},
        {"survive", 100, [](TTestEnemy& u) { return u.LoseHP(100, false); }, 99, 1},
        {"kill", 100, [](TTestEnemy& u) { return u.LoseHP(100, true); }, 100, 0},
        {"huge loss kills", 100, [](TTestEnemy& u) { return u.LoseHP(kMax, true); }, 100, 0},
        {"loss on the dead", 0, [](TTestEnemy& u) { return u.LoseHP(5, true); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets a new enemy, so a death in one row cannot affect the next.
        TTestEnemy u(1);
        u.HP = c.HP;
        EXPECT_EQ(c.Change(u), c.Returned);
        EXPECT_EQ(u.HP, c.HPAfter);
    }
    TTestEnemy dead(1);
    dead.SP = 10;
    EXPECT_EQ(dead.GainSP(kMax), 90) << "SP moves for the dead too";
    // The SP went from 10 to the maximum of 100 just before, so a loss of kMax can take only those
    // 100.
    EXPECT_EQ(dead.LoseSP(kMax), 100);
    EXPECT_EQ(dead.SP, 0);
}

TEST_F(UnitTest, KillingInflictsDeath) {
    TTestEnemy& u = Subject();
    u.LoseHP(1000, true);
    EXPECT_NE(u.GetCondition(1), 0);
    EXPECT_FALSE(u.IsAlive());
    // HP is 0 here. Lifting condition 1 has to raise it, or the battler would be alive with no HP.
    u.RemoveCondition(1);
    EXPECT_EQ(u.HP, 1) << "revival leaves at least 1 HP";
}

TEST_F(UnitTest, BattleModifiersStayWithinHalfBelowAndOnceAbove) {
    TTestEnemy& u = Subject();
    // An odd base shows the rounding: the modifier may fall to -(101 / 2) = -50 and rise to +101.
    // Going from one end to the other is the change of 151 expected below.
    u.Attack = 101;
    EXPECT_EQ(u.ChangeBattleParam(2, -1000), -50);
    EXPECT_EQ(u.AttackModifier, -50);
    EXPECT_EQ(u.ChangeBattleParam(2, std::numeric_limits<int32_t>::max()), 151);
    EXPECT_EQ(u.AttackModifier, 101);
    EXPECT_EQ(u.ReduceBattleParam(2, 11), 11);
    EXPECT_EQ(u.AttackModifier, 90);
    EXPECT_EQ(u.ChangeBattleParam(6, 5), 0) << "not a battle stat";
    // The base of 101 plus the remaining modifier of 90.
    EXPECT_EQ(u.GetAttack(), 191);
}

TEST_F(UnitTest, HalvingConditionsHalveTheClampedStat) {
    TQorStatusItem& weak = AddCondition(10);
    weak.HalveAttack = true;
    TTestEnemy& u = Subject();
    // The modifier is added before the halving: 5 - 2 = 3, then 3 / 2 = 1. Halving the base first
    // would give 2 - 2 = 0.
    u.Attack = 5;
    u.AttackModifier = -2;
    EXPECT_EQ(u.GetAttack(), 3);
    u.AddCondition(weak.Id);
    EXPECT_EQ(u.GetAttack(), 1);
    EXPECT_EQ(u.GetDefense(), 100) << "only the flagged stat";
    // The cap also comes before the halving: 20000 becomes 9999, then 4999. In the other order
    // 10000 would be capped to 9999 and the condition would seem to do nothing.
    u.Attack = 20000;
    u.AttackModifier = 0;
    EXPECT_EQ(u.GetAttack(), 9999 / 2);
}

TEST_F(UnitTest, ConditionsOfMuchLowerPriorityGiveWay) {
    // A held condition goes when its priority is at least 10 below that of the strongest one. The
    // gaps of 5 and 10 lie on both sides of that limit.
    const int32_t p40 = AddCondition(40).Id;
    const int32_t p45 = AddCondition(45).Id;
    const int32_t p50 = AddCondition(50).Id;
    TTestEnemy& u = Subject();
    u.AddCondition(p40);
    u.AddCondition(p45);
    EXPECT_NE(u.GetCondition(p40), 0) << "40 > 45 - 10 stays";
    EXPECT_EQ(u.GetTopCondition(), p45);
    TTestEnemy& v = Subject();
    v.AddCondition(p40);
    v.AddCondition(p50);
    EXPECT_EQ(v.GetCondition(p40), 0) << "40 <= 50 - 10 goes";
    EXPECT_NE(v.GetCondition(p50), 0);
}

TEST_F(UnitTest, TopConditionOnEqualPriorityIsTheHigherId) {
    const int32_t a = AddCondition(30).Id;
    TQorStatusItem& b = AddCondition(30);
    b.Name = "Second";
    b.Color = 7;
    TTestEnemy& u = Subject();
    EXPECT_EQ(u.GetTopCondition(), 0);
    EXPECT_EQ(u.GetConditionColor(), 0);
    // The condition with the higher id is added first, so it cannot win by being the latest.
    u.AddCondition(b.Id);
    u.AddCondition(a);
    EXPECT_EQ(u.GetTopCondition(), b.Id);
    EXPECT_EQ(u.GetConditionName(), "Second");
    EXPECT_EQ(u.GetConditionColor(), 7);
}

TEST_F(UnitTest, ConditionTableGrowsToTheDatabaseOnEveryRead) {
    // With the fixture's condition 1 these make three, the count that the table must reach. It
    // starts empty and grows on a read, even when the id asked for is out of range.
    AddCondition(10);
    AddCondition(10);
    TTestEnemy& u = Subject();
    EXPECT_EQ(u.ConditionCount(), 0);
    EXPECT_EQ(u.GetCondition(99), 0);
    EXPECT_EQ(u.ConditionCount(), 3);
    u.SetCondition(4, 1);  // beyond the database: ignored
    u.SetCondition(0, 1);
    EXPECT_EQ(u.GetCondition(4), 0);
    // Only the low 16 bits are stored, so the leading 1 of 0x12345 is lost.
    u.SetCondition(3, 0x12345);
    EXPECT_EQ(u.GetCondition(3), 0x2345) << "16-bit values";
}

TEST_F(UnitTest, RestrictionsInBattleReplaceTheAction) {
    const int32_t berserk = AddCondition(10, rsAttackEnemies).Id;
    // Both conditions have priority 10, so neither pushes the other out.
    const int32_t sleep = AddCondition(10, rsCannotAct).Id;
    TTestEnemy& u = Subject();
    GameSystem->Scene = scField;
    u.AddCondition(berserk);
    EXPECT_EQ(u.Choices, 0) << "outside battle nothing is chosen";
    u.RemoveCondition(berserk);
    GameSystem->Scene = scBattle;
    // Charged is set by hand so that its loss can be seen: a restriction in battle cancels a
    // charge as well as the chosen action.
    u.Charged = true;
    u.AddCondition(berserk);
    EXPECT_EQ(u.Choices, 1);
    EXPECT_FALSE(u.Charged);
    EXPECT_FALSE(u.CanChooseCommand());
    // The action is filled in again before each step, because akNone would prove nothing if it
    // were already there.
    u.Action.Kind = akBasic;
    u.RemoveCondition(berserk);
    EXPECT_EQ(u.Action.Kind, akNone) << "no longer berserk: a new command";
    u.Action.Kind = akBasic;
    u.AddCondition(sleep);
    EXPECT_EQ(u.Action.Kind, akNone);
    EXPECT_FALSE(u.CanAct());
    EXPECT_TRUE(u.IsHeldByCondition());
    // Both values must be nonzero before condition 1 arrives, or the checks that death clears them
    // would pass by themselves.
    u.AttackModifier = 5;
    u.SetAttributeShiftCount(2);
    u.AddCondition(1);
    EXPECT_EQ(u.AttackModifier, 0) << "death drops the battle state";
    EXPECT_EQ(u.AttributeShiftCount(), 0);
}

TEST_F(UnitTest, ResetBattleStateKeepsOnlyLastingConditions) {
    TQorStatusItem& lasting = AddCondition(10);
    lasting.StatusKind = 1;
    TQorStatusItem& releasable = AddCondition(10);
    releasable.StatusKind = 1;
    // ReleaseChance is the only difference from the lasting condition. StatusKind 1 alone is not
    // enough to outlive the battle.
    releasable.ReleaseChance = 5;
    const int32_t battleOnly = AddCondition(10).Id;
    TTestEnemy& u = Subject();
    for (int32_t id : {lasting.Id, releasable.Id, battleOnly}) u.AddCondition(id);
    u.DefenseModifier = 3;
    u.Charged = true;
    u.Action.Kind = akSkill;
    u.ResetBattleState();
    EXPECT_NE(u.GetCondition(lasting.Id), 0);
    EXPECT_EQ(u.GetCondition(releasable.Id), 0);
    EXPECT_EQ(u.GetCondition(battleOnly), 0);
    EXPECT_EQ(u.DefenseModifier, 0);
    EXPECT_FALSE(u.Charged);
    EXPECT_EQ(u.Action.Kind, akNone);
}

TEST_F(UnitTest, AttributeShiftsMoveOneStepFromTheBase) {
    // The database now holds attributes 1 and 2, which makes 3 the first id beyond it.
    DbAttributes->AddItem();
    TTestEnemy& u = Subject();
    // A shift stays between -1 and +1 around the base rank of 2. One step down gives rank 1 and a
    // second is refused; from there two steps up reach rank 3 and a third is refused.
    EXPECT_TRUE(u.AttributeRankDown(1));
    EXPECT_FALSE(u.AttributeRankDown(1));
    EXPECT_EQ(u.GetAttributeRank(1), 1);
    EXPECT_TRUE(u.AttributeRankUp(1));
    EXPECT_TRUE(u.AttributeRankUp(1));
    EXPECT_FALSE(u.AttributeRankUp(1));
    EXPECT_EQ(u.GetAttributeRank(1), 3);
    EXPECT_EQ(u.GetAttributeShift(3), 0) << "beyond the database";
}

TEST_F(UnitTest, SealsHalvedCostsAndScenesDecideSkillUse) {
    TQorStatusItem& silence = AddCondition(10);
    silence.SealMagic = true;
    // A seal blocks skills whose influence reaches its level: magic 5 against level 5 is blocked
    // and 4 is not, and physical 3 against level 3 is blocked.
    silence.SealMagicLevel = 5;
    TQorStatusItem& bind = AddCondition(10);
    bind.SealPhysical = true;
    bind.SealPhysicalLevel = 3;
    TQorSkillItem& strong = AddSkill();  // id 2
    strong.MagicInfluence = 5;
    TQorSkillItem& weak = AddSkill();
    weak.MagicInfluence = 4;
    TQorSkillItem& physical = AddSkill();
    physical.PhysicalInfluence = 3;
    TQorSkillItem& cost = AddSkill();
    cost.SPCost = 5;
    TTestEnemy& u = Subject();
    GameSystem->Scene = scBattle;
    u.SP = 10;
    u.AddCondition(silence.Id);
    u.AddCondition(bind.Id);
    EXPECT_FALSE(u.CanUseSkill(strong.Id));
    EXPECT_TRUE(u.CanUseSkill(weak.Id));
    EXPECT_FALSE(u.CanUseSkill(physical.Id));
    // Id 0 names no skill and is refused without an error.
    EXPECT_FALSE(u.CanUseSkill(0));
    u.SP = 3;
    EXPECT_FALSE(u.CanUseSkill(cost.Id));
    // Half of 5 is rounded up to 3, exactly the SP left. Without HalfCost the same 3 SP were too
    // few.
    u.HalfCost = true;
    EXPECT_TRUE(u.CanUseSkill(cost.Id)) << "a halved cost of 5 is 3";
    // The weak skill passed in battle above, so the scene alone causes this refusal.
    GameSystem->Scene = scField;
    EXPECT_FALSE(u.CanUseSkill(weak.Id)) << "neither menu nor battle";
}

TEST_F(UnitTest, MenuSkillsNeedAPurposeAndTheWayOut) {
    TQorSkillItem& heal = AddSkill();
    heal.Scope = ssOneAlly;
    heal.AffectHP = true;
    TQorSkillItem& bolt = AddSkill();
    bolt.Scope = ssOneEnemy;
    bolt.AffectHP = true;
    TQorSkillItem& teleport = AddSkill();
    teleport.SkillType = stTeleport;
    TQorSkillItem& escape = AddSkill();
    escape.SkillType = stEscape;
    TTestEnemy& u = Subject();
    GameSystem->Scene = scMenu;
    EXPECT_TRUE(u.CanUseSkill(heal.Id));
    // Both skills affect HP; the enemy scope is what keeps this one out of the menu.
    EXPECT_FALSE(u.CanUseSkill(bolt.Id));
    EXPECT_FALSE(u.CanUseSkill(teleport.Id)) << "no teleport list";
    // The scoped objects fill the two globals from here to the end of the test, so the check above
    // ran without a list.
    worldfix::TScopedObject<TQorgTeleport> teleports(GameTeleports);
    worldfix::TScopedObject<TQorgParty> hero(GameParty);
    EXPECT_FALSE(u.CanUseSkill(teleport.Id)) << "the escape target alone is no destination";
    EXPECT_FALSE(u.CanUseSkill(escape.Id)) << "the escape target is on no map";
    // Each skill gets what it lacked: teleport a destination besides item 0, escape a target with
    // a nonzero MapId.
    GameTeleports->SetDestination(4, 1, 1, false, 0);
    GameTeleports->GetEscapeTarget()->MapId = 3;
    EXPECT_TRUE(u.CanUseSkill(teleport.Id));
    EXPECT_TRUE(u.CanUseSkill(escape.Id));
    // Everything else still allows both skills, so flying alone blocks them.
    GameParty->Flying = true;
    EXPECT_FALSE(u.CanUseSkill(teleport.Id));
    EXPECT_FALSE(u.CanUseSkill(escape.Id));
}

TEST_F(UnitTest, AttackDamageScalesByTheBestRateOfEachKind) {
    // Two attributes share kind 0 and one has kind 1. Within a kind the highest rate counts, and
    // the rates of the two kinds are multiplied.
    TQorAttribItem& fire = *DbAttributes->FindItem(1);
    fire.AttributeKind = 0;
    fire.RateC = 150;
    TQorAttribItem& ice = *DbAttributes->AddItem();
    ice.AttributeKind = 0;
    ice.RateC = 200;
    TQorAttribItem& magic = *DbAttributes->AddItem();
    magic.AttributeKind = 1;
    magic.RateC = 50;
    // The local subclass answers the weapon question from an array indexed by attribute id. Its
    // four slots cover ids 0 to 3, so the test database may not grow past 3 without enlarging it.
    struct TWeaponEnemy : TTestEnemy {
        using TTestEnemy::TTestEnemy;
        bool HasWeaponAttribute(int32_t id) override { return Carried[id]; }
        bool Carried[4] = {};
    } u(1);
    TTestEnemy& target = Subject();
    u.Attack = 300;
    target.Defense = 100;
    // 300 / 2 - 100 / 4 = 150 - 25 = 125, with no attribute carried.
    EXPECT_EQ(u.GetAttackDamage(target), 125);
    u.Carried[1] = u.Carried[2] = true;
    // The best of 150 and 200 percent applies once: 125 * 200 / 100 = 250. Adding the 50 percent
    // of the other kind then halves it to 125.
    EXPECT_EQ(u.GetAttackDamage(target), 250);
    u.Carried[3] = true;
    EXPECT_EQ(u.GetAttackDamage(target), 125);
    // 10 / 2 - 25 would be -20.
    u.Attack = 10;
    EXPECT_EQ(u.GetAttackDamage(target), 0) << "never below 0";
}

TEST_F(UnitTest, SkillEffectAndItsOneVarianceDraw) {
    TQorSkillItem& s = AddSkill();
    s.Power = 50;
    s.PhysicalInfluence = 10;
    s.MagicInfluence = 20;
    s.Scope = ssOneEnemy;
    s.Variance = 0;
    TTestEnemy& user = Subject();
    TTestEnemy& target = Subject();
    user.Attack = 200;    // 200 * 10 / 20 = 100
    user.Spirit = 80;     // 80 * 20 / 40 = 40
    target.Defense = 40;  // 40 * 10 / 40 = 10
    target.Spirit = 40;   // 40 * 20 / 80 = 10
    RandSeed = 1234;
    // 50 of power, plus 100 and 40 from the user, minus 10 and 10 from the target. Ignoring
    // defense drops the last two and gives 190.
    EXPECT_EQ(user.GetSkillEffect(s.Id, target), 170);
    EXPECT_EQ(RandSeed, 1234u) << "no variance, no draw";
    s.IgnoreDefense = true;
    EXPECT_EQ(user.GetSkillEffect(s.Id, target), 190);
    s.Scope = ssOneAlly;
    s.IgnoreDefense = false;
    EXPECT_EQ(user.GetSkillEffect(s.Id, target), 190) << "support skills ignore defense";
    s.Variance = 3;  // h = 190 * 3 / 10 = 57
    const uint32_t seed = 1234;
    RandSeed = seed;
    // The expected draw comes from the same generator and seed, which is then put back so the
    // skill draws the same number. Random(58) gives 0 to 57 and half of 57 is 28, so the effect
    // lies between 162 and 219.
    const int32_t expectedDraw = Random(58);
    RandSeed = seed;
    EXPECT_EQ(user.GetSkillEffect(s.Id, target), 190 + expectedDraw - 28);
    RandSeed = seed;
    // One draw moves the seed by one step whatever its bound, so Random(1) serves as the measure
    // for a single draw.
    Random(1);
    const uint32_t afterOne = RandSeed;
    RandSeed = seed;
    user.GetSkillEffect(s.Id, target);
    EXPECT_EQ(RandSeed, afterOne) << "exactly one draw";
}

TEST_F(UnitTest, InitiativeTakesOneDrawAndFirstStrikeOnAttacksOnly) {
    TTestEnemy& u = Subject();
    u.Agility = 40;
    RandSeed = 77;
    // The bound is 13, so the initiative is 40 plus 0 to 12. The seed is set to 77 before each
    // roll to repeat this draw.
    const int32_t draw = Random(40 / 4 + 3);
    const uint32_t after = RandSeed;
    RandSeed = 77;
    u.RollInitiative();
    EXPECT_EQ(u.Initiative, 40 + draw);
    EXPECT_EQ(RandSeed, after);
    u.FirstStrike = true;
    u.Action.Kind = akBasic;
    u.Action.BasicType = baAttack;
    RandSeed = 77;
    u.RollInitiative();
    EXPECT_EQ(u.Initiative, 40 + draw + 9999);
    // Kind is still akBasic, so it is BasicType that takes the 9999 away again.
    u.Action.BasicType = baDefend;
    RandSeed = 77;
    u.RollInitiative();
    EXPECT_EQ(u.Initiative, 40 + draw);
}

TEST_F(UnitTest, SkillEffectivenessByTypeScopeAndTarget) {
    const int32_t poison = AddCondition(10).Id;
    TQorSkillItem& attack = AddSkill();
    attack.Scope = ssOneEnemy;
    TQorSkillItem& revive = AddSkill();
    revive.Scope = ssOneAlly;
    // The table must reach id 2 before its entries are set: 1 is death and 2 is the poison added
    // above.
    revive.SetConditionCount(2);
    revive.Conditions.Set(1, 1);
    TQorSkillItem& cure = AddSkill();
    cure.Scope = ssOneAlly;
    cure.SetConditionCount(2);
    cure.Conditions.Set(poison, 1);
    TQorSkillItem& sw = AddSkill();
    sw.SkillType = stSwitch;
    TQorSkillItem& escape = AddSkill();
    escape.SkillType = stEscape;
    TTestEnemy& alive = Subject(10);
    TTestEnemy& dead = Subject(0);
    // A skill that cures conditions works only on a target that has one of them, so reviving needs
    // a dead target. The switch skill does not look at its target at all.
    struct Case {
        int32_t Skill;
        TTestEnemy* Target;
        bool Effective;
    } cases[] = {
        {attack.Id, &alive, true},  {attack.Id, &dead, false}, {revive.Id, &dead, true},
        {revive.Id, &alive, false}, {cure.Id, &alive, false},  {sw.Id, &dead, true},
        {escape.Id, &alive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Skill);
        EXPECT_EQ(c.Target->IsSkillEffectiveOn(c.Skill), c.Effective);
    }
    alive.AddCondition(poison);
    EXPECT_TRUE(alive.IsSkillEffectiveOn(cure.Id)) << "cures what the target has";
}

TEST_F(UnitTest, ColoursAndFullRecovery) {
    const int32_t poison = AddCondition(10).Id;
    // 125 of 500 HP and, below, 25 of 100 SP are exactly a quarter, the edge at which the low
    // colour 4 still applies.
    TTestEnemy& u = Subject(125);
    u.SP = 25;
    EXPECT_EQ(u.GetHPColor(), 4);
    EXPECT_EQ(u.GetSPColor(), 4);
    u.AddCondition(poison);
    u.FullRecover();
    EXPECT_EQ(u.HP, 500);
    EXPECT_EQ(u.SP, 100);
    EXPECT_EQ(u.GetCondition(poison), 0);
    EXPECT_EQ(u.GetHPColor(), 0);
    u.HP = 0;
    EXPECT_EQ(u.GetHPColor(), 5);
    // With no SP range there is nothing to run low on, so the colour is 0, as for full SP.
    u.MaxSP = 0;
    EXPECT_EQ(u.GetSPColor(), 0);
}

}  // namespace
