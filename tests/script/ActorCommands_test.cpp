// The actor and system-setting commands run by the field interpreter on a
// small game: each code's effect, the override rule of the settings, the
// permissions' low byte and the transition kinds outside the table.
#include "script/ActorCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/QD_System.h"
#include "main/QGD_System.h"
#include "support/FieldWorld.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace {

using namespace fieldfix;

// The sheet is 4 by 4 cells of 48 pixels, each cell filled with a colour of its own from 1 to 16:
// the pixel (100, 50) lies in column 2 of row 1 and gets 1 + (2 + 4 * 1) = 7.
void WriteFace(TFieldWorld& w, const std::string& name) {
    w.Game.Write("FaceSet/" + name + ".png",
                 mainfix::PngBytes(mainfix::Picture(192, 192, [](int32_t x, int32_t y) {
                     return static_cast<uint8_t>(1 + (x / 48 + 4 * (y / 48)));
                 })));
}

// The checks capture nothing and read the game's global objects, so they have to run while the
// world that set those objects up still exists.
TEST(ActorCommandsTest, EachCodeChangesItsSetting) {
    struct TCase {
        const char* Name;
        std::vector<TQorEventScriptLine> Lines;
        std::function<void()> Check;
    };
    const TCase cases[] = {
        {"actor name",
         {Line(10610, {1}, "Ann")},
         [] { EXPECT_EQ(GameActors->GetActor(1)->GetName(), "Ann"); }},
        {"actor title",
         {Line(10620, {1}, "Knight")},
         [] { EXPECT_EQ(GameActors->GetActor(1)->GetTitle(), "Knight"); }},
        {"actor graphic, followed by the hero",
         {Line(10630, {1, 3, 1}, "People")},
         [] {
             // The transparency parameter is 1 but reads back as 3: it is a switch that selects a
             // level, not the level itself. Actor 1 is in the party, so the hero on the map takes
             // the new index too.
             TQorgPlayerItem* a = GameActors->GetActor(1);
             EXPECT_EQ(a->GetCharsetIndex(), 3);
             EXPECT_EQ(a->GetCharsetTransparency(), 3);
             EXPECT_EQ(GameParty->GraphicIndex, 3);
         }},
        {"vehicle graphic",
         {Line(10650, {1, 4}, "People")},
         [] {
             // Vehicles count from 0 as boat, ship, airship, so 1 is the ship and 3 in the next
             // case is the first number past the end.
             EXPECT_EQ(GameShip->GetGraphicName(), "People");
             EXPECT_EQ(GameShip->GraphicIndex, 4);
         }},
        {"no fourth vehicle",
         {Line(10650, {3, 4}, "People")},
         [] {
             // The number 3 has to be ignored without an exception and without landing in one of
             // the three real vehicles.
             for (TQorgShip* v : {GameBoat, GameShip, GameAirship})
                 EXPECT_TRUE(v->GraphicOverrideName.empty());
         }},
        {"system music slot 2, the inn",
         {Line(10660, {2, 10, 80, 110, 60}, "Rest")},
         [] {
             // The parameters are slot, fade-in, volume, tempo and balance. The last four differ
             // from each other, so two of them swapped would show here.
             const TQorMusic& m = GameSystem->InnMusic();
             EXPECT_EQ(m.FileName, "Rest");
             EXPECT_EQ(m.FadeIn, 10);
             EXPECT_EQ(m.Volume, 80);
             EXPECT_EQ(m.Tempo, 110);
             EXPECT_EQ(m.Balance, 60);
         }},
        {"system music slot 6, game over",
         {Line(10660, {6, 0, 100, 100, 50}, "End")},
         [] { EXPECT_EQ(GameSystem->GameOverMusic().FileName, "End"); }},
        {"no system music slot 7",
         {Line(10660, {7, 0, 100, 100, 50}, "End")},
         [] { EXPECT_TRUE(GameSystem->GameOverMusicOverride.FileName.empty()); }},
        {"system sound slot 11, item use",
         {Line(10670, {11, 90, 120, 40}, "Chime")},
         [] {
             // A sound has no fade-in, so volume follows the slot directly, one place earlier than
             // in the music command.
             const TQorSound& s = GameSystem->ItemUseSound();
             EXPECT_EQ(s.FileName, "Chime");
             EXPECT_EQ(s.Volume, 90);
             EXPECT_EQ(s.Tempo, 120);
             EXPECT_EQ(s.Balance, 40);
         }},
        {"system graphic",
         {Line(10680, {1, 1}, "Skin2")},
         [] {
             EXPECT_EQ(GameSystem->SystemGraphicName(), "Skin2");
             EXPECT_EQ(GameSystem->SystemGraphicOption(), 1);
             EXPECT_EQ(GameSystem->SystemGraphicFont(), 1);
         }},
        {"transition slot 3",
         {Line(10690, {3, trMosaic})},
         [] { EXPECT_EQ(GameSystem->BattleStartShowTransition(), trMosaic); }},
        {"teleport destination",
         {Line(11810, {0, 2, 7, 8, 1, 12})},
         [] {
             // The first parameter 0 adds a destination; the map number 2 doubles as the item's
             // id, which is why the lookup uses it.
             const TQorgTeleportItem* t = GameTeleports->GetItemById(2);
             EXPECT_EQ(t->X, 7);
             EXPECT_EQ(t->Y, 8);
             EXPECT_TRUE(t->SwitchOn);
             EXPECT_EQ(t->SwitchId, 12);
         }},
        {"teleport destination replaced, then removed",
         {Line(11810, {0, 2, 7, 8, 1, 12}), Line(11810, {0, 2, 1, 1, 0, 0}),
          Line(11810, {0, 3, 4, 4, 0, 0}), Line(11810, {1, 2})},
         [] {
             // Map 2 is set twice and removed once. Had the second line added an entry instead of
             // replacing the first, one could outlive the removal. Map 3 shows that the removal
             // takes just the map it names.
             EXPECT_EQ(GameTeleports->FindItem(2), nullptr);
             EXPECT_EQ(GameTeleports->GetItemById(3)->X, 4);
         }},
        {"escape target",
         {Line(11830, {2, 3, 4, 1, 9})},
         [] {
             // There is a single escape target and no list, so the line starts with the map and
             // has no add-or-remove parameter.
             const TQorgTeleportItem* t = GameTeleports->GetEscapeTarget();
             EXPECT_EQ(t->MapId, 2);
             EXPECT_EQ(t->X, 3);
             EXPECT_EQ(t->Y, 4);
             EXPECT_TRUE(t->SwitchOn);
             EXPECT_EQ(t->SwitchId, 9);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh world for each case keeps one case's settings from satisfying the next one's
        // check.
        TFieldWorld w([](TGameFolderWriter& g) { g.Db->Actors->GetOrCreateItem(2); });
        w.Game.Write("System/Skin2.png",
                     mainfix::PngBytes(mainfix::Picture(
                         160, 80, [](int32_t x, int32_t) { return static_cast<uint8_t>(x % 9); })));
        w.RunOnField(c.Lines);
        // A command that left the interpreter waiting would be caught here, before its effect is
        // looked at.
        EXPECT_FALSE(FieldScripter->IsRunning());
        c.Check();
    }
}

// A setting equal to the database's is no override: a later change of the
// database's value shows.
TEST(ActorCommandsTest, ASettingEqualToTheDatabasesClearsTheOverride) {
    // These values match the second script line below in every parameter, the fade-in of 0 being
    // left at its default. A difference in one field would make that line an override again.
    TFieldWorld w([](TGameFolderWriter& g) {
        g.Db->System->BattleMusic.FileName = "Fight";
        g.Db->System->BattleMusic.Volume = 100;
        g.Db->System->BattleMusic.Tempo = 100;
        g.Db->System->BattleMusic.Balance = 50;
    });
    // An override has to exist first, otherwise the empty name checked below would prove nothing
    // about clearing.
    w.RunOnField({Line(10660, {0, 0, 100, 100, 50}, "Other")});
    EXPECT_EQ(GameSystem->BattleMusic().FileName, "Other");
    w.RunOnField({Line(10660, {0, 0, 100, 100, 50}, "Fight")});
    EXPECT_TRUE(GameSystem->BattleMusicOverride.FileName.empty());
    // If "Fight" had been stored as an override, the getter would go on returning it and this
    // change would stay hidden.
    DbSystem->BattleMusic.FileName = "Later";
    EXPECT_EQ(GameSystem->BattleMusic().FileName, "Later");
}

// The four system sounds the library keeps ready move their reservation.
TEST(ActorCommandsTest, ChangingACursorSoundRenewsItsReservation) {
    TFieldWorld w;
    w.Game.Write("Sound/Click.wav");
    // Building the world may reserve sounds as well; clearing the log leaves just the calls made
    // by the script.
    w.Recorder->Clear();
    w.RunOnField({Line(10670, {0, 100, 100, 50}, "Click")});
    EXPECT_NE(w.Recorder->Joined().find("ReserveSound("), std::string::npos)
        << w.Recorder->Joined();
    EXPECT_NE(w.Recorder->Joined().find("Click"), std::string::npos);
}

TEST(ActorCommandsTest, FacesOfPartyMembersAreRefreshedAndOthersAreNot) {
    TFieldWorld w([](TGameFolderWriter& g) { g.Db->Actors->GetOrCreateItem(2); });
    WriteFace(w, "Faces");
    w.RunOnField({Line(10640, {1, 2}, "Faces")});
    EXPECT_EQ(GameActors->GetActor(1)->GetFaceName(), "Faces");
    EXPECT_EQ(GameActors->GetActor(1)->GetFaceIndex(), 2);
    // An assertion and not an expectation, because the next line dereferences the sheet.
    ASSERT_NE(GamePartyInfo->GetFaceSheet(0), nullptr);
    EXPECT_GT(GamePartyInfo->GetFaceSheet(0)->Width(), 0);
    // Actor 2 is not in the party: no face is loaded, so a file that is not
    // there is never opened.
    w.RunOnField({Line(10640, {2, 1}, "Missing")});
    // The name is stored all the same, so the actor has it although no picture was loaded.
    EXPECT_EQ(GameActors->GetActor(2)->GetFaceName(), "Missing");
    EXPECT_TRUE(w.H->Messages.empty());
}

TEST(ActorCommandsTest, AMissingActorRaises) {
    TFieldWorld w;
    EXPECT_ANY_THROW(w.RunOnField({Line(10610, {99}, "Nobody")}));
}

// Permissions are bytes: the low byte of the parameter decides.
TEST(ActorCommandsTest, PermissionsTakeTheLowByte) {
    struct TCase {
        int32_t Code;
        bool TQorgSystem::*Flag;
    };
    const TCase flags[] = {{11820, &TQorgSystem::TeleportAllowed},
                           {11840, &TQorgSystem::EscapeAllowed},
                           {11930, &TQorgSystem::SaveAllowed},
                           {11960, &TQorgSystem::MenuAllowed}};
    // One world serves all four flags. From the second value on, the expected result differs from
    // the one before, so a command that changed nothing would fail.
    TFieldWorld w;
    for (const TCase& f : flags) {
        SCOPED_TRACE(f.Code);
        for (const auto& [value, allowed] :
             {std::pair{0, false}, std::pair{1, true}, std::pair{256, false}, std::pair{257, true},
              std::pair{-256, false}}) {
            // 256 is 0x100 and -256 is 0xFFFFFF00: both have the low byte 0 and forbid, though as
            // whole numbers they are not zero. 257 is 0x101, low byte 1, and allows.
            w.RunOnField({Line(f.Code, {value})});
            EXPECT_EQ(GameSystem->*f.Flag, allowed) << value;
        }
    }
}

// A kind outside 0..20 acts as no transition; stored as a byte it would
// wrap, and 255 would mean "the database's".
TEST(ActorCommandsTest, TransitionKindsOutsideTheTableAreStoredAsNone) {
    // The database's kind is neither trNone nor trFade, so falling back to it would be visible in
    // the getter.
    TFieldWorld w([](TGameFolderWriter& g) { g.Db->System->TeleportEraseTransition = trBlinds; });
    // Cut to a byte, 276 would become 20, a valid kind, and -1 would become 255; 21 is the first
    // number past the table.
    for (const int32_t kind : {255, 21, 276, -1, 1000000}) {
        SCOPED_TRACE(kind);
        // Setting trFade first makes each pass start from a real transition, so the trNone of the
        // previous pass cannot pass for this one's result.
        w.RunOnField({Line(10690, {0, trFade}), Line(10690, {0, kind})});
        EXPECT_EQ(GameSystem->TeleportEraseTransition(), trNone);
        EXPECT_EQ(GameSystem->TeleportEraseOverride, trNone);
    }
    w.RunOnField({Line(10690, {0, trBlinds})});
    EXPECT_EQ(GameSystem->TeleportEraseOverride, TQorgSystem::kNoTransitionOverride);
    // Slots 6 and -1 lie outside the settings; neither may spill into the battle-end one.
    w.RunOnField({Line(10690, {6, trFade}), Line(10690, {-1, trFade})});
    EXPECT_EQ(GameSystem->BattleEndShowOverride, TQorgSystem::kNoTransitionOverride);
}

}  // namespace
