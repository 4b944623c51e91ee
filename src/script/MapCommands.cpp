#include "script/MapCommands.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_Animation.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/GlimraMovie.h"
#include "engine/MultiInput.h"
#include "engine/RuntimeData.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "scenes/QS_Field.h"
#include "script/CommandArgs.h"
#include "script/QGD_Scripter.h"
#include "windows/GameMessage.h"
#include "world/QGD_Character.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"
#include "world/QGD_Ship.h"

namespace {

using TLine = TQorEventScriptLine;
using TScripter = TQorgBaseScripter;
using TFrame = TQorgScriptData;

constexpr int32_t kFramesPerTenth = 6;

int32_t Var(int32_t n) {
    return GameSystem->GetVariable(n);
}

// A position given as constants when the selector is 0, else as the
// numbers of the variables that hold it.
struct TPos {
    int32_t X;
    int32_t Y;
};
TPos PositionOf(const TLine& line, int32_t selector, int32_t ix, int32_t iy) {
    if (line.Param(selector) == 0) return {line.Param(ix), line.Param(iy)};
    return {Var(line.Param(ix)), Var(line.Param(iy))};
}

// Tenths of a second in frames, wrapping as the 32-bit product does; the
// owners take a count at or below 0 as "at once".
int32_t TenthsToFrames(int32_t tenths) {
    return WrapMul(tenths, kFramesPerTenth);
}

// A wait on a duration lasts at least a frame.
void WaitTenths(TScripter& s, int32_t tenths) {
    s.WaitFrames = std::max(1, TenthsToFrames(tenths));
}

// ---- Moving the hero, the vehicles and the events

void TeleportTo(TScripter& s, int32_t mapId, int32_t x, int32_t y) {
    FieldScene->RequestTeleport(mapId, x, y);
    // A parallel script only asks: the field scene moves the hero at the end
    // of the frame, after every interpreter has had its turn.
    if (s.IsParallel()) return;
    const int32_t oldMap = GameParty->MapId;
    FieldScene->ExecuteTeleport();
    // The frames run on but belong to no event of the new map. Also when the
    // teleport waits for the hero to alight: the request names another map.
    if (mapId != oldMap) s.ClearEventIds();
}

void Teleport(TScripter& s, TFrame&, const TLine& line) {
    TeleportTo(s, line.Param(0), line.Param(1), line.Param(2));
}

void MemorizePosition(TScripter&, TFrame&, const TLine& line) {
    GameSystem->SetVariable(line.Param(0), GameParty->MapId);
    GameSystem->SetVariable(line.Param(1), GameParty->X);
    GameSystem->SetVariable(line.Param(2), GameParty->Y);
}

void RecallPosition(TScripter& s, TFrame&, const TLine& line) {
    TeleportTo(s, Var(line.Param(0)), Var(line.Param(1)), Var(line.Param(2)));
}

void BoardOrAlight(TScripter&, TFrame&, const TLine&) {
    GameParty->BoardOrLeaveVehicle();
}

void SetVehicleLocation(TScripter& s, TFrame&, const TLine& line) {
    const int32_t index = line.Param(0);
    TQorgCharacter* target = VehicleOf(index);
    if (target == nullptr) return;
    // The hero rides it: the hero moves, and the vehicle with it.
    if (GameParty->VehicleKind == index + 1) target = GameParty;
    int32_t mapId, x, y;
    if (line.Param(1) == 0) {
        mapId = line.Param(2);
        x = line.Param(3);
        y = line.Param(4);
    } else {
        mapId = Var(line.Param(2));
        x = Var(line.Param(3));
        y = Var(line.Param(4));
    }
    // Moving the hero to another map loads it at once. The old events are
    // detached, not freed, until the next frame, and the field scene stops
    // going through them. A parallel script ends its pass here: the event
    // or the map it ran for has just gone.
    const uint32_t generation = GameMap->LoadGeneration;
    target->SetPosition(mapId, x, y);
    if (s.IsParallel() && GameMap->LoadGeneration != generation)
        s.WaitFrames = std::max(s.WaitFrames, 1);
}

// Events stay on the map they are on (map id 0). The hero and the vehicles
// keep theirs: map 0 would send the hero nowhere and a vehicle off its map.
void PlaceCharacter(TQorgCharacter& c, int32_t x, int32_t y) {
    const bool mapEvent = &c != GameParty && &c != GameBoat && &c != GameShip && &c != GameAirship;
    c.SetPosition(mapEvent ? 0 : c.MapId, x, y);
}

void SetEventLocation(TScripter& s, TFrame& frame, const TLine& line) {
    TQorgCharacter* c = s.GetCharacter(line.Param(0), frame);
    const TPos p = PositionOf(line, 1, 2, 3);
    PlaceCharacter(*c, p.X, p.Y);
}

void SwapEventLocations(TScripter& s, TFrame& frame, const TLine& line) {
    TQorgCharacter* a = s.GetCharacter(line.Param(0), frame);
    TQorgCharacter* b = s.GetCharacter(line.Param(1), frame);
    const int32_t ax = a->X, ay = a->Y;
    PlaceCharacter(*a, b->X, b->Y);
    PlaceCharacter(*b, ax, ay);
}

void GetTerrainId(TScripter&, TFrame&, const TLine& line) {
    const TPos p = PositionOf(line, 0, 1, 2);
    GameSystem->SetVariable(line.Param(3), GameMap->TerrainOfTile(GameMap->GetLowerTile(p.X, p.Y)));
}

void GetEventId(TScripter&, TFrame&, const TLine& line) {
    const TPos p = PositionOf(line, 0, 1, 2);
    GameSystem->SetVariable(line.Param(3), GameMap->GetEventIdAt(p.X, p.Y));
}

// ---- The screen

void EraseScreen(TScripter&, TFrame&, const TLine& line) {
    MessageWindow->Hide();
    if (ScreenBoard().Brightness <= 0) return;
    const int32_t kind = line.Param(0);
    FieldScene->EraseScreen(kind < 0 ? GameSystem->TeleportEraseTransition() : kind);
}

void ShowScreen(TScripter&, TFrame&, const TLine& line) {
    MessageWindow->Hide();
    const int32_t kind = line.Param(0);
    FieldScene->ShowScreen(kind < 0 ? GameSystem->TeleportShowTransition() : kind);
}

void TintScreen(TScripter& s, TFrame&, const TLine& line) {
    GameScreen->SetTone(line.Param(0), line.Param(1), line.Param(2), line.Param(3),
                        TenthsToFrames(line.Param(4)));
    if (line.Param(5) != 0) WaitTenths(s, line.Param(4));
}

void FlashScreenColor(TScripter& s, TFrame&, const TLine& line) {
    GameScreen->SetFlash(line.Param(0), line.Param(1), line.Param(2), line.Param(3),
                         TenthsToFrames(line.Param(4)));
    if (line.Param(5) != 0) WaitTenths(s, line.Param(4));
}

void ShakeScreen(TScripter& s, TFrame&, const TLine& line) {
    GameScreen->SetShake(line.Param(0), line.Param(1), TenthsToFrames(line.Param(2)));
    if (line.Param(3) != 0) WaitTenths(s, line.Param(2));
}

void PanScreen(TScripter& s, TFrame&, const TLine& line) {
    // The camera has six speeds.
    const int32_t speed = std::clamp(line.Param(3), 1, 6);
    switch (line.Param(0)) {
        case 0:
            GameParty->CameraFollows = false;
            break;
        case 1:
            GameParty->CameraFollows = true;
            break;
        case 2:
            GameParty->PanScreen(line.Param(1), line.Param(2), speed);
            break;
        case 3:
            GameParty->ResetPan(speed);
            break;
        default:
            break;
    }
    if (line.Param(0) > 1 && line.Param(4) != 0) s.WaitFrames = GameParty->GetPanFramesLeft();
}

void SetWeather(TScripter&, TFrame&, const TLine& line) {
    GameScreen->SetWeather(line.Param(0), line.Param(1));
}

// ---- Pictures and animations

void ShowPicture(TScripter&, TFrame&, const TLine& line) {
    TQorgPictureItem* picture = GamePictures->GetPicture(line.Param(0));
    const TPos p = PositionOf(line, 1, 2, 3);
    picture->Show(line.Text, p.X, p.Y, line.Param(4) != 0, line.Param(5), line.Param(6),
                  line.Param(7) != 0, line.Param(8), line.Param(9), line.Param(10), line.Param(11),
                  line.Param(12), line.Param(13));
}

void MovePicture(TScripter& s, TFrame&, const TLine& line) {
    TQorgPictureItem* picture = GamePictures->GetPicture(line.Param(0));
    const TPos p = PositionOf(line, 1, 2, 3);
    picture->Move(p.X, p.Y, line.Param(5), line.Param(6), line.Param(8), line.Param(9),
                  line.Param(10), line.Param(11), line.Param(12), line.Param(13),
                  TenthsToFrames(line.Param(14)));
    if (line.Param(15) != 0) WaitTenths(s, line.Param(14));
}

void ErasePicture(TScripter&, TFrame&, const TLine& line) {
    GamePictures->GetPicture(line.Param(0))->Erase();
}

void ShowAnimation(TScripter& s, TFrame& frame, const TLine& line) {
    int32_t target = line.Param(1);
    if (target == crThisEvent) {
        // The frame's own event, which has to be there.
        s.GetCharacter(crThisEvent, frame);
        target = frame.EventId;
    }
    const int32_t animationId = line.Param(0);
    GameScreen->ShowAnimation(animationId, target, line.Param(3) != 0);
    if (line.Param(2) != 0)
        s.WaitFrames = WrapMul(DbAnimations->ItemById(animationId)->FrameCount(), 2);
}

// ---- Map characters

void SetHeroTransparency(TScripter&, TFrame&, const TLine& line) {
    GameParty->SetHidden(line.Param(0) == 0);
}

void FlashEvent(TScripter& s, TFrame& frame, const TLine& line) {
    TQorgCharacter* c = s.GetCharacter(line.Param(0), frame);
    c->SetFlash(line.Param(1), line.Param(2), line.Param(3), line.Param(4),
                TenthsToFrames(line.Param(5)));
    if (line.Param(6) != 0) WaitTenths(s, line.Param(5));
}

void SetMoveRoute(TScripter& s, TFrame& frame, const TLine& line) {
    TQorgCharacter* c = s.GetCharacter(line.Param(0), frame);
    const int32_t ridden = GameParty->VehicleKind;
    if ((c == GameBoat && ridden == vkBoat) || (c == GameShip && ridden == vkShip) ||
        (c == GameAirship && ridden == vkAirship))
        c = GameParty;
    // The route is every parameter from the fifth on, one byte each; a line
    // with fewer parameters gives an empty route.
    std::vector<uint8_t> route;
    for (int32_t i = 4; i < line.ParamCount(); ++i)
        route.push_back(static_cast<uint8_t>(line.Param(i) & 0xFF));
    c->ForceMoveRoute(route.data(), static_cast<int32_t>(route.size()), line.Param(1),
                      line.Param(2) != 0, line.Param(3) != 0);
}

void WaitForAllMoves(TScripter& s, TFrame&, const TLine&) {
    s.WaitAllMoves = true;
}

void CancelAllMoves(TScripter&, TFrame&, const TLine&) {
    for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i) {
        if (TQorgCharacter* c = GameMap->GetCharacter(i)) c->EndMoveRoute();
    }
}

void Wait(TScripter& s, TFrame&, const TLine& line) {
    WaitTenths(s, line.Param(0));
}

// ---- Music, sound and movies

void PlayBGM(TScripter&, TFrame&, const TLine& line) {
    TQorMusic music;
    ReadLineMusic(line, 0, music);
    GameSystem->PlayMusic(music, false);
}

void FadeOutBGM(TScripter&, TFrame&, const TLine& line) {
    GameSystem->FadeOutMusic(line.Param(0));
}

void MemorizeBGM(TScripter&, TFrame&, const TLine&) {
    GameSystem->MemorizedMusic.Assign(GameSystem->CurrentMusic);
}

void PlayMemorizedBGM(TScripter&, TFrame&, const TLine&) {
    GameSystem->MemorizedMusic.FadeIn = 0;
    TQorMusic music;
    music.Assign(GameSystem->MemorizedMusic);
    GameSystem->PlayMusic(music, false);
}

void PlaySound(TScripter&, TFrame&, const TLine& line) {
    if (line.Text == "(OFF)") {
        CantivaStopSound();
        return;
    }
    TQorSound sound;
    ReadLineSound(line, 0, sound);
    GameSystem->PlaySound(sound);
}

// The movie player gives the sound library's wave output up and sets it up
// again on every way out; what is left here is the music and the sounds.
void PlayMovie(TScripter&, TFrame&, const TLine& line) {
    if (IsRiffFile(TQorgSystem::MusicPath(GameSystem->CurrentMusic.FileName)))
        GameSystem->FadeOutMusic(0);
    const TPos p = PositionOf(line, 0, 1, 2);
    const AnsiString path = ResourcePath(line.Text, "Movie", MovieFileExts);
    try {
        ::PlayMovie(*MainDraw, path, p.X, p.Y, line.Param(3), line.Param(4));
        // Keys pressed while the movie played act on nothing.
        if (MainInput != nullptr) MainInput->Update();
    } catch (...) {
        GameSystem->ReserveSystemSounds();
        throw;
    }
    GameSystem->ReserveSystemSounds();
    GameSystem->CurrentMusic.FadeIn = 0;
    TQorMusic music;
    music.Assign(GameSystem->CurrentMusic);
    GameSystem->PlayMusic(music, false);
}

// ---- The map

void ChangeTileset(TScripter&, TFrame&, const TLine& line) {
    GameMap->SetChipSet(line.Param(0));
}

void ChangePanorama(TScripter&, TFrame&, const TLine& line) {
    GameMap->SetPanoramaLoopX(line.Param(0) != 0);
    GameMap->SetPanoramaLoopY(line.Param(1) != 0);
    GameMap->SetPanoramaAutoScrollX(line.Param(2) != 0);
    GameMap->SetPanoramaSpeedX(line.Param(3));
    GameMap->SetPanoramaAutoScrollY(line.Param(4) != 0);
    GameMap->SetPanoramaSpeedY(line.Param(5));
    GameMap->SetPanorama(line.Text);
}

void ChangeEncounterRate(TScripter&, TFrame&, const TLine& line) {
    GameMap->SetEncounterSteps(line.Param(0));
}

void ReplaceTile(TScripter&, TFrame&, const TLine& line) {
    GameMap->SubstituteTile(line.Param(0), line.Param(1), line.Param(2));
}

}  // namespace

void RegisterMapCommands() {
    RegisterScriptHandler(10810, &Teleport);
    RegisterScriptHandler(10820, &MemorizePosition);
    RegisterScriptHandler(10830, &RecallPosition);
    RegisterScriptHandler(10840, &BoardOrAlight);
    RegisterScriptHandler(10850, &SetVehicleLocation);
    RegisterScriptHandler(10860, &SetEventLocation);
    RegisterScriptHandler(10870, &SwapEventLocations);
    RegisterScriptHandler(10910, &GetTerrainId);
    RegisterScriptHandler(10920, &GetEventId);
    RegisterScriptHandler(11010, &EraseScreen);
    RegisterScriptHandler(11020, &ShowScreen);
    RegisterScriptHandler(11030, &TintScreen);
    RegisterScriptHandler(11040, &FlashScreenColor);
    RegisterScriptHandler(11050, &ShakeScreen);
    RegisterScriptHandler(11060, &PanScreen);
    RegisterScriptHandler(11070, &SetWeather);
    RegisterScriptHandler(11110, &ShowPicture);
    RegisterScriptHandler(11120, &MovePicture);
    RegisterScriptHandler(11130, &ErasePicture);
    RegisterScriptHandler(11210, &ShowAnimation);
    RegisterScriptHandler(11310, &SetHeroTransparency);
    RegisterScriptHandler(11320, &FlashEvent);
    RegisterScriptHandler(11330, &SetMoveRoute);
    RegisterScriptHandler(11340, &WaitForAllMoves);
    RegisterScriptHandler(11350, &CancelAllMoves);
    RegisterScriptHandler(11410, &Wait);
    RegisterScriptHandler(11510, &PlayBGM);
    RegisterScriptHandler(11520, &FadeOutBGM);
    RegisterScriptHandler(11530, &MemorizeBGM);
    RegisterScriptHandler(11540, &PlayMemorizedBGM);
    RegisterScriptHandler(11550, &PlaySound);
    RegisterScriptHandler(11560, &PlayMovie);
    RegisterScriptHandler(11710, &ChangeTileset);
    RegisterScriptHandler(11720, &ChangePanorama);
    RegisterScriptHandler(11740, &ChangeEncounterRate);
    RegisterScriptHandler(11750, &ReplaceTile);
}
