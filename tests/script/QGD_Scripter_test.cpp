/*
 * Feeds short hand-built scripts to the event interpreters and checks what they leave in
 * variables, switches, actors, the message window and saved records. A typical test turns rows
 * into a frame with RunField, advances FieldScripter by Update for a pass or by Step for one line,
 * and reads the outcome through V. Frames stack, so a second RunField puts its script above the
 * first. Scripts act on global state such as GameSystem, GamePartyInfo and RandSeed, so
 * table-driven tests reset what a case depends on before running it. The message tests play the
 * player's part by hiding the window or writing a choice.
 */
#include "script/QGD_Scripter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "data/QD_Item.h"
#include "data/QD_MonGroup.h"
#include "main/GameMain.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "script/ScriptWorld.h"

namespace {

using scriptfix::Fill;
using scriptfix::ScriptWorld;
using scriptfix::TScriptRow;

// Command codes the scripts below use.
constexpr int32_t kEnd = 0;
constexpr int32_t kIf = 12010;
constexpr int32_t kElse = 22010;
constexpr int32_t kBlockEnd = 22011;  // no command: one step of nothing
constexpr int32_t kLabel = 12110;
constexpr int32_t kJump = 12120;
constexpr int32_t kLoop = 12210;
constexpr int32_t kLoopEnd = 22210;
constexpr int32_t kBreak = 12220;
constexpr int32_t kEndEvent = 12310;
constexpr int32_t kErase = 12320;
constexpr int32_t kCall = 12330;
constexpr int32_t kSwitches = 10210;
constexpr int32_t kVariables = 10220;
constexpr int32_t kWait = 11410;
constexpr int32_t kKeyInput = 11610;
constexpr int32_t kHP = 10460;
constexpr int32_t kEquipment = 10450;
constexpr int32_t kAttack = 10500;
constexpr int32_t kBattleIf = 13310;

// V[n] op= x (ControlVariables on one variable with a constant).
TScriptRow Var(int32_t n, int32_t op, int32_t x, int32_t indent = 0) {
    // The leading 0 picks a single target, which leaves the range end after n unused, and the 0
    // after op marks x as a constant. Var(1, 3, 10) therefore multiplies V[1] by 10.
    return {kVariables, indent, {0, n, 0, op, 0, x}, {}};
}
TScriptRow SetVar(int32_t n, int32_t x, int32_t indent = 0) {
    return Var(n, 0, x, indent);
}
TScriptRow AddVar(int32_t n, int32_t x, int32_t indent = 0) {
    return Var(n, 1, x, indent);
}

// Replays the linear congruential step of Delphi's Random, so a test can tell from RandSeed how
// many draws a command made. Unsigned arithmetic wraps modulo 2^32 as the generator needs; zero
// draws give the seed back unchanged, and SeedAfter(1, 1) is 134775814.
uint32_t SeedAfter(uint32_t seed, int draws) {
    for (int i = 0; i < draws; ++i) seed = seed * 134775813u + 1u;
    return seed;
}

// Base fixture of the interpreter tests. It makes sure that Wait has a handler and adds shortcuts
// for setting the party and reaching an actor.
class ScripterTest : public ScriptWorld {
  public:
    ScripterTest() {
        // The Wait command's own effect, for the runner's timing, until its
        // group registers the real one.
        if (!IsScriptCommandHandled(kWait)) {
            // Registered behind the check above, so a handler already in the table is not
            // replaced.
            RegisterScriptHandler(
                kWait, [](TQorgBaseScripter& s, TQorgScriptData&, const TQorEventScriptLine& line) {
                    // One unit of the parameter is six frames: 1 gives 6, while 0 and -3 are
                    // raised to 1. WrapMul keeps a huge parameter from overflowing a signed int.
                    s.WaitFrames = std::max(1, WrapMul(line.Param(0), 6));
                });
        }
    }

    // The party becomes exactly `ids`.
    void Party(std::initializer_list<int32_t> ids) {
        // Takes the member at index 0 on each turn, because a removal shifts the remaining members
        // and a rising index would skip some of them.
        while (GamePartyInfo->MemberCount > 0)
            GamePartyInfo->RemoveMember(GamePartyInfo->GetMemberId(0));
        for (int32_t id : ids) GamePartyInfo->AddMember(id);
    }
    // Dereferences the lookup without a check, so id has to name an actor that exists in the test
    // world.
    TQorgPlayerItem& Actor(int32_t id) { return *GameActors->GetActor(id); }
};

// ---- The dispatch table

TEST_F(ScripterTest, TableHoldsTheCommandsWithTheirGates) {
    // Pins the size of the table, so adding or dropping a command fails here until the count is
    // changed along with it.
    EXPECT_EQ(ScriptCommandCodes().size(), 109u);
    const struct {
        int32_t Code;
        TQorWindowGate Gate;
    } cases[] = {
        {10110, TQorWindowGate::Message}, {10150, TQorWindowGate::Message},
        {20140, TQorWindowGate::None},    {10810, TQorWindowGate::Window},
        {12510, TQorWindowGate::Window},  {13410, TQorWindowGate::None},
        {12010, TQorWindowGate::None},    {11610, TQorWindowGate::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_TRUE(IsScriptCommand(c.Code));
        EXPECT_EQ(WindowGateOf(c.Code), c.Gate);
    }
    // Every code of the flow and data groups has its handler.
    for (int32_t code :
         {12010, 22010, 12110, 12120, 12210, 22210, 12220, 12310, 12320, 12330, 12410, 13310,
          23310, 10110, 10120, 10130, 10140, 20140, 10150, 10210, 10220, 10230, 10310, 10320,
          10330, 10410, 10420, 10430, 10440, 10450, 10460, 10470, 10480, 10490, 10500, 11610})
        EXPECT_TRUE(IsScriptCommandHandled(code)) << code;
    // Besides plain nonsense, this covers codes that do occur as script rows, such as 20110 for a
    // further message line and 22011 for a block end. They must stay out of the table.
    for (int32_t code : {0, 20110, 22410, 22011, -5, 99999}) EXPECT_FALSE(IsScriptCommand(code));
}

TEST_F(ScripterTest, UnhandledCodesCostOneStepEach) {
    // A continuation line reached directly and a code that is no command do
    // nothing, one step each.
    RunField({{20110, 0, {1, 2}, "x"}, {31337, 0, {}, {}}, AddVar(1, 1)});
    EXPECT_TRUE(FieldScripter->Step());
    EXPECT_TRUE(FieldScripter->Step());
    // Two steps have been spent on the two rows without effect, so the addition has not been
    // reached yet. If either row were skipped for free, V[1] would already be 1.
    EXPECT_EQ(V(1), 0);
    EXPECT_TRUE(FieldScripter->Step());
    EXPECT_EQ(V(1), 1);
}

// ---- Runners

TEST_F(ScripterTest, FieldPassStopsAfterTenThousandSteps) {
    // The loop end returns to the line after the loop start, so a turn costs two steps. Step 1 is
    // the loop start, the additions fall on steps 2, 4 and so on up to 10000, and that makes 5000.
    // The second pass resumes at the loop end and adds another 5000.
    RunField({{kLoop, 0, {}, {}}, AddVar(1, 1, 1), {kLoopEnd, 0, {}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(V(1), 5000);
    FieldScripter->Update();
    EXPECT_EQ(V(1), 10000);
}

// With 1 tenth the handler sets 6 frames in frame N. That frame is itself one of the six, so N+1
// to N+5 stay idle and the script goes on in N+6. The shortest wait, 1 frame, resumes in N+1.
TEST_F(ScripterTest, WaitCountsItsSettingFrame) {
    const struct {
        int32_t Tenths;
        int FramesToResume;
    } cases[] = {{1, 6}, {0, 1}, {-3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tenths);
        FieldScripter->Clear();
        SetV(1, 0);
        RunField({AddVar(1, 1), {kWait, 0, {c.Tenths}, {}}, AddVar(1, 1)});
        FieldScripter->Update();  // frame N
        EXPECT_EQ(V(1), 1);
        for (int f = 1; f < c.FramesToResume; ++f) {
            FieldScripter->Update();
            EXPECT_EQ(V(1), 1) << "frame N+" << f;
        }
        FieldScripter->Update();
        EXPECT_EQ(V(1), 2);
    }
}

// A parallel script starts over when it reaches its end, but not within the same pass. Otherwise
// one Update would repeat the script up to the step limit instead of adding 1.
TEST_F(ScripterTest, ParallelScriptRunsOncePerFrame) {
    TQorgRegularScripter parallel;
    TQorEventScriptList script;
    Fill(script, {AddVar(1, 1), AddVar(2, 1)});
    parallel.Start(0, script);
    parallel.Update();
    EXPECT_EQ(V(1), 1);
    EXPECT_EQ(V(2), 1);
    // The interpreter still counts as running after the end of its script, since the next Update
    // begins the script again.
    EXPECT_TRUE(parallel.IsRunning());
    parallel.Update();
    EXPECT_EQ(V(1), 2);
    // An end of the event inside a parallel script starts it over too.
    TQorEventScriptList ends;
    Fill(ends, {AddVar(3, 1), {kEndEvent, 0, {}, {}}, AddVar(4, 1)});
    parallel.Start(0, ends);
    parallel.Update();
    parallel.Update();
    EXPECT_EQ(V(3), 2);
    // The row after the end of the event is never reached, although the script has been started
    // over.
    EXPECT_EQ(V(4), 0);
}

TEST_F(ScripterTest, MapEventsRunParallelPagesOnThisInterpreter) {
    // The erase command comes first in the page, so V[1] would show whether the interpreter
    // carried on after its event was erased.
    TQorEventPageItem& page = AddEvent(1, 1, 5, 5, {{kErase, 0, {}, {}}, AddVar(1, 1)});
    page.Trigger = etParallel;
    AddEvent(1, 2, 7, 7, {AddVar(2, 1)}).Trigger = etParallel;
    Enter(1);
    for (int frame = 0; frame < 2; ++frame) {
        // The test calls the events' Update directly, so it clears the per-frame mark by hand
        // before each simulated frame.
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i)
            GameMap->GetCharacter(i)->UpdatedThisFrame = false;
        for (int32_t i = 0; i < GameMap->Events->Count(); ++i) GameMap->Events->Items(i)->Update();
    }
    // The erased event stopped at once; the other ran once per frame.
    EXPECT_EQ(V(1), 0);
    EXPECT_FALSE(GameMap->Events->GetItemById(1)->Active);
    EXPECT_EQ(V(2), 2);
}

TEST_F(ScripterTest, RequestedEventRunsBeforeTheAutoStartCommonEvent) {
    // Both scripts multiply V[1] by 10 before adding their own digit, which records the order they
    // ran in. The event first gives 0*10+2 = 2, then the common event gives 2*10+1 = 21; the other
    // order would end at 12. The last row turns switch 1 off, which is the condition of the common
    // event, so it does not start again.
    TQorCommonEventItem& common = AddCommonEvent(
        1, etAutoStart, {Var(1, 3, 10), AddVar(1, 1), {kSwitches, 0, {0, 1, 0, 1}, {}}});
    common.SwitchFlag = true;
    common.SwitchId = 1;
    GameSystem->SetSwitch(1, 1);
    AddEvent(1, 1, 5, 5, {Var(1, 3, 10), AddVar(1, 2)});
    Enter(1);
    GameMap->Events->GetItemById(1)->StartRequested = true;
    FieldScripter->Update();
    EXPECT_EQ(V(1), 21);
    EXPECT_FALSE(FieldScripter->IsRunning());
    // The request is used up by the start, so the event does not run a second time on the same
    // request.
    EXPECT_FALSE(GameMap->Events->GetItemById(1)->StartRequested);
}

TEST_F(ScripterTest, F10EndsOneFramePerFrameInTestPlay) {
    TestPlayMode = true;
    // Three stacked frames of empty endless loops. None of them can end by itself, so a falling
    // depth can come from the key alone.
    for (int i = 0; i < 3; ++i) RunField({{kLoop, 0, {}, {}}, {kLoopEnd, 0, {}, {}}});
    AddEvent(1, 1, 5, 5, {AddVar(1, 1)});
    Enter(1);
    GameMap->Events->GetItemById(1)->StartRequested = true;
    Platform.PressKey(scF10);
    // Three frames are open at first, and each Update with the key held removes one: 2, 1, 0. The
    // fourth Update finds nothing left to end and must not start the requested event either.
    for (int expected : {2, 1, 0, 0}) {
        FieldScripter->Update();
        EXPECT_EQ(FieldScripter->Depth(), expected);
    }
    EXPECT_EQ(V(1), 0);  // nothing started while F10 was held
    Platform.ReleaseKey(scF10);
    FieldScripter->Update();
    EXPECT_EQ(V(1), 1);
}

// A command that asks its own interpreter for another pass, as the frames
// of the game-over check or of a battle wait do, then notes how far the
// script got meanwhile.
TQorgBaseScripter* NestedPassOf = nullptr;

// Handler that calls Update on the interpreter in NestedPassOf, which must be set before the
// script runs. It then copies V[1] into the variable named by its parameter, so the copy shows
// whether the nested pass got past this command.
void AskForNestedPass(TQorgBaseScripter&, TQorgScriptData&, const TQorEventScriptLine& line) {
    // The nested pass may end the frame that holds `line`.
    const int32_t target = line.Param(0);
    NestedPassOf->Update();
    GameSystem->SetVariable(target, GameSystem->GetVariable(1));
}

TEST_F(ScripterTest, OnlyAParallelInterpreterInsideItsPassSkipsANestedOne) {
    constexpr int32_t kNested = 12410;  // borrowed for this test
    // RegisterScriptHandler returns the handler it displaces, and the destructor puts that one
    // back however the test is left. The handler table is shared, so without this later tests
    // would get AskForNestedPass for code 12410.
    struct TBorrowed {
        TQorScriptHandler Previous = RegisterScriptHandler(kNested, &AskForNestedPass);
        ~TBorrowed() { RegisterScriptHandler(kNested, Previous); }
    } const borrowed;
    TQorgScripter field;
    TQorgRegularScripter parallel;
    TQorgBattleScripter battle;
    // The field and battle interpreters are re-entered by the frames their
    // commands run and step the lines after the command there; a parallel
    // one waits until its command returns.
    const struct {
        const char* Kind;
        TQorgBaseScripter& Scripter;
        bool NestedSteps;
    } cases[] = {{"field", field, true}, {"parallel", parallel, false}, {"battle", battle, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        SetV(1, 0);
        // Starts at -1, a value the handler never writes here, so a command that did not run at
        // all cannot pass for a nested pass that was skipped.
        SetV(2, -1);
        TQorEventScriptList script;
        Fill(script, {{kNested, 0, {2}, {}}, AddVar(1, 1)});
        c.Scripter.Start(0, script);
        NestedPassOf = &c.Scripter;
        // For the field case the nested Update runs AddVar, so the handler copies 1, and the outer
        // pass must not run that line again. For the parallel case the nested Update returns
        // without stepping, the handler copies 0, and AddVar follows in the outer pass. V[1] ends
        // at 1 either way.
        c.Scripter.Update();
        EXPECT_EQ(V(2), c.NestedSteps ? 1 : 0) << "what the nested pass stepped";
        EXPECT_EQ(V(1), 1) << "the line after the command ran once";
        EXPECT_FALSE(c.Scripter.IsInPass());
        // Left by an exception, the pass is over all the same.
        TQorEventScriptList raises;
        // Common event 999 does not exist, so the call raises in the middle of a pass.
        Fill(raises, {{kCall, 0, {0, 999}, {}}});
        c.Scripter.Start(0, raises);
        EXPECT_THROW(c.Scripter.Update(), Exception);
        EXPECT_FALSE(c.Scripter.IsInPass());
        // The same interpreter has to work again after the exception. If it still counted as
        // inside a pass, the parallel one would ignore this Update and V[1] would stay 1.
        c.Scripter.Start(0, script);
        c.Scripter.Update();
        EXPECT_EQ(V(1), 2);
    }
    // Another interpreter's nested pass still runs.
    SetV(1, 0);
    // The skip belongs to one interpreter and not to all of them: field is inside its pass here
    // while parallel is not, so parallel's nested Update does step and V[3] receives 1.
    TQorEventScriptList inner;
    Fill(inner, {AddVar(1, 1)});
    parallel.Start(0, inner);
    TQorEventScriptList outer;
    Fill(outer, {{kNested, 0, {3}, {}}});
    field.Start(0, outer);
    NestedPassOf = &parallel;
    field.Update();
    EXPECT_EQ(V(3), 1);
}

// ---- Flow control

TEST_F(ScripterTest, ConditionalBranchKinds) {
    DbItems->GetOrCreateItem(1);
    // The first parameter picks the kind of condition and the rest depend on it. For a variable
    // they are its number, 0 for a constant or 1 for another variable, the operand, and the
    // comparison: 0 to 5 mean =, >=, <=, >, < and <>. So {1, 2, 1, 3, 3} asks whether V[2] > V[3].
    // A comparison or kind outside the known ones does not hold.
    const struct {
        const char* Name;
        std::vector<int32_t> Params;
        AnsiString Text;
        std::function<void(ScripterTest&)> Setup;
        bool Holds;
    } cases[] = {
        {"switch on", {0, 1, 0}, {}, [](ScripterTest&) { GameSystem->SetSwitch(1, 1); }, true},
        {"switch off", {0, 1, 1}, {}, [](ScripterTest&) { GameSystem->SetSwitch(1, 0); }, true},
        {"byte 2 is not on",
         {0, 1, 0},
         {},
         [](ScripterTest&) { GameSystem->SetSwitch(1, 2); },
         false},
        {"byte 2 is not off",
         {0, 1, 1},
         {},
         [](ScripterTest&) { GameSystem->SetSwitch(1, 2); },
         false},
        {"switch beyond the table", {0, 5000, 0}, {}, [](ScripterTest&) {}, false},
        {"V = 5", {1, 2, 0, 5, 0}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, true},
        {"V >= 6", {1, 2, 0, 6, 1}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, false},
        {"V <= 5", {1, 2, 0, 5, 2}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, true},
        {"V > V[3]",
         {1, 2, 1, 3, 3},
         {},
         [](ScripterTest& t) {
             // With V[2] = 5 and V[3] = 4 the comparison holds. Read as the constant 3, the
             // operand would also give true, so this row does not tell the two readings apart.
             t.SetV(2, 5);
             t.SetV(3, 4);
         },
         true},
        {"V < 5", {1, 2, 0, 5, 4}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, false},
        {"V <> 5", {1, 2, 0, 5, 5}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, false},
        {"comparison 6", {1, 2, 0, 5, 6}, {}, [](ScripterTest& t) { t.SetV(2, 5); }, false},
        {"timer >= 10 s", {2, 10, 0}, {}, [](ScripterTest&) { GamePartyInfo->SetTimer(10); }, true},
        {"timer >= 11 s",
         {2, 11, 0},
         {},
         [](ScripterTest&) { GamePartyInfo->SetTimer(10); },
         false},
        {"gold <= 99", {3, 99, 1}, {}, [](ScripterTest&) { GamePartyInfo->GainGold(100); }, false},
        {"item held", {4, 1, 0}, {}, [](ScripterTest&) { GamePartyInfo->GainItem(1, 1); }, true},
        {"item not held", {4, 1, 1}, {}, [](ScripterTest&) {}, true},
        {"actor in party", {5, 2, 0}, {}, [](ScripterTest& t) { t.Party({2}); }, true},
        {"actor's name", {5, 2, 1}, "Actor2", [](ScripterTest&) {}, true},
        {"actor's level >= 2", {5, 2, 2, 2}, {}, [](ScripterTest&) {}, false},
        {"hero faces down", {6, crHero, 2}, {}, [](ScripterTest&) { GameParty->Facing = 2; }, true},
        {"facing 4", {6, crHero, 4}, {}, [](ScripterTest&) {}, false},
        {"on the ship", {7, 1}, {}, [](ScripterTest&) { GameParty->VehicleKind = 2; }, true},
        {"kind 10", {10, 1, 0}, {}, [](ScripterTest&) { GameSystem->SetSwitch(1, 1); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FieldScripter->Clear();
        // State left by one case, such as gold or a held item, would change the next, so
        // everything is cleared first. Setup has to come after the clearing or its values would be
        // lost.
        GameSystem->Clear();
        GamePartyInfo->Clear();
        GameParty->Clear();
        c.Setup(*this);
        // V[100] records the side taken, 1 for the branch and 2 for the else part. V[101] shows
        // that the script leaves the block and goes on whichever side ran.
        RunField({{kIf, 0, c.Params, c.Text},
                  SetVar(100, 1, 1),
                  {kElse, 0, {}, {}},
                  SetVar(100, 2, 1),
                  {kBlockEnd, 0, {}, {}},
                  SetVar(101, 1)});
        FieldScripter->Update();
        EXPECT_EQ(V(100), c.Holds ? 1 : 2);
        EXPECT_EQ(V(101), 1);
    }
}

TEST_F(ScripterTest, BranchByDecisionAndMissingLookups) {
    // Condition kind 8 asks how the frame was started. The flag belongs to the frame, so it is set
    // on the reference RunField returns before the first Update.
    TQorgScriptData& frame = RunField({{kIf, 0, {8}, {}}, SetVar(1, 1, 1), {kBlockEnd, 0, {}, {}}});
    frame.StartedByDecision = true;
    FieldScripter->Update();
    EXPECT_EQ(V(1), 1);
    // A missing actor raises whatever is asked of it; so does event 10005
    // in a frame of no map event.
    for (const std::vector<int32_t>& params :
         {std::vector<int32_t>{5, 9, 0}, std::vector<int32_t>{6, crThisEvent, 0}}) {
        FieldScripter->Clear();
        RunField({{kIf, 0, params, {}}, {kBlockEnd, 0, {}, {}}});
        EXPECT_THROW(FieldScripter->Update(), Exception);
    }
}

TEST_F(ScripterTest, LoopsAndBreaks) {
    // The conditions inside the loops read V[n] >= limit, as in {1, 1, 0, 3, 1} for V[1] >= 3. In
    // the nested case the outer body runs once (V[1] = 1), the inner loop counts V[2] up to 3 and
    // breaks, and the second break leaves the outer loop, which gives {1, 3, 0}. The label case
    // jumps into the body of a false condition, so the condition is never asked.
    const struct {
        const char* Name;
        std::vector<TScriptRow> Lines;
        std::vector<int32_t> Expected;  // V[1], V[2], V[3]
    } cases[] = {
        {"break leaves the loop",
         {{kLoop, 0, {}, {}},
          AddVar(1, 1, 1),
          {kIf, 1, {1, 1, 0, 3, 1}, {}},
          {kBreak, 2, {}, {}},
          {kBlockEnd, 1, {}, {}},
          {kLoopEnd, 0, {}, {}},
          SetVar(2, 7)},
         {3, 7, 0}},
        {"two loops of one indent",
         {{kLoop, 0, {}, {}},
          AddVar(1, 1, 1),
          {kIf, 1, {1, 1, 0, 2, 1}, {}},
          {kBreak, 2, {}, {}},
          {kBlockEnd, 1, {}, {}},
          {kLoopEnd, 0, {}, {}},
          {kLoop, 0, {}, {}},
          AddVar(2, 1, 1),
          {kBreak, 1, {}, {}},
          {kLoopEnd, 0, {}, {}}},
         {2, 1, 0}},
        {"inner loop end returns to the inner start",
         {{kLoop, 0, {}, {}},
          AddVar(1, 1, 1),
          {kLoop, 1, {}, {}},
          AddVar(2, 1, 2),
          {kIf, 2, {1, 2, 0, 3, 1}, {}},
          {kBreak, 3, {}, {}},
          {kBlockEnd, 2, {}, {}},
          {kLoopEnd, 1, {}, {}},
          {kBreak, 1, {}, {}},
          {kLoopEnd, 0, {}, {}}},
         {1, 3, 0}},
        // Lands after the first loop end, the inner one: 2500 turns a pass.
        {"break before an inner loop",
         {{kLoop, 0, {}, {}},
          AddVar(1, 1, 1),
          {kBreak, 1, {}, {}},
          {kLoop, 1, {}, {}},
          AddVar(3, 1, 2),
          {kLoopEnd, 1, {}, {}},
          AddVar(2, 1, 1),
          {kLoopEnd, 0, {}, {}}},
         {2500, 2500, 0}},
        {"break without a loop end ends the frame",
         {{kBreak, 0, {}, {}}, SetVar(1, 1, 1)},
         {0, 0, 0}},
        {"loop end without a start goes on", {{kLoopEnd, 0, {}, {}}, SetVar(1, 1)}, {1, 0, 0}},
        {"first label anywhere",
         {{kJump, 0, {5}, {}},
          {kIf, 0, {0, 99, 0}, {}},
          {kLabel, 1, {5}, {}},
          SetVar(1, 1, 1),
          {kBlockEnd, 0, {}, {}},
          {kLabel, 0, {5}, {}},
          SetVar(2, 1)},
         {1, 1, 0}},
        {"missing label goes on", {{kJump, 0, {7}, {}}, SetVar(3, 1)}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FieldScripter->Clear();
        GameSystem->Clear();
        TQorEventScriptList script;
        for (const TScriptRow& l : c.Lines) AddLine(script, l.Code, l.Indent, l.Text, l.Params);
        // AddLine adds just the row it is given, so the end row has to be appended by hand.
        AddLine(script, kEnd, 0);
        FieldScripter->PushScript(script);
        FieldScripter->Update();
        EXPECT_EQ((std::vector<int32_t>{V(1), V(2), V(3)}), c.Expected);
    }
}

TEST_F(ScripterTest, DamagedScriptsRaiseNamedErrors) {
    // No end line.
    TQorEventScriptList open;
    // Built with AddLine because a script without an end row is wanted here.
    AddLine(open, kVariables, 0, {}, {0, 1, 0, 0, 0, 1});
    FieldScripter->PushScript(open);
    EXPECT_THROW(FieldScripter->Update(), EListError);
    // The variable row ran before the error: a missing end is noticed when the interpreter moves
    // past the last row, not when the script is pushed.
    EXPECT_EQ(V(1), 1);
    // A false branch whose block is never closed.
    FieldScripter->Clear();
    RunField({{kIf, 1, {0, 1, 0}, {}}, SetVar(2, 1, 2)});
    EXPECT_THROW(FieldScripter->Update(), EListError);
    // A line index from a save beyond the script.
    FieldScripter->Clear();
    // The script has two rows, the assignment and its end, so index 40 points far outside it.
    RunField({SetVar(2, 1)}).LineIndex = 40;
    EXPECT_THROW(FieldScripter->Update(), EListError);
    // Indents no result byte can have: refused without growing the table.
    for (int32_t indent : {-1, kMaxBranchIndent + 1, INT_MAX}) {
        SCOPED_TRACE(indent);
        FieldScripter->Clear();
        // The result table has one slot per indent. INT_MAX is among the values because a size
        // computed as indent + 1 would overflow there.
        TQorgScriptData& frame = RunField({{kIf, indent, {0, 1, 0}, {}}});
        EXPECT_THROW(FieldScripter->Update(), EScriptError);
        // Still empty, so the indent was checked before any slot was made for it.
        EXPECT_TRUE(frame.BranchResults->empty());
    }
    // The deepest indent still works.
    FieldScripter->Clear();
    // Switch 1 is off and the condition asks for off, so the body runs. Its row lies one indent
    // deeper than the limit, which is allowed because the limit applies to rows that store a
    // branch result.
    RunField({{kIf, kMaxBranchIndent, {0, 1, 1}, {}},
              SetVar(3, 1, kMaxBranchIndent + 1),
              {kBlockEnd, kMaxBranchIndent, {}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(V(3), 1);
    // Stepping without a frame fails the fixed consistency check.
    FieldScripter->Clear();
    // EXPECT_THROW would discard the exception, and the message text is checked here too.
    try {
        FieldScripter->Step();
        // Reached if Step returns instead of raising, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE();
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("QGD_Scripter"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("2677"), std::string::npos);
    }
}

TEST_F(ScripterTest, CallEventFindsTheScriptBeforePushing) {
    AddCommonEvent(1, 5, {AddVar(1, 1)});
    AddEvent(1, 1, 5, 5, {AddVar(2, 1)});
    Enter(1);
    // V[10] and V[11] hold the event and page numbers for the third call, which takes both from
    // variables.
    SetV(10, 1);
    SetV(11, 1);
    RunField({{kCall, 0, {0, 1}, {}},
              {kCall, 0, {1, 1, 1}, {}},
              {kCall, 0, {2, 10, 11}, {}},
              AddVar(3, 1)});
    FieldScripter->Update();
    // The map event is called twice, once by number and once through V[10] and V[11], hence V[2] =
    // 2. V[3] = 1 shows that the calling frame resumes after its calls have ended.
    EXPECT_EQ((std::vector<int32_t>{V(1), V(2), V(3)}), (std::vector<int32_t>{1, 2, 1}));
    // Missing common event, map event, page; 10005 without a map event.
    for (const std::vector<int32_t>& params :
         {std::vector<int32_t>{0, 7}, std::vector<int32_t>{1, 9, 1}, std::vector<int32_t>{1, 1, 3},
          std::vector<int32_t>{1, crThisEvent, 1}}) {
        FieldScripter->Clear();
        RunField({{kCall, 0, params, {}}});
        EXPECT_THROW(FieldScripter->Update(), Exception);
        // Only the caller is left on the stack: the lookup failed before a frame was pushed for
        // the called script.
        EXPECT_EQ(FieldScripter->Depth(), 1);
    }
}

TEST_F(ScripterTest, CallChainEndsAtItsDepthLimit) {
    // The common event calls itself, so the chain can stop at nothing but the limit.
    AddCommonEvent(1, 5, {{kCall, 0, {0, 1}, {}}});
    FieldScripter->PushScript(DbCommonEvents->ItemById(1)->Lines);
    EXPECT_THROW(FieldScripter->Update(), EScriptError);
    // The frame pushed by hand is the first, and kMaxCallDepth calls stack above it before the
    // next one is refused.
    EXPECT_EQ(FieldScripter->Depth(), kMaxCallDepth + 1);
}

// ---- Data commands

TEST_F(ScripterTest, VariableArithmeticIn64BitsThenClamped) {
    // Operations 0 to 5 are set, add, subtract, multiply, divide and remainder. Dividing by zero
    // leaves the value, while a remainder by zero gives 0. Division truncates toward zero, so -7 /
    // 2 is -3 with remainder -1. INT_MIN / -1 is 2147483648, which needs the wider type before the
    // clamp to 999999. The unknown operation 6 changes nothing, yet the clamp still applies.
    const struct {
        int32_t Op;
        int32_t Start;
        int32_t Operand;
        int32_t Expected;
    } cases[] = {
        {4, 5, 0, 5},
        {5, 5, 0, 0},
        {4, -7, 2, -3},
        {5, -7, 2, -1},
        {1, 999999, 1, 999999},
        {2, -999999, 5, -999999},
        {3, 1000, 1000, 999999},
        {3, INT_MAX, INT_MAX, 999999},
        {4, INT_MIN, -1, 999999},
        {6, 2000000, 3, 999999},
        {0, 0, -2000000, -999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Op << " " << c.Start << " " << c.Operand);
        FieldScripter->Clear();
        SetV(1, c.Start);
        RunField({Var(1, c.Op, c.Operand)});
        FieldScripter->Update();
        EXPECT_EQ(V(1), c.Expected);
    }
}

TEST_F(ScripterTest, VariableTargetsAndOperands) {
    // Range 5..7 adding V[5]: later targets see the earlier results.
    SetV(5, 1);
    // The operand is read again for each target. V[5] becomes 1+1 = 2, and V[6] and V[7] then add
    // that 2 to 0. An operand read once at the start would give 2, 1, 1.
    RunField({{kVariables, 0, {1, 5, 7, 1, 1, 5}, {}}});
    FieldScripter->Update();
    EXPECT_EQ((std::vector<int32_t>{V(5), V(6), V(7)}), (std::vector<int32_t>{2, 2, 2}));
    // Target V[p1], operand V[V[p5]], a range whose end is below its start.
    SetV(1, 9);
    SetV(2, 3);
    SetV(3, 42);
    // The first row goes through V[1] = 9 to reach target V[9], and through V[2] = 3 to reach
    // operand V[3] = 42. The second row covers 8..4, an empty range, so V[8] stays 0.
    RunField({{kVariables, 0, {2, 1, 0, 0, 2, 2}, {}}, {kVariables, 0, {1, 8, 4, 0, 0, 1}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(V(9), 42);
    EXPECT_EQ(V(8), 0);
    // Party values and the item count.
    DbItems->GetOrCreateItem(3);
    GamePartyInfo->GainItem(3, 4);
    GamePartyInfo->GainGold(77);
    // Operand kind 7 with 0 reads the gold, and kind 4 reads how many of item 3 the party holds.
    RunField(
        {{kVariables, 0, {0, 20, 0, 0, 7, 0}, {}}, {kVariables, 0, {0, 21, 0, 0, 4, 3, 0}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(V(20), 77);
    EXPECT_EQ(V(21), 4);
}

TEST_F(ScripterTest, RandomOperandDrawsOncePerTarget) {
    RandSeed = 12345;
    // Operand kind 3 is random between the last two parameters. With both bounds at 3 there is
    // nothing to choose, so the seed must not move.
    RunField({{kVariables, 0, {1, 1, 3, 0, 3, 3, 3}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(RandSeed, 12345u);
    EXPECT_EQ((std::vector<int32_t>{V(1), V(2), V(3)}), (std::vector<int32_t>{3, 3, 3}));
    // The bounds are given high first, 10 and then -5, and still have to produce values from -5 to
    // 10. Three targets cost three draws, so the targets do not share one random value.
    RunField({{kVariables, 0, {1, 1, 3, 0, 3, 10, -5}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(RandSeed, SeedAfter(12345, 3));
    for (int32_t n = 1; n <= 3; ++n) {
        EXPECT_GE(V(n), -5);
        EXPECT_LE(V(n), 10);
    }
    // The widest span wraps to 0 and still draws once, with no overflow.
    RunField({{kVariables, 0, {0, 4, 0, 0, 3, INT_MIN, INT_MAX}, {}}});
    FieldScripter->Update();
    // Four draws since 12345: three from the range above and one from this row.
    EXPECT_EQ(RandSeed, SeedAfter(12345, 4));
}

TEST_F(ScripterTest, RangesEndAtTheTableLimit) {
    RandSeed = 1;
    // Each target of the first row draws once, so the seed counts the targets visited. The
    // expected kMaxVariableCount draws show that numbers below 1 and above the limit are left out
    // instead of being looped over.
    RunField({{kVariables, 0, {1, -5, INT_MAX, 0, 3, 0, 1}, {}},
              {kSwitches, 0, {1, INT_MIN, INT_MAX, 0}, {}}});
    FieldScripter->Update();
    // Both rows finished within one pass: a range costs one step of the pass limit, however many
    // targets it covers.
    EXPECT_FALSE(FieldScripter->IsRunning());
    EXPECT_EQ(GameSystem->VariableCount, TQorgSystem::kMaxVariableCount);
    EXPECT_EQ(RandSeed, SeedAfter(1, TQorgSystem::kMaxVariableCount));
    EXPECT_EQ(GameSystem->GetSwitch(TQorgSystem::kMaxSwitchCount), 1);
}

TEST_F(ScripterTest, SwitchOperations) {
    GameSystem->SetSwitch(2, 2);
    GameSystem->SetSwitch(3, 1);
    // The last parameter is the operation: 0 sets ON, 1 sets OFF, 2 toggles and 3 does nothing.
    // Switch 50 starts out as OFF, so toggling turns it ON. The range row toggles 2 and 3, where
    // the byte 2 becomes 0 just as ON does.
    RunField({{kSwitches, 0, {0, 50, 0, 2}, {}},
              {kSwitches, 0, {1, 2, 3, 2}, {}},
              {kSwitches, 0, {0, 4, 0, 1}, {}},
              {kSwitches, 0, {0, 5, 0, 3}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(GameSystem->GetSwitch(50), 1);  // beyond the table: ON
    EXPECT_EQ(GameSystem->GetSwitch(2), 0);   // neither ON nor OFF: OFF
    EXPECT_EQ(GameSystem->GetSwitch(3), 0);
    EXPECT_EQ(GameSystem->GetSwitch(5), 0);
}

TEST_F(ScripterTest, ActorCommandTargets) {
    for (int32_t id = 1; id <= 3; ++id) {
        Actor(id).MaxHPPlus = 500;
        Actor(id).HP = 50;
    }
    Party({});
    // An empty party: nothing, even for one named actor.
    RunField({{kHP, 0, {1, 1, 1, 0, 5}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(Actor(1).HP, 50);
    Party({1, 2, 3});
    SetV(4, 1);
    // From 50 HP the first row takes 5 from all three actors and the second takes 5 more from
    // actor 2. The third targets actor V[4] = 1 and takes 1 for each of the three members. That
    // gives 50-5-3 = 42, 50-5-5 = 40 and 50-5 = 45.
    RunField({{kHP, 0, {0, 0, 1, 0, 5}, {}},     // every member
              {kHP, 0, {1, 2, 1, 0, 5}, {}},     // actor 2
              {kHP, 0, {-1, 4, 1, 0, 1}, {}}});  // actor V[4], once per member
    FieldScripter->Update();
    EXPECT_EQ((std::vector<int32_t>{Actor(1).HP, Actor(2).HP, Actor(3).HP}),
              (std::vector<int32_t>{42, 40, 45}));
}

TEST_F(ScripterTest, SimulatedAttack) {
    Party({1});
    Actor(1).MaxHPPlus = 500;
    Actor(1).HP = 150;
    RandSeed = 99;
    // A power of 100 with all other factors at 0 does exactly 100 damage, so 150 HP become 50. The
    // last two parameters ask for the damage to be stored in V[9].
    RunField({{kAttack, 0, {1, 1, 100, 0, 0, 0, 1, 9}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(Actor(1).HP, 50);
    EXPECT_EQ(V(9), 100);
    EXPECT_EQ(RandSeed, 99u);  // no variance, no draw
    // A row cut short after the power still attacks. 100 damage against the remaining 50 HP stops
    // at 0 instead of going negative.
    RunField({{kAttack, 0, {1, 1, 100}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(Actor(1).HP, 0);
    // Variance draws once per target; huge factors wrap instead of overflowing.
    Actor(1).HP = 100;
    RunField({{kAttack, 0, {1, 1, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {}}});
    FieldScripter->Update();
    // One draw in total since the seed was 99, which also confirms that the shorter row above drew
    // nothing.
    EXPECT_EQ(RandSeed, SeedAfter(99, 1));
}

TEST_F(ScripterTest, UnequipAllSlots) {
    Party({1});
    for (uint8_t type = 1; type <= 5; ++type) {
        // Item ids equal their types, so slot 0 holds item 1 of type 1 and slot 4 holds item 5 of
        // type 5.
        DbItems->GetOrCreateItem(type)->ItemType = type;
        Actor(1).SetEquipmentDirect(type - 1, type);
    }
    // The final 5 is one past the last slot index and stands for all slots at once.
    RunField({{kEquipment, 0, {1, 1, 1, 5}, {}}});
    FieldScripter->Update();
    for (int32_t slot = 0; slot < 5; ++slot) EXPECT_EQ(Actor(1).GetEquipment(slot), 0);
    // An item taken off is not lost but goes back into the party's stock.
    EXPECT_EQ(GamePartyInfo->GetItemCount(1), 1);
}

TEST_F(ScripterTest, KeyInputWithoutWaiting) {
    const struct {
        TInputButtons Held;
        int32_t Direction;
        int32_t Expected;
    } cases[] = {
        {InputBit(ibDecision), 0, kcDecision},
        {static_cast<TInputButtons>(InputBit(ibDecision) | InputBit(ibCancel)), 8, kcCancel},
        {0, 8, kcUp},
        {0, 6, kcRight},
        {0, 0, kcNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        Input->Held = c.Held;
        Input->Direction = c.Direction;
        // The 0 after the variable number turns waiting off, so the command reads the held keys,
        // stores a code at once and lets the script go on. With no key down it stores kcNone
        // rather than leaving the old value.
        RunField({{kKeyInput, 0, {7, 0, 1, 1, 1}, {}}});
        FieldScripter->Update();
        EXPECT_EQ(V(7), c.Expected);
    }
}

TEST_F(ScripterTest, KeyWaitEndsOnANewPressOnly) {
    // The 1 after the variable number turns waiting on, and of the three key groups only the
    // decision key is enabled.
    RunField({{kKeyInput, 0, {2, 1, 0, 1, 0}, {}}, SetVar(1, 1)});
    FieldScripter->Update();
    EXPECT_TRUE(FieldScripter->WaitKey);
    Input->Pressed = InputBit(ibDecision);
    // The pass that sees the press stores the key code and also runs the following row, so no
    // frame is lost between the two.
    FieldScripter->Update();
    EXPECT_EQ(V(2), kcDecision);
    EXPECT_EQ(V(1), 1);
    // Variable 0 takes nothing: the wait never ends.
    FieldScripter->Clear();
    // The first half left V[1] at 1, which would hide whether the second script got past its wait.
    SetV(1, 0);
    RunField({{kKeyInput, 0, {0, 1, 0, 1, 0}, {}}, SetVar(1, 1)});
    FieldScripter->Update();
    for (int i = 0; i < 3; ++i) {
        Input->Pressed = InputBit(ibDecision);
        FieldScripter->Update();
    }
    EXPECT_EQ(V(1), 0);
    EXPECT_TRUE(FieldScripter->WaitKey);
}

// ---- Battle pages

TEST_F(ScripterTest, BattlePagesRunOncePerTurn) {
    TQorMonGroupItem* troop = DbTroops->GetOrCreateItem(1);
    troop->Pages.Clear();
    // Adds a page whose script counts its own runs in the given variable. Every page names switch
    // 1, but the switch matters only where flags contain bfSwitchA, so page 1 ends up with no
    // condition at all.
    const auto page = [&](int32_t id, uint8_t flags, int32_t variable) {
        TQorBattleEventPageItem* p = troop->Pages.GetOrCreateItem(id);
        p->Trigger.Flags = flags;
        p->Trigger.SwitchA = 1;
        TQorEventScriptList script;
        Fill(script, {AddVar(variable, 1)});
        SetScript(*p, script);
    };
    page(1, 0, 1);            // no condition: never
    page(3, bfSwitchA, 2);    // a gap before it
    page(150, bfSwitchA, 3);  // beyond the flags: never
    GameSystem->SetSwitch(1, 1);
    for (int turn = 0; turn < 2; ++turn) {
        // Clears the marks of the pages already run, which is what begins a new turn here.
        BattleScripter->ResetPageFlags();
        // Three chances per turn, yet page 3 runs on the first one alone because it is then marked
        // as done. Two turns make V[2] = 2.
        for (int i = 0; i < 3; ++i) {
            BattleScripter->StartNextPage(1);
            BattleScripter->Update();
        }
    }
    EXPECT_EQ((std::vector<int32_t>{V(1), V(2), V(3)}), (std::vector<int32_t>{0, 2, 0}));
    EXPECT_TRUE(BattleScripter->IsPageDone(3));
    // There is no troop 9, and asking for its pages raises instead of quietly starting nothing.
    EXPECT_THROW(BattleScripter->StartNextPage(9), Exception);
}

TEST_F(ScripterTest, BattleBranchOnEnemyWithoutTroopRaises) {
    // Kind 3 asks about an enemy, and there is no current troop in which to look one up.
    RunField({{kBattleIf, 0, {3, 0}, {}}, {kBlockEnd, 0, {}, {}}});
    EXPECT_THROW(FieldScripter->Update(), Exception);
}

// ---- Saved state

std::vector<uint8_t> Bytes(TCatalogBaseItem& item) {
    TMemoryStream s;
    item.SaveToStream(s);
    return s.Bytes();
}

void Load(TCatalogBaseItem& item, const std::vector<uint8_t>& bytes) {
    TBytesStream s(bytes.data(), bytes.size());
    item.LoadFromStream(s);
}

// A record holding an interpreter and a marker after it.
class TWrapped : public TCatalogBaseItem {
  public:
    void DescribeField(int32_t id, TCatalogVarData& v, bool) override {
        if (id == 1) v.SetRecord(&Scripter);
        if (id == 2) v.SetInteger(&Marker, 0);
    }
    TQorgScripter Scripter;
    int32_t Marker = 0;
};

// Gives the party and the current map the same save counter, the state in which a saved
// interpreter is accepted on loading. A test that wants the record refused changes one of the two
// afterwards.
class ScripterSaveTest : public ScripterTest {
  protected:
    ScripterSaveTest() {
        GameParty->MapSaveCount = 7;
        CurrentMap->SaveCounter = 7;
    }

    // Three frames, branch bytes, every wait and key field set.
    void Fill3(TQorgBaseScripter& s) {
        for (int i = 0; i < 3; ++i) {
            // The list dies at the end of each turn while its frame lives on and is saved later,
            // so the test relies on PushScript not holding on to it.
            TQorEventScriptList script;
            Fill(script, {SetVar(i + 1, i, i), {kIf, 2, {0, 1, 0}, "text"}});
            TQorgScriptData& f = s.PushScript(script);
            f.LineIndex = i;
            f.EventId = i == 0 ? 0 : 3;
            f.StartedByDecision = i == 1;
            // Writing slot i+1 makes the table i+2 slots long: the top frame with i = 2 has four
            // slots and holds 3 in the last one.
            f.SetBranchResult(i + 1, static_cast<uint8_t>(i + 1));
        }
        s.WaitMessage = s.EndOnEscape = s.WaitAllMoves = s.WaitKey = true;
        s.KeyDirections = s.KeyDecision = s.KeyCancel = true;
        // Too large for one byte on purpose: 300 is 256 + 44, so 44 is what comes back from a
        // save.
        s.KeyVariable = 300;
        s.WaitFrames = 17;
    }
};

TEST_F(ScripterSaveTest, RecordRoundTripsByteForByte) {
    Fill3(*FieldScripter);
    const std::vector<uint8_t> first = Bytes(*FieldScripter);
    TQorgScripter copy;
    Load(copy, first);
    // Comparing the bytes of the copy covers all saved fields at once; the checks below then
    // confirm that the content is right and not merely stable.
    EXPECT_EQ(Bytes(copy), first);
    ASSERT_EQ(copy.Depth(), 3);
    EXPECT_EQ(copy.KeyVariable, 44);  // only the low byte is kept
    EXPECT_EQ(copy.WaitFrames, 17);
    EXPECT_TRUE(copy.WaitKey && copy.KeyCancel && copy.EndOnEscape);
    const TQorgScriptData& top = *copy.Frames.GetItem(2);
    EXPECT_EQ(top.LineIndex, 2);
    EXPECT_EQ(top.EventId, 3);
    EXPECT_EQ(top.BranchCount, 4);
    EXPECT_EQ((*top.BranchResults)[3], 3);
    // The two rows from Fill3 plus the end row that Fill appends.
    EXPECT_EQ(top.Script().Count(), 3);
    EXPECT_EQ(top.Script().Lines(1)->Text, "text");
    EXPECT_TRUE(copy.Frames.GetItem(1)->StartedByDecision);
}

TEST_F(ScripterSaveTest, KeyVariableIsOneRawByte) {
    TQorgScripter a, b;
    a.KeyVariable = 256;  // low byte 0: left out
    // Equal to the record of an untouched interpreter, so the test for the default value looks at
    // the low byte and not at the full 256.
    EXPECT_EQ(Bytes(a), Bytes(b));
    a.KeyVariable = 200;
    TQorgScripter c;
    Load(c, Bytes(a));
    EXPECT_EQ(c.KeyVariable, 200);  // a byte, not the boolean 1
}

TEST_F(ScripterSaveTest, OtherMapFileSkipsTheRecordWhole) {
    TWrapped w;
    Fill3(w.Scripter);
    w.Marker = 5;
    const std::vector<uint8_t> bytes = Bytes(w);
    // The record was written while the counters matched at 7. Changing the map's counter now makes
    // it look like a record from another map file.
    CurrentMap->SaveCounter = 8;
    TWrapped back;
    // The receiving interpreter starts out full, so the checks below show that a refused record
    // also clears old state instead of leaving it in place.
    Fill3(back.Scripter);
    Load(back, bytes);
    EXPECT_FALSE(back.Scripter.IsRunning());
    EXPECT_FALSE(back.Scripter.WaitKey);
    EXPECT_EQ(back.Scripter.KeyVariable, 0);
    EXPECT_EQ(back.Marker, 5);
}

TEST_F(ScripterSaveTest, DamagedCountsAndIdsAreMended) {
    Fill3(*FieldScripter);
    // Ids with gaps, counts beyond their blocks.
    FieldScripter->Frames.Items(0)->SetId(2);
    FieldScripter->Frames.Items(1)->SetId(5);
    FieldScripter->Frames.Items(2)->SetId(9);
    TQorgScriptData& top = *FieldScripter->Frames.Items(2);
    // The frame really has four result bytes, so a reader trusting the count would run 46 past the
    // block.
    top.BranchCount = 50;
    // Packing brings ScriptSize up to date, so the right value can be remembered before it is
    // overwritten with 1000.
    top.PackScript();
    const int32_t scriptSize = top.ScriptSize;
    top.ScriptSize = 1000;
    TQorgScripter copy;
    Load(copy, Bytes(*FieldScripter));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(copy.Frames.GetItem(i)->Id, i + 1);
    EXPECT_EQ(copy.Frames.GetItem(2)->BranchCount, 4);
    EXPECT_EQ(copy.Frames.GetItem(2)->ScriptSize, scriptSize);
    EXPECT_EQ(copy.Frames.GetItem(2)->Script().Count(), 3);
    // Renumbered frames pop and push by position again.
    copy.WaitKey = false;
    copy.Frames.Pop();
    EXPECT_EQ(copy.Depth(), 2);
    // Two frames are left after the pop, so the new one must get id 3. With the old ids kept, the
    // next number would not match its position.
    EXPECT_EQ(copy.PushScript(copy.Frames.GetItem(0)->Script()).Id, 3);
    // Written once more, the mended record is stable.
    const std::vector<uint8_t> again = Bytes(copy);
    TQorgScripter third;
    Load(third, again);
    EXPECT_EQ(Bytes(third), again);
    // Position 5 lies beyond the three frames and has to raise rather than return a null frame.
    EXPECT_THROW(copy.Frames.GetItem(5), EScriptError);
}

// ---- Faults mended

TEST_F(ScripterTest, ResultTargetGoesNowhereOnceItsFrameEnds) {
    RunField({SetVar(1, 1)});
    TQorgScriptData& inner = RunField({SetVar(2, 1)});
    // The target stands for a frame and a slot, not for a memory address, so it stays valid while
    // the frame's result table grows and may be moved.
    TQorResultTarget target = inner.ResultTargetOf(2);
    target.Write(7);
    EXPECT_EQ((*inner.BranchResults)[2], 7);
    inner.EnsureBranchSlots(kMaxBranchIndent + 1);  // the table moves
    target.Write(9);
    EXPECT_EQ((*inner.BranchResults)[2], 9);
    FieldScripter->EndFrame();
    // Once its frame is gone the target reports itself as unset. The write that follows is dropped
    // and Read returns the default passed to it, here 0.
    EXPECT_FALSE(target.IsSet());
    target.Write(1);
    EXPECT_EQ(target.Read(0), 0);
}

TEST_F(ScripterTest, EscapeGateWithoutALiveTargetIsNoEscape) {
    TQorBattleScene battle;
    BattleScene = &battle;
    RunField({SetVar(1, 1)});
    TQorgScriptData& called = RunField({SetVar(3, 1)});
    // The battle result is meant for the called frame. Ending that frame leaves the scene with a
    // target that points nowhere, although an escape was written to it.
    battle.ResultTarget = called.ResultTargetOf(0);
    battle.ResultTarget.Write(1);
    FieldScripter->EndFrame();
    FieldScripter->EndOnEscape = true;
    FieldScripter->Update();
    // The remaining frame ran on: a result that can no longer be read must not count as an escape
    // and end the caller.
    EXPECT_EQ(V(1), 1);
    // A live target that holds "escaped" ends the frame.
    TQorgScriptData& bottom = RunField({SetVar(2, 1)});
    battle.ResultTarget = bottom.ResultTargetOf(0);
    battle.ResultTarget.Write(1);
    FieldScripter->EndOnEscape = true;
    // Step returns false because the gate ends the frame before its row is run, so V[2] stays 0.
    EXPECT_FALSE(FieldScripter->Step());
    EXPECT_FALSE(FieldScripter->IsRunning());
    EXPECT_EQ(V(2), 0);
    // The scene is a local object, so the global pointer must not outlive this test.
    BattleScene = nullptr;
}

TEST_F(ScripterTest, MapChangeClearsEventIdsOfSurvivingInterpreters) {
    AddEvent(1, 1, 5, 5, {});
    Map(2);
    Enter(1);
    // Event 1 belongs to map 1. Once the party is on map 2 the number would refer to nothing, or
    // to a different event, so a frame that survives the move has to lose it.
    RunField({SetVar(1, 1)}).EventId = 1;
    TQorgRegularScripter common;
    TQorEventScriptList script;
    Fill(script, {AddVar(2, 1)});
    common.Start(0, script);
    common.PushScript(script).EventId = 1;
    GameParty->SetPosition(2, 1, 1);
    FieldScripter->Update();
    common.Update();
    EXPECT_EQ(V(1), 1);
    EXPECT_EQ(V(2), 1);
    EXPECT_FALSE(FieldScripter->IsRunning());
    // The upper frame, the one with the event id, has run and ended; the script below it survives
    // the map change.
    EXPECT_EQ(common.Depth(), 1);
}

}  // namespace

// ---- Messages

class ScripterMessageTest : public ScripterTest {
  public:
    std::vector<AnsiString> WindowLines() const { return Window.Lines; }
};

TEST_F(ScripterMessageTest, QueuedLinesArePagedIntoTheWindow) {
    const struct {
        // Queue holds the waiting lines, and Pages what the window should show after each Update.
        // A page takes at most four lines, an empty line closes it early, and an empty line at the
        // front is dropped without producing a blank page.
        std::vector<AnsiString> Queue;
        std::vector<std::vector<AnsiString>> Pages;
    } cases[] = {
        {{"a", "b", "", "d"}, {{"a", "b"}, {"d"}}},
        {{"1", "2", "3", "4", "5"}, {{"1", "2", "3", "4"}, {"5"}}},
        {{"", "x"}, {{"x"}}},
    };
    for (const auto& c : cases) {
        Pool.Clear();
        for (const AnsiString& l : c.Queue) Pool.Add(l);
        for (const auto& page : c.Pages) {
            FieldScripter->Update();
            EXPECT_EQ(WindowLines(), page);
            EXPECT_TRUE(FieldScripter->WaitMessage);
            EXPECT_TRUE(Window.IsShown());
            // Stands in for the player closing the window. Both the shown window and the wait flag
            // have to go, or the next Update would not bring up the next page.
            Window.Hide();
            FieldScripter->WaitMessage = false;
        }
        EXPECT_EQ(Pool.Count(), 0);
    }
}

TEST_F(ScripterMessageTest, ChoicesJoinTheMessageWhenTheyFit) {
    // Builds a message followed by one choice block. The block has a "yes" case, a case for value
    // 4 that handles cancel, and a closing row, and the two cases set V[1] to 1 and 2.
    const auto script = [](std::initializer_list<TScriptRow> message) {
        std::vector<TScriptRow> lines(message);
        for (const TScriptRow& l : std::initializer_list<TScriptRow>{{10140, 0, {5}, {}},
                                                                     {20140, 0, {0}, "yes"},
                                                                     SetVar(1, 1, 1),
                                                                     {20140, 0, {4}, {}},
                                                                     SetVar(1, 2, 1),
                                                                     {20141, 0, {}, {}}})
            lines.push_back(l);
        return lines;
    };
    const struct {
        std::vector<TScriptRow> Lines;
        size_t LinesShown;
        bool Joined;
    } cases[] = {
        {script({{10110, 0, {}, "l1"}, {20110, 0, {}, "l2"}, {20110, 0, {}, "l3"}}), 3, false},
        {script({{10110, 0, {}, "l1"}, {20110, 0, {}, "l2"}}), 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LinesShown);
        FieldScripter->Clear();
        Window.Hide();
        TQorEventScriptList s;
        for (const TScriptRow& l : c.Lines) AddLine(s, l.Code, l.Indent, l.Text, l.Params);
        AddLine(s, kEnd, 0);
        TQorgScriptData& frame = FieldScripter->PushScript(s);
        FieldScripter->Update();
        EXPECT_EQ(Window.Lines.size(), c.LinesShown);
        EXPECT_EQ(Window.ResultTarget.IsSet(), c.Joined);
        EXPECT_EQ(frame.Script().Lines(frame.LineIndex)->Code, c.Joined ? 20140 : 10140);
    }
    // The cancel case runs on the value the window writes for cancel.
    Window.ResultTarget.Write(4);
    EXPECT_EQ(Window.CancelChoice, 5);
    Window.Hide();
    FieldScripter->Update();
    EXPECT_EQ(V(1), 2);
}

TEST_F(ScripterMessageTest, WindowGates) {
    // The first row has the message gate and the second the stricter window gate, so a window that
    // is closing but still shown separates the two.
    TQorgScriptData& frame = RunField({{10120, 0, {0, 0, 0, 0}, {}}, {10810, 0, {}, {}}});
    Window.Prepare();
    ASSERT_TRUE(Window.IsShown());
    EXPECT_FALSE(FieldScripter->Step());  // a message waits for the window
    Window.ClosingStep = 1;
    Window.WasShown = true;
    EXPECT_TRUE(FieldScripter->Step());  // the close began this frame
    // The first row has really run, rather than Step merely returning true.
    EXPECT_EQ(GameSystem->MessagePosition, 0);
    EXPECT_FALSE(FieldScripter->Step());  // a scene command waits until it is hidden
    EXPECT_EQ(frame.LineIndex, 1);
}

TEST_F(ScripterMessageTest, InnGatePaysOnlyForALiveStay) {
    GamePartyInfo->GainGold(100);
    // Puts the window into the state an inn leaves behind: a price of 30 and an answer for slot 0
    // of the given frame, where 0 means stay and 1 means leave.
    const auto offer = [&](TQorgScriptData& frame, uint8_t choice) {
        Window.InnCheck = true;
        Window.InnPrice = 30;
        Window.ResultTarget = frame.ResultTargetOf(0);
        Window.ResultTarget.Write(choice);
    };
    // Two rows, because the next two successful steps each use one up. The frame has to be alive
    // still when the reset case offers to it.
    TQorgScriptData& bottom = RunField({SetVar(1, 1), SetVar(2, 1)});
    offer(bottom, 1);  // leave
    EXPECT_TRUE(FieldScripter->Step());
    EXPECT_EQ(GamePartyInfo->Gold, 100);
    EXPECT_FALSE(Window.InnCheck);
    // The offering frame ended meanwhile (F10): no stay, nothing paid.
    TQorgScriptData& top = RunField({SetVar(3, 1)});
    offer(top, 0);
    FieldScripter->EndFrame();
    EXPECT_TRUE(FieldScripter->Step());
    EXPECT_EQ(GamePartyInfo->Gold, 100);
    EXPECT_FALSE(Window.InnCheck);
    // A game reset (F12) clears the interpreter; hiding the window keeps the
    // offer, which then finds no frame to pay for.
    offer(bottom, 0);
    FieldScripter->Clear();
    Window.Hide();
    // A new frame is running by now, but the offer was tied to a frame that was cleared, so it
    // must not be charged to this one.
    TQorgScriptData& fresh = RunField({SetVar(4, 1)});
    EXPECT_TRUE(FieldScripter->Step());
    EXPECT_EQ(GamePartyInfo->Gold, 100);
    EXPECT_EQ(V(4), 1);
    // A stay pays once the window is gone, and not before.
    Window.Prepare();
    offer(fresh, 0);
    // The window is still shown, so the step is held back and the gold stays untouched until it
    // has been hidden.
    EXPECT_FALSE(FieldScripter->Step());
    Window.Hide();
    EXPECT_TRUE(FieldScripter->Step());
    // 100 - 30: the price is taken once, after three offers that cost nothing.
    EXPECT_EQ(GamePartyInfo->Gold, 70);
}

TEST_F(ScripterMessageTest, NumberInputAndFace) {
    // The face command refers to a picture by name, so a picture of that name is written into the
    // game folder first.
    Env.Game.Write("FaceSet/face.png", mainfix::PngBytes(mainfix::Picture(
                                           192, 192, [](int32_t, int32_t) { return 1; })));
    // The number input asks for 4 digits to be stored in V[12]. It joins the open message, so one
    // Update handles all three rows and the window shows the single text line together with the
    // input.
    RunField({{10130, 0, {3, 1, 1}, "face"}, {10110, 0, {}, "how many?"}, {10150, 0, {4, 12}, {}}});
    FieldScripter->Update();
    EXPECT_EQ(GameSystem->FaceName, "face");
    EXPECT_EQ(GameSystem->FaceIndex, 3);
    EXPECT_TRUE(GameSystem->FaceMirrored);
    EXPECT_EQ(Window.NumberDigits, 4);
    EXPECT_EQ(Window.NumberVariable, 12);
    EXPECT_EQ(Window.Lines.size(), 1u);
    EXPECT_TRUE(FieldScripter->WaitMessage);
}
