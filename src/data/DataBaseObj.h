// The game database: thirteen record lists and two single records, read once
// at start-up from "Tessark.qdb" and reached through program-wide globals,
// so that every part of the player can look up an actor, a skill, an item
// or a switch name by its Id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "data/QD_Animation.h"
#include "data/QD_Attrib.h"
#include "data/QD_ChipSet.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Ground.h"
#include "data/QD_Item.h"
#include "data/QD_MonGroup.h"
#include "data/QD_Monster.h"
#include "data/QD_Player.h"
#include "data/QD_Skill.h"
#include "data/QD_Status.h"
#include "data/QD_Switch.h"
#include "data/QD_System.h"
#include "data/QD_Variable.h"
#include "data/QD_Vocabulary.h"
#include "platform/Streams.h"

class TQorDataBase {
  public:
    // Creates the fifteen objects, points the globals at them and resets.
    TQorDataBase();
    ~TQorDataBase();
    TQorDataBase(const TQorDataBase&) = delete;
    TQorDataBase& operator=(const TQorDataBase&) = delete;

    // Every list holds a single entry with Id 1 in its start state, the two
    // single records are cleared, and the remembered file is forgotten.
    void Reset();
    // The header "QorDataBase", then top-level chunks up to the end of the
    // stream. Wrong header, cut or damaged chunks: EReadError.
    void LoadFromStream(TStream& stream);
    // Resets first when the file's size or time stamp differ from the last
    // file's. A file that cannot be opened raises EFOpenError.
    void LoadFromFile(const std::string& path);
    // GameFolder's "Tessark.qdb".
    void Load();

    // Points DataBase and the fifteen Db globals at this database (the
    // constructor does this; a program has one database, a writer that
    // builds a second one makes it current while it writes).
    void AssignGlobals();

    // In creation order; database chunks 11 to 25.
    std::unique_ptr<TQorPlayer> Actors;
    std::unique_ptr<TQorSkill> Skills;
    std::unique_ptr<TQorItem> Items;
    std::unique_ptr<TQorMonster> Enemies;
    std::unique_ptr<TQorMonGroup> Troops;
    std::unique_ptr<TQorGround> Terrains;
    std::unique_ptr<TQorAttrib> Attributes;
    std::unique_ptr<TQorStatus> Conditions;
    std::unique_ptr<TQorAnimation> Animations;
    std::unique_ptr<TQorChipSet> ChipSets;
    std::unique_ptr<TQorVocabulary> Vocabulary;
    std::unique_ptr<TQorSystem> System;
    std::unique_ptr<TQorSwitch> Switches;
    std::unique_ptr<TQorVariable> Variables;
    std::unique_ptr<TQorCommonEvent> CommonEvents;

    // The file last reset for; both 0 after a reset.
    int64_t FileSize = 0;
    int64_t FileTime = 0;

  private:
    void LoadChunk(int32_t id, TStream& payload);
};

extern const char* const DataBaseHeader;

extern TQorDataBase* DataBase;
extern TQorPlayer* DbActors;
extern TQorSkill* DbSkills;
extern TQorItem* DbItems;
extern TQorMonster* DbEnemies;
extern TQorMonGroup* DbTroops;
extern TQorGround* DbTerrains;
extern TQorAttrib* DbAttributes;
extern TQorStatus* DbConditions;
extern TQorAnimation* DbAnimations;
extern TQorChipSet* DbChipSets;
extern TQorVocabulary* DbVocabulary;
extern TQorSystem* DbSystem;
extern TQorSwitch* DbSwitches;
extern TQorVariable* DbVariables;
extern TQorCommonEvent* DbCommonEvents;
