/*
 * Holds the starting values, field numbers and packed tables of actor records. Parameter curves
 * and starting equipment are kept as raw little-endian bytes, the form in which they are handed to
 * the catalog code, and are read and written through small accessors that check their ranges.
 * Clear fills a record with the built-in curves, after which loading or SetCurve may change that
 * record's own copy. Saving trims the rank tables before the fields are written.
 */
#include "data/QD_Player.h"

#include <array>
#include <cstring>

#include "data/QD_DbCounts.h"

namespace {

// Maximum HP and SP.
const uint16_t kCurveA[50] = {40,  43,  49,  55,  60,  66,  72,  79,  85,  92,  98,  105, 112,
                              120, 127, 135, 143, 151, 160, 168, 177, 186, 195, 205, 215, 225,
                              236, 247, 258, 269, 281, 293, 305, 318, 331, 345, 359, 373, 388,
                              404, 419, 436, 453, 471, 489, 508, 527, 547, 568, 600};
// Attack and defense.
const uint16_t kCurveB[50] = {15,  16,  18,  19,  20,  22,  23,  25,  26,  28,  30, 31, 33,
                              35,  37,  38,  40,  42,  44,  47,  49,  51,  53,  55, 58, 60,
                              63,  65,  68,  71,  74,  77,  80,  83,  86,  89,  93, 96, 100,
                              103, 107, 111, 115, 119, 124, 128, 133, 138, 143, 150};
// Spirit and agility.
const uint16_t kCurveC[50] = {20,  22,  25,  28,  31,  34,  37,  40,  43,  46,  50,  53,  57,
                              61,  64,  68,  72,  76,  81,  85,  89,  94,  98,  103, 108, 113,
                              119, 124, 129, 135, 141, 147, 153, 160, 166, 173, 180, 187, 194,
                              202, 210, 218, 227, 236, 245, 254, 264, 274, 284, 300};

// The one range check for the built-in curves and for an actor's own. Parameters count from 0 but
// levels from 1, hence the level - 1 in the index calculations.
bool InCurve(int32_t p, int32_t level) {
    return p >= 0 && p < TQorPlayerItem::kParameterCount && level >= 1 &&
           level <= TQorPlayerItem::kLevelCount;
}

// Builds the value byte by byte, so the result does not depend on the machine's byte order. It
// lies in 0..65535 and is never negative.
int32_t GetLE16(const uint8_t* at) {
    return at[0] | (at[1] << 8);
}

// Keeps only the low 16 bits: 70000 is stored as 4464, and -1 reads back as 65535.
void SetLE16(uint8_t* at, int32_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

int32_t DefaultActorCurve(int32_t p, int32_t level) {
    if (!InCurve(p, level)) return 0;
    // Parameters share tables in pairs: 0 and 1 use the first, 2 and 3 the second, 4 and 5 the
    // third. Attack (2) at level 1 is 15, agility (5) at level 50 is 300.
    const uint16_t* table = p < 2 ? kCurveA : p < 4 ? kCurveB : kCurveC;
    return table[level - 1];
}

// ---- TQorPlayerLearningItem

TQorPlayerLearningItem::TQorPlayerLearningItem(int32_t id) : TCatalogItem(id) {
    // The members have no initial values of their own, so Clear must set both of them.
    Clear();
}

void TQorPlayerLearningItem::Clear() {
    Level = 1;
    SkillId = 1;
}

void TQorPlayerLearningItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&Level, 1);
            break;
        case 2:
            v.SetInteger(&SkillId, 1);
            break;
        default:
            break;
    }
}

// ---- TQorPlayerItem

TQorPlayerItem::TQorPlayerItem(int32_t id) : TCatalogItem(id) {
    Clear();
}

// Also serves as the constructor's body, so a new member without an initializer in the class has
// to be given its value here.
void TQorPlayerItem::Clear() {
    Name.clear();
    Title.clear();
    GraphicName.clear();
    GraphicIndex = 0;
    Transparent = false;
    InitialLevel = 1;
    FinalLevel = 50;
    CriticalHits = true;
    CriticalChance = 30;
    FaceName.clear();
    FaceIndex = 0;
    TwoWeapons = false;
    LockEquipment = false;
    AutoBattle = false;
    StrongDefense = false;
    // Every actor is cleared at least twice while a database loads; the
    // default curves are laid out once.
    static const auto kDefaultCurves = [] {
        std::array<uint8_t, sizeof(Curves)> bytes{};
        for (int32_t p = 0; p < kParameterCount; ++p) {
            for (int32_t level = 1; level <= kLevelCount; ++level) {
                // A parameter takes 100 bytes, 50 levels of 2 bytes each. Parameter 2 at level 3
                // starts at 200 + 4 = 204. Curve and SetCurve use the same formula, so all three
                // must change together.
                SetLE16(&bytes[100 * p + 2 * (level - 1)], DefaultActorCurve(p, level));
            }
        }
        return bytes;
    }();
    // Copies all 600 bytes, so a later SetCurve on one actor leaves the shared defaults alone.
    std::memcpy(Curves, kDefaultCurves.data(), sizeof(Curves));
    ExpBase = 30;
    ExpAcceleration = 30;
    ExpExtra = 0;
    // Zero bytes make each slot read as item id 0, the same answer InitialEquipment gives for a
    // slot out of range.
    for (auto& b : InitialEquipmentData) b = 0;
    UnarmedAnimation = 1;
    Learning.Clear();
    CustomSkillName = false;
    SkillCommandName.clear();
    ConditionRanks.Clear();
    AttributeRanks.Clear();
}

// Defaults given here match those in Clear and must stay equal to them. The unnamed last parameter
// means that reading and writing get the same description.
void TQorPlayerItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&Title, true);
            break;
        case 3:
            v.SetString(&GraphicName, true);
            break;
        case 4:
            v.SetInteger(&GraphicIndex, 0);
            break;
        case 5:
            v.SetBoolean(&Transparent, false);
            break;
        case 7:
            v.SetInteger(&InitialLevel, 1);
            break;
        case 8:
            v.SetInteger(&FinalLevel, 50);
            break;
        case 9:
            v.SetBoolean(&CriticalHits, true);
            break;
        case 10:
            v.SetInteger(&CriticalChance, 30);
            break;
        case 15:
            v.SetString(&FaceName, true);
            break;
        case 16:
            v.SetInteger(&FaceIndex, 0);
            break;
        case 21:
            v.SetBoolean(&TwoWeapons, false);
            break;
        case 22:
            v.SetBoolean(&LockEquipment, false);
            break;
        case 23:
            v.SetBoolean(&AutoBattle, false);
            break;
        case 24:
            v.SetBoolean(&StrongDefense, false);
            break;
        case 31:
            // The array goes over as one block of 600 bytes with no default, so the byte layout
            // used by the accessors is also the layout of the field.
            v.SetFixed(Curves, sizeof(Curves));
            break;
        case 41:
            v.SetInteger(&ExpBase, 30);
            break;
        case 42:
            v.SetInteger(&ExpAcceleration, 30);
            break;
        case 43:
            v.SetInteger(&ExpExtra, 0);
            break;
        case 51:
            v.SetFixed(InitialEquipmentData, sizeof(InitialEquipmentData));
            break;
        case 56:
            v.SetInteger(&UnarmedAnimation, 1);
            break;
        case 63:
            v.SetList(&Learning);
            break;
        case 66:
            v.SetBoolean(&CustomSkillName, false);
            break;
        case 67:
            v.SetString(&SkillCommandName, true);
            break;
        case 71:
            ConditionRanks.DescribeCount(v);
            break;
        case 72:
            ConditionRanks.DescribeBytes(v);
            break;
        case 73:
            AttributeRanks.DescribeCount(v);
            break;
        case 74:
            AttributeRanks.DescribeBytes(v);
            break;
        default:
            break;
    }
}

void TQorPlayerItem::SaveToStream(TStream& stream) {
    // Both tables use 2 as their default, unlike enemies, whose condition ranks default to 1. The
    // value must match the one in the class, or trimmed entries would read back as another rank.
    TrimByteTable(ConditionRanks, 2, DbConditionCount());
    TrimByteTable(AttributeRanks, 2, DbAttributeCount());
    TCatalogItem::SaveToStream(stream);
}

int32_t TQorPlayerItem::Curve(int32_t p, int32_t level) const {
    if (!InCurve(p, level)) return 0;
    // The last entry, parameter 5 at level 50, starts at 500 + 98 = 598 and ends at byte 599, the
    // end of the array.
    return GetLE16(&Curves[100 * p + 2 * (level - 1)]);
}

void TQorPlayerItem::SetCurve(int32_t p, int32_t level, int32_t value) {
    // A position out of range is ignored without any sign to the caller, and the array stays as it
    // was.
    if (!InCurve(p, level)) return;
    SetLE16(&Curves[100 * p + 2 * (level - 1)], value);
}

int32_t TQorPlayerItem::InitialEquipment(int32_t slot) const {
    if (slot < 0 || slot >= kSlotCount) return 0;
    // Slot 4, the last one, occupies bytes 8 and 9.
    return GetLE16(&InitialEquipmentData[2 * slot]);
}

void TQorPlayerItem::SetInitialEquipment(int32_t slot, int32_t itemId) {
    if (slot < 0 || slot >= kSlotCount) return;
    // Shares the 16-bit limit of SetLE16, so an item id above 65535 does not read back unchanged.
    SetLE16(&InitialEquipmentData[2 * slot], itemId);
}

double TQorPlayerItem::CriticalRate() const {
    // The flag wins over the number: with CriticalHits off the rate is 0 even though
    // CriticalChance still holds 30.
    if (!CriticalHits || CriticalChance <= 0) return 0.0;
    return 100.0 / CriticalChance;
}
