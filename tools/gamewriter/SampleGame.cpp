/*
 * Fills a game with predictable content whose amounts come from TSampleGameSize. BuildSampleGame
 * rebuilds the database first, then drops the old maps, builds the new ones and sets the start
 * positions. Field values are computed from record ids and tile coordinates, with no randomness,
 * so equal sizes give equal content. References between records are chosen by Pick from the
 * requested counts, not from the lists, which lets a record name an entry that is filled in later.
 */
#include "gamewriter/SampleGame.h"

#include "platform/Format.h"

namespace {

// An id 1..n chosen by `seed`; 1 for an empty list.
int32_t Pick(int32_t seed, int32_t n) {
    // Seed 1 with n = 2 gives 1 + 1 % 2 = 2, and seed 2 wraps back to 1. The check avoids a modulo
    // by zero. Seeds must not be negative, or the result could fall below 1.
    return n > 0 ? 1 + seed % n : 1;
}

AnsiString Numbered(const char* kind, int32_t n) {
    return AnsiString(kind) + " " + FormatInt(n);
}

// `lines` counts the closing code-0 line: 5 gives four commands and the end, while 1 or less gives
// the end alone. SetScript finds that line in place and adds no second one.
void SetSampleScript(TQorBaseEventPageItem& page, int32_t seed, int32_t lines) {
    TQorEventScriptList script;
    for (int32_t i = 0; i + 1 < lines; ++i) {
        switch (i % 4) {
            case 0:
                // Seed 2 at i = 4 gives "Message 204", so texts differ between seeds as long as a
                // script stays within 100 lines.
                AddLine(script, 10110, 0, Numbered("Message", seed * 100 + i));
                break;
            case 1:
                AddLine(script, 10210, 0, {}, {1, seed, 0});
                break;  // a switch
            case 2:
                AddLine(script, 10220, 0, {}, {0, 1, 1, 0, 0, -seed});
                break;  // a variable
            default:
                // The one command placed at indent 1; the others stay at 0.
                AddLine(script, 12010, 1, {}, {0, seed, 0, 0, 0, 0});
                break;
        }
    }
    AddLine(script, 0);
    SetScript(page, script);
}

template <class TList>
void Fill(TList& list, int32_t count) {
    // Reset leaves one entry in every list, so without Clear a count of 0 would still leave that
    // entry. The loops after each Fill use FindItem unchecked, relying on ids 1 to `count` being
    // there.
    list.Clear();
    for (int32_t id = 1; id <= count; ++id) list.GetOrCreateItem(id);
}

void BuildDataBase(TQorDataBase& db, const TSampleGameSize& size) {
    db.Reset();

    Fill(*db.Conditions, size.Conditions);
    for (int32_t id = 1; id <= size.Conditions; ++id) {
        TQorStatusItem* c = db.Conditions->FindItem(id);
        c->Name = id == 1 ? AnsiString("Dead") : Numbered("Condition", id);
        c->HoldTurns = id;
        c->ActorMessage = " falls.";
    }
    Fill(*db.Attributes, size.Attributes);
    for (int32_t id = 1; id <= size.Attributes; ++id) {
        TQorAttribItem* a = db.Attributes->FindItem(id);
        a->Name = Numbered("Attribute", id);
        a->AttributeKind = id % 2;
        a->RateA = 300 + id;
    }
    Fill(*db.Terrains, size.Terrains);
    for (int32_t id = 1; id <= size.Terrains; ++id) {
        TQorGroundItem* t = db.Terrains->FindItem(id);
        t->Name = Numbered("Terrain", id);
        // Terrain 1 does no damage, terrain 2 does 1, and so on; terrain 2 alone lets boats pass.
        t->Damage = id - 1;
        t->BoatPassable = id == 2;
        t->Backdrop = Numbered("Backdrop", id);
    }

    Fill(*db.Skills, size.Skills);
    for (int32_t id = 1; id <= size.Skills; ++id) {
        TQorSkillItem* s = db.Skills->FindItem(id);
        s->Name = Numbered("Skill", id);
        s->Description = "A skill of the sample game";
        // Uses the name assigned above, so the order matters: skill 1 gives " casts Skill 1!".
        s->UseMessage1 = " casts " + s->Name + "!";
        s->SkillType = static_cast<uint8_t>(id % 4);
        s->Scope = static_cast<uint8_t>(id % 5);
        s->SPCost = id * 2;
        s->Power = 10 * id;
        s->AffectHP = true;
        s->Sound.FileName = "Skill";
        // The table is sized before one entry is set; the attributes below follow the same order.
        s->SetConditionCount(size.Conditions);
        s->Conditions.Set(Pick(id, size.Conditions), 1);
        s->SetAttributeCount(size.Attributes);
        s->Attributes.Set(Pick(id, size.Attributes), 1);
    }

    Fill(*db.Items, size.Items);
    for (int32_t id = 1; id <= size.Items; ++id) {
        TQorItemItem* it = db.Items->FindItem(id);
        it->Name = Numbered("Item", id);
        it->Description = "An item of the sample game";
        // Types repeat every eleven items: item 1 gets 1, item 10 gets 10 and item 11 gets 0.
        // Eleven items are needed to cover them all.
        it->ItemType = static_cast<uint8_t>(id % 11);
        it->Price = 10 * id;
        it->AttackBonus = id % 7;
        // Reads the ItemType just assigned; only weapons with an even id become two-handed.
        it->TwoHanded = it->ItemType == itWeapon && id % 2 == 0;
        it->RecoverHP = 5 * id;
        it->SkillId = Pick(id, size.Skills);
        // One flag per actor, sized from the requested count because the actors are filled further
        // down. One is then cleared: with two actors, item 1 clears actor 2 and item 2 clears
        // actor 1.
        it->UsableByTable.Resize(size.Actors, 1);
        it->UsableByTable.Set(Pick(id, size.Actors), 0);
        it->SetConditionCount(size.Conditions);
        it->Conditions.Set(Pick(id, size.Conditions), 1);
        it->ConditionChance = id;
    }

    Fill(*db.Actors, size.Actors);
    for (int32_t id = 1; id <= size.Actors; ++id) {
        TQorPlayerItem* a = db.Actors->FindItem(id);
        a->Name = Numbered("Actor", id);
        a->Title = "Wanderer";
        a->GraphicName = "Hero";
        // The modulo keeps the index within 0 to 7, and the face index below within 0 to 15.
        a->GraphicIndex = id % 8;
        a->FaceName = "Faces";
        a->FaceIndex = id % 16;
        a->InitialLevel = id;
        a->CriticalChance = 10 + id;
        // Curve 0 rises by `id` per level: actor 2 has 102 at level 1 and 200 at level 50. Levels
        // above 50 are not set here.
        for (int32_t level = 1; level <= 50; ++level) a->SetCurve(0, level, 100 + level * id);
        a->ExpExtra = id;
        a->SetInitialEquipment(0, Pick(id, size.Items));
        TQorPlayerLearningItem* learn = a->Learning.AddItem();
        // Two levels above the actor's InitialLevel, so actor 1 starts at level 1 and has this
        // entry at level 3.
        learn->Level = 2 + id;
        learn->SkillId = Pick(id, size.Skills);
        a->SetConditionRankCount(size.Conditions);
        a->ConditionRanks.Set(1, static_cast<uint8_t>(id % 5));
    }

    Fill(*db.Enemies, size.Enemies);
    for (int32_t id = 1; id <= size.Enemies; ++id) {
        TQorMonsterItem* e = db.Enemies->FindItem(id);
        e->Name = Numbered("Enemy", id);
        e->GraphicName = "Slime";
        e->MaxHP = 30 * id;
        e->Exp = 5 * id;
        e->Gold = 7 * id;
        e->DropItemId = Pick(id, size.Items);
        TQorMonsterActItem* act = e->Actions.AddItem();
        act->ActionKind = 1;
        act->SkillId = Pick(id, size.Skills);
        act->Rating = 20 + id;
    }

    Fill(*db.Troops, size.Troops);
    for (int32_t id = 1; id <= size.Troops; ++id) {
        TQorMonGroupItem* t = db.Troops->FindItem(id);
        t->Name = Numbered("Troop", id);
        for (int32_t m = 1; m <= 3; ++m) {
            TQorMonGroupMonsterItem* member = t->Members.AddItem();
            // Adding `m` varies the enemies within a troop: troop 1 with two enemies gets 1, 2, 1.
            // The third member is the hidden one.
            member->MonsterId = Pick(id + m, size.Enemies);
            member->X = 60 * m;
            member->Y = 100 + id;
            member->Hidden = m == 3;
        }
        t->TerrainFlags.Resize(size.Terrains, 1);
        t->TerrainFlags.Set(1, 0);
        // Page 1 is looked up, not added, so this relies on a new troop already having one.
        TQorBattleEventPageItem* page = t->Pages.FindItem(1);
        page->Trigger.Flags = 0x08;
        page->Trigger.TurnStart = id;
        SetSampleScript(*page, id, size.ScriptLines);
    }

    Fill(*db.Animations, size.Animations);
    for (int32_t id = 1; id <= size.Animations; ++id) {
        TQorAnimationItem* a = db.Animations->FindItem(id);
        a->Name = Numbered("Animation", id);
        a->GraphicName = "Slash";
        TQorAnimationTimingItem* timing = a->Timings.AddItem();
        timing->Frame = 2;
        timing->Sound.FileName = "Hit";
        timing->FlashScope = 1;
        // Goes over the frames a new animation already has, adding one cell to each. The cell
        // moves right by one and grows by one per frame, starting at X -10 and zoom 100.
        for (int32_t f = 0; f < a->Frames.Count(); ++f) {
            TQorAnimationCellItem* cell = a->Frames.Items(f)->Cells.AddItem();
            cell->CellIndex = f % 25;
            cell->X = f - 10;
            cell->Zoom = 100 + f;
        }
    }

    Fill(*db.ChipSets, size.ChipSets);
    for (int32_t id = 1; id <= size.ChipSets; ++id) {
        TQorChipSetItem* c = db.ChipSets->FindItem(id);
        c->Name = Numbered("ChipSet", id);
        c->GraphicName = "World";
        // Entries 18 to 39 cycle through the terrains: with two of them, 18 gets terrain 1 and 19
        // gets terrain 2. The other entries keep their defaults.
        for (int i = 18; i < 40; ++i)
            c->Terrains[i] = static_cast<uint16_t>(Pick(i, size.Terrains));
        c->LowerFlags[20] = 0;
        c->UpperFlags[5] = 0x40;
        c->WaterAnimationType = id % 2;
    }

    db.Vocabulary->EnemyAppears = " appears!";
    db.Vocabulary->Victory = "Victory!";
    db.Vocabulary->Currency = "G";
    db.Vocabulary->CommandSkill = "Skill";
    db.Vocabulary->ShopTerms(1).Greeting = "Welcome!";

    TQorSystem& sys = *db.System;
    sys.TitleGraphic = "Title";
    sys.SystemGraphic = "System";
    std::vector<uint16_t> party;
    // The party is the first four actors, or fewer when the database has fewer.
    for (int32_t id = 1; id <= size.Actors && id <= 4; ++id)
        party.push_back(static_cast<uint16_t>(id));
    sys.SetParty(party);
    sys.TitleMusic.FileName = "Opening";
    sys.BattleMusic.FileName = "Battle";
    sys.BattleMusic.Tempo = 110;
    sys.DecisionSound.FileName = "Decide";
    sys.TeleportEraseTransition = 3;
    TQorTestPlayerItem* tester = sys.TestParty.AddItem();
    // Refers to actor 1 and item 1 whatever the sizes are, so both counts should be at least 1.
    tester->ActorId = 1;
    tester->Level = 5;
    tester->SetEquipment(0, 1);

    Fill(*db.Switches, size.Switches);
    for (int32_t id = 1; id <= size.Switches; ++id) {
        db.Switches->FindItem(id)->Name = Numbered("Switch", id);
    }
    Fill(*db.Variables, size.Variables);
    for (int32_t id = 1; id <= size.Variables; ++id) {
        db.Variables->FindItem(id)->Name = Numbered("Variable", id);
    }

    Fill(*db.CommonEvents, size.CommonEvents);
    for (int32_t id = 1; id <= size.CommonEvents; ++id) {
        TQorCommonEventItem* e = db.CommonEvents->FindItem(id);
        e->Name = Numbered("Common", id);
        // Yields 3 to 5: event 1 gets 4, event 2 gets 5 and event 3 gets 3.
        e->Trigger = static_cast<uint8_t>(3 + id % 3);
        e->SwitchFlag = id % 2 == 0;
        // Set even for odd ids, whose SwitchFlag is off.
        e->SwitchId = id;
        SetSampleScript(*e, id, size.ScriptLines);
    }
}

void BuildMap(TGameFolderWriter& game, int32_t id, const TSampleGameSize& size) {
    // Map 1 sits under parent 0 and every later map under map 1, giving a tree two levels deep.
    TQorMap& map = game.AddMap(id, id == 1 ? 0 : 1);
    map.ChipSetId = Pick(id, size.ChipSets);
    map.Width = size.MapWidth;
    map.Height = size.MapHeight;
    map.LoopType = static_cast<uint8_t>(id % 4);
    map.UsePanorama = id % 2 == 0;
    map.PanoramaName = map.UsePanorama ? "Sky" : "";
    map.PanoramaSpeedX = id;
    // The layers must take the new size before the loop below indexes their tiles.
    map.LowerLayer.Resize(map.Width, map.Height);
    map.UpperLayer.Resize(map.Width, map.Height);
    for (int32_t y = 0; y < map.Height; ++y) {
        for (int32_t x = 0; x < map.Width; ++x) {
            // Row by row: in a map 6 wide, x = 2 and y = 1 is tile 8. The casts come first so the
            // product is computed in size_t.
            size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * map.Width;
            map.LowerLayer.Tiles[at] = SampleLowerTile(id, x, y);
            map.UpperLayer.Tiles[at] = SampleUpperTile(id, x, y);
        }
    }
    for (int32_t e = 1; e <= size.EventsPerMap; ++e) {
        TQorEventItem* event = map.Events.AddItem();
        event->Name = Numbered("EV", e);
        // The modulo keeps events on the map, and the checks avoid dividing by zero when a side is
        // 0. On a 6 by 4 map, event 1 lands at (1, 3) and event 2 at (2, 2).
        event->X = map.Width > 0 ? e % map.Width : 0;
        event->Y = map.Height > 0 ? (e * 3) % map.Height : 0;
        // As with troops, a new event is expected to have page 1 already; the second page has to
        // be added.
        TQorEventPageItem* first = event->Pages.FindItem(1);
        first->GraphicName = e % 2 ? "People" : "Monsters";
        first->Trigger = static_cast<uint8_t>(e % 5);
        first->MoveType = static_cast<uint8_t>(e % 7);
        SetSampleScript(*first, e, size.ScriptLines);
        TQorEventPageItem* second = event->Pages.AddItem();
        second->Condition.Flags = 0x01;
        // Each event's second page names the switch with the event's own number.
        second->Condition.SwitchA = e;
        second->GraphicName = "People";
    }
    map.SaveCounter = id * 3;

    // AddMap above created this node, so the result is used without a null check.
    TQorMapTreeItem* node = game.Tree.FindItem(id);
    node->MusicMode = 2;
    node->Music.FileName = "Field";
    TQorEncountItem* encounter = node->Encounters.AddItem();
    encounter->TroopId = Pick(id, size.Troops);
    node->EncounterSteps = 20 + id;
}

}  // namespace

// Stays within 5000 to 5143 for non-negative arguments: map 1 at (2, 3) gives 14 + 39 + 1 = 54, so
// 5054. It depends on the arguments alone, so callers can recompute the tile a map should hold.
uint16_t SampleLowerTile(int32_t mapId, int32_t x, int32_t y) {
    return static_cast<uint16_t>(5000 + (x * 7 + y * 13 + mapId) % 144);
}

// Tiles differ from 10000 only on diagonals where x + y + mapId is a multiple of 5: map 1 at (2,
// 2) gives 10000 + 3 = 10003, its neighbour at (3, 2) plain 10000.
uint16_t SampleUpperTile(int32_t mapId, int32_t x, int32_t y) {
    return static_cast<uint16_t>((x + y + mapId) % 5 == 0 ? 10000 + (x + mapId) % 144 : 10000);
}

void BuildSampleGame(TGameFolderWriter& game, const TSampleGameSize& size) {
    BuildDataBase(*game.Db, size);
    // Old maps must go before building: AddMap would return an existing map, and BuildMap would
    // append its events to those already there.
    game.ClearMaps();
    for (int32_t id = 1; id <= size.Maps; ++id) BuildMap(game, id, size);
    game.Tree.TreeValue = 1;
    game.Tree.StartPosition.PartyMapId = 1;
    game.Tree.StartPosition.PartyX = 2;
    game.Tree.StartPosition.PartyY = 3;
    // The boat starts on the last map, which is map 1 too when there is just one. With no maps
    // this is 0, while the party's map id stays 1.
    game.Tree.StartPosition.BoatMapId = size.Maps;
}
