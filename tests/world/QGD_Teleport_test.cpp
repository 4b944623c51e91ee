/*
 * Checks the list of teleport destinations: its record layout, edits by map id, loading of sound
 * and damaged bytes, saving, and use in a game. Most tests build a bare TQorgTeleport and flatten
 * it through Contents, so one comparison covers order, ids and values. Item 0 is the escape target
 * and stays in the list through each edit and load made here; the other items are kept in Id
 * order. The last test builds a whole world, because using a destination moves the party, sets a
 * switch and refreshes the events of the map it enters.
 */
#include "world/QGD_Teleport.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/RecordChunks.h"
#include "world/EventWorld.h"

namespace {

using R = TQorgTeleportItem;

struct TDest {
    int32_t Id, MapId, X, Y;
    bool SwitchOn;
    int32_t SwitchId;
    friend bool operator==(const TDest&, const TDest&) = default;
};

// Name is not copied, so a test that cares about it has to read the item itself.
std::vector<TDest> Contents(const TQorgTeleport& list) {
    std::vector<TDest> out;
    for (int i = 0; i < list.Count(); ++i) {
        const R* it = list.Items(i);
        out.push_back({it->Id, it->MapId, it->X, it->Y, it->SwitchOn, it->SwitchId});
    }
    return out;
}

TEST(QGD_Teleport, ItemChunkTableAndStartValues) {
    ExpectChunkTable<R>([] { return std::make_unique<R>(4); },
                        {
                            {1, &R::MapId, 0, "MapId"},
                            {2, &R::X, 0, "X"},
                            {3, &R::Y, 0, "Y"},
                            {5, &R::SwitchId, 0, "SwitchId"},
                        },
                        {{4, &R::SwitchOn, false, "SwitchOn"}}, {});
}

TEST(QGD_Teleport, AFreshListHoldsOnlyTheEscapeTarget) {
    TQorgTeleport list;
    EXPECT_EQ(Contents(list), (std::vector<TDest>{{0, 0, 0, 0, false, 0}}));
    // Count 1, Id 0, an empty record.
    EXPECT_EQ(SavedBytes(list), Bytes({1, 0, 0}));
    // This compares pointers: both calls must return the same item, not just equal ones.
    EXPECT_EQ(list.GetEscapeTarget(), list.GetItemById(0));
}

TEST(QGD_Teleport, ReplacingAndRemovingKeepsEveryOtherId) {
    TQorgTeleport list;
    list.SetDestination(5, 1, 2, true, 3);
    list.SetDestination(7, 4, 5, false, 6);
    list.RemoveDestination(5);
    // A second call for map 7 overwrites its item in place, so the result holds one entry with 8,
    // 9, true, 10. The first argument becomes both Id and MapId.
    list.SetDestination(7, 8, 9, true, 10);
    EXPECT_EQ(Contents(list), (std::vector<TDest>{{0, 0, 0, 0, false, 0}, {7, 7, 8, 9, true, 10}}));

    // Map 3 arrives after 7 but is expected before 9, which shows insertion by Id and not at the
    // end.
    list.SetDestination(3, 1, 1, false, 0);
    list.SetDestination(9, 2, 2, true, 4);
    list.GetItemById(9)->Name = "kept";
    list.RemoveDestination(7);
    EXPECT_EQ(Contents(list),
              (std::vector<TDest>{
                  {0, 0, 0, 0, false, 0}, {3, 3, 1, 1, false, 0}, {9, 9, 2, 2, true, 4}}));
    EXPECT_EQ(list.GetItemById(9)->Name, "kept");

    const auto before = Contents(list);
    // Removing a map that has no item is a quiet no-op, unlike looking one up, which raises.
    list.RemoveDestination(42);
    EXPECT_EQ(Contents(list), before);
}

// Removing map 0 would leave no escape target, and the first destination
// would answer in its place: the target is cleared instead.
TEST(QGD_Teleport, TheEscapeTargetIsClearedNotRemoved) {
    TQorgTeleport list;
    list.SetDestination(0, 11, 12, true, 13);
    list.SetDestination(2, 1, 1, false, 0);
    list.RemoveDestination(0);
    EXPECT_EQ(Contents(list), (std::vector<TDest>{{0, 0, 0, 0, false, 0}, {2, 2, 1, 1, false, 0}}));
    EXPECT_EQ(list.GetEscapeTarget()->Id, 0);
}

TEST(QGD_Teleport, LoadingAlwaysLeavesAnEscapeTarget) {
    struct TCase {
        const char* Name;
        TByteVec Bytes;
        std::vector<int32_t> Ids;
    };
    const TCase cases[] = {
        {"empty list", Bytes({0}), {0}},
        {"only map 4",
         Concat({Bytes({1, 4}), RecordBytes({IntChunk(1, 4), IntChunk(2, 6)})}),
         {0, 4}},
        // A damaged save with a negative Id: the escape target is still item 0.
        {"negative id", Concat({Bytes({1}), BerBytes(-3), RecordBytes({IntChunk(2, 1)})}), {-3, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TQorgTeleport list;
        // An entry for map 8 is there before the load and in none of the expected lists, so
        // loading has to replace the contents, not merge into them.
        list.SetDestination(8, 1, 1, false, 0);
        LoadBytes(list, c.Bytes);
        std::vector<int32_t> ids;
        for (const TDest& d : Contents(list)) ids.push_back(d.Id);
        // Ids sort as signed numbers: -3 comes before the added 0. The escape target must
        // therefore be found by its Id, since the first item may be another one.
        EXPECT_EQ(ids, c.Ids);
        EXPECT_EQ(list.GetEscapeTarget()->Id, 0);
    }
}

TEST(QGD_Teleport, SavedListRoundTrips) {
    TQorgTeleport list;
    list.SetDestination(0, 3, 4, true, 2);
    // A negative X and a Y above the 16-bit range must both survive saving.
    list.SetDestination(12, -1, 70000, false, 9);
    const TByteVec first = SavedBytes(list);
    TQorgTeleport copy;
    LoadBytes(copy, first);
    EXPECT_EQ(Contents(copy), Contents(list));
    EXPECT_EQ(SavedBytes(copy), first);
}

TEST(QGD_Teleport, MissingEntriesRaise) {
    TQorgTeleport list;
    EXPECT_THROW(list.GetItem(1), EAssertionFailed);
    EXPECT_THROW(list.GetItem(-1), EAssertionFailed);
    EXPECT_THROW(list.GetItemById(5), EAssertionFailed);
    list.Reset();
    EXPECT_NO_THROW(list.GetItem(0));
}

}  // namespace

namespace {

using eventfix::EventWorld;

// Using a destination: off the vehicle, onto the map (an area's parent map),
// facing down, the switch on, and the events of the new map re-choose
// their pages.
TEST(QGD_TeleportExecute, UsesADestination) {
    EventWorld w;
    w.Map(1);
    TQorMap& target = w.Map(2);
    w.AddEvent(target, 1, 0, 0);
    TQorEventPageItem* lit = target.Events.FindItem(1)->Pages.GetOrCreateItem(2);
    // Page 2 needs switch 8, the switch that the destination turns on. The event can show page 2
    // only if its pages are chosen again after the switch is set.
    lit->Condition.Flags = ecSwitchA;
    lit->Condition.SwitchA = 8;
    // Node 3 is an area inside map 2, so a destination for 3 has to put the hero on map 2.
    TQorMapTreeItem* area = w.Tree.GetOrCreateItem(3);
    area->NodeType = ntArea;
    area->ParentId = 2;
    w.Enter(1, 0, 0);
    GameParty->Aboard = true;
    GameParty->VehicleKind = vkBoat;
    GameParty->Direction = drUp;

    TQorgTeleport list;
    list.SetDestination(3, 4, 5, true, 8);
    list.Execute(*list.GetItemById(3));
    EXPECT_FALSE(GameParty->Aboard);
    EXPECT_EQ(GameParty->VehicleKind, vkNone);
    EXPECT_EQ(GameParty->MapId, 2);
    EXPECT_EQ(GameParty->X, 4);
    EXPECT_EQ(GameParty->Y, 5);
    EXPECT_EQ(GameParty->Direction, drDown);
    EXPECT_EQ(GameParty->Facing, drDown);
    EXPECT_EQ(GameSystem->GetSwitch(8), 1);
    EXPECT_EQ(w.Event(1).GetPageId(), 2);
}

}  // namespace
