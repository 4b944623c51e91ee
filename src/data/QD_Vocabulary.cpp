/*
 * Finds the string that belongs to a chunk number and offers it for reading or writing. Field does
 * the search for DescribeField: first the battle messages, then the shop sets, the inn sets and
 * last the single terms. The tables here hold pointers to members, so one shop or inn table serves
 * every set. Clear walks the battle and term tables too, so a string added to one of them is both
 * stored and emptied.
 */
#include "data/QD_Vocabulary.h"

namespace {

// Chunk ids of the record's own strings.
constexpr int32_t kFirstBattleMessage = 1;
// Must equal the number of entries in kBattleFields, now 37, because Field uses it as the only
// upper bound for that table.
constexpr int32_t kLastBattleMessage = 37;
// Each shop set takes 11 chunks from its first one, each inn set 5.
constexpr int32_t kShopFirstChunk[TQorVocabulary::kShopSets] = {41, 54, 67};
// The shop sets cover chunks 41 to 51, 54 to 64 and 67 to 77. The numbers between them belong to
// no set.
constexpr int32_t kShopSetSize = 11;
constexpr int32_t kInnFirstChunk[TQorVocabulary::kInnSets] = {80, 85};
// The inn sets follow each other without a gap: 80 to 84 and 85 to 89.
constexpr int32_t kInnSetSize = 5;

// An entry's position is its distance from the set's first chunk, so the order is fixed by the
// stored format. Chunk 56 is position 2 of the second set, its BuyCommand.
AnsiString TQorVocabularyShop::*const kShopFields[kShopSetSize] = {
    &TQorVocabularyShop::Greeting,       &TQorVocabularyShop::GreetingAgain,
    &TQorVocabularyShop::BuyCommand,     &TQorVocabularyShop::SellCommand,
    &TQorVocabularyShop::LeaveCommand,   &TQorVocabularyShop::BuyPrompt,
    &TQorVocabularyShop::BuyCountPrompt, &TQorVocabularyShop::BuyDone,
    &TQorVocabularyShop::SellPrompt,     &TQorVocabularyShop::SellCountPrompt,
    &TQorVocabularyShop::SellDone,
};

// Ordered by chunk like the shop table: chunk 87 is position 2 of the second set, its Question.
AnsiString TQorVocabularyInn::*const kInnFields[kInnSetSize] = {
    &TQorVocabularyInn::PriceBefore,   &TQorVocabularyInn::PriceAfter,
    &TQorVocabularyInn::Question,      &TQorVocabularyInn::StayCommand,
    &TQorVocabularyInn::CancelCommand,
};

// Entry 0 is chunk 1, so chunk 36 is entry 35, LevelUp. Inserting an entry in the middle would
// shift every later message to another chunk.
AnsiString TQorVocabulary::*const kBattleFields[] = {
    &TQorVocabulary::EnemyAppears,
    &TQorVocabulary::FirstStrike,
    &TQorVocabulary::EscapeSuccess,
    &TQorVocabulary::EscapeFailure,
    &TQorVocabulary::Victory,
    &TQorVocabulary::Defeat,
    &TQorVocabulary::ExpReceived,
    &TQorVocabulary::GoldReceivedA,
    &TQorVocabulary::GoldReceivedB,
    &TQorVocabulary::ItemReceived,
    &TQorVocabulary::Attacking,
    &TQorVocabulary::CriticalOnEnemy,
    &TQorVocabulary::CriticalOnActor,
    &TQorVocabulary::Defending,
    &TQorVocabulary::Observing,
    &TQorVocabulary::Charging,
    &TQorVocabulary::SelfDestruct,
    &TQorVocabulary::EnemyEscape,
    &TQorVocabulary::EnemyTransform,
    &TQorVocabulary::EnemyDamaged,
    &TQorVocabulary::EnemyUndamaged,
    &TQorVocabulary::ActorDamaged,
    &TQorVocabulary::ActorUndamaged,
    &TQorVocabulary::SkillFailureA,
    &TQorVocabulary::SkillFailureB,
    &TQorVocabulary::SkillFailureC,
    &TQorVocabulary::Dodge,
    &TQorVocabulary::UseItem,
    &TQorVocabulary::Recovery,
    &TQorVocabulary::ParameterIncrease,
    &TQorVocabulary::ParameterDecrease,
    &TQorVocabulary::AbsorbedFromEnemy,
    &TQorVocabulary::AbsorbedFromActor,
    &TQorVocabulary::ResistanceIncrease,
    &TQorVocabulary::ResistanceDecrease,
    &TQorVocabulary::LevelUp,
    &TQorVocabulary::SkillLearned,
};

// The single terms have gaps in their numbering, so each one carries its chunk number instead of
// relying on its position.
struct TTermChunk {
    int32_t Id;
    AnsiString TQorVocabulary::*Field;
};

// Searched from the start by number, so the order is free, but each number should appear once:
// Field stops at the first match.
const TTermChunk kTerms[] = {
    {92, &TQorVocabulary::HeldLabel},      {93, &TQorVocabulary::EquippedLabel},
    {95, &TQorVocabulary::Currency},       {101, &TQorVocabulary::CommandFight},
    {102, &TQorVocabulary::CommandAuto},   {103, &TQorVocabulary::CommandEscape},
    {104, &TQorVocabulary::CommandAttack}, {105, &TQorVocabulary::CommandDefend},
    {106, &TQorVocabulary::CommandItem},   {107, &TQorVocabulary::CommandSkill},
    {108, &TQorVocabulary::MenuEquipment}, {110, &TQorVocabulary::MenuSave},
    {112, &TQorVocabulary::MenuQuit},      {114, &TQorVocabulary::TitleNewGame},
    {115, &TQorVocabulary::TitleContinue}, {117, &TQorVocabulary::TitleShutdown},
    {123, &TQorVocabulary::LevelTerm},     {124, &TQorVocabulary::HPTerm},
    {125, &TQorVocabulary::SPTerm},        {126, &TQorVocabulary::NormalStatus},
    {127, &TQorVocabulary::ExpLabel},      {128, &TQorVocabulary::LevelLabel},
    {129, &TQorVocabulary::HPLabel},       {130, &TQorVocabulary::SPLabel},
    {131, &TQorVocabulary::SPCostLabel},   {132, &TQorVocabulary::AttackTerm},
    {133, &TQorVocabulary::DefenseTerm},   {134, &TQorVocabulary::SpiritTerm},
    {135, &TQorVocabulary::AgilityTerm},   {136, &TQorVocabulary::WeaponTerm},
    {137, &TQorVocabulary::ShieldTerm},    {138, &TQorVocabulary::ArmorTerm},
    {139, &TQorVocabulary::HelmetTerm},    {140, &TQorVocabulary::AccessoryTerm},
    {146, &TQorVocabulary::SavePrompt},    {147, &TQorVocabulary::LoadPrompt},
    {148, &TQorVocabulary::FileLabel},     {151, &TQorVocabulary::ExitPrompt},
    {152, &TQorVocabulary::Yes},           {153, &TQorVocabulary::No},
};

}  // namespace

// Returns a pointer into this object, or null for a number that no table knows, such as 94.
AnsiString* TQorVocabulary::Field(int32_t id) {
    if (id >= kFirstBattleMessage && id <= kLastBattleMessage) {
        return &(this->*kBattleFields[id - kFirstBattleMessage]);
    }
    for (int set = 0; set < kShopSets; ++set) {
        // Chunk 70 shows the search: it lies 29 past the first set and 16 past the second, both
        // too far, and 3 past the third, which gives that set's SellCommand.
        int32_t pos = id - kShopFirstChunk[set];
        if (pos >= 0 && pos < kShopSetSize) return &(FShops[set].*kShopFields[pos]);
    }
    for (int set = 0; set < kInnSets; ++set) {
        int32_t pos = id - kInnFirstChunk[set];
        if (pos >= 0 && pos < kInnSetSize) return &(FInns[set].*kInnFields[pos]);
    }
    for (const auto& t : kTerms) {
        if (t.Id == id) return &(this->*t.Field);
    }
    return nullptr;
}

void TQorVocabulary::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    // A chunk without a string is passed over, with no call on v.
    if (AnsiString* s = Field(id)) v.SetString(s, false);
}

void TQorVocabulary::Clear() {
    for (auto field : kBattleFields) (this->*field).clear();
    for (const auto& t : kTerms) (this->*t.Field).clear();
    // Assigning a fresh set empties all its strings, even one that is not in kShopFields.
    for (auto& shop : FShops) shop = TQorVocabularyShop();
    for (auto& inn : FInns) inn = TQorVocabularyInn();
}

TQorVocabularyShop& TQorVocabulary::ShopTerms(int32_t set) {
    // The reference points into the record itself, so a change made through it changes the
    // vocabulary.
    return FShops[set >= 0 && set < kShopSets ? set : 0];
}

TQorVocabularyInn& TQorVocabulary::InnTerms(int32_t set) {
    // There are only two inn sets, so 2, a valid shop set, falls back to set 0 here.
    return FInns[set >= 0 && set < kInnSets ? set : 0];
}
