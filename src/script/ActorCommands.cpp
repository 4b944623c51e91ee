/*
 * Carries out the script commands that alter actors, vehicles and system settings.
 * RegisterActorCommands enters each handler under its command number, and the interpreter then
 * calls it with the script line, whose text and numbered parameters are the handler's whole input.
 * Most handlers pass these to a setter of the object concerned, and where something on view
 * depends on the change they refresh it afterwards. Where a parameter selects one of several
 * settings, it indexes a table of setters, and a number outside the table leaves everything
 * unchanged.
 */
#include "script/ActorCommands.h"

#include <cstdint>
#include <iterator>

#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "script/CommandArgs.h"
#include "script/QGD_Scripter.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Ship.h"
#include "world/QGD_Teleport.h"

namespace {

using TLine = TQorEventScriptLine;

// For commands whose parameter 0 is the actor's number. The result refers to the actor held by
// GameActors, so a setter called on it changes the game's own actor and no copy.
TQorgPlayerItem& Actor(const TLine& line) {
    return *GameActors->GetActor(line.Param(0));
}

// A permission is a byte: only the low byte of the parameter counts, so
// 256 forbids.
bool LowByteFlag(int32_t value) {
    // The cast makes negative values well defined: -1 has the low byte 255 and allows, as does 257
    // with its low byte 1.
    return (static_cast<uint32_t>(value) & 0xFFu) != 0;
}

void ChangeActorName(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    Actor(line).SetName(line.Text);
}

void ChangeActorTitle(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    Actor(line).SetTitle(line.Text);
}

void ChangeActorGraphic(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    Actor(line).SetCharset(line.Text, line.Param(1), line.Param(2) != 0);
    // The hero walks as the first member looks.
    GameParty->RefreshGraphic();
}

// The actor is changed whether or not it is in the party. The party's faces are refreshed after
// that, and only in the places this actor holds, so that they pick up the new face.
void ChangeActorFace(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    const int32_t actorId = line.Param(0);
    Actor(line).SetFace(line.Text, line.Param(1));
    for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i) {
        if (GamePartyInfo->GetMemberId(i) == actorId) GamePartyInfo->RefreshFace(i);
    }
}

void ChangeVehicleGraphic(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    TQorgShip* vehicle = VehicleOf(line.Param(0));
    // A number that stands for no vehicle makes the command do nothing.
    if (vehicle == nullptr) return;
    vehicle->SetGraphicOverride(line.Text, line.Param(1));
    vehicle->RefreshGraphic();
}

void ChangeSystemBGM(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    using TSetter = void (TQorgSystem::*)(const TQorMusic&);
    // The position in the table is the number scripts use: 0 is the battle music and 6 the
    // game-over music. Reordering the entries would make existing scripts change the wrong music;
    // a new one can only go at the end.
    static constexpr TSetter kSlots[] = {
        &TQorgSystem::SetBattleMusic,   &TQorgSystem::SetBattleEndMusic,
        &TQorgSystem::SetInnMusic,      &TQorgSystem::SetBoatMusic,
        &TQorgSystem::SetShipMusic,     &TQorgSystem::SetAirshipMusic,
        &TQorgSystem::SetGameOverMusic,
    };
    const int32_t slot = line.Param(0);
    // Checked before the table is indexed: -1 or 7 ends the command here.
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSlots))) return;
    TQorMusic music;
    ReadLineMusic(line, 1, music);
    (GameSystem->*kSlots[slot])(music);
}

void ChangeSystemSE(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    using TSetter = void (TQorgSystem::*)(const TQorSound&);
    // Indexed by the script's number like the music table, here from 0, the cursor sound, to 11,
    // the item sound; the order is just as fixed.
    static constexpr TSetter kSlots[] = {
        &TQorgSystem::SetCursorSound,        &TQorgSystem::SetDecisionSound,
        &TQorgSystem::SetCancelSound,        &TQorgSystem::SetBuzzerSound,
        &TQorgSystem::SetBattleStartSound,   &TQorgSystem::SetEscapeSound,
        &TQorgSystem::SetEnemyAttackSound,   &TQorgSystem::SetEnemyDamagedSound,
        &TQorgSystem::SetAllyDamagedSound,   &TQorgSystem::SetEvasionSound,
        &TQorgSystem::SetEnemyDefeatedSound, &TQorgSystem::SetItemUseSound,
    };
    const int32_t slot = line.Param(0);
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSlots))) return;
    TQorSound sound;
    ReadLineSound(line, 1, sound);
    (GameSystem->*kSlots[slot])(sound);
}

void ChangeSystemGraphic(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    GameSystem->ChangeSystemGraphic(line.Text, line.Param(0), line.Param(1));
}

void ChangeTransition(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    using TSetter = void (TQorgSystem::*)(uint8_t);
    // The entries come in pairs, erase at the even numbers and show at the odd ones: teleport at 0
    // and 1, battle start at 2 and 3, battle end at 4 and 5.
    static constexpr TSetter kSlots[] = {
        &TQorgSystem::SetTeleportEraseTransition,    &TQorgSystem::SetTeleportShowTransition,
        &TQorgSystem::SetBattleStartEraseTransition, &TQorgSystem::SetBattleStartShowTransition,
        &TQorgSystem::SetBattleEndEraseTransition,   &TQorgSystem::SetBattleEndShowTransition,
    };
    const int32_t slot = line.Param(0);
    if (slot < 0 || slot >= static_cast<int32_t>(std::size(kSlots))) return;
    // Every kind outside the table acts as "none"; stored as a byte it
    // would instead wrap, and 255 would mean "the database's".
    const int32_t kind = line.Param(1);
    // The range is tested on the full 32-bit value, before the cast: -1 is stored as trNone and
    // not as 255, and 256 does not turn into 0.
    const auto stored = static_cast<uint8_t>(kind >= trFade && kind <= trNone ? kind : trNone);
    (GameSystem->*kSlots[slot])(stored);
}

void SetTeleportTarget(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // Parameter 0 selects the action: 0 sets a destination from the five parameters that follow,
    // while any other value removes the one that parameter 1 names.
    if (line.Param(0) == 0) {
        GameTeleports->SetDestination(line.Param(1), line.Param(2), line.Param(3),
                                      line.Param(4) != 0, line.Param(5));
    } else {
        GameTeleports->RemoveDestination(line.Param(1));
    }
}

void SetEscapeTarget(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    // There is a single escape target, so it is overwritten in place and nothing is added or
    // removed. With no action to select, its values start at parameter 0, one earlier than those
    // of a teleport destination.
    TQorgTeleportItem& target = *GameTeleports->GetEscapeTarget();
    target.MapId = line.Param(0);
    target.X = line.Param(1);
    target.Y = line.Param(2);
    target.SwitchOn = line.Param(3) != 0;
    target.SwitchId = line.Param(4);
}

// This and the three handlers below write the permission directly and take effect at once. They
// share LowByteFlag, so that all four read the parameter by the same rule.
void EnableTeleport(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    GameSystem->TeleportAllowed = LowByteFlag(line.Param(0));
}

void EnableEscape(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    GameSystem->EscapeAllowed = LowByteFlag(line.Param(0));
}

void EnableSave(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    GameSystem->SaveAllowed = LowByteFlag(line.Param(0));
}

void EnableMainMenu(TQorgBaseScripter&, TQorgScriptData&, const TLine& line) {
    GameSystem->MenuAllowed = LowByteFlag(line.Param(0));
}

}  // namespace

// The handlers are local to this file, so the table is the only way to reach them: one that is not
// entered here never runs. The numbers are those stored in the game's scripts and must not change.
void RegisterActorCommands() {
    RegisterScriptHandler(10610, &ChangeActorName);
    RegisterScriptHandler(10620, &ChangeActorTitle);
    RegisterScriptHandler(10630, &ChangeActorGraphic);
    RegisterScriptHandler(10640, &ChangeActorFace);
    RegisterScriptHandler(10650, &ChangeVehicleGraphic);
    RegisterScriptHandler(10660, &ChangeSystemBGM);
    RegisterScriptHandler(10670, &ChangeSystemSE);
    RegisterScriptHandler(10680, &ChangeSystemGraphic);
    RegisterScriptHandler(10690, &ChangeTransition);
    RegisterScriptHandler(11810, &SetTeleportTarget);
    RegisterScriptHandler(11820, &EnableTeleport);
    RegisterScriptHandler(11830, &SetEscapeTarget);
    RegisterScriptHandler(11840, &EnableEscape);
    RegisterScriptHandler(11930, &EnableSave);
    RegisterScriptHandler(11960, &EnableMainMenu);
}
