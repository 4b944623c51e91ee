/*
 * Checks the run-time states of common events against a three-event database that the fixture
 * rebuilds for each test. A list makes one state per database event, and each state owns an
 * interpreter that either runs a parallel event frame by frame or stays idle until an auto-start
 * is asked for. Tests that care about control flow swap in recording interpreters, which log their
 * calls to a shared string list. The last tests cover saved states, including those whose database
 * event is gone.
 */
#include "world/QGD_CmnEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/QD_CmnEvent.h"
#include "data/QD_System.h"
#include "gamewriter/GameWriter.h"
#include "main/QGD_System.h"
#include "support/MainFixtures.h"
#include "support/RecordChunks.h"
#include "world/RecordingScripter.h"

namespace {

class CommonEventTest : public testing::Test {
  protected:
    CommonEventTest() {
        GameSystem = &sys;
        DbCommonEvents->Clear();
        // Ids with gaps: the state list follows the database's Ids.
        AddEvent(1, etParallel, false, 0, 3);
        AddEvent(3, etAutoStart, true, 5, 2);
        AddEvent(7, etParallel, true, 6, 2);
    }
    // The global points at a member of this fixture, so it is cleared before sys is destroyed.
    ~CommonEventTest() override { GameSystem = nullptr; }

    // Call this before making a list or item: the interpreters have to be recording ones by the
    // time a test reads calls or a marker.
    void UseRecorder() { recorder = std::make_unique<scripterfix::TRecordInterpreters>(calls); }

    // Creates the event or overwrites the one with that Id. The count in lines includes the
    // script's end line, so the loop adds one fewer: 3 gives two text lines plus the end, and 1
    // gives the end line alone.
    TQorCommonEventItem* AddEvent(int32_t id, uint8_t trigger, bool switchFlag, int32_t switchId,
                                  int lines) {
        TQorCommonEventItem* e = DbCommonEvents->GetOrCreateItem(id);
        e->Trigger = trigger;
        e->SwitchFlag = switchFlag;
        e->SwitchId = switchId;
        TQorEventScriptList script;
        for (int i = 1; i < lines; ++i) AddLine(script, 12410, 0, "line");
        SetScript(*e, script);
        return e;
    }

    static std::vector<int32_t> Ids(const TQorgCommonEvent& list) {
        std::vector<int32_t> ids;
        for (int i = 0; i < list.Count(); ++i) ids.push_back(list.Items(i)->Id);
        return ids;
    }

    mainfix::TGameEnvironment env;
    TQorgSystem sys;
    std::vector<std::string> calls;
    // Declared after calls so that it is destroyed first, while the log still exists.
    std::unique_ptr<scripterfix::TRecordInterpreters> recorder;
};

TEST_F(CommonEventTest, OneItemPerDatabaseEventByItsId) {
    TQorgCommonEvent list;
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 7}));
    AddEvent(9, etAutoStart, false, 0, 1);
    list.Reset();
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{1, 3, 7, 9}));
    // GetItem takes a position from 0, not an Id: 3 is the fourth item, and 4 is past the end.
    EXPECT_EQ(list.GetItem(3)->Id, 9);
    EXPECT_THROW(list.GetItem(4), Exception);
    // Each item's record holds the interpreter's, here an empty frame stack.
    TQorgCommonEventItem item(1);
    // Chunk 1 with 4 bytes of content, the nested record 1, 1, 0 and its closing 0; the last 0
    // closes the item.
    EXPECT_EQ(SavedBytes(item), Bytes({1, 4, 1, 1, 0, 0, 0}));
}

TEST_F(CommonEventTest, ParallelEventRunsWhileItsSwitchIsOn) {
    UseRecorder();
    TQorgCommonEvent list;
    TQorgCommonEventItem* unconditional = list.FindItem(1);
    TQorgCommonEventItem* switched = list.FindItem(7);

    unconditional->UpdateParallel();
    unconditional->UpdateParallel();
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0/3", "update", "update"}));

    calls.clear();
    switched->UpdateParallel();
    EXPECT_TRUE(calls.empty());
    sys.SetSwitch(6, 1);
    switched->UpdateParallel();
    sys.SetSwitch(6, 0);
    switched->UpdateParallel();  // keeps its frames, does nothing
    sys.SetSwitch(6, 1);
    switched->UpdateParallel();  // resumes without a new start
    EXPECT_EQ(calls, (std::vector<std::string>{"start 0/2", "update", "update"}));

    // An auto-start event never runs on its own interpreter.
    calls.clear();
    // With the condition of event 3 met, only its trigger can keep it idle.
    sys.SetSwitch(5, 1);
    list.FindItem(3)->UpdateParallel();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CommonEventTest, AutoStartReadiness) {
    struct TCase {
        const char* Name;
        uint8_t Trigger;
        bool SwitchFlag;
        uint8_t SwitchValue;
        int Lines;
        bool Ready;
    };
    const TCase cases[] = {
        {"auto-start, no condition", etAutoStart, false, 0, 2, true},
        {"auto-start, switch on", etAutoStart, true, 1, 2, true},
        {"auto-start, switch off", etAutoStart, true, 0, 2, false},
        {"only the end line", etAutoStart, false, 0, 1, false},
        {"parallel", etParallel, false, 0, 2, false},
        {"called only", 5, false, 0, 2, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Event 3 is rewritten for each case. It names switch 5 even when the flag is off, so the
        // first case also shows that an unused condition is ignored.
        AddEvent(3, c.Trigger, c.SwitchFlag, 5, c.Lines);
        sys.SetSwitch(5, c.SwitchValue);
        TQorgCommonEventItem item(3);
        EXPECT_EQ(item.IsAutoStartReady(), c.Ready);
    }
}

// A save from another database can hold states for common events that are
// gone: they stay in the list, but never run nor start.
TEST_F(CommonEventTest, AStateWithoutItsDatabaseEventIsInert) {
    UseRecorder();
    TQorgCommonEventItem orphan(40);
    orphan.UpdateParallel();
    EXPECT_FALSE(orphan.IsAutoStartReady());
    EXPECT_TRUE(calls.empty());
}

TEST_F(CommonEventTest, SavedStatesAreReadOnlyForTheSameDatabase) {
    UseRecorder();
    // No hero yet: the saved counter is a fresh hero's 0.
    // Saved: items 3 and 40 (the latter unknown to the database).
    const TByteVec saved =
        Concat({Bytes({2, 3}), RecordBytes({RawChunk(1, RecordBytes({IntChunk(1, 55)}))}),
                Bytes({40}), RecordBytes({RawChunk(1, RecordBytes({IntChunk(1, 66)}))})});
    // The cast is unchecked and holds only for lists made after UseRecorder.
    auto marker = [](TQorgCommonEvent& list, int32_t id) {
        return static_cast<scripterfix::TRecordingScripter*>(list.FindItem(id)->Interpreter.get())
            ->Marker;
    };

    DbSystem->SaveCounter = 0;
    TQorgCommonEvent same;
    LoadBytes(same, saved);
    // Loading updates item 3 in place and adds 40, while 1 and 7 keep their fresh states.
    EXPECT_EQ(Ids(same), (std::vector<int32_t>{1, 3, 7, 40}));
    EXPECT_EQ(marker(same, 3), 55);
    EXPECT_EQ(marker(same, 40), 66);
    EXPECT_EQ(marker(same, 1), 0);
    // The list now has four items against two in the original bytes, so the round trip is compared
    // with its own output.
    const TByteVec written = SavedBytes(same);
    TQorgCommonEvent again;
    LoadBytes(again, written);
    EXPECT_EQ(SavedBytes(again), written);

    // 1 no longer matches the hero's 0, so the marker for 3 and the extra item 40 are both left
    // out.
    DbSystem->SaveCounter = 1;
    TQorgCommonEvent other;
    LoadBytes(other, saved);
    EXPECT_EQ(Ids(other), (std::vector<int32_t>{1, 3, 7}));
    EXPECT_EQ(marker(other, 3), 0);
}

}  // namespace
