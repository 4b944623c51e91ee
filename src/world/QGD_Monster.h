// The enemy troop of the current battle: one battler per member of the
// database troop, each with its database monster, its place on the battle
// screen, its image and its short effects (flash, hit blink, fade-out,
// self-destruct), and the battle animations played on the enemies. The
// enemy's choice of action each turn lives here. Not saved: the battle
// scene sets the troop up at the start of every battle.
#pragma once

#include <cstdint>

#include "data/Catalog.h"
#include "data/QD_Monster.h"
#include "engine/GR_Animation.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"
#include "world/QGD_Unit.h"

class TQorgMonsterItem : public TQorgUnitItem {
  public:
    // Id = troop position + 1. The fade-out and self-destruct counters
    // start at 0 here and are left alone by Clear.
    explicit TQorgMonsterItem(int32_t id);

    // The battler's clear; no monster, HP and SP 0, no image, flash colour
    // 100/100/100 with no strength, no blink.
    void Clear() override;
    // Clear, then monster `monsterId` at full HP and SP with its image (a
    // picture that cannot be loaded leaves the enemy without one) and hue.
    // A missing monster record raises.
    void Setup(int32_t monsterId);
    // Another monster: HP kept within the new maximum, SP raised to at
    // least the new maximum, its image, and a white flash.
    void Transform(int32_t monsterId);

    // ---- The record's values (a missing monster record raises)
    AnsiString GetName() override;
    int32_t GetMaxHP() override;
    int32_t GetMaxSP() override;
    int32_t GetBaseAttack() override;
    int32_t GetBaseDefense() override;
    int32_t GetBaseSpirit() override;
    int32_t GetBaseAgility() override;
    int32_t GetBaseAttributeRank(int32_t attributeId) override;
    int32_t GetConditionRank(int32_t conditionId) override;
    double GetCriticalRate() override;
    int32_t GetHitRate() override;
    bool IsSameSide(TQorgUnitItem& other) override { return other.IsEnemy(); }
    bool IsActor() override { return false; }
    bool IsEnemy() override { return true; }
    // The action of this turn, weighed from the monster's action list.
    void ChooseAction() override;

    int32_t GetExp();
    int32_t GetGold();
    int32_t GetDropItem();
    int32_t GetDropChance();  // percent

    // ---- Effects
    void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames);
    void SetBlink(int32_t frames);
    // Defeat and escape: 36 frames.
    void StartFadeOut();
    // Self-destruct: 20 frames.
    void StartExplode();
    // One frame of the flash and of the three counters.
    void UpdateEffects();
    bool IsVisible() const;
    // Draw order: lower first; exploding enemies above all others.
    int32_t GetDrawKey() const;

    // Onto the board at (X, Y) with the screen's shake, tone and flash.
    void Draw(TGlimraBoard& board);
    // Frame `frame` of the animation, anchored on the image's top, middle
    // or foot by the animation's position (any other: the middle).
    void DrawAnimation(TGlimraBoard& board, TQorAnimationGraphic& graphic, int32_t frame);

    int32_t MonsterId = 0;
    int32_t X = 0;  // centre of the image on the battle screen
    int32_t Y = 0;
    TGlimraSheet Sheet;  // auto-sized, transparent
    int32_t FlashRed = 100;
    int32_t FlashGreen = 100;
    int32_t FlashBlue = 100;
    double FlashLevel = 0.0;
    int32_t FlashFrames = 0;
    int32_t BlinkFrames = 0;
    int32_t FadeFrames = 0;
    int32_t ExplodeFrames = 0;

  private:
    TQorMonsterItem& Record() const;
    // The record's picture and hue; any load error leaves no image.
    void LoadImage();
};

// One enemy's place in the draw order.
struct TMonsterOrder {
    int32_t Index = 0;  // troop position
    int32_t Key = 0;    // depth key
};

class TQorgMonster : public TCatalogOf<TQorgMonsterItem> {
  public:
    // The animation's target: one enemy by troop position, or these.
    static constexpr int32_t kTargetAll = -1;
    static constexpr int32_t kTargetNone = -2;

    // No enemies, no troop, no animation.
    void Clear();
    // The enemies of troop `troopId` in member order (a missing troop or
    // monster record raises); hidden members are not present.
    void SetupTroop(int32_t troopId);
    // 0-based; raises when there is no enemy there.
    TQorgMonsterItem* GetItem(int index) const;
    // The enemy at that position, nullptr for none.
    TQorgMonsterItem* FindAt(int32_t index) const;

    // Over all enemies, hidden and dead ones included; at least 1 (also
    // without enemies).
    int32_t GetAverageAgility();
    int32_t GetAliveCount() const;
    void ChooseActions();

    // Animation 0 is the cue of an enemy's attack: its sound and 20 frames.
    void ShowAnimation(int32_t animationId, int32_t target);
    // The enemies' effects, then the animation's frame.
    void Update();
    // The visible enemies by depth, then the animation.
    void Draw(TGlimraBoard& board);
    void Draw();

    int32_t TroopId = 0;
    TQorAnimationGraphic AnimationGraphic;
    int32_t AnimationId = 0;
    int32_t AnimationTarget = 0;  // troop position, kTargetAll or kTargetNone
    int32_t AnimationCounter = 0;
    bool AnimationPlaying = false;
};

extern TQorgMonster* GameTroop;
