// The database's single system record and the music and sound settings that
// the whole system keeps: game-wide pictures, the starting party, the standard
// music, sounds and screen transitions, and what a battle test starts with.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Catalog.h"

// One piece of music with its playing settings; "(OFF)" means silence.
class TQorMusic : public TCatalogBaseItem {
  public:
    TQorMusic() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Field by field from another music record; any other record is ignored.
    void Assign(TCatalogBaseItem& source) override;
    // Names compare byte for byte, letter case included.
    bool Equals(const TQorMusic& other) const;

    AnsiString FileName;
    int32_t FadeIn;  // milliseconds
    int32_t Volume;
    int32_t Tempo;
    int32_t Balance;
};

// One sound effect with its settings; "(OFF)" means none.
class TQorSound : public TCatalogBaseItem {
  public:
    TQorSound() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    void Assign(TCatalogBaseItem& source) override;
    bool Equals(const TQorSound& other) const;

    AnsiString FileName;
    int32_t Volume;
    int32_t Tempo;
    int32_t Balance;
};

// One member of the battle-test party; Id is its position.
class TQorTestPlayerItem : public TCatalogItem {
  public:
    static constexpr int kSlotCount = 5;  // weapon, shield, armour, helmet, accessory

    explicit TQorTestPlayerItem(int32_t id) : TCatalogItem(id) { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    // The item id of slot 0..4; 0 for any other slot.
    int32_t Equipment(int32_t slot) const;
    void SetEquipment(int32_t slot, int32_t itemId);

    int32_t ActorId;
    int32_t Level;

  private:
    // Each slot holds a 16-bit item id; whatever a chunk stores is cut to it.
    int32_t FEquipment[kSlotCount];
    int32_t FWriteScratch = 0;
};

class TQorTestPlayer : public TCatalogOf<TQorTestPlayerItem> {};

class TQorSystem : public TCatalogBaseItem {
  public:
    TQorSystem() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;
    // Counts the save, then writes.
    void SaveToStream(TStream& stream) override;

    // Actor id at a 0-based position of the starting party; 0 outside
    // 0..PartySize-1 and for entries the stored block does not hold.
    int32_t PartyMember(int32_t index) const;
    void SetParty(const std::vector<uint16_t>& actorIds);

    AnsiString BoatGraphic;
    AnsiString ShipGraphic;
    AnsiString AirshipGraphic;
    int32_t BoatIndex;
    int32_t ShipIndex;
    int32_t AirshipIndex;
    AnsiString TitleGraphic;
    AnsiString GameOverGraphic;
    AnsiString SystemGraphic;
    int32_t PartySize;
    std::vector<uint8_t> Party;  // PartySize little-endian 16-bit actor ids
    TQorMusic TitleMusic;
    TQorMusic BattleMusic;
    TQorMusic BattleEndMusic;
    TQorMusic InnMusic;
    TQorMusic BoatMusic;
    TQorMusic ShipMusic;
    TQorMusic AirshipMusic;
    TQorMusic GameOverMusic;
    TQorSound CursorSound;
    TQorSound DecisionSound;
    TQorSound CancelSound;
    TQorSound BuzzerSound;
    TQorSound BattleStartSound;
    TQorSound EscapeSound;
    TQorSound EnemyAttackSound;
    TQorSound EnemyDamagedSound;
    TQorSound AllyDamagedSound;
    TQorSound EvasionSound;
    TQorSound EnemyDefeatedSound;
    TQorSound ItemUseSound;
    uint8_t TeleportEraseTransition;  // TTransitionKind
    uint8_t TeleportShowTransition;
    uint8_t BattleStartEraseTransition;
    uint8_t BattleStartShowTransition;
    uint8_t BattleEndEraseTransition;
    uint8_t BattleEndShowTransition;
    int32_t SystemGraphicOption;  // 0 stretches the window background, others tile it
    int32_t SystemGraphicFont;
    int32_t SystemValue81;  // kept and written, not used by the player
    uint8_t SystemByte82;   // kept and written, not used by the player
    AnsiString BattleTestBackdrop;
    TQorTestPlayer TestParty;
    int32_t SaveCounter;
};
