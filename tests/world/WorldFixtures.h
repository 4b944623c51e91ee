// A small game world for the tests of the battlers, the actors and the
// party: the database of the game environment (one entry per list), the
// system state, the actors, the party and the message queue as the game
// state creates them, and a troop of test enemies reached through the
// troop hooks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "support/MainFixtures.h"
#include "windows/GameMessage.h"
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

// An enemy whose base values the test sets.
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
        TroopMemberCountHook = [] { return static_cast<int32_t>(Troop.size()); };
        TroopMemberHook = [](int32_t i) -> TQorgUnitItem* {
            return Troop[static_cast<size_t>(i)].get();
        };
        MessagePool = &Pool;
        GameSystem = new TQorgSystem();
        Restart();
    }
    void TearDown() override {
        delete GamePartyInfo;
        GamePartyInfo = nullptr;
        delete GameActors;
        GameActors = nullptr;
        delete GameSystem;
        GameSystem = nullptr;
        MessagePool = nullptr;
        TroopMemberCountHook = nullptr;
        TroopMemberHook = nullptr;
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
};

}  // namespace worldfix
