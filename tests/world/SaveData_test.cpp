// The game state's run-time objects: created in the save file's order (the
// party's start reads the actors), reset together, and freed again, also
// when one of them cannot be set up.
#include "world/SaveData.h"

#include <gtest/gtest.h>

#include "main/QGD_System.h"
#include "support/MainFixtures.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"

namespace {

TEST(SaveDataTest, ResetAllBringsActorsAndPartyBackToTheStart) {
    mainfix::TGameEnvironment env;
    DbActors->AddItem()->Name = "Second";
    {
        TQorgSaveData state;
        ASSERT_NE(GameActors, nullptr);
        ASSERT_NE(GamePartyInfo, nullptr);
        EXPECT_EQ(GameActors->Count(), 2);
        EXPECT_EQ(GamePartyInfo->GetMemberId(0), 1) << "the starting party found its actor";
        GameActors->GetActor(2)->GainExp(5000, false);
        GamePartyInfo->AddMember(2);
        GamePartyInfo->GainGold(50);
        GameSystem->SetSwitch(3, 1);
        state.ResetAll();
        EXPECT_EQ(GameActors->GetActor(2)->Level, 1);
        EXPECT_EQ(GamePartyInfo->MemberCount, 1);
        EXPECT_EQ(GamePartyInfo->Gold, 0);
        EXPECT_EQ(GameSystem->GetSwitch(3), 0);
    }
    EXPECT_EQ(GameSystem, nullptr);
    EXPECT_EQ(GameActors, nullptr);
    EXPECT_EQ(GamePartyInfo, nullptr);
}

TEST(SaveDataTest, AStartThatCannotBeSetUpFreesWhatWasMade) {
    mainfix::TGameEnvironment env;
    DbActors->FindItem(1)->FaceName = "Missing";
    EXPECT_THROW(TQorgSaveData state, EFOpenError);
    EXPECT_EQ(GameSystem, nullptr);
    EXPECT_EQ(GameActors, nullptr);
    EXPECT_EQ(GamePartyInfo, nullptr);
}

}  // namespace
