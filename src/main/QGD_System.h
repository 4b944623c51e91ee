// The run-time system state of a game in progress: the scene the main loop
// runs, the frame counter, the switches and variables of event scripts, the
// message and face options, the music playing and the music set aside, the
// script's overrides of the database's system graphic, music, sounds and
// screen transitions, the menu permissions and the save counters. It is
// saved with the game; the system graphic and the face sheet it owns are
// not, they are rebuilt from the saved values.
//
// Every piece of music and every sound effect of the game is started and
// stopped through here, so that the music state stays in step with what
// the sound library plays.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_System.h"
#include "engine/GR_System.h"
#include "engine/GlimraSheet.h"

class TQorgSystem : public TCatalogBaseItem {
  public:
    // Scripts may name any switch or variable; the tables grow to the
    // highest one written, but never beyond these, so that a script (or a
    // save) asking for number 2^31-1 cannot take all memory. Writes beyond
    // are ignored and reads give 0. Far above what any game uses.
    static constexpr int32_t kMaxSwitchCount = 1000000;
    static constexpr int32_t kMaxVariableCount = 1000000;
    // The transition override's value for "the database's".
    static constexpr uint8_t kNoTransitionOverride = 255;
    static constexpr int32_t kFaceSize = 48;

    TQorgSystem();
    TQorgSystem(const TQorgSystem&) = delete;
    TQorgSystem& operator=(const TQorgSystem&) = delete;

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Start of a game: every field to its start value, then the database's
    // system graphic is loaded, the system sounds reserved and the face
    // cleared. A system graphic that cannot be loaded raises.
    void Clear() override;
    // Also rebuilds the system graphic and the face from what was read.
    void LoadFromStream(TStream& stream) override;

    // ---- Switches and variables (numbers from 1)
    // 0 outside 1..count.
    uint8_t GetSwitch(int32_t n) const;
    // Ignored below 1 and above kMaxSwitchCount; grows the table to n.
    void SetSwitch(int32_t n, uint8_t value);
    int32_t GetVariable(int32_t n) const;
    void SetVariable(int32_t n, int32_t value);
    // New entries are 0; a smaller count drops the entries beyond it.
    // Kept within 0..the maximum.
    void SetSwitchCount(int32_t count);
    void SetVariableCount(int32_t count);

    // ---- Music and sound
    static AnsiString MusicPath(const AnsiString& name);
    static AnsiString SoundPath(const AnsiString& name);
    // Restarts the music only when forced, after it was stopped, or for
    // another name; its volume, tempo and balance are set every time.
    void PlayMusic(const TQorMusic& music, bool force);
    void FadeOutMusic(int32_t milliseconds);
    void StopMusic();
    void PlaySound(const TQorSound& sound);

    // The override when set, else the database's record of that role. The
    // record itself, not a copy.
    TQorMusic& TitleMusic();
    TQorMusic& BattleMusic();
    TQorMusic& BattleEndMusic();
    TQorMusic& InnMusic();
    TQorMusic& BoatMusic();
    TQorMusic& ShipMusic();
    TQorMusic& AirshipMusic();
    TQorMusic& GameOverMusic();
    TQorSound& CursorSound();
    TQorSound& DecisionSound();
    TQorSound& CancelSound();
    TQorSound& BuzzerSound();
    TQorSound& BattleStartSound();
    TQorSound& EscapeSound();
    TQorSound& EnemyAttackSound();
    TQorSound& EnemyDamagedSound();
    TQorSound& AllyDamagedSound();
    TQorSound& EvasionSound();
    TQorSound& EnemyDefeatedSound();
    TQorSound& ItemUseSound();

    // A value equal to the database's clears the override, any other is
    // copied into it. The four sounds the library keeps ready also move
    // their reservation from the old sound to the new one.
    void SetBattleMusic(const TQorMusic& music);
    void SetBattleEndMusic(const TQorMusic& music);
    void SetInnMusic(const TQorMusic& music);
    void SetBoatMusic(const TQorMusic& music);
    void SetShipMusic(const TQorMusic& music);
    void SetAirshipMusic(const TQorMusic& music);
    void SetGameOverMusic(const TQorMusic& music);
    void SetCursorSound(const TQorSound& sound);
    void SetDecisionSound(const TQorSound& sound);
    void SetCancelSound(const TQorSound& sound);
    void SetBuzzerSound(const TQorSound& sound);
    void SetBattleStartSound(const TQorSound& sound);
    void SetEscapeSound(const TQorSound& sound);
    void SetEnemyAttackSound(const TQorSound& sound);
    void SetEnemyDamagedSound(const TQorSound& sound);
    void SetAllyDamagedSound(const TQorSound& sound);
    void SetEvasionSound(const TQorSound& sound);
    void SetEnemyDefeatedSound(const TQorSound& sound);
    void SetItemUseSound(const TQorSound& sound);

    // Reserves the cursor, decision, cancel and buzzer sound now in effect.
    void ReserveSystemSounds();

    // ---- Screen transitions (TTransitionKind values)
    uint8_t TeleportEraseTransition() const;
    uint8_t TeleportShowTransition() const;
    uint8_t BattleStartEraseTransition() const;
    uint8_t BattleStartShowTransition() const;
    uint8_t BattleEndEraseTransition() const;
    uint8_t BattleEndShowTransition() const;
    void SetTeleportEraseTransition(uint8_t kind);
    void SetTeleportShowTransition(uint8_t kind);
    void SetBattleStartEraseTransition(uint8_t kind);
    void SetBattleStartShowTransition(uint8_t kind);
    void SetBattleEndEraseTransition(uint8_t kind);
    void SetBattleEndShowTransition(uint8_t kind);

    // ---- System graphic
    AnsiString SystemGraphicName() const;
    int32_t SystemGraphicOption() const;
    int32_t SystemGraphicFont() const;
    // Keeps the three as the override unless they are the database's, then
    // loads the graphic now in effect (raising when it cannot be loaded).
    void ChangeSystemGraphic(const AnsiString& name, int32_t option, int32_t font);

    // ---- Face
    bool HasFace() const { return !FaceName.empty() && ShowFace; }
    // Loads the face cell of FaceName and FaceIndex into FaceSheet, or
    // clears it when there is none; a face file that cannot be read raises.
    void RefreshFace();

    // ---- Saved fields
    uint8_t Scene = 0;  // TSceneNumber
    int32_t FrameCount = 0;
    AnsiString GraphicOverrideName;
    int32_t GraphicOverrideOption = 0;
    int32_t GraphicOverrideFont = 0;
    int32_t SwitchCount = 0;
    std::vector<uint8_t> Switches;  // SwitchCount bytes
    int32_t VariableCount = 0;
    std::vector<uint8_t> Variables;  // VariableCount little-endian 32-bit values
    int32_t MessageTransparent = 0;
    int32_t MessagePosition = 2;  // 0 top, 1 middle, 2 bottom
    bool MessageAvoidHero = true;
    bool MessageEventsContinue = false;
    AnsiString FaceName;
    int32_t FaceIndex = 0;
    int32_t FaceRight = 0;
    bool FaceMirrored = false;
    bool ShowFace = false;
    bool MusicStopped = false;
    // Overrides are set while their name is not empty.
    TQorMusic TitleMusicOverride;
    TQorMusic BattleMusicOverride;
    TQorMusic BattleEndMusicOverride;
    TQorMusic InnMusicOverride;
    TQorMusic CurrentMusic;
    TQorMusic VehicleMapMusic;
    TQorMusic PreBattleMusic;
    TQorMusic MemorizedMusic;
    TQorMusic BoatMusicOverride;
    TQorMusic ShipMusicOverride;
    TQorMusic AirshipMusicOverride;
    TQorMusic GameOverMusicOverride;
    TQorSound CursorSoundOverride;
    TQorSound DecisionSoundOverride;
    TQorSound CancelSoundOverride;
    TQorSound BuzzerSoundOverride;
    TQorSound BattleStartSoundOverride;
    TQorSound EscapeSoundOverride;
    TQorSound EnemyAttackSoundOverride;
    TQorSound EnemyDamagedSoundOverride;
    TQorSound AllyDamagedSoundOverride;
    TQorSound EvasionSoundOverride;
    TQorSound EnemyDefeatedSoundOverride;
    TQorSound ItemUseSoundOverride;
    uint8_t TeleportEraseOverride = kNoTransitionOverride;
    uint8_t TeleportShowOverride = kNoTransitionOverride;
    uint8_t BattleStartEraseOverride = kNoTransitionOverride;
    uint8_t BattleStartShowOverride = kNoTransitionOverride;
    uint8_t BattleEndEraseOverride = kNoTransitionOverride;
    uint8_t BattleEndShowOverride = kNoTransitionOverride;
    bool TeleportAllowed = true;
    bool EscapeAllowed = true;
    bool SaveAllowed = true;
    bool MenuAllowed = true;
    AnsiString MapBattleBackground;
    int32_t SaveCount = 0;
    int32_t LastSaveSlot = 1;

    // ---- Not saved
    TQorSystemGraphic SystemGraphic;
    TGlimraSheet FaceSheet;  // 48 x 48, transparent

  private:
    void SetMusicOverride(TQorMusic& override, const TQorMusic& database, const TQorMusic& music);
    void SetSoundOverride(TQorSound& override, const TQorSound& database, const TQorSound& sound);
    // The override rule, with the reservation moved from the old effective
    // sound to the new one.
    void SetReservedSound(TQorSound& (TQorgSystem::*effective)(), TQorSound& override,
                          const TQorSound& database, const TQorSound& sound);
    void SetTransition(uint8_t& override, uint8_t database, uint8_t kind);
    void ReloadSystemGraphic();
    // After reading: counts that disagree with their blocks are cut to what
    // the blocks hold, blocks longer than their counts are cut to them.
    void FitTablesToCounts();
};

extern TQorgSystem* GameSystem;

// Loads the 48 x 48 face cell `index` of the face file `name` into `sheet`,
// cleared first. An empty name or a negative index (no cell) leaves it
// cleared; a file that is not there raises EFOpenError.
void LoadFaceCell(TGlimraSheet& sheet, const AnsiString& name, int32_t index);
