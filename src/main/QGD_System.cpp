/*
 * Keeps the system part of a game's state: the scene number, switches, variables, message and face
 * settings, permissions, and the music, sounds, transitions and system graphic in force. What can
 * replace a database setting is stored as an override; a getter returns the override if one is set
 * and the database's value if not, and a setter given the database's own value removes the
 * override. Loading fills the members by way of DescribeField, then LoadFromStream trims the
 * tables and rebuilds the pictures. Clear gives the start values, which have to agree with the
 * defaults in DescribeField.
 */
#include "main/QGD_System.h"

#include <algorithm>
#include <limits>

#include "data/DataBaseObj.h"
#include "engine/Cantiva.h"
#include "engine/GlimraDraw.h"
#include "engine/RuntimeData.h"
#include "platform/Exceptions.h"

TQorgSystem* GameSystem = nullptr;

namespace {

const char kMusicFolder[] = "Music";
const char kSoundFolder[] = "Sound";
const char kFaceFolder[] = "FaceSet";
// As a file name this stands for silence. It differs from an empty name, which in an override
// means that the database's choice applies.
const char kOff[] = "(OFF)";

// The database's system record; a system state without a database (a tool,
// a test) falls back to a cleared record so that every getter has one.
TQorSystem& DbSys() {
    if (DbSystem != nullptr) return *DbSystem;
    // One record for the whole run: the getters hand out references into it, so it has to outlive
    // the call.
    static TQorSystem fallback;
    return fallback;
}

void ClearOverride(TQorMusic& m) {
    // The name is emptied in a step of its own after Clear, because an empty name is what
    // Effective takes as "no override".
    m.Clear();
    m.FileName.clear();
}

void ClearOverride(TQorSound& s) {
    // Same rule as for music: the empty name marks the override as unset.
    s.Clear();
    s.FileName.clear();
}

// The name alone decides, and the record is taken whole: volume, tempo and balance come from the
// same side as the name. An override named "(OFF)" is not empty, so it wins and silences the
// database's choice.
template <class T>
T& Effective(T& override, T& database) {
    return override.FileName.empty() ? database : override;
}

}  // namespace

TQorgSystem::TQorgSystem() {
    // The sheet gets its size before Clear, which ends by refreshing the face on it. Clear also
    // loads the system graphic and reserves sounds, so constructing this object already needs
    // resources and the sound library.
    FaceSheet.SetSize(kFaceSize, kFaceSize);
    FaceSheet.Transparent = true;
    Clear();
}

// Ties each field number to its member. The numbers identify fields in the saved form, so a number
// in use must keep its member and its kind. The second argument of SetInteger and SetBoolean is
// the default and equals the value Clear assigns; change both together. A number without a case
// leaves the description untouched.
void TQorgSystem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetFixed(&Scene, 1);
            break;
        case 11:
            v.SetInteger(&FrameCount, 0);
            break;
        case 21:
            v.SetString(&GraphicOverrideName, true);
            break;
        case 22:
            v.SetInteger(&GraphicOverrideOption, 0);
            break;
        case 23:
            v.SetInteger(&GraphicOverrideFont, 0);
            break;
        case 31:
            v.SetInteger(&SwitchCount, 0);
            break;
        case 32:
            // The size is worked out when this field is asked for, from the count as it stands
            // then, so the count in field 31 has to be read before the table. The clamp is needed
            // because a loaded count can be any number.
            v.SetBlock(&Switches, std::clamp(SwitchCount, 0, kMaxSwitchCount));
            break;
        case 33:
            v.SetInteger(&VariableCount, 0);
            break;
        case 34:
            // Each variable takes 4 bytes, so 5 variables make a block of 20. Clamping before the
            // multiplication keeps the product within kMaxVariableCount * 4.
            v.SetBlock(&Variables, std::clamp(VariableCount, 0, kMaxVariableCount) * 4);
            break;
        case 41:
            v.SetInteger(&MessageTransparent, 0);
            break;
        case 42:
            v.SetInteger(&MessagePosition, 2);
            break;
        case 43:
            v.SetBoolean(&MessageAvoidHero, true);
            break;
        case 44:
            v.SetBoolean(&MessageEventsContinue, false);
            break;
        case 51:
            v.SetString(&FaceName, true);
            break;
        case 52:
            v.SetInteger(&FaceIndex, 0);
            break;
        case 53:
            v.SetInteger(&FaceRight, 0);
            break;
        case 54:
            v.SetBoolean(&FaceMirrored, false);
            break;
        case 55:
            v.SetBoolean(&ShowFace, false);
            break;
        case 61:
            v.SetBoolean(&MusicStopped, false);
            break;
        case 71:
            v.SetRecord(&TitleMusicOverride);
            break;
        case 72:
            v.SetRecord(&BattleMusicOverride);
            break;
        case 73:
            v.SetRecord(&BattleEndMusicOverride);
            break;
        case 74:
            v.SetRecord(&InnMusicOverride);
            break;
        case 75:
            // This record and the next three have no database counterpart: no getter falls back
            // for them, and Clear resets them without ClearOverride.
            v.SetRecord(&CurrentMusic);
            break;
        case 76:
            v.SetRecord(&VehicleMapMusic);
            break;
        case 77:
            v.SetRecord(&PreBattleMusic);
            break;
        case 78:
            v.SetRecord(&MemorizedMusic);
            break;
        case 79:
            v.SetRecord(&BoatMusicOverride);
            break;
        case 80:
            v.SetRecord(&ShipMusicOverride);
            break;
        case 81:
            v.SetRecord(&AirshipMusicOverride);
            break;
        case 82:
            v.SetRecord(&GameOverMusicOverride);
            break;
        case 91:
            v.SetRecord(&CursorSoundOverride);
            break;
        case 92:
            v.SetRecord(&DecisionSoundOverride);
            break;
        case 93:
            v.SetRecord(&CancelSoundOverride);
            break;
        case 94:
            v.SetRecord(&BuzzerSoundOverride);
            break;
        case 95:
            v.SetRecord(&BattleStartSoundOverride);
            break;
        case 96:
            v.SetRecord(&EscapeSoundOverride);
            break;
        case 97:
            v.SetRecord(&EnemyAttackSoundOverride);
            break;
        case 98:
            v.SetRecord(&EnemyDamagedSoundOverride);
            break;
        case 99:
            v.SetRecord(&AllyDamagedSoundOverride);
            break;
        case 100:
            v.SetRecord(&EvasionSoundOverride);
            break;
        case 101:
            v.SetRecord(&EnemyDefeatedSoundOverride);
            break;
        case 102:
            v.SetRecord(&ItemUseSoundOverride);
            break;
        case 111:
            // The six transitions are single bytes. The value kNoTransitionOverride in one of them
            // means that the database's transition applies.
            v.SetFixed(&TeleportEraseOverride, 1);
            break;
        case 112:
            v.SetFixed(&TeleportShowOverride, 1);
            break;
        case 113:
            v.SetFixed(&BattleStartEraseOverride, 1);
            break;
        case 114:
            v.SetFixed(&BattleStartShowOverride, 1);
            break;
        case 115:
            v.SetFixed(&BattleEndEraseOverride, 1);
            break;
        case 116:
            v.SetFixed(&BattleEndShowOverride, 1);
            break;
        case 121:
            v.SetBoolean(&TeleportAllowed, true);
            break;
        case 122:
            v.SetBoolean(&EscapeAllowed, true);
            break;
        case 123:
            v.SetBoolean(&SaveAllowed, true);
            break;
        case 124:
            v.SetBoolean(&MenuAllowed, true);
            break;
        case 125:
            v.SetString(&MapBattleBackground, true);
            break;
        case 131:
            v.SetInteger(&SaveCount, 0);
            break;
        case 132:
            v.SetInteger(&LastSaveSlot, 1);
            break;
    }
}

void TQorgSystem::Clear() {
    Scene = 0;
    FrameCount = 0;
    GraphicOverrideName.clear();
    GraphicOverrideOption = 0;
    GraphicOverrideFont = 0;
    // Count and table go to zero together. Afterwards the getters return 0 for every number, and
    // the first write grows the table again.
    SwitchCount = 0;
    Switches.clear();
    Switches.shrink_to_fit();
    VariableCount = 0;
    Variables.clear();
    Variables.shrink_to_fit();
    MessageTransparent = 0;
    MessagePosition = 2;
    MessageAvoidHero = true;
    MessageEventsContinue = false;
    FaceName.clear();
    FaceIndex = 0;
    FaceRight = 0;
    FaceMirrored = false;
    ShowFace = false;
    MusicStopped = false;
    CurrentMusic.Clear();
    VehicleMapMusic.Clear();
    PreBattleMusic.Clear();
    MemorizedMusic.Clear();
    for (TQorMusic* m :
         {&TitleMusicOverride, &BattleMusicOverride, &BattleEndMusicOverride, &InnMusicOverride,
          &BoatMusicOverride, &ShipMusicOverride, &AirshipMusicOverride, &GameOverMusicOverride})
        ClearOverride(*m);
    for (TQorSound* s :
         {&CursorSoundOverride, &DecisionSoundOverride, &CancelSoundOverride, &BuzzerSoundOverride,
          &BattleStartSoundOverride, &EscapeSoundOverride, &EnemyAttackSoundOverride,
          &EnemyDamagedSoundOverride, &AllyDamagedSoundOverride, &EvasionSoundOverride,
          &EnemyDefeatedSoundOverride, &ItemUseSoundOverride})
        ClearOverride(*s);
    // A byte has no empty name to mark it as unset, so a reserved value does that here.
    TeleportEraseOverride = kNoTransitionOverride;
    TeleportShowOverride = kNoTransitionOverride;
    BattleStartEraseOverride = kNoTransitionOverride;
    BattleStartShowOverride = kNoTransitionOverride;
    BattleEndEraseOverride = kNoTransitionOverride;
    BattleEndShowOverride = kNoTransitionOverride;
    TeleportAllowed = true;
    EscapeAllowed = true;
    SaveAllowed = true;
    MenuAllowed = true;
    MapBattleBackground.clear();
    SaveCount = 0;
    LastSaveSlot = 1;

    // These three come last because they work from the names reset above; called earlier they
    // would bring back the old graphic, sounds and face.
    ReloadSystemGraphic();
    ReserveSystemSounds();
    RefreshFace();
}

void TQorgSystem::LoadFromStream(TStream& stream) {
    // The base class fills the members through DescribeField. The counts and the block lengths
    // then come from the stream and need not agree, so the tables are fitted before anything else
    // uses them.
    TCatalogBaseItem::LoadFromStream(stream);
    FitTablesToCounts();
    // The stream carries names and indexes but no pictures, so the graphic and the face are
    // rebuilt from them. A face file that cannot be found throws out of this method.
    ReloadSystemGraphic();
    RefreshFace();
}

// Makes count and table agree by taking the smaller of the stated count and the whole entries
// held. A VariableCount of 10 with a block of 26 bytes gives 26 / 4 = 6 variables, and the block
// is cut to 24 bytes. A negative count gives an empty table.
void TQorgSystem::FitTablesToCounts() {
    const auto fit = [](int32_t& count, std::vector<uint8_t>& block, int32_t entrySize,
                        int32_t maxCount) {
        const size_t held = block.size() / static_cast<size_t>(entrySize);
        // Worked in 64 bits, so that the count and the number of entries held can be compared
        // without narrowing either.
        int64_t n = std::clamp<int64_t>(count, 0, maxCount);
        n = std::min<int64_t>(n, static_cast<int64_t>(held));
        count = static_cast<int32_t>(n);
        block.resize(static_cast<size_t>(n) * static_cast<size_t>(entrySize));
    };
    fit(SwitchCount, Switches, 1, kMaxSwitchCount);
    fit(VariableCount, Variables, 4, kMaxVariableCount);
}

// ---- Switches and variables

uint8_t TQorgSystem::GetSwitch(int32_t n) const {
    // Switches are numbered from 1. One that was not written yet reads as 0 without growing the
    // table. The table's own size is tested beside the count, so a count that is too large does
    // not lead past the end.
    if (n < 1 || n > SwitchCount || static_cast<size_t>(n) > Switches.size()) return 0;
    return Switches[static_cast<size_t>(n - 1)];
}

void TQorgSystem::SetSwitch(int32_t n, uint8_t value) {
    if (n < 1 || n > kMaxSwitchCount) return;
    // Growing fills the gap with zeros: writing switch 8 while 3 exist creates 4 to 7 as 0. The
    // limit tested above keeps n within what SetSwitchCount accepts, so the index below is in
    // range as long as count and table agree.
    if (n > SwitchCount) SetSwitchCount(n);
    Switches[static_cast<size_t>(n - 1)] = value;
}

int32_t TQorgSystem::GetVariable(int32_t n) const {
    // Variable n ends at byte n * 4: variable 3 lies in bytes 8 to 11 and needs a table of at
    // least 12 bytes.
    if (n < 1 || n > VariableCount || static_cast<size_t>(n) * 4 > Variables.size()) return 0;
    const uint8_t* p = Variables.data() + static_cast<size_t>(n - 1) * 4;
    // Put together with the low byte first, so the result does not depend on the machine's byte
    // order. The bytes 2C 01 00 00 give 300, and four bytes FF give -1.
    const uint32_t u =
        uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    return static_cast<int32_t>(u);
}

void TQorgSystem::SetVariable(int32_t n, int32_t value) {
    if (n < 1 || n > kMaxVariableCount) return;
    if (n > VariableCount) SetVariableCount(n);
    // The pointer is taken after the table may have grown, since resizing can move the bytes to
    // another place.
    uint8_t* p = Variables.data() + static_cast<size_t>(n - 1) * 4;
    // Shifting is done on the unsigned value, so negative numbers split cleanly: -2 is FFFFFFFE
    // and is stored as FE FF FF FF, which GetVariable turns back into -2.
    const auto u = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void TQorgSystem::SetSwitchCount(int32_t count) {
    // A smaller count drops the switches at the end for good; growing again later brings them back
    // as 0.
    count = std::clamp(count, 0, kMaxSwitchCount);
    Switches.resize(static_cast<size_t>(count), 0);
    SwitchCount = count;
}

void TQorgSystem::SetVariableCount(int32_t count) {
    count = std::clamp(count, 0, kMaxVariableCount);
    // The table is measured in bytes, the count in variables. Both change here together, which
    // SetVariable relies on when it writes without a further check.
    Variables.resize(static_cast<size_t>(count) * 4, 0);
    VariableCount = count;
}

// ---- Music and sound

AnsiString TQorgSystem::MusicPath(const AnsiString& name) {
    return ResourcePath(name, kMusicFolder, MusicFileExts);
}

AnsiString TQorgSystem::SoundPath(const AnsiString& name) {
    return ResourcePath(name, kSoundFolder, SoundFileExts);
}

void TQorgSystem::PlayMusic(const TQorMusic& music, bool force) {
    // The same file keeps playing from where it is when it was not stopped and no restart is
    // forced; it only takes on the new volume, speed and balance. So a battle that uses the map's
    // tune does not break it off.
    if (force || MusicStopped || CurrentMusic.FileName != music.FileName) {
        if (music.FileName == kOff) {
            CantivaStopMusic();
        } else {
            CantivaPlayMusic(MusicPath(music.FileName));
            CantivaFadeInMusic(music.FadeIn);
        }
    }
    // Set after the start, so that the values apply to the tune just begun, and outside the
    // branch, so that they also reach one that plays on.
    CantivaSetMusicVolume(music.Volume);
    CantivaSetMusicSpeed(music.Tempo);
    CantivaSetMusicPanpot(music.Balance);
    // The cast only fits the parameter of Assign. The record is kept even for "(OFF)", so a later
    // call with a real file name sees a different name and starts it.
    CurrentMusic.Assign(const_cast<TQorMusic&>(music));
    MusicStopped = false;
    // The library may take a while to open a file; that is no lag.
    if (MainDraw != nullptr) MainDraw->ResetTiming();
}

void TQorgSystem::FadeOutMusic(int32_t milliseconds) {
    // Once the music has been stopped or is fading, a second request must not begin another fade.
    // CurrentMusic keeps its name; the flag is what makes PlayMusic start the same file anew.
    if (MusicStopped) return;
    CantivaFadeOutMusic(milliseconds);
    MusicStopped = true;
}

void TQorgSystem::StopMusic() {
    CantivaStopMusic();
    // Without this flag PlayMusic would take the unchanged name in CurrentMusic for a tune still
    // playing and would not start it.
    MusicStopped = true;
}

void TQorgSystem::PlaySound(const TQorSound& sound) {
    // A silent entry ends here, before its name is turned into a path. Unlike music, sounds leave
    // no trace in the state, so the same one can be played again at once.
    if (sound.FileName == kOff) return;
    CantivaPlaySoundEx(SoundPath(sound.FileName), sound.Volume, sound.Tempo, sound.Balance);
}

// This getter and those below choose anew at each call and return a reference to the override or
// to the database's record. A reference kept by a caller does not switch sides when the override
// is set or cleared later.
TQorMusic& TQorgSystem::TitleMusic() {
    return Effective(TitleMusicOverride, DbSys().TitleMusic);
}
TQorMusic& TQorgSystem::BattleMusic() {
    return Effective(BattleMusicOverride, DbSys().BattleMusic);
}
TQorMusic& TQorgSystem::BattleEndMusic() {
    return Effective(BattleEndMusicOverride, DbSys().BattleEndMusic);
}
TQorMusic& TQorgSystem::InnMusic() {
    return Effective(InnMusicOverride, DbSys().InnMusic);
}
TQorMusic& TQorgSystem::BoatMusic() {
    return Effective(BoatMusicOverride, DbSys().BoatMusic);
}
TQorMusic& TQorgSystem::ShipMusic() {
    return Effective(ShipMusicOverride, DbSys().ShipMusic);
}
TQorMusic& TQorgSystem::AirshipMusic() {
    return Effective(AirshipMusicOverride, DbSys().AirshipMusic);
}
TQorMusic& TQorgSystem::GameOverMusic() {
    return Effective(GameOverMusicOverride, DbSys().GameOverMusic);
}
// The sound getters follow the same rule. This one and the next three also tell
// ReserveSystemSounds which files to reserve.
TQorSound& TQorgSystem::CursorSound() {
    return Effective(CursorSoundOverride, DbSys().CursorSound);
}
TQorSound& TQorgSystem::DecisionSound() {
    return Effective(DecisionSoundOverride, DbSys().DecisionSound);
}
TQorSound& TQorgSystem::CancelSound() {
    return Effective(CancelSoundOverride, DbSys().CancelSound);
}
TQorSound& TQorgSystem::BuzzerSound() {
    return Effective(BuzzerSoundOverride, DbSys().BuzzerSound);
}
TQorSound& TQorgSystem::BattleStartSound() {
    return Effective(BattleStartSoundOverride, DbSys().BattleStartSound);
}
TQorSound& TQorgSystem::EscapeSound() {
    return Effective(EscapeSoundOverride, DbSys().EscapeSound);
}
TQorSound& TQorgSystem::EnemyAttackSound() {
    return Effective(EnemyAttackSoundOverride, DbSys().EnemyAttackSound);
}
TQorSound& TQorgSystem::EnemyDamagedSound() {
    return Effective(EnemyDamagedSoundOverride, DbSys().EnemyDamagedSound);
}
TQorSound& TQorgSystem::AllyDamagedSound() {
    return Effective(AllyDamagedSoundOverride, DbSys().AllyDamagedSound);
}
TQorSound& TQorgSystem::EvasionSound() {
    return Effective(EvasionSoundOverride, DbSys().EvasionSound);
}
TQorSound& TQorgSystem::EnemyDefeatedSound() {
    return Effective(EnemyDefeatedSoundOverride, DbSys().EnemyDefeatedSound);
}
TQorSound& TQorgSystem::ItemUseSound() {
    return Effective(ItemUseSoundOverride, DbSys().ItemUseSound);
}

void TQorgSystem::SetMusicOverride(TQorMusic& override, const TQorMusic& database,
                                   const TQorMusic& music) {
    // Choosing the database's own music removes the override, so the getter follows the database
    // again. A record with an empty name that is stored below counts as no override either,
    // whatever its other values are.
    if (music.Equals(database)) {
        ClearOverride(override);
        return;
    }
    override.Assign(const_cast<TQorMusic&>(music));
}

void TQorgSystem::SetSoundOverride(TQorSound& override, const TQorSound& database,
                                   const TQorSound& sound) {
    // Same rule as for music: a sound equal to the database's leaves no override behind.
    if (sound.Equals(database)) {
        ClearOverride(override);
        return;
    }
    override.Assign(const_cast<TQorSound&>(sound));
}

// The getter is passed as a member pointer because it is called twice with different results:
// first it names the old sound to cancel, then the new one to reserve. If the override holds "b",
// the database "a", and "a" is set again, "b" is cancelled, the override is cleared and "a" is
// reserved. Storing the new sound first would lose the old name.
void TQorgSystem::SetReservedSound(TQorSound& (TQorgSystem::*effective)(), TQorSound& override,
                                   const TQorSound& database, const TQorSound& sound) {
    CantivaCancelSound(SoundPath((this->*effective)().FileName));
    SetSoundOverride(override, database, sound);
    CantivaReserveSound(SoundPath((this->*effective)().FileName));
}

void TQorgSystem::SetBattleMusic(const TQorMusic& music) {
    SetMusicOverride(BattleMusicOverride, DbSys().BattleMusic, music);
}
void TQorgSystem::SetBattleEndMusic(const TQorMusic& music) {
    SetMusicOverride(BattleEndMusicOverride, DbSys().BattleEndMusic, music);
}
void TQorgSystem::SetInnMusic(const TQorMusic& music) {
    SetMusicOverride(InnMusicOverride, DbSys().InnMusic, music);
}
void TQorgSystem::SetBoatMusic(const TQorMusic& music) {
    SetMusicOverride(BoatMusicOverride, DbSys().BoatMusic, music);
}
void TQorgSystem::SetShipMusic(const TQorMusic& music) {
    SetMusicOverride(ShipMusicOverride, DbSys().ShipMusic, music);
}
void TQorgSystem::SetAirshipMusic(const TQorMusic& music) {
    SetMusicOverride(AirshipMusicOverride, DbSys().AirshipMusic, music);
}
void TQorgSystem::SetGameOverMusic(const TQorMusic& music) {
    SetMusicOverride(GameOverMusicOverride, DbSys().GameOverMusic, music);
}
// The cursor, decision, cancel and buzzer sounds are the ones ReserveSystemSounds reserves, so
// changing them has to move the reservation too.
void TQorgSystem::SetCursorSound(const TQorSound& sound) {
    SetReservedSound(&TQorgSystem::CursorSound, CursorSoundOverride, DbSys().CursorSound, sound);
}
void TQorgSystem::SetDecisionSound(const TQorSound& sound) {
    SetReservedSound(&TQorgSystem::DecisionSound, DecisionSoundOverride, DbSys().DecisionSound,
                     sound);
}
void TQorgSystem::SetCancelSound(const TQorSound& sound) {
    SetReservedSound(&TQorgSystem::CancelSound, CancelSoundOverride, DbSys().CancelSound, sound);
}
void TQorgSystem::SetBuzzerSound(const TQorSound& sound) {
    SetReservedSound(&TQorgSystem::BuzzerSound, BuzzerSoundOverride, DbSys().BuzzerSound, sound);
}
// From here on the sounds are not among the reserved ones, so it is enough to change the override.
void TQorgSystem::SetBattleStartSound(const TQorSound& sound) {
    SetSoundOverride(BattleStartSoundOverride, DbSys().BattleStartSound, sound);
}
void TQorgSystem::SetEscapeSound(const TQorSound& sound) {
    SetSoundOverride(EscapeSoundOverride, DbSys().EscapeSound, sound);
}
void TQorgSystem::SetEnemyAttackSound(const TQorSound& sound) {
    SetSoundOverride(EnemyAttackSoundOverride, DbSys().EnemyAttackSound, sound);
}
void TQorgSystem::SetEnemyDamagedSound(const TQorSound& sound) {
    SetSoundOverride(EnemyDamagedSoundOverride, DbSys().EnemyDamagedSound, sound);
}
void TQorgSystem::SetAllyDamagedSound(const TQorSound& sound) {
    SetSoundOverride(AllyDamagedSoundOverride, DbSys().AllyDamagedSound, sound);
}
void TQorgSystem::SetEvasionSound(const TQorSound& sound) {
    SetSoundOverride(EvasionSoundOverride, DbSys().EvasionSound, sound);
}
void TQorgSystem::SetEnemyDefeatedSound(const TQorSound& sound) {
    SetSoundOverride(EnemyDefeatedSoundOverride, DbSys().EnemyDefeatedSound, sound);
}
void TQorgSystem::SetItemUseSound(const TQorSound& sound) {
    SetSoundOverride(ItemUseSoundOverride, DbSys().ItemUseSound, sound);
}

// Goes through the getters, so that overrides count. Clear calls it after removing them, which
// makes these the database's four sounds at that point. A sound added here needs a setter that
// uses SetReservedSound.
void TQorgSystem::ReserveSystemSounds() {
    CantivaReserveSound(SoundPath(CursorSound().FileName));
    CantivaReserveSound(SoundPath(DecisionSound().FileName));
    CantivaReserveSound(SoundPath(CancelSound().FileName));
    CantivaReserveSound(SoundPath(BuzzerSound().FileName));
}

// ---- Screen transitions

namespace {
// The transition version of Effective. The reserved value cannot serve as a real kind, because it
// reads as "take the database's".
uint8_t EffectiveKind(uint8_t override, uint8_t database) {
    return override != TQorgSystem::kNoTransitionOverride ? override : database;
}
}  // namespace

uint8_t TQorgSystem::TeleportEraseTransition() const {
    return EffectiveKind(TeleportEraseOverride, DbSys().TeleportEraseTransition);
}
uint8_t TQorgSystem::TeleportShowTransition() const {
    return EffectiveKind(TeleportShowOverride, DbSys().TeleportShowTransition);
}
uint8_t TQorgSystem::BattleStartEraseTransition() const {
    return EffectiveKind(BattleStartEraseOverride, DbSys().BattleStartEraseTransition);
}
uint8_t TQorgSystem::BattleStartShowTransition() const {
    return EffectiveKind(BattleStartShowOverride, DbSys().BattleStartShowTransition);
}
uint8_t TQorgSystem::BattleEndEraseTransition() const {
    return EffectiveKind(BattleEndEraseOverride, DbSys().BattleEndEraseTransition);
}
uint8_t TQorgSystem::BattleEndShowTransition() const {
    return EffectiveKind(BattleEndShowOverride, DbSys().BattleEndShowTransition);
}

// With 3 in the database, setting 3 stores the reserved value and setting 5 stores 5. The getter
// returns the requested kind in both cases.
void TQorgSystem::SetTransition(uint8_t& override, uint8_t database, uint8_t kind) {
    override = kind == database ? kNoTransitionOverride : kind;
}

void TQorgSystem::SetTeleportEraseTransition(uint8_t kind) {
    SetTransition(TeleportEraseOverride, DbSys().TeleportEraseTransition, kind);
}
void TQorgSystem::SetTeleportShowTransition(uint8_t kind) {
    SetTransition(TeleportShowOverride, DbSys().TeleportShowTransition, kind);
}
void TQorgSystem::SetBattleStartEraseTransition(uint8_t kind) {
    SetTransition(BattleStartEraseOverride, DbSys().BattleStartEraseTransition, kind);
}
void TQorgSystem::SetBattleStartShowTransition(uint8_t kind) {
    SetTransition(BattleStartShowOverride, DbSys().BattleStartShowTransition, kind);
}
void TQorgSystem::SetBattleEndEraseTransition(uint8_t kind) {
    SetTransition(BattleEndEraseOverride, DbSys().BattleEndEraseTransition, kind);
}
void TQorgSystem::SetBattleEndShowTransition(uint8_t kind) {
    SetTransition(BattleEndShowOverride, DbSys().BattleEndShowTransition, kind);
}

// ---- System graphic

AnsiString TQorgSystem::SystemGraphicName() const {
    // The name decides for all three parts of the system graphic: while it is empty, the option
    // and font overrides are ignored as well.
    return GraphicOverrideName.empty() ? DbSys().SystemGraphic : GraphicOverrideName;
}

int32_t TQorgSystem::SystemGraphicOption() const {
    // Tests the name and not the option itself, since an override may well hold 0; a test for 0
    // would then bring back the database's option.
    return GraphicOverrideName.empty() ? DbSys().SystemGraphicOption : GraphicOverrideOption;
}

int32_t TQorgSystem::SystemGraphicFont() const {
    return GraphicOverrideName.empty() ? DbSys().SystemGraphicFont : GraphicOverrideFont;
}

void TQorgSystem::ChangeSystemGraphic(const AnsiString& name, int32_t option, int32_t font) {
    const TQorSystem& db = DbSys();
    // One difference is enough to store all three values. If only the font changes, the database's
    // name is copied into the override too, because without a name the new font would have no
    // effect.
    if (name != db.SystemGraphic || option != db.SystemGraphicOption ||
        font != db.SystemGraphicFont) {
        GraphicOverrideName = name;
        GraphicOverrideOption = option;
        GraphicOverrideFont = font;
    } else {
        // Back to the state that Clear leaves, in which the getters take all three values from the
        // database.
        GraphicOverrideName.clear();
        GraphicOverrideOption = 0;
        GraphicOverrideFont = 0;
    }
    ReloadSystemGraphic();
}

void TQorgSystem::ReloadSystemGraphic() {
    // Passes on the values in force, so overrides have to be changed or loaded before this is
    // called.
    SystemGraphic.LoadGraphic(SystemGraphicName());
    SystemGraphic.TileBackground = SystemGraphicOption();
    SystemGraphic.SetFontFace(SystemGraphicFont());
}

// ---- Face

void LoadFaceCell(TGlimraSheet& sheet, const AnsiString& name, int32_t index) {
    // Emptied before any check, so that each early return, and the exception below, leaves a blank
    // sheet and not the previous face.
    sheet.Clear();
    // A negative index has no cell: no face, rather than a picture read
    // from outside the file's pixels.
    if (name.empty() || index < 0) return;
    // Faces stand four to a row: index 6 is column 6 % 4 = 2 and row 6 / 4 = 1, so its corner lies
    // two face sizes to the right and one down.
    const int64_t left = int64_t{index % 4} * TQorgSystem::kFaceSize;
    const int64_t top = int64_t{index / 4} * TQorgSystem::kFaceSize;
    // A very large index can put the row beyond 32 bits. The 64-bit product shows this before the
    // narrowing below could turn it into a wrong place; the left edge is at most three face sizes.
    if (top > std::numeric_limits<int32_t>::max()) return;
    // A name that is not found is never opened as it stands (that would
    // look in the working folder); it fails as opening it would.
    const auto path = LocateResourceFile(name, kFaceFolder, PictureFileExts);
    if (!path) throw EFOpenError(name);
    sheet.LoadFromFileAt(*path, TPoint{static_cast<int32_t>(left), static_cast<int32_t>(top)},
                         true);
}

void TQorgSystem::RefreshFace() {
    // The cell is read from the file again each time, so the flip below starts from the unmirrored
    // picture, and repeated calls do not turn the face back and forth.
    LoadFaceCell(FaceSheet, FaceName, FaceIndex);
    // The name and index tests repeat the conditions under which LoadFaceCell leaves the sheet
    // blank, as there is then nothing to mirror.
    if (FaceMirrored && !FaceName.empty() && FaceIndex >= 0) FaceSheet.FlipHorizontal();
}
