// The game's own words: battle messages, command and parameter names, the
// currency, screen prompts, and the shop and inn lines. The player has no
// wording of its own for any of these.
#pragma once

#include <cstdint>

#include "data/Catalog.h"

// One set of shop lines, in the order the set's chunks follow.
struct TQorVocabularyShop {
    AnsiString Greeting;
    AnsiString GreetingAgain;
    AnsiString BuyCommand;
    AnsiString SellCommand;
    AnsiString LeaveCommand;
    AnsiString BuyPrompt;
    AnsiString BuyCountPrompt;
    AnsiString BuyDone;
    AnsiString SellPrompt;
    AnsiString SellCountPrompt;
    AnsiString SellDone;
};

// One set of inn lines.
struct TQorVocabularyInn {
    AnsiString PriceBefore;
    AnsiString PriceAfter;
    AnsiString Question;
    AnsiString StayCommand;
    AnsiString CancelCommand;
};

class TQorVocabulary : public TCatalogBaseItem {
  public:
    static constexpr int kShopSets = 3;
    static constexpr int kInnSets = 2;

    TQorVocabulary() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Every string, the sets' included, becomes empty.
    void Clear() override;

    // Set 0..2; any other number gives set 0.
    TQorVocabularyShop& ShopTerms(int32_t set);
    // Set 0..1; any other number gives set 0.
    TQorVocabularyInn& InnTerms(int32_t set);

    AnsiString EnemyAppears;
    AnsiString FirstStrike;
    AnsiString EscapeSuccess;
    AnsiString EscapeFailure;
    AnsiString Victory;
    AnsiString Defeat;
    AnsiString ExpReceived;
    AnsiString GoldReceivedA;
    AnsiString GoldReceivedB;
    AnsiString ItemReceived;
    AnsiString Attacking;
    AnsiString CriticalOnEnemy;
    AnsiString CriticalOnActor;
    AnsiString Defending;
    AnsiString Observing;
    AnsiString Charging;
    AnsiString SelfDestruct;
    AnsiString EnemyEscape;
    AnsiString EnemyTransform;
    AnsiString EnemyDamaged;
    AnsiString EnemyUndamaged;
    AnsiString ActorDamaged;
    AnsiString ActorUndamaged;
    AnsiString SkillFailureA;
    AnsiString SkillFailureB;
    AnsiString SkillFailureC;
    AnsiString Dodge;
    AnsiString UseItem;
    AnsiString Recovery;
    AnsiString ParameterIncrease;
    AnsiString ParameterDecrease;
    AnsiString AbsorbedFromEnemy;
    AnsiString AbsorbedFromActor;
    AnsiString ResistanceIncrease;
    AnsiString ResistanceDecrease;
    AnsiString LevelUp;
    AnsiString SkillLearned;
    AnsiString HeldLabel;
    AnsiString EquippedLabel;
    AnsiString Currency;
    AnsiString CommandFight;
    AnsiString CommandAuto;
    AnsiString CommandEscape;
    AnsiString CommandAttack;
    AnsiString CommandDefend;
    AnsiString CommandItem;
    AnsiString CommandSkill;
    AnsiString MenuEquipment;
    AnsiString MenuSave;
    AnsiString MenuQuit;
    AnsiString TitleNewGame;
    AnsiString TitleContinue;
    AnsiString TitleShutdown;
    AnsiString LevelTerm;
    AnsiString HPTerm;
    AnsiString SPTerm;
    AnsiString NormalStatus;
    AnsiString ExpLabel;
    AnsiString LevelLabel;
    AnsiString HPLabel;
    AnsiString SPLabel;
    AnsiString SPCostLabel;
    AnsiString AttackTerm;
    AnsiString DefenseTerm;
    AnsiString SpiritTerm;
    AnsiString AgilityTerm;
    AnsiString WeaponTerm;
    AnsiString ShieldTerm;
    AnsiString ArmorTerm;
    AnsiString HelmetTerm;
    AnsiString AccessoryTerm;
    AnsiString SavePrompt;
    AnsiString LoadPrompt;
    AnsiString FileLabel;
    AnsiString ExitPrompt;
    AnsiString Yes;
    AnsiString No;

  private:
    AnsiString* Field(int32_t id);

    TQorVocabularyShop FShops[kShopSets];
    TQorVocabularyInn FInns[kInnSets];
};
