/*
 * Runs the enemy side of a battle. SetupTroop fills the list from a database troop, ChooseActions
 * gives each enemy its Action for the turn, Update advances the effect counters and the running
 * animation by one step, and Draw paints from those counters without changing them. An enemy owns
 * its HP, SP, position and picture, while its other figures are read through Record by MonsterId,
 * so changing that Id changes them at once. Enemies look at their fellows through GameTroop, where
 * position i belongs to Id i + 1.
 */
#include "world/QGD_Monster.h"

#include <algorithm>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_MonGroup.h"
#include "data/QD_Skill.h"
#include "engine/RuntimeData.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Screen.h"

TQorgMonster* GameTroop = nullptr;

namespace {

// Tied to the factor 7 in Draw: the fade starts at 36 * 7 = 252 and loses 7 a step. A longer fade
// would start above the full opacity of 255.
constexpr int32_t kFadeFrames = 36;
// Draw multiplies this by 12, so the explosion starts at opacity 240. Its zoom divides by a
// literal 20, so a change here needs the same change there or the zoom no longer starts at 1.
constexpr int32_t kExplodeFrames = 20;
constexpr int32_t kAttackCueFrames = 20;

// A random living party position; without a living member no draw is made
// and the position is 0 (the battle lets enemies choose only while one
// lives, so this never decides anything in play).
int32_t RandomLivingMember() {
    if (GamePartyInfo == nullptr) return 0;
    const int32_t count = GamePartyInfo->MemberCount;
    bool anyAlive = false;
    for (int32_t i = 0; i < count; ++i) {
        TQorgPlayerItem* member = GamePartyInfo->GetMember(i);
        if (member != nullptr && member->IsAlive()) anyAlive = true;
    }
    if (!anyAlive) return 0;
    // Draws again whenever a dead member or an empty place comes up, which gives each living
    // member the same chance. The check above guarantees that the loop can end.
    for (;;) {
        const int32_t index = Random(count);
        TQorgPlayerItem* member = GamePartyInfo->GetMember(index);
        if (member != nullptr && member->IsAlive()) return index;
    }
}

int32_t TroopCount() {
    return GameTroop != nullptr ? GameTroop->Count() : 0;
}

// Both ends count, and a low above high matches nothing.
bool InRange(int64_t value, int32_t low, int32_t high) {
    return low <= value && value <= high;
}

// Percent of a maximum; a maximum of 0 or less counts as 0 percent.
int64_t PercentOf(int32_t value, int32_t max) {
    // Multiplied in 64 bits before dividing, and the fraction is dropped: 999 of 1000 is 99
    // percent, so a condition of 100 to 100 holds at the full value but not one point below.
    return max > 0 ? int64_t{value} * 100 / max : 0;
}

}  // namespace

// ---- Enemies ---------------------------------------------------------------------

TQorgMonsterItem::TQorgMonsterItem(int32_t id) : TQorgUnitItem(id) {
    Sheet.AutoSize = true;
    Sheet.Transparent = true;
    Clear();
}

void TQorgMonsterItem::Clear() {
    TQorgUnitItem::Clear();
    MonsterId = 0;
    HP = 0;
    SP = 0;
    Sheet.FreeImage();
    FlashRed = FlashGreen = FlashBlue = 100;
    FlashLevel = 0.0;
    FlashFrames = 0;
    BlinkFrames = 0;
}

// Looked up on each call and not kept, so after MonsterId changes the next getter already uses the
// new record. Without the enemy database it raises, and so do the getters built on it.
TQorMonsterItem& TQorgMonsterItem::Record() const {
    if (DbEnemies == nullptr) throw EListError(MonsterId);
    return *DbEnemies->ItemById(MonsterId);
}

void TQorgMonsterItem::LoadImage() {
    const TQorMonsterItem& record = Record();
    // The old picture goes first, so a missing file leaves an empty sheet and not the previous
    // enemy's look. Draw skips a sheet of width 0, and the battle goes on without the picture.
    Sheet.FreeImage();
    const auto path = LocateResourceFile(record.GraphicName, "Monster", PictureFileExts);
    if (path) {
        try {
            Sheet.LoadFromFile(*path, true);
        } catch (const Exception&) {
            // Drops whatever a failed load may have left, so the width test below sees an empty
            // sheet.
            Sheet.FreeImage();
        }
    }
    if (Sheet.Width() > 0) Sheet.RotateHue(record.Hue);
}

void TQorgMonsterItem::Setup(int32_t monsterId) {
    // Must come before MonsterId is set, because Clear sets it to 0 and Record needs it.
    Clear();
    MonsterId = monsterId;
    TQorMonsterItem& record = Record();
    HP = record.MaxHP;
    SP = record.MaxSP;
    LoadImage();
}

void TQorgMonsterItem::Transform(int32_t monsterId) {
    MonsterId = monsterId;
    TQorMonsterItem& record = Record();
    // HP is cut to the new maximum but not raised: 300 HP become 200 in an enemy with a maximum of
    // 200, while 50 stay 50.
    HP = std::min(HP, record.MaxHP);
    // Raised to the new maximum at least, never cut to it.
    SP = std::max(SP, record.MaxSP);
    LoadImage();
    // A white flash of level 31 that runs out over 20 updates covers the change of picture.
    SetFlash(31, 31, 31, 31, 20);
}

AnsiString TQorgMonsterItem::GetName() {
    return Record().Name;
}
int32_t TQorgMonsterItem::GetMaxHP() {
    return Record().MaxHP;
}
int32_t TQorgMonsterItem::GetMaxSP() {
    return Record().MaxSP;
}
int32_t TQorgMonsterItem::GetBaseAttack() {
    return Record().Attack;
}
int32_t TQorgMonsterItem::GetBaseDefense() {
    return Record().Defense;
}
int32_t TQorgMonsterItem::GetBaseSpirit() {
    return Record().Spirit;
}
int32_t TQorgMonsterItem::GetBaseAgility() {
    return Record().Agility;
}
int32_t TQorgMonsterItem::GetBaseAttributeRank(int32_t attributeId) {
    return Record().AttributeRank(attributeId);
}
int32_t TQorgMonsterItem::GetConditionRank(int32_t conditionId) {
    return Record().ConditionRank(conditionId);
}
double TQorgMonsterItem::GetCriticalRate() {
    return Record().CriticalRate();
}
int32_t TQorgMonsterItem::GetHitRate() {
    return Record().OftenMisses ? 70 : 90;
}
int32_t TQorgMonsterItem::GetExp() {
    return Record().Exp;
}
int32_t TQorgMonsterItem::GetGold() {
    return Record().Gold;
}
int32_t TQorgMonsterItem::GetDropItem() {
    return Record().DropItemId;
}
int32_t TQorgMonsterItem::GetDropChance() {
    return Record().DropChance;
}

void TQorgMonsterItem::ChooseAction() {
    // Each early return below leaves this cleared action, so an enemy that cannot act or finds
    // nothing suitable keeps no choice from the turn before.
    Action.Clear();
    if (!CanAct()) return;
    // Tested before confusion, so an enemy that is both berserk and confused attacks the party.
    if (IsBerserk() || Charged) {
        Action.Kind = akBasic;
        Action.BasicType = baAttack;
        Action.TargetScope = tsOneActor;
        Action.TargetIndex = RandomLivingMember();
        return;
    }
    if (IsConfused()) {
        Action.Kind = akBasic;
        Action.BasicType = baAttack;
        Action.TargetScope = tsOneEnemy;
        // The draw covers the whole troop, this enemy's own position included.
        Action.TargetIndex = Random(TroopCount());
        return;
    }

    const TQorMonsterAct& actions = Record().Actions;
    const int count = actions.Count();
    // An action that fails its condition keeps weight 0 and so cannot be drawn. The indexes stay
    // equal to those of the action list, which the final lookup relies on.
    std::vector<int32_t> weights(static_cast<size_t>(count), 0);
    int32_t best = 0;
    for (int i = 0; i < count; ++i) {
        const TQorMonsterActItem& a = *actions.Items(i);
        bool holds = true;
        // Condition kinds not listed hold without a test. The range kinds use ConditionA and
        // ConditionB as inclusive bounds.
        switch (a.ConditionKind) {
            case 1:
                holds = GameSystem != nullptr && GameSystem->GetSwitch(a.ConditionSwitch) != 0;
                break;
            case 2:
                holds =
                    GamePartyInfo != nullptr && GamePartyInfo->IsTurn(a.ConditionA, a.ConditionB);
                break;
            case 3:
                holds = InRange(GameTroop != nullptr ? GameTroop->GetAliveCount() : 0, a.ConditionA,
                                a.ConditionB);
                break;
            case 4:
                holds = InRange(PercentOf(HP, GetMaxHP()), a.ConditionA, a.ConditionB);
                break;
            case 5:
                holds = InRange(PercentOf(SP, GetMaxSP()), a.ConditionA, a.ConditionB);
                break;
            case 6:
                holds = GamePartyInfo != nullptr &&
                        InRange(GamePartyInfo->GetAverageLevel(), a.ConditionA, a.ConditionB);
                break;
            case 7:
                holds = GamePartyInfo != nullptr &&
                        InRange(GamePartyInfo->GetExhaustionPercent(), a.ConditionA, a.ConditionB);
                break;
            default:
                break;
        }
        // A skill must also be usable now, or its rating could become the best and push out
        // actions that can be carried out.
        if (holds && a.ActionKind == akSkill) holds = CanUseSkill(a.SkillId);
        if (!holds) continue;
        weights[static_cast<size_t>(i)] = a.Rating;
        best = std::max(best, a.Rating);
    }
    // best starts at 0, so this also covers a list whose qualifying ratings are all 0 or negative.
    if (best == 0) return;
    // Only actions rated within 9 of the best remain, the best at 10. A
    // weight that is not positive counts nothing (a negative one would make
    // the sum and the draw meaningless).
    for (int i = 0; i < count; ++i) {
        int32_t& w = weights[static_cast<size_t>(i)];
        // Ratings of 50, 45 and 40 give a best of 50 and weights of 10, 5 and 0.
        w = w > 0 ? std::max(0, WrapSub(WrapAdd(w, 10), best)) : 0;
        const TQorMonsterActItem& a = *actions.Items(i);
        if (w <= 0 || a.ActionKind != akSkill) continue;
        const TQorSkillItem& skill = *DbSkills->ItemById(a.SkillId);
        // Skills of another type keep their weight without the check for a useful target.
        if (skill.SkillType != 0) continue;
        bool useful = true;
        // Scope 2 aims at the user, so the user is asked. Scopes 3 and 4 aim at the troop, and one
        // fellow on whom the skill has an effect is enough.
        if (skill.Scope == 2) {
            useful = IsSkillEffectiveOn(a.SkillId);
        } else if (skill.Scope == 3 || skill.Scope == 4) {
            useful = false;
            for (int32_t e = 0; e < TroopCount() && !useful; ++e)
                useful = GameTroop->FindAt(e)->IsSkillEffectiveOn(a.SkillId);
        }
        // best is not worked out again: if the action at 10 drops out, one at 5 keeps its 5, and
        // one already at 0 stays out. The sum can therefore become 0, and no action is chosen.
        if (!useful) w = 0;
    }
    int64_t sum = 0;
    for (int32_t w : weights) sum += w;
    if (sum == 0) return;
    // The sum is kept in 64 bits and cut to the largest int32 because Random takes an int32.
    const int32_t r = Random(static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX)));
    int64_t total = 0;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        const int32_t w = weights[static_cast<size_t>(i)];
        // Each action owns a stretch as long as its weight. With weights 10, 5 and 0 the sum is
        // 15: draws 0 to 9 take the first action and 10 to 14 the second, while the third has an
        // empty stretch and cannot be hit.
        if (total <= r && r < total + w) {
            chosen = i;
            break;
        }
        total += w;
    }
    // A draw below the sum always falls into one of the stretches, so this guards against a broken
    // sum or draw.
    if (chosen < 0) throw EAssertionFailed("QGD_Monster", 606);

    const TQorMonsterActItem& a = *actions.Items(chosen);
    Action.Kind = a.ActionKind;
    if (a.ActionKind == akBasic) {
        Action.BasicType = a.BasicAction;
        // Attacks pick their victim now, and self-destruction takes the whole party. Other basic
        // actions keep the target fields as Action.Clear left them.
        if (a.BasicAction == baAttack || a.BasicAction == baDoubleAttack) {
            Action.TargetScope = tsOneActor;
            Action.TargetIndex = RandomLivingMember();
        } else if (a.BasicAction == baSelfDestruct) {
            Action.TargetScope = tsAllActors;
        }
    } else if (a.ActionKind == akSkill) {
        Action.SkillId = a.SkillId;
        const TQorSkillItem& skill = *DbSkills->ItemById(a.SkillId);
        if (skill.SkillType == 0) {
            switch (skill.Scope) {
                case 0:
                    Action.TargetScope = tsOneActor;
                    Action.TargetIndex = RandomLivingMember();
                    break;
                case 1:
                    Action.TargetScope = tsAllActors;
                    break;
                case 2:
                    Action.TargetScope = tsOneEnemy;
                    // SetupTroop numbers enemies from 1, so the enemy with Id 3 is at troop
                    // position 2.
                    Action.TargetIndex = Id - 1;
                    break;
                case 3:
                    Action.TargetScope = tsOneEnemy;
                    // The weighing above found at least one suitable fellow, and random draws look
                    // for one. The limit keeps the loop finite: with one suitable enemy among 8,
                    // 100 draws miss it about twice in a million. The target index then stays as
                    // cleared.
                    for (int tries = 0; tries < 100; ++tries) {
                        const int32_t e = Random(TroopCount());
                        TQorgMonsterItem* ally =
                            GameTroop != nullptr ? GameTroop->FindAt(e) : nullptr;
                        if (ally != nullptr && ally->IsSkillEffectiveOn(a.SkillId)) {
                            Action.TargetIndex = e;
                            break;
                        }
                    }
                    break;
                case 4:
                    Action.TargetScope = tsAllEnemies;
                    break;
                default:
                    break;
            }
        }
    } else if (a.ActionKind == akTransform) {
        Action.TransformId = a.TransformId;
    }
    // The switches are noted in the action here, not set.
    if (a.SwitchOnFlag) Action.SwitchOnId = a.SwitchOnId;
    if (a.SwitchOffFlag) Action.SwitchOffId = a.SwitchOffId;
}

void TQorgMonsterItem::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level,
                                int32_t frames) {
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashLevel = level;
    FlashFrames = frames;
}

void TQorgMonsterItem::SetBlink(int32_t frames) {
    BlinkFrames = frames;
}

void TQorgMonsterItem::StartFadeOut() {
    FadeFrames = kFadeFrames;
}

void TQorgMonsterItem::StartExplode() {
    ExplodeFrames = kExplodeFrames;
}

void TQorgMonsterItem::UpdateEffects() {
    // Counted down before the level moves, so ApproachTarget gets the frames left after this one:
    // a flash of 20 frames passes 19 on the first call.
    if (FlashFrames > 0) --FlashFrames;
    FlashLevel = ApproachTarget(FlashLevel, 0.0L, FlashFrames);
    if (BlinkFrames > 0) --BlinkFrames;
    if (FadeFrames > 0) --FadeFrames;
    if (ExplodeFrames > 0) --ExplodeFrames;
}

// A dead enemy stays in the draw order while its fade or explosion is still counting.
bool TQorgMonsterItem::IsVisible() const {
    return IsAlive() || FadeFrames > 0 || ExplodeFrames > 0;
}

int32_t TQorgMonsterItem::GetDrawKey() const {
    // Y is the middle of the picture, so half the height more gives its lower edge: Y = 100 and a
    // height of 60 give 130. Enemies standing lower are painted later, in front.
    int32_t key = WrapAdd(Sheet.Height() / 2, Y);
    // Lifts an exploding enemy above the usual keys, so its growing picture covers the others.
    if (ExplodeFrames > 0) key = WrapAdd(key, 1000);
    return key;
}

void TQorgMonsterItem::Draw(TGlimraBoard& board) {
    if (HP == 0 && FadeFrames == 0) return;
    // Hides the enemy for five frames out of ten while the count runs down: 19 to 15 are hidden,
    // 14 to 10 shown. At 0 it is shown, so the blink ends with the enemy visible.
    if (Mod(BlinkFrames, 10) >= 5) return;
    if (Sheet.Width() == 0) return;
    int32_t opacity = 255;
    // The fade has priority when both counters run, since the explosion is looked at in the else
    // branch.
    if (FadeFrames > 0)
        opacity = WrapMul(7, FadeFrames);
    else if (ExplodeFrames > 0)
        opacity = WrapMul(12, ExplodeFrames);
    if (DbEnemies != nullptr) {
        // Uses FindItem and a null test where Record would raise, so an unknown Id does not stop
        // the drawing. A transparent enemy scales the opacity worked out above: 255 becomes 160,
        // and a fade value of 252 becomes 158.
        const TQorMonsterItem* record = DbEnemies->FindItem(MonsterId);
        if (record != nullptr && record->Transparent)
            opacity = static_cast<int32_t>(int64_t{opacity} * 160 / 255);
    }
    Sheet.Opacity = opacity;
    Sheet.Tone1.SetFlash(FlashRed, FlashGreen, FlashBlue, DrawRound(FlashLevel), true);
    if (GameScreen != nullptr) GameScreen->ApplyToneAndFlash(Sheet);
    // Grows from 1.0 with 20 frames left, through 1.5 at 10, to 1.95 at the last one.
    const double zoom =
        ExplodeFrames > 0 ? 1.0 + (20.0 - static_cast<double>(ExplodeFrames)) / 20.0 : 1.0;
    const int32_t shakeX = GameScreen != nullptr ? GameScreen->ShakeX : 0;
    const int32_t shakeY = GameScreen != nullptr ? GameScreen->ShakeY : 0;
    board.DrawZoomed(WrapAdd(X, shakeX), WrapAdd(Y, shakeY), Sheet, Sheet.BoundsRect(),
                     Sheet.Width() / 2, Sheet.Height() / 2, zoom);
}

// Position 0 puts the animation at the top edge of the picture, 2 at the bottom edge and other
// values at the middle: with Y = 100 and a height of 60 these are 70, 130 and 100.
void TQorgMonsterItem::DrawAnimation(TGlimraBoard& board, TQorAnimationGraphic& graphic,
                                     int32_t frame) {
    if (graphic.Animation == nullptr) return;
    int32_t lift = 0;
    if (graphic.Animation->Position == 0) lift = Sheet.Height() / 2;
    if (graphic.Animation->Position == 2) lift = -(Sheet.Height() / 2);
    graphic.DrawFrame(board, X, WrapSub(Y, lift), frame);
}

// ---- The troop -------------------------------------------------------------------

void TQorgMonster::Clear() {
    TCatalog::Clear();
    TroopId = 0;
    AnimationGraphic.Clear();
    AnimationGraphic.SetAnimation(nullptr, true);
    AnimationId = AnimationTarget = AnimationCounter = 0;
    AnimationPlaying = false;
}

void TQorgMonster::SetupTroop(int32_t troopId) {
    TCatalog::Clear();
    TroopId = troopId;
    const TQorMonGroupItem& troop = *DbTroops->ItemById(troopId);
    for (int i = 0; i < troop.Members.Count(); ++i) {
        const TQorMonGroupMonsterItem& member = *troop.Members.Items(i);
        // Ids run from 1 in member order, so position and Id differ by one; ChooseAction relies on
        // this when an enemy targets itself.
        TQorgMonsterItem* enemy = GetOrCreateItem(i + 1);
        enemy->Setup(member.MonsterId);
        // Position and presence are set after Setup, which begins by clearing the enemy. A hidden
        // member still takes its place in the list, so the positions match the database troop.
        enemy->X = member.X;
        enemy->Y = member.Y;
        enemy->Present = !member.Hidden;
    }
}

// For indexes that may name no enemy, such as the special animation targets: outside the list it
// gives nullptr, where GetItem raises.
TQorgMonsterItem* TQorgMonster::FindAt(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return Items(index);
}

TQorgMonsterItem* TQorgMonster::GetItem(int index) const {
    return RequireAt(index, "Enemy %d not found");
}

int32_t TQorgMonster::GetAverageAgility() {
    if (Count() == 0) return 1;
    int64_t sum = 0;
    for (int i = 0; i < Count(); ++i) sum += Items(i)->GetAgility();
    const int64_t average = sum / Count();
    // The result is never 0, so it can be used as a divisor: agilities 1, 0 and 0 average to 0 and
    // return 1. The whole list counts, without a test for who is alive.
    return average == 0 ? 1 : static_cast<int32_t>(average);
}

int32_t TQorgMonster::GetAliveCount() const {
    int32_t n = 0;
    for (int i = 0; i < Count(); ++i) n += Items(i)->IsAlive() ? 1 : 0;
    return n;
}

void TQorgMonster::ChooseActions() {
    for (int i = 0; i < Count(); ++i) Items(i)->ChooseAction();
}

// Starts over even when another animation is running. The counter is set to 0 because Update
// raises it before use, so the first step is 1. An animationId of 0 selects the plain attack cue
// in Update.
void TQorgMonster::ShowAnimation(int32_t animationId, int32_t target) {
    AnimationId = animationId;
    AnimationTarget = target;
    AnimationCounter = 0;
    if (animationId == 0) {
        AnimationGraphic.SetAnimation(nullptr, true);
    } else {
        AnimationGraphic.SetAnimation(DbAnimations->ItemById(animationId), target == kTargetNone);
    }
    AnimationPlaying = true;
}

void TQorgMonster::Update() {
    // Must come before the animation part: the flashes set below have 0 frames left and are meant
    // for the next Draw, and stepping them afterwards would change them before they are seen.
    for (int i = 0; i < Count(); ++i) Items(i)->UpdateEffects();
    if (!AnimationPlaying) return;
    AnimationCounter = WrapAdd(AnimationCounter, 1);
    if (AnimationId == 0 || AnimationGraphic.Animation == nullptr) {
        // The sound plays on the first step, and the cue then counts as playing until step 20.
        if (AnimationCounter == 1 && GameSystem != nullptr)
            GameSystem->PlaySound(GameSystem->EnemyAttackSound());
        if (AnimationCounter >= kAttackCueFrames) AnimationPlaying = false;
        return;
    }
    // An animation without timings has a last cue frame of 0: it ends at
    // once rather than waiting for a counter it has passed.
    const int64_t frames = AnimationTarget == kTargetNone
                               ? AnimationGraphic.LastCueFrame()
                               : AnimationGraphic.Animation->FrameCount();
    // Each animation frame lasts two steps, so 10 frames end at step 20. Without a target nothing
    // is drawn, so the length then comes from the last cue and not from the number of frames.
    if (AnimationCounter >= 2 * frames) {
        AnimationPlaying = false;
        return;
    }
    const int32_t frame = Div(AnimationCounter, 2);
    const TQorAnimationFlash s = AnimationGraphic.GetScreenFlash(frame);
    if (GameScreen != nullptr) GameScreen->SetFlash(s.Red, s.Green, s.Blue, s.Level, 0);
    const TQorAnimationFlash t = AnimationGraphic.GetTargetFlash(frame);
    if (AnimationTarget == kTargetAll) {
        for (int i = 0; i < Count(); ++i) Items(i)->SetFlash(t.Red, t.Green, t.Blue, t.Level, 0);
    } else if (TQorgMonsterItem* enemy = FindAt(AnimationTarget)) {
        // A target that names no enemy (a script's) flashes nothing.
        enemy->SetFlash(t.Red, t.Green, t.Blue, t.Level, 0);
    }
    // Each frame contains one odd step, 1 for frame 0, 3 for frame 1 and so on, so its sounds
    // start once and not twice.
    if (Mod(AnimationCounter, 2) != 0) AnimationGraphic.PlayCueSounds(frame);
}

void TQorgMonster::Draw(TGlimraBoard& board) {
    std::vector<TMonsterOrder> order;
    for (int i = 0; i < Count(); ++i) {
        const TQorgMonsterItem& enemy = *Items(i);
        if (enemy.IsVisible()) order.push_back(TMonsterOrder{i, enemy.GetDrawKey()});
    }
    // Equal depths: the higher troop position first, behind.
    QuickSort(order, [](const TMonsterOrder& a, const TMonsterOrder& b) {
        // Two entries never compare equal because their positions differ, so the order does not
        // depend on how the sort treats ties and cannot flicker between frames.
        if (a.Key != b.Key) return a.Key < b.Key ? -1 : 1;
        if (a.Index != b.Index) return a.Index > b.Index ? -1 : 1;
        return 0;
    });
    for (const TMonsterOrder& o : order) Items(o.Index)->Draw(board);

    if (!AnimationPlaying || AnimationId <= 0 || AnimationTarget == kTargetNone) return;
    const TQorAnimationItem* animation = AnimationGraphic.Animation;
    if (animation == nullptr) return;
    const int32_t frame = Div(AnimationCounter, 2);
    // A scope of 1 is painted once at a fixed point of the screen, whatever the target; 160 is the
    // middle of the 320 pixel width.
    if (animation->Scope == 1) {
        AnimationGraphic.DrawFrame(board, 160, 80, frame);
    } else if (animation->Scope == 0) {
        if (AnimationTarget == kTargetAll) {
            // Runs over the draw order and not the troop, so enemies that are not visible get no
            // animation.
            for (const TMonsterOrder& o : order)
                Items(o.Index)->DrawAnimation(board, AnimationGraphic, frame);
        } else if (TQorgMonsterItem* enemy = FindAt(AnimationTarget)) {
            enemy->DrawAnimation(board, AnimationGraphic, frame);
        }
    }
}

void TQorgMonster::Draw() {
    Draw(ScreenBoard());
}
