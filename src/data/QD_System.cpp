/*
 * Ties the chunk numbers of the system record, its music and sound settings and the battle-test
 * members to fields, and gives those fields their start values. Each Clear and the DescribeField
 * of the same class repeat the same defaults and have to be changed together. TQorSystem passes
 * its music, sounds and test party on as whole records, which describe their own chunks. The
 * starting party is kept as raw bytes next to a separate count, and SetParty and PartyMember
 * translate between those bytes and actor ids.
 */
#include "data/QD_System.h"

#include <algorithm>

namespace {

// Both Clear methods below start FileName with this text, so a record without chunk 1 stays silent
// instead of having an empty name.
const char kOff[] = "(OFF)";

}  // namespace

// ---- TQorMusic

void TQorMusic::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&FileName, false);
            break;
        case 2:
            v.SetInteger(&FadeIn, 0);
            break;
        case 3:
            v.SetInteger(&Volume, 100);
            break;
        case 4:
            v.SetInteger(&Tempo, 100);
            break;
        case 5:
            v.SetInteger(&Balance, 50);
            break;
    }
}

void TQorMusic::Clear() {
    FileName = kOff;
    FadeIn = 0;
    Volume = 100;
    Tempo = 100;
    Balance = 50;
}

void TQorMusic::Assign(TCatalogBaseItem& source) {
    auto* m = dynamic_cast<TQorMusic*>(&source);
    if (m == nullptr) return;
    FileName = m->FileName;
    FadeIn = m->FadeIn;
    Volume = m->Volume;
    Tempo = m->Tempo;
    Balance = m->Balance;
}

bool TQorMusic::Equals(const TQorMusic& other) const {
    return FileName == other.FileName && FadeIn == other.FadeIn && Volume == other.Volume &&
           Tempo == other.Tempo && Balance == other.Balance;
}

// ---- TQorSound

void TQorSound::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    // Chunk 2 is skipped because a sound has no fade-in. Chunks 3 to 5 mean the same as in
    // TQorMusic.
    switch (id) {
        case 1:
            v.SetString(&FileName, false);
            break;
        case 3:
            v.SetInteger(&Volume, 100);
            break;
        case 4:
            v.SetInteger(&Tempo, 100);
            break;
        case 5:
            v.SetInteger(&Balance, 50);
            break;
    }
}

void TQorSound::Clear() {
    FileName = kOff;
    Volume = 100;
    Tempo = 100;
    Balance = 50;
}

void TQorSound::Assign(TCatalogBaseItem& source) {
    // A source of another type, such as a TQorMusic, gives null here, and this sound keeps all its
    // settings.
    auto* s = dynamic_cast<TQorSound*>(&source);
    if (s == nullptr) return;
    FileName = s->FileName;
    Volume = s->Volume;
    Tempo = s->Tempo;
    Balance = s->Balance;
}

bool TQorSound::Equals(const TQorSound& other) const {
    // All four settings count: the same file at volume 90 and at volume 100 makes two different
    // sounds.
    return FileName == other.FileName && Volume == other.Volume && Tempo == other.Tempo &&
           Balance == other.Balance;
}

// ---- TQorTestPlayerItem

void TQorTestPlayerItem::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 1:
            v.SetInteger(&ActorId, 1);
            break;
        case 2:
            v.SetInteger(&Level, 1);
            break;
        default:
            // Chunks 11 to 15 are slots 0 to 4, so chunk 13 is slot 2. Other numbers are left
            // alone.
            if (id >= 11 && id < 11 + kSlotCount) {
                if (forReading) {
                    // Reading fills the slot with the full 32-bit number; the cut to 16 bits comes
                    // when Equipment reads it.
                    v.SetInteger(&FEquipment[id - 11], 0);
                } else {
                    // Writing goes through a copy so that the file gets the cut id while the slot
                    // stays as it is: a slot holding 65537 is written as 1. The copy is shared by
                    // all slots and holds just the one described last.
                    FWriteScratch = Equipment(id - 11);
                    v.SetInteger(&FWriteScratch, 0);
                }
            }
            break;
    }
}

void TQorTestPlayerItem::Clear() {
    Name.clear();
    ActorId = 1;
    Level = 1;
    std::fill(std::begin(FEquipment), std::end(FEquipment), 0);
}

int32_t TQorTestPlayerItem::Equipment(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return 0;
    // Keeps the low 16 bits as an unsigned number: 65537 gives 1 and -1 gives 65535.
    return static_cast<uint16_t>(FEquipment[slot]);
}

void TQorTestPlayerItem::SetEquipment(int32_t slot, int32_t itemId) {
    // A slot outside 0 to 4 is ignored without a message. The id is cut before it is stored, so
    // 65536 becomes 0.
    if (slot >= 0 && slot < kSlotCount) FEquipment[slot] = static_cast<uint16_t>(itemId);
}

// ---- TQorSystem

void TQorSystem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    // The order of these three tables is the chunk order, so entries must not be moved. Music
    // starts at chunk 31: chunk 35 is entry 4, BoatMusic.
    static TQorMusic TQorSystem::*const kMusic[] = {
        &TQorSystem::TitleMusic,   &TQorSystem::BattleMusic,  &TQorSystem::BattleEndMusic,
        &TQorSystem::InnMusic,     &TQorSystem::BoatMusic,    &TQorSystem::ShipMusic,
        &TQorSystem::AirshipMusic, &TQorSystem::GameOverMusic};
    // Sounds start at chunk 41, so chunk 47 is entry 6, EnemyAttackSound.
    static TQorSound TQorSystem::*const kSound[] = {
        &TQorSystem::CursorSound,        &TQorSystem::DecisionSound,
        &TQorSystem::CancelSound,        &TQorSystem::BuzzerSound,
        &TQorSystem::BattleStartSound,   &TQorSystem::EscapeSound,
        &TQorSystem::EnemyAttackSound,   &TQorSystem::EnemyDamagedSound,
        &TQorSystem::AllyDamagedSound,   &TQorSystem::EvasionSound,
        &TQorSystem::EnemyDefeatedSound, &TQorSystem::ItemUseSound};
    // Transitions start at chunk 61, so chunk 64 is entry 3, BattleStartShowTransition.
    static uint8_t TQorSystem::*const kTransition[] = {
        &TQorSystem::TeleportEraseTransition,    &TQorSystem::TeleportShowTransition,
        &TQorSystem::BattleStartEraseTransition, &TQorSystem::BattleStartShowTransition,
        &TQorSystem::BattleEndEraseTransition,   &TQorSystem::BattleEndShowTransition};

    // The bounds of these three tests match the table lengths of 8, 12 and 6; a wider range would
    // index past the end of a table.
    if (id >= 31 && id <= 38) return v.SetRecord(&(this->*kMusic[id - 31]));
    if (id >= 41 && id <= 52) return v.SetRecord(&(this->*kSound[id - 41]));
    if (id >= 61 && id <= 66) return v.SetFixed(&(this->*kTransition[id - 61]), 1);
    switch (id) {
        case 11:
            v.SetString(&BoatGraphic, true);
            break;
        case 12:
            v.SetString(&ShipGraphic, true);
            break;
        case 13:
            v.SetString(&AirshipGraphic, true);
            break;
        case 14:
            v.SetInteger(&BoatIndex, 0);
            break;
        case 15:
            v.SetInteger(&ShipIndex, 0);
            break;
        case 16:
            v.SetInteger(&AirshipIndex, 0);
            break;
        case 17:
            v.SetString(&TitleGraphic, true);
            break;
        case 18:
            v.SetString(&GameOverGraphic, true);
            break;
        case 19:
            v.SetString(&SystemGraphic, true);
            break;
        case 21:
            v.SetInteger(&PartySize, 1);
            break;
        case 22: {
            // Two bytes per member, using PartySize as it stands now, so a count from chunk 21
            // matters only if it was read earlier. The product is formed in 64 bits because
            // doubling a large count would overflow an int32_t. A count of 4 gives 8 bytes, -1
            // gives 0, and 1500000000 is held at INT32_MAX.
            int64_t bytes = std::clamp<int64_t>(int64_t{PartySize} * 2, 0, INT32_MAX);
            v.SetBlock(&Party, static_cast<int32_t>(bytes));
            break;
        }
        case 71:
            v.SetInteger(&SystemGraphicOption, 0);
            break;
        case 72:
            v.SetInteger(&SystemGraphicFont, 0);
            break;
        case 81:
            v.SetInteger(&SystemValue81, 1);
            break;
        case 82:
            v.SetFixed(&SystemByte82, 1);
            break;
        case 84:
            v.SetString(&BattleTestBackdrop, true);
            break;
        case 85:
            v.SetList(&TestParty);
            break;
        case 91:
            v.SetInteger(&SaveCounter, 0);
            break;
    }
}

void TQorSystem::Clear() {
    BoatGraphic.clear();
    ShipGraphic.clear();
    AirshipGraphic.clear();
    BoatIndex = 0;
    ShipIndex = 0;
    AirshipIndex = 0;
    TitleGraphic.clear();
    GameOverGraphic.clear();
    SystemGraphic.clear();
    PartySize = 1;
    // One member, actor 1, low byte first. This has to fit the PartySize of 1 set just above.
    Party = {1, 0};
    for (TQorMusic* m : {&TitleMusic, &BattleMusic, &BattleEndMusic, &InnMusic, &BoatMusic,
                         &ShipMusic, &AirshipMusic, &GameOverMusic}) {
        m->Clear();
    }
    for (TQorSound* s : {&CursorSound, &DecisionSound, &CancelSound, &BuzzerSound,
                         &BattleStartSound, &EscapeSound, &EnemyAttackSound, &EnemyDamagedSound,
                         &AllyDamagedSound, &EvasionSound, &EnemyDefeatedSound, &ItemUseSound}) {
        s->Clear();
    }
    TeleportEraseTransition = 0;
    TeleportShowTransition = 0;
    BattleStartEraseTransition = 0;
    BattleStartShowTransition = 0;
    BattleEndEraseTransition = 0;
    BattleEndShowTransition = 0;
    SystemGraphicOption = 0;
    SystemGraphicFont = 0;
    SystemValue81 = 1;
    SystemByte82 = 1;
    BattleTestBackdrop.clear();
    TestParty.Clear();
    SaveCounter = 0;
}

void TQorSystem::SaveToStream(TStream& stream) {
    // Raised before writing so that the file holds the new count. The addition is unsigned because
    // going past INT32_MAX in a signed int would be undefined.
    SaveCounter = static_cast<int32_t>(static_cast<uint32_t>(SaveCounter) + 1);
    TCatalogBaseItem::SaveToStream(stream);
}

int32_t TQorSystem::PartyMember(int32_t index) const {
    if (index < 0 || index >= PartySize) return 0;
    size_t at = static_cast<size_t>(index) * 2;
    // The block can be shorter than PartySize promises. With a count of 4 but 4 bytes stored,
    // index 2 would need bytes 4 and 5 and gives 0 instead.
    if (at + 2 > Party.size()) return 0;
    // Low byte first: 0x2C and 0x01 give 44 + 256 = 300.
    return Party[at] | (Party[at + 1] << 8);
}

void TQorSystem::SetParty(const std::vector<uint16_t>& actorIds) {
    // Count and bytes are replaced together so that they agree. An empty list leaves a count of 0
    // and no bytes.
    PartySize = static_cast<int32_t>(actorIds.size());
    Party.clear();
    for (uint16_t id : actorIds) {
        Party.push_back(static_cast<uint8_t>(id & 0xFF));
        Party.push_back(static_cast<uint8_t>(id >> 8));
    }
}
