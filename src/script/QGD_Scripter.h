// The event interpreter: runs the scripts of map events, common events and
// battle events. A script runs in a frame (its lines, the index of the next
// line, the map event it belongs to and one result byte per indent level);
// frames stack up when a script calls another. One Step runs at most one
// line after the gates that make a script wait (an escaped battle, an inn
// offer, forced moves, a key wait, the message window). Three runners
// decide how often an interpreter steps each frame: the field interpreter
// (FieldScripter) for started map events and auto-start common events, the
// parallel interpreter every map event and common event owns, and the
// battle interpreter (BattleScripter) for the troop's battle events. Each
// pass stops after kMaxStepsPerPass steps so that a script looping without
// a wait still lets the frame finish. Some commands run whole frames before
// they return (the game-over check, the battle's waits); those frames run
// the field (or battle) interpreter again, which steps the lines after the
// command, while a parallel interpreter asked for a pass by them while its
// own pass is still inside a command skips it.
//
// Command handlers live in tables, one registration function per group of
// commands; a code whose group is not registered yet does nothing and costs
// one step. Scripts come from game files and saves: a line index outside
// the script raises EListError, an indent outside 0..kMaxBranchIndent
// raises EScriptError, a call chain deeper than kMaxCallDepth raises
// EScriptError; nothing reads outside a script or allocates by a number a
// script gives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_Event.h"
#include "platform/Exceptions.h"
#include "script/ScriptResult.h"
#include "world/EventScripter.h"

class TQorgCharacter;
class TQorBattleEventTrigger;
class TQorgPlayerItem;

constexpr int32_t kMaxStepsPerPass = 10000;
// The deepest call chain: this many frames may lie below a call.
constexpr int32_t kMaxCallDepth = 1000;
// The highest indent that may keep a result byte.
constexpr int32_t kMaxBranchIndent = 9999;
// Battle-event pages 1..kBattlePageCount can run; others never start.
constexpr int32_t kBattlePageCount = 100;

// Character references of the commands; any other value is a map event id.
enum TQorCharacterRef : int32_t {
    crHero = 10001,
    crBoat = 10002,
    crShip = 10003,
    crAirship = 10004,
    crThisEvent = 10005,
};

enum TQorKeyCode : int32_t {
    kcNone = 0,
    kcDown = 1,
    kcLeft = 2,
    kcRight = 3,
    kcUp = 4,
    kcDecision = 5,
    kcCancel = 6,
};

// A script the interpreter refuses to run further: a call chain too deep, an
// indent beyond any script's, a frame that is not there.
class EScriptError : public Exception {
  public:
    using Exception::Exception;
};

// One frame of the call stack. Its Id is its position, 1 at the bottom.
class TQorgScriptData : public TCatalogItem {
  public:
    explicit TQorgScriptData(int32_t id);

    // Chunks 1, 2, 11, 12, 13, 21, 22.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Empty script, line 0, no event, no result bytes; targets handed out
    // before go nowhere from now on.
    void Clear() override;
    // The saved fields, counts cut to their blocks, then the script decoded
    // (a damaged one raises EReadError).
    void LoadFromStream(TStream& stream) override;
    // The script packed (the bytes it was read from, when it was read), then
    // the fields.
    void SaveToStream(TStream& stream) override;

    // A private copy of `script` as the frame's; line 0 runs next.
    void SetScript(const TQorEventScriptList& script);
    const TQorEventScriptList& Script() const { return *FScript; }
    // ScriptBlock and ScriptSize from the script.
    void PackScript();
    // The script from the first ScriptSize bytes of ScriptBlock.
    void UnpackScript();
    // The line at `index`; EListError outside the script.
    const TQorEventScriptLine& LineAt(int32_t index) const;

    // Grows the result table to at least n bytes (new bytes 0). n outside
    // 1..kMaxBranchIndent + 1 raises EScriptError and changes nothing.
    void EnsureBranchSlots(int32_t n);
    // The byte of indent level `indent`, grown first as EnsureBranchSlots.
    uint8_t GetBranchResult(int32_t indent);
    void SetBranchResult(int32_t indent, uint8_t value);
    // A handle on the byte of `indent` (grown first) for a decider outside
    // the interpreter; it stops reaching the byte when the frame goes.
    TQorResultTarget ResultTargetOf(int32_t indent);

    // The first line index after label `label`, -1 for none; the lookup
    // table is built once per script.
    int32_t FindLabel(int32_t label);

    // ---- Saved fields
    int32_t ScriptSize;
    std::vector<uint8_t> ScriptBlock;
    int32_t LineIndex;  // the next line to run
    int32_t EventId;    // the owning map event, 0 for none
    bool StartedByDecision;
    int32_t BranchCount;
    // One byte per indent; shared only with result targets, which hold it
    // weakly.
    std::shared_ptr<std::vector<uint8_t>> BranchResults;

  private:
    std::unique_ptr<TQorEventScriptList> FScript;
    // ScriptBlock holds the script's bytes (read from a save or packed).
    bool FPacked = false;
    // (label, first line after it) pairs in ascending label order.
    std::vector<std::pair<int32_t, int32_t>> FLabels;
    bool FLabelsBuilt = false;
};

// The frame stack: frame i (0-based) has Id i + 1.
class TQorgScriptDataList : public TCatalogOf<TQorgScriptData> {
  public:
    // The saved frames, renumbered 1..n by their order.
    void LoadFromStream(TStream& stream) override;
    // The frame at `position`; EScriptError when there is none.
    TQorgScriptData* GetItem(int32_t position) const;
    // A fresh frame on top.
    TQorgScriptData* Push();
    // Drops the top frame.
    void Pop();
};

class TQorgBaseScripter;
using TQorScriptHandler = void (*)(TQorgBaseScripter& scripter, TQorgScriptData& frame,
                                   const TQorEventScriptLine& line);
// The message-window gate of a command.
enum class TQorWindowGate : uint8_t {
    None,
    Message,  // waits until the window is free or just began to close
    Window,   // waits until the window is hidden
};

// The commands of one group: handler by code. Codes of groups not
// registered keep a null handler. Gives the handler it replaces (null for a
// code that is no command, which keeps none).
TQorScriptHandler RegisterScriptHandler(int32_t code, TQorScriptHandler handler);
// Flow control and conditions.
void RegisterFlowCommands();
// Messages, choices, number and key input, switches, variables, timer,
// gold, items, party and the actor changes.
void RegisterDataCommands();
// The gate of `code` (None for a code that is no command).
TQorWindowGate WindowGateOf(int32_t code);
// Whether `code` is one of the 109 commands, and whether a handler runs it.
bool IsScriptCommand(int32_t code);
bool IsScriptCommandHandled(int32_t code);
// The 109 command codes in ascending order.
const std::vector<int32_t>& ScriptCommandCodes();

class TQorgBaseScripter : public TQorgEventScripter {
  public:
    TQorgBaseScripter();
    ~TQorgBaseScripter() override;
    TQorgBaseScripter(const TQorgBaseScripter&) = delete;
    TQorgBaseScripter& operator=(const TQorgBaseScripter&) = delete;

    // Chunks 1, 4, 11, 13, 21..25, 31.
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // No frame and every wait and key setting 0.
    void Clear() override;
    // Clear; the record is read only while the hero's stored map save
    // counter equals the loaded map file's, else skipped whole.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    bool IsRunning() const override { return Frames.Count() > 0; }
    int32_t Depth() const { return Frames.Count(); }
    // Clear, then one frame with a copy of `script` owned by `eventId`.
    void Start(int32_t eventId, const TQorEventScriptList& script) override;
    // The top frame; EScriptError when there is none.
    TQorgScriptData& GetCurrentFrame() const;
    // A fresh frame on top running a copy of `script`; EventId 0.
    TQorgScriptData& PushScript(const TQorEventScriptList& script);

    // The character a reference names (TQorCharacterRef, else a map event
    // id); a missing map event raises its lookup error.
    TQorgCharacter* GetCharacter(int32_t ref, const TQorgScriptData& frame) const;
    // TQorKeyCode from the new presses (waiting) or the held keys.
    int32_t GetKeyCode(bool waiting) const;
    // Moves frame.LineIndex on to the first line of `line`'s indent;
    // EListError when the script ends first.
    static void SkipToSameIndent(TQorgScriptData& frame, const TQorEventScriptLine& line);
    // Runs `handler` once per target actor of an actor command, then the
    // field's game-over check.
    void ForEachTargetActor(const TQorEventScriptLine& line,
                            void (*handler)(TQorgBaseScripter&, const TQorEventScriptLine&,
                                            TQorgPlayerItem&));
    // Whether this interpreter runs parallel scripts (restarting ones).
    virtual bool IsParallel() const { return false; }

    // At most one command; false when stepping stops for now.
    bool Step();
    // Ends the top frame.
    virtual void EndFrame();

    // Every frame forgets its map event (the hero's map changed).
    void ClearEventIds();
    // A parallel interpreter inside its pass: a pass asked for meanwhile (by
    // the frames a command runs, such as the game-over check's) does nothing.
    // The field and battle interpreters take nested passes and never report
    // being inside one.
    bool IsInPass() const;

    // ---- Saved fields
    TQorgScriptDataList Frames;
    bool WaitMessage;
    bool EndOnEscape;
    bool WaitAllMoves;
    bool WaitKey;
    int32_t KeyVariable;  // saved as its low byte only
    bool KeyDirections;
    bool KeyDecision;
    bool KeyCancel;
    int32_t WaitFrames;

  protected:
    // Marks `scripter` as inside its pass for the guard's lifetime.
    class TPassGuard {
      public:
        explicit TPassGuard(const TQorgBaseScripter* scripter);
        ~TPassGuard();
        TPassGuard(const TPassGuard&) = delete;
        TPassGuard& operator=(const TPassGuard&) = delete;
    };

    // Frames name events of the map now loaded; after a map load they name
    // none (a teleport made for a parallel script, a moved vehicle).
    // True when the map changed since the frames were last checked.
    bool ForgetOldMapEvents();
    // The map load the frames' EventIds belong to.
    uint32_t FMapGeneration = 0;

  private:
    uint8_t FKeyVariableByte = 0;  // chunk 22 while reading and writing
};

// The field interpreter.
class TQorgScripter : public TQorgBaseScripter {
  public:
    // One pass of the field runner.
    void Update() override;
};

// The parallel interpreter of a map event or a common event.
class TQorgRegularScripter : public TQorgBaseScripter {
  public:
    // The bottom frame starts over instead of ending.
    void EndFrame() override;
    bool IsParallel() const override { return true; }
    // One pass of the parallel runner.
    void Update() override;
};

// The battle interpreter.
class TQorgBattleScripter : public TQorgBaseScripter {
  public:
    TQorgBattleScripter();
    // The base Clear and the page flags.
    void Clear() override;
    // The base EndFrame, then the input pressed meanwhile is dropped.
    void EndFrame() override;
    // One pass of the battle runner.
    void Update() override;
    // Every page may run again.
    void ResetPageFlags();
    // Pushes the first page of troop `troopId` whose condition holds and
    // that has not run since ResetPageFlags; a missing troop raises.
    void StartNextPage(int32_t troopId);
    bool IsPageDone(int32_t pageId) const;

  private:
    bool PageQualifies(const TQorBattleEventTrigger& trigger) const;
    uint8_t FPageDone[kBattlePageCount + 1] = {};
};

extern TQorgScripter* FieldScripter;
extern TQorgBattleScripter* BattleScripter;

// Makes every map event and common event run a parallel interpreter of
// this module. Done when the module is linked; calling it again is harmless.
void InstallScripter();
