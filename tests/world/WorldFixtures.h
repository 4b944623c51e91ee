// A small game world for the tests of the battlers, the actors and the
// party: the database of the game environment (one entry per list), the
// system state, the actors, the party and the message queue as the game
// state creates them, test battlers whose values the test sets, and a
// battle troop of real enemies made on demand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "script/QGD_Scripter.h"
#include "support/MainFixtures.h"
#include "windows/GameMessage.h"
#include "world/QGD_Monster.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Unit.h"

namespace worldfix {

// A game-state object that one test needs beside the fixture's, made for
// the test and freed (its global back to nullptr) when the test ends.
template <class T>
class TScopedObject {
  public:
    template <class... TArgs>
    explicit TScopedObject(T*& global, TArgs&&... args) : FGlobal(global) {
        global = new T(std::forward<TArgs>(args)...);
    }
    ~TScopedObject() {
        delete FGlobal;
        FGlobal = nullptr;
    }
    TScopedObject(const TScopedObject&) = delete;
    TScopedObject& operator=(const TScopedObject&) = delete;
    T* operator->() const { return FGlobal; }

  private:
    T*& FGlobal;
};

// A field interpreter of the test's own made current, holding one frame
// until Stop; the one that was current before (or none) is current again
// afterwards.
class TScopedFieldScripter {
  public:
    TScopedFieldScripter() : FPrevious(FieldScripter) {
        FieldScripter = &FScripter;
        FScripter.PushScript(TQorEventScriptList());
    }
    ~TScopedFieldScripter() { FieldScripter = FPrevious; }
    TScopedFieldScripter(const TScopedFieldScripter&) = delete;
    TScopedFieldScripter& operator=(const TScopedFieldScripter&) = delete;

    // No frame any more: the interpreter is idle.
    void Stop() { FScripter.Clear(); }

  private:
    TQorgScripter* FPrevious;
    TQorgScripter FScripter;
};

// An enemy whose base values the test sets; a battler of the test's own,
// not one of the battle troop's.
class TTestEnemy : public TQorgUnitItem {
  public:
    explicit TTestEnemy(int32_t id) : TQorgUnitItem(id) { Clear(); }
    AnsiString GetName() override { return "Enemy"; }
    int32_t GetMaxHP() override { return MaxHP; }
    int32_t GetMaxSP() override { return MaxSP; }
    int32_t GetBaseAttack() override { return Attack; }
    int32_t GetBaseDefense() override { return Defense; }
    int32_t GetBaseSpirit() override { return Spirit; }
    int32_t GetBaseAgility() override { return Agility; }
    int32_t GetBaseAttributeRank(int32_t) override { return 2; }
    int32_t GetConditionRank(int32_t) override { return 2; }
    double GetCriticalRate() override { return 0; }
    int32_t GetHitRate() override { return 90; }
    bool HalvesSPCost() override { return HalfCost; }
    bool HasFirstStrike() override { return FirstStrike; }
    bool IsSameSide(TQorgUnitItem& other) override { return other.IsEnemy(); }
    bool IsActor() override { return false; }
    bool IsEnemy() override { return true; }
    void ChooseAction() override { ++Choices; }

    int32_t MaxHP = 500, MaxSP = 100, Attack = 100, Defense = 100, Spirit = 100, Agility = 100;
    bool HalfCost = false, FirstStrike = false;
    int Choices = 0;
};

inline std::vector<std::unique_ptr<TTestEnemy>> Troop;

class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Troop.clear();
        MessagePool = &Pool;
        GameSystem = new TQorgSystem();
        Restart();
    }
    void TearDown() override {
        BattleTroop.reset();
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
        delete GameActors;
        GameActors = nullptr;
        delete GameSystem;
        GameSystem = nullptr;
        MessagePool = nullptr;
        Troop.clear();
    }

    // The actors and the party made anew from the database as it is now.
    void Restart() {
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
        delete GameActors;
        GameActors = new TQorgPlayer();
        GamePartyInfo = new TQorgPartyInfo();
    }

    TTestEnemy& AddEnemy(int32_t hp = 100) {
        Troop.push_back(std::make_unique<TTestEnemy>(static_cast<int32_t>(Troop.size()) + 1));
        Troop.back()->HP = hp;
        return *Troop.back();
    }

    // An enemy of the battle's troop (GameTroop, made on first use) at
    // troop position Count: a monster record of its own with every base
    // value 100 but `defense`, maximum HP 500, the enemy at `hp`.
    TQorgMonsterItem& AddTroopEnemy(int32_t hp = 100, int32_t defense = 100) {
        if (!BattleTroop) BattleTroop.emplace(GameTroop);
        TQorMonsterItem& record = *DbEnemies->AddItem();
        record.MaxHP = 500;
        record.MaxSP = 100;
        record.Attack = record.Spirit = record.Agility = 100;
        record.Defense = defense;
        TQorgMonsterItem& enemy = *GameTroop->AddItem();
        enemy.Setup(record.Id);
        enemy.Present = true;
        enemy.HP = hp;
        return enemy;
    }

    TQorStatusItem& AddCondition(int32_t priority, uint8_t restriction = rsNone) {
        TQorStatusItem& c = *DbConditions->AddItem();
        c.Priority = priority;
        c.Restriction = restriction;
        return c;
    }

    TQorSkillItem& AddSkill() { return *DbSkills->AddItem(); }
    TQorItemItem& AddItem(uint8_t type) {
        TQorItemItem& item = *DbItems->AddItem();
        item.ItemType = type;
        return item;
    }

    TQorgPlayerItem& Actor(int32_t id = 1) { return *GameActors->GetActor(id); }

  public:
    mainfix::TGameEnvironment Env;
    TQorMessagePool Pool;
    std::optional<TScopedObject<TQorgMonster>> BattleTroop;
};

}  // namespace worldfix
