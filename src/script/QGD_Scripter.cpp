/*
 * Executes event scripts one line at a time. Each interpreter holds a stack of frames, a frame
 * being a script with its own line index and branch results; the field, parallel and battle
 * runners differ in when they start scripts, how long a pass lasts and what the end of a script
 * means. Their Update loops call Step, which first waits on any pending condition, then looks the
 * line's code up in a shared table and calls its handler. Handlers steer by changing the top
 * frame, pushing or ending frames, or setting wait fields that the next Step or Update honours.
 * The table has to be built before handlers can be registered or run, and event ids kept in frames
 * count just for the map load they were taken on.
 */
#include "script/QGD_Scripter.h"

#include <algorithm>
#include <utility>

#include "data/DataBaseObj.h"
#include "data/QD_CmnEvent.h"
#include "data/QD_Item.h"
#include "data/QD_Map.h"
#include "data/QD_MonGroup.h"
#include "data/QD_Monster.h"
#include "engine/Cantiva.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "platform/Format.h"
#include "platform/Platform.h"
#include "platform/RunTime.h"
#include "scenes/QS_Battle.h"
#include "scenes/QS_Field.h"
#include "script/ActorCommands.h"
#include "script/MapCommands.h"
#include "script/ScriptWindow.h"
#include "windows/GameMessage.h"
#include "world/QGD_CmnEvent.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Monster.h"
#include "world/QGD_Party.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/QGD_Ship.h"

TQorgScripter* FieldScripter = nullptr;
TQorgBattleScripter* BattleScripter = nullptr;

namespace {

// The module and lines the two consistency checks of Step report: players
// quote them, so they stay fixed however this file is edited.
constexpr const char* kAssertModule = "QGD_Scripter";
constexpr int kAssertNoFrame = 2677;
constexpr int kAssertNoLine = 2679;

// ---- The command table

struct TCommandInfo {
    // Used directly as the index into CommandTable, so it has to lie between 0 and kHighestCode.
    int32_t Code;
    TQorWindowGate Gate;
};

// None lets a command run while a message window is up, Message lets it run once that window is
// closing, and Window holds it back until the window is gone. Step applies these rules.
constexpr TQorWindowGate gN = TQorWindowGate::None;
constexpr TQorWindowGate gM = TQorWindowGate::Message;
constexpr TQorWindowGate gW = TQorWindowGate::Window;

// Every command code with its window gate.
// clang-format off
constexpr TCommandInfo kCommands[] = {
    // Flow control and conditions.
    {12010, gN}, {22010, gN}, {12110, gN}, {12120, gN}, {12210, gN}, {22210, gN}, {12220, gN},
    {12310, gN}, {12320, gN}, {12330, gN}, {12410, gN}, {13310, gN}, {23310, gN},
    // Messages and data.
    {10110, gM}, {10120, gM}, {10130, gM}, {10140, gM}, {20140, gN}, {10150, gM}, {10210, gN},
    {10220, gN}, {10230, gN}, {10310, gN}, {10320, gN}, {10330, gN}, {10410, gN}, {10420, gN},
    {10430, gN}, {10440, gN}, {10450, gN}, {10460, gN}, {10470, gN}, {10480, gN}, {10490, gN},
    {10500, gN}, {11610, gN},
    // Actors and system settings.
    {10610, gN}, {10620, gN}, {10630, gN}, {10640, gN}, {10650, gN}, {10660, gN}, {10670, gN},
    {10680, gN}, {10690, gN}, {11810, gN}, {11820, gN}, {11830, gN}, {11840, gN}, {11930, gN},
    {11960, gN},
    // Map, screen, pictures and sound.
    {10810, gW}, {10820, gN}, {10830, gW}, {10840, gN}, {10850, gN}, {10860, gN}, {10870, gN},
    {10910, gN}, {10920, gN}, {11010, gW}, {11020, gW}, {11030, gN}, {11040, gN}, {11050, gN},
    {11060, gN}, {11070, gN}, {11110, gW}, {11120, gW}, {11130, gW}, {11210, gN}, {11310, gN},
    {11320, gN}, {11330, gN}, {11340, gN}, {11350, gN}, {11410, gN}, {11510, gN}, {11520, gN},
    {11530, gN}, {11540, gN}, {11550, gN}, {11560, gW}, {11710, gN}, {11720, gN}, {11740, gN},
    {11750, gN},
    // Scenes and battles.
    {10710, gW}, {20710, gN}, {20711, gN}, {20712, gN}, {10720, gW}, {20720, gN}, {20721, gN},
    {10730, gN}, {20730, gN}, {20731, gN}, {10740, gW}, {11910, gW}, {11950, gW}, {12420, gW},
    {12510, gW}, {13110, gN}, {13120, gN}, {13130, gN}, {13150, gN}, {13210, gN}, {13260, gN},
    {13410, gN},
};
// clang-format on
static_assert(std::size(kCommands) == 109);

// The largest code in kCommands. It sizes CommandTable, and BuildCommandTable writes there without
// a bounds check, so a new command with a higher code needs this raised first.
constexpr int32_t kHighestCode = 23310;

// One slot per possible code, so a lookup is a plain index instead of a search. Known marks the
// codes listed in kCommands; Handler stays null until a registration fills it.
struct TCommandEntry {
    TQorScriptHandler Handler;
    TQorWindowGate Gate;
    bool Known;
};

// Zero-initialised before any code runs; the gates are filled in once.
TCommandEntry CommandTable[kHighestCode + 1];
// Needs no code to initialise it, so BuildCommandTable can be called even while other modules'
// static objects are still being constructed.
bool CommandTableBuilt = false;

// Fills the table on the first call and returns at once on later ones, so the public functions and
// the constructors can call it freely.
void BuildCommandTable() {
    if (CommandTableBuilt) return;
    CommandTableBuilt = true;
    for (const TCommandInfo& c : kCommands) {
        CommandTable[c.Code].Gate = c.Gate;
        CommandTable[c.Code].Known = true;
    }
    // The registrations come after the loop because RegisterScriptHandler refuses a code that is
    // not marked Known yet, and their return values are not looked at here.
    RegisterFlowCommands();
    RegisterDataCommands();
    RegisterActorCommands();
    RegisterMapCommands();
}

// Null outside the table. A code inside the range that no command uses still gets an entry, with
// Known false and no handler, so callers test those two as well.
inline const TCommandEntry* EntryOf(int32_t code) {
    return code >= 0 && code <= kHighestCode ? &CommandTable[code] : nullptr;
}

// ---- Shared helpers of the handlers

inline int32_t Variable(int32_t n) {
    return GameSystem->GetVariable(n);
}

// The operand pair: a = 0 the constant b, a = 1 variable b, else 0.
inline int32_t Operand(const TQorEventScriptLine& line, int32_t a, int32_t b) {
    switch (line.Param(a)) {
        case 0:
            return line.Param(b);
        case 1:
            return Variable(line.Param(b));
        default:
            return 0;
    }
}

// Called after a change to switches, variables, the timer, items or the party, so that map events
// choose their pages by the new state at once and not some frames later. Does nothing while no map
// or event list exists.
void RefreshPages() {
    if (GameMap != nullptr && GameMap->Events) GameMap->Events->RefreshPages();
}

// Outside the field scene this does nothing. The check can run whole field frames before it
// returns, with interpreter passes nested in them, so the callers here make it their last action.
void CheckGameOverOnField() {
    if (GameSystem->Scene == scField && FieldScene != nullptr) FieldScene->CheckGameOver();
}

// Without a troop, as outside a battle, this throws EListError instead of reading through a null
// pointer, so a battle command in a field script stops with an error.
TQorgUnitItem* TroopEnemy(int32_t position) {
    if (GameTroop == nullptr) throw EListError(position);
    return GameTroop->GetItem(position);
}

// Called when a script started by the field runner begins and when a map event's last frame ends,
// so a face set by one event does not carry over into the next one's messages.
void ResetFace() {
    GameSystem->FaceName.clear();
    GameSystem->RefreshFace();
}

}  // namespace

// Swaps the handler in and returns the one it replaced, which lets a caller restore or chain it.
// Null means either that the code was refused or that no handler was there before. It does not
// build the table itself: called ahead of BuildCommandTable, it refuses every code.
TQorScriptHandler RegisterScriptHandler(int32_t code, TQorScriptHandler handler) {
    if (code < 0 || code > kHighestCode || !CommandTable[code].Known) return nullptr;
    return std::exchange(CommandTable[code].Handler, handler);
}

// A code outside the table gets None, the same answer as a command without a gate; IsScriptCommand
// tells the two apart.
TQorWindowGate WindowGateOf(int32_t code) {
    BuildCommandTable();
    const TCommandEntry* e = EntryOf(code);
    return e != nullptr ? e->Gate : TQorWindowGate::None;
}

bool IsScriptCommand(int32_t code) {
    BuildCommandTable();
    const TCommandEntry* e = EntryOf(code);
    return e != nullptr && e->Known;
}

// Stricter than IsScriptCommand: a code can be listed in kCommands while no module has registered
// a handler for it, and Step then passes over such a line.
bool IsScriptCommandHandled(int32_t code) {
    BuildCommandTable();
    const TCommandEntry* e = EntryOf(code);
    return e != nullptr && e->Known && e->Handler != nullptr;
}

// kCommands is grouped by subject, so the codes are sorted once on the first call. The list is
// static, and the returned reference stays valid between calls.
const std::vector<int32_t>& ScriptCommandCodes() {
    static const std::vector<int32_t> codes = [] {
        std::vector<int32_t> v;
        for (const TCommandInfo& c : kCommands) v.push_back(c.Code);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return codes;
}

// ---- TQorgScriptData

TQorgScriptData::TQorgScriptData(int32_t id)
    : TCatalogItem(id), FScript(std::make_unique<TQorEventScriptList>()) {
    // Clear also creates the BranchResults table, which the other methods dereference without a
    // check, so a frame has to go through it before any use.
    TQorgScriptData::Clear();
}

// Maps the field ids of a saved frame to its members. The counts (1 and 21) have lower ids than
// their blocks (2 and 22) because each block is described with the value its count holds at that
// moment.
void TQorgScriptData::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&ScriptSize, 0);
            break;
        case 2:
            v.SetBlock(&ScriptBlock, ScriptSize);
            break;
        case 11:
            v.SetInteger(&LineIndex, 0);
            break;
        case 12:
            v.SetInteger(&EventId, 0);
            break;
        case 13:
            v.SetBoolean(&StartedByDecision, false);
            break;
        case 21:
            v.SetInteger(&BranchCount, 0);
            break;
        case 22:
            v.SetBlock(BranchResults.get(), BranchCount);
            break;
        default:
            break;
    }
}

void TQorgScriptData::Clear() {
    FScript->Clear();
    ScriptSize = 0;
    ScriptBlock.clear();
    // Script and block are both empty here and so agree; a save right after Clear has nothing to
    // pack.
    FPacked = true;
    LineIndex = 0;
    EventId = 0;
    StartedByDecision = false;
    BranchCount = 0;
    // A new table: targets on the old one go nowhere.
    BranchResults = std::make_shared<std::vector<uint8_t>>();
    // The label index holds line numbers of the old script and must go whenever the script does.
    // SetScript and UnpackScript drop it for the same reason.
    FLabels.clear();
    FLabelsBuilt = false;
}

namespace {

// A count that disagrees with its block is cut to what the block holds.
void FitCount(int32_t& count, std::vector<uint8_t>& block) {
    // Both sides end up equal: a count of 10 over a 4-byte block becomes 4, a count of 3 over 8
    // bytes cuts the block to 3, and a negative count empties it. The comparison is done in 64
    // bits so that the block's size is not narrowed first.
    const int64_t n = std::clamp<int64_t>(count, 0, static_cast<int64_t>(block.size()));
    count = static_cast<int32_t>(n);
    block.resize(static_cast<size_t>(n));
}

}  // namespace

// The base class reads the fields through DescribeField. The counts are then made to fit before
// anything relies on them, since EnsureBranchSlots and UnpackScript work from these members.
void TQorgScriptData::LoadFromStream(TStream& stream) {
    TCatalogItem::LoadFromStream(stream);
    FitCount(ScriptSize, ScriptBlock);
    FitCount(BranchCount, *BranchResults);
    UnpackScript();
    // The block has just come from the stream and matches the unpacked lines, so a later save can
    // write it as it is.
    FPacked = true;
}

// Packing has to come first because the base class writes ScriptSize and ScriptBlock, not the
// lines. A script that has not changed since loading skips the work.
void TQorgScriptData::SaveToStream(TStream& stream) {
    if (!FPacked) PackScript();
    TCatalogItem::SaveToStream(stream);
}

// Replaces the lines and marks the block as out of date until the next save. LineIndex is left
// alone; PushScript can rely on 0 because its frame is new.
void TQorgScriptData::SetScript(const TQorEventScriptList& script) {
    FScript->Assign(script);
    FPacked = false;
    FLabels.clear();
    FLabelsBuilt = false;
}

// Writes the lines to memory first, since the saved record needs the byte count as a field of its
// own ahead of the bytes.
void TQorgScriptData::PackScript() {
    TMemoryStream s;
    FScript->SaveToStream(s);
    ScriptBlock = s.Bytes();
    ScriptSize = static_cast<int32_t>(ScriptBlock.size());
    FPacked = true;
}

void TQorgScriptData::UnpackScript() {
    // Reads no more than the block holds and nothing for a negative size: a size of 10 with 6
    // bytes reads 6, and -1 reads none.
    const size_t n = std::min(ScriptBlock.size(), static_cast<size_t>(std::max(ScriptSize, 0)));
    TBytesStream s(ScriptBlock.data(), n);
    FScript->Clear();
    FScript->LoadFromStream(s);
    FLabels.clear();
    FLabelsBuilt = false;
}

// An index without a line throws instead of returning null. The scans that walk forward through a
// script depend on this: if the line they look for is missing, they stop with EListError at the
// end and do not run on.
const TQorEventScriptLine& TQorgScriptData::LineAt(int32_t index) const {
    const TQorEventScriptLine* line = FScript->Lines(index);
    if (line == nullptr) throw EListError(index);
    return *line;
}

// Takes a number of slots, not an indent: indent 2 needs n = 3. The table can grow here but does
// not shrink, and new slots start at 0. The upper bound keeps a damaged indent from asking for a
// huge table.
void TQorgScriptData::EnsureBranchSlots(int32_t n) {
    if (n < 1 || n > kMaxBranchIndent + 1)
        throw EScriptError("Invalid indent of an event command (" + FormatInt(n - 1) + ")");
    if (BranchResults->size() < static_cast<size_t>(n)) BranchResults->resize(n, 0);
    // BranchCount is what a save writes beside the block, so it has to follow the vector's size
    // after each growth.
    BranchCount = static_cast<int32_t>(BranchResults->size());
}

namespace {

// The slot count that holds indent `indent`; 0 (refused) outside the bound,
// without computing indent + 1 at the 32-bit edge.
int32_t SlotsFor(int32_t indent) {
    return indent >= 0 && indent <= kMaxBranchIndent ? indent + 1 : 0;
}

}  // namespace

// Not const, because reading a level that was never written makes its slot first and returns 0,
// the value that Branch stores for a condition that held.
uint8_t TQorgScriptData::GetBranchResult(int32_t indent) {
    EnsureBranchSlots(SlotsFor(indent));
    return (*BranchResults)[static_cast<size_t>(indent)];
}

void TQorgScriptData::SetBranchResult(int32_t indent, uint8_t value) {
    EnsureBranchSlots(SlotsFor(indent));
    (*BranchResults)[static_cast<size_t>(indent)] = value;
}

// Lets a window deliver its result long after the handler has returned. The slot is made now, so
// the later write finds its place in the table this target shares with the frame.
TQorResultTarget TQorgScriptData::ResultTargetOf(int32_t indent) {
    EnsureBranchSlots(SlotsFor(indent));
    return TQorResultTarget(BranchResults, indent);
}

int32_t TQorgScriptData::FindLabel(int32_t label) {
    if (!FLabelsBuilt) {
        FLabelsBuilt = true;
        FLabels.clear();
        for (int32_t i = 0; i < FScript->Count(); ++i) {
            const TQorEventScriptLine* l = FScript->Lines(i);
            // 12110 is the label line. Storing i + 1 spares a step, since the label's own handler
            // does nothing.
            if (l->Code == 12110) FLabels.emplace_back(l->Param(0), i + 1);
        }
        // Stable: of two labels with one number the first in the script stays first.
        std::stable_sort(FLabels.begin(), FLabels.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    // lower_bound lands on the first of several equal numbers, which is why the stable sort above
    // decides which of two duplicate labels wins.
    const auto it = std::lower_bound(
        FLabels.begin(), FLabels.end(), label,
        [](const std::pair<int32_t, int32_t>& e, int32_t v) { return e.first < v; });
    return it != FLabels.end() && it->first == label ? it->second : -1;
}

// ---- TQorgScriptDataList

void TQorgScriptDataList::LoadFromStream(TStream& stream) {
    TCatalog::LoadFromStream(stream);
    // Push and pop go by position; saved Ids with gaps would make a push
    // reuse the top frame and a pop miss it.
    for (int i = 0; i < Count(); ++i) Items(i)->SetId(i + 1);
}

// The sign is tested before the list is asked. An empty stack makes GetCurrentFrame ask for
// position -1, which ends here as an EScriptError and not as a null frame.
TQorgScriptData* TQorgScriptDataList::GetItem(int32_t position) const {
    TQorgScriptData* frame = position >= 0 ? Items(position) : nullptr;
    if (frame == nullptr)
        throw EScriptError("Event frame " + FormatInt(position) + " does not exist");
    return frame;
}

// Ids run 1, 2, 3 from the bottom without gaps, so the Id one above the count is free: with two
// frames the new one gets Id 3 and the last position.
TQorgScriptData* TQorgScriptDataList::Push() {
    return GetOrCreateItem(Count() + 1);
}

// Deletes by Id, and the top frame's Id equals the count. An empty stack is left alone.
void TQorgScriptDataList::Pop() {
    if (Count() > 0) DeleteItem(Count());
}

// ---- TQorgBaseScripter

TQorgBaseScripter::TQorgBaseScripter() {
    // Makes sure the table exists before this interpreter can take a step, whatever the order in
    // which modules were initialised.
    BuildCommandTable();
    TQorgBaseScripter::Clear();
}

TQorgBaseScripter::~TQorgBaseScripter() {
    Frames.Clear();
}

// Describes the saved state: the frame stack and the waits. The map generation is not among the
// fields, because it counts loads in the running program; loading takes it afresh.
void TQorgBaseScripter::DescribeField(int32_t id, TCatalogVarData& v, bool forReading) {
    switch (id) {
        case 1:
            v.SetList(&Frames);
            break;
        case 4:
            v.SetBoolean(&WaitMessage, false);
            break;
        case 11:
            v.SetBoolean(&EndOnEscape, false);
            break;
        case 13:
            v.SetBoolean(&WaitAllMoves, false);
            break;
        case 21:
            v.SetBoolean(&WaitKey, false);
            break;
        case 22:
            // One raw byte: the low byte of the variable number.
            if (!forReading) {
                FKeyVariableByte = static_cast<uint8_t>(KeyVariable & 0xFF);
                // A zero byte leaves the field undescribed when writing. A load starts with Clear,
                // so the byte is 0 again when the field is absent.
                if (FKeyVariableByte == 0) break;
            }
            v.SetFixed(&FKeyVariableByte, 1);
            break;
        case 23:
            v.SetBoolean(&KeyDirections, false);
            break;
        case 24:
            v.SetBoolean(&KeyDecision, false);
            break;
        case 25:
            v.SetBoolean(&KeyCancel, false);
            break;
        case 31:
            v.SetInteger(&WaitFrames, 0);
            break;
        default:
            break;
    }
}

void TQorgBaseScripter::Clear() {
    Frames.Clear();
    WaitMessage = false;
    EndOnEscape = false;
    WaitAllMoves = false;
    WaitKey = false;
    KeyVariable = 0;
    FKeyVariableByte = 0;
    KeyDirections = false;
    KeyDecision = false;
    KeyCancel = false;
    WaitFrames = 0;
    // Frames pushed from here on belong to the map that is loaded now. Without a map the
    // generation is taken as 0.
    FMapGeneration = GameMap != nullptr ? GameMap->LoadGeneration : 0;
}

// Restores a saved interpreter, but only if the map is the one it was saved on in the same
// edition. Otherwise it stays as empty as Clear left it. GameParty and CurrentMap therefore have
// to be loaded before the interpreters.
void TQorgBaseScripter::LoadFromStream(TStream& stream) {
    Clear();
    // Saved line positions and event ids make sense just for the map data they were taken from;
    // equal counters are the test for that.
    const bool sameMap = GameParty != nullptr && CurrentMap != nullptr &&
                         GameParty->MapSaveCount == CurrentMap->SaveCounter;
    if (!sameMap) {
        // The owner frames the record: skipping to its end skips it whole.
        stream.Seek(0, TSeekOrigin::soEnd);
        return;
    }
    TCatalogBaseItem::LoadFromStream(stream);
    // The file holds a single byte, so the restored variable number lies between 0 and 255.
    KeyVariable = FKeyVariableByte;
    FMapGeneration = GameMap != nullptr ? GameMap->LoadGeneration : 0;
}

// Ids from a map that has been left are zeroed first, so the record does not tie a frame to
// whatever event has the same number on the new map.
void TQorgBaseScripter::SaveToStream(TStream& stream) {
    ForgetOldMapEvents();
    TCatalogBaseItem::SaveToStream(stream);
}

// Drops all frames and waits and begins anew with one frame. The id is set after the push, because
// a new frame starts with event 0.
void TQorgBaseScripter::Start(int32_t eventId, const TQorEventScriptList& script) {
    Clear();
    TQorgScriptData& frame = PushScript(script);
    frame.EventId = eventId;
}

// The top of the stack, the frame whose lines are being run. Throws on an empty stack, so callers
// need not test for null.
TQorgScriptData& TQorgBaseScripter::GetCurrentFrame() const {
    return *Frames.GetItem(Frames.Count() - 1);
}

TQorgScriptData& TQorgBaseScripter::PushScript(const TQorEventScriptList& script) {
    ForgetOldMapEvents();
    TQorgScriptData* frame = Frames.Push();
    frame->SetScript(script);
    return *frame;
}

// Compares the map generation remembered here with the current one. If 4 is remembered and the map
// now says 5, the ids are zeroed, 5 is remembered and true is returned; the next call returns
// false. Nearly all entry points call it before they use an event id.
bool TQorgBaseScripter::ForgetOldMapEvents() {
    if (GameMap == nullptr || GameMap->LoadGeneration == FMapGeneration) return false;
    FMapGeneration = GameMap->LoadGeneration;
    ClearEventIds();
    return true;
}

// The scripts keep running; they merely act for no event from now on. Id 0 is tested for that
// meaning in EndFrame, EraseEvent and the parallel runner.
void TQorgBaseScripter::ClearEventIds() {
    for (int i = 0; i < Frames.Count(); ++i) Frames.Items(i)->EventId = 0;
}

// The frame is a parameter because "this event" depends on it: a called event's frame carries
// another id than its caller's. References other than the named ones are taken as event ids on the
// current map, so the map and its events have to be loaded for them.
TQorgCharacter* TQorgBaseScripter::GetCharacter(int32_t ref, const TQorgScriptData& frame) const {
    switch (ref) {
        case crHero:
            return GameParty;
        case crBoat:
            return GameBoat;
        case crShip:
            return GameShip;
        case crAirship:
            return GameAirship;
        case crThisEvent:
            return GameMap->Events->GetItemById(frame.EventId);
        default:
            return GameMap->Events->GetItemById(ref);
    }
}

// Returns one code even if several keys are active, since later tests overwrite earlier ones:
// among directions up wins over right, left and down, the decision key beats directions, and
// cancel beats all. A waiting script takes new presses, a script that does not wait takes keys
// being held.
int32_t TQorgBaseScripter::GetKeyCode(bool waiting) const {
    if (MainInput == nullptr) return kcNone;
    const TMultiInput& in = *MainInput;
    int32_t code = kcNone;
    if (waiting) {
        if (KeyDirections) {
            if (in.IsPressed(ibDown)) code = kcDown;
            if (in.IsPressed(ibLeft)) code = kcLeft;
            if (in.IsPressed(ibRight)) code = kcRight;
            if (in.IsPressed(ibUp)) code = kcUp;
        }
        if (KeyDecision && in.IsPressed(ibDecision)) code = kcDecision;
        if (KeyCancel && in.IsPressed(ibCancel)) code = kcCancel;
    } else {
        // Integer division turns the input's direction number into a key code: 8 gives 4, 6 gives
        // 3.
        if (KeyDirections) code = in.Direction / 2;
        if (KeyDecision && in.IsHeld(ibDecision)) code = kcDecision;
        if (KeyCancel && in.IsHeld(ibCancel)) code = kcCancel;
    }
    return code;
}

void TQorgBaseScripter::SkipToSameIndent(TQorgScriptData& frame, const TQorEventScriptLine& line) {
    const int32_t indent = line.Indent;
    while (frame.LineAt(frame.LineIndex).Indent != indent) ++frame.LineIndex;
}

// Parameters 0 and 1 choose the target: 0 the whole party, 1 the actor numbered by parameter 1,
// anything else the actor numbered by that variable. All three go through the party loop, so an
// empty party means the handler is not called.
void TQorgBaseScripter::ForEachTargetActor(const TQorEventScriptLine& line,
                                           void (*handler)(TQorgBaseScripter&,
                                                           const TQorEventScriptLine&,
                                                           TQorgPlayerItem&)) {
    const int32_t p0 = line.Param(0);
    const int32_t p1 = line.Param(1);
    for (int32_t i = 0; i < GamePartyInfo->MemberCount; ++i) {
        // A single actor is dealt with on the first turn; without this break it would be hit once
        // per party member.
        if (i > 0 && p0 > 0) break;
        TQorgPlayerItem* target = nullptr;
        if (p0 == 0) {
            target = GamePartyInfo->GetMember(i);
        } else if (p0 == 1) {
            target = GameActors->GetActor(p1);
        } else {
            target = GameActors->GetActor(Variable(p1));
        }
        if (target != nullptr) handler(*this, line, *target);
    }
    // Checked once after all targets, so an effect on the whole party is complete before a game
    // over can follow.
    CheckGameOverOnField();
}

// Runs at most one line. True means a line was consumed, including one without a handler; false
// means the script has to wait or has just been ended by an escape, and the runner then leaves its
// pass. The gates come before the line is fetched because they can end the frame or change what
// its conditions see.
bool TQorgBaseScripter::Step() {
    ForgetOldMapEvents();
    // Escape gate.
    if (EndOnEscape) {
        // Cleared before the result is read, so a battle's outcome is judged once. A result of 1
        // ends the frame that started the battle; with another result the script goes on below.
        EndOnEscape = false;
        if (BattleScene != nullptr && BattleScene->ResultTarget.Read(0) == 1) {
            EndFrame();
            return false;
        }
    }
    // Inn gate.
    if (ScriptWindow::InnCheck()) {
        // The answer is not there until the inn's window has closed. The flag is then cleared
        // ahead of the payment so that the price is taken once.
        if (ScriptWindow::Shown()) return false;
        ScriptWindow::SetInnCheck(false);
        // A target whose frame ended meanwhile (F10, F12) is no stay.
        const TQorResultTarget target = ScriptWindow::ResultTarget();
        // Result 0 is a stay: first the gold goes, then the field scene plays the rest. Any other
        // answer just lets the script continue.
        if (target.IsSet() && target.Read(1) == 0) {
            GamePartyInfo->LoseGold(ScriptWindow::InnPrice());
            if (FieldScene != nullptr) FieldScene->InnRest();
        }
    }
    // Move gate.
    if (WaitAllMoves) {
        // One character whose forced route is still under way is enough to hold the script. Empty
        // places in the character list are passed over.
        for (int32_t i = 0; i < GameMap->GetCharacterCount(); ++i) {
            const TQorgCharacter* c = GameMap->GetCharacter(i);
            if (c != nullptr && c->ForcedRouteActive && !c->RouteDone) return false;
        }
        WaitAllMoves = false;
    }
    // Key gate.
    if (WaitKey) {
        if (ScriptWindow::Shown()) return false;
        // The variable is written in each waiting pass, not just when a key arrives, and the pages
        // are refreshed with it. The gate opens when the variable reads back as something other
        // than 0.
        GameSystem->SetVariable(KeyVariable, GetKeyCode(true));
        RefreshPages();
        if (Variable(KeyVariable) == 0) return false;
        WaitKey = false;
    }
    TESSARK_ASSERT_AT(kAssertModule, kAssertNoFrame, Frames.Count() > 0);
    // The reference stays good up to the handler call and no longer, as the handler may remove the
    // frame.
    TQorgScriptData& frame = *Frames.Items(Frames.Count() - 1);
    const int32_t index = frame.LineIndex;
    // A script normally stops at its line with code 0, which ends the frame before the index can
    // pass the end. A saved or damaged index outside the script throws here.
    if (index < 0 || index >= frame.Script().Count()) throw EListError(index);
    const TQorEventScriptLine* line = frame.Script().Lines(index);
    TESSARK_ASSERT_AT(kAssertModule, kAssertNoLine, line != nullptr);
    const int32_t code = line->Code;
    const TCommandEntry* entry = EntryOf(code);
    // Returning from here leaves LineIndex unmoved, so the same line is tried again in the next
    // pass until the window allows it.
    if (entry != nullptr && entry->Gate != TQorWindowGate::None && ScriptWindow::Shown()) {
        if (entry->Gate == TQorWindowGate::Window) return false;
        // A message command may start while the previous window is closing, so consecutive
        // messages follow each other without waiting for the window to vanish entirely.
        if (!(ScriptWindow::ClosingStep() != 0 && ScriptWindow::WasShown())) return false;
    }
    // Advanced before the handler runs. Handlers thus find LineIndex on the line after their own,
    // jumps can simply assign it, and a pass nested inside the handler continues with the next
    // line instead of repeating this one.
    frame.LineIndex = index + 1;
    // Code 0 ends the script. A line whose code is unknown or has no handler falls through both
    // cases and is skipped, yet still counts as a step.
    if (code == 0) {
        EndFrame();
    } else if (entry != nullptr && entry->Handler != nullptr) {
        // The handler may end, push or clear frames: neither `frame` nor
        // `line` is touched after it.
        entry->Handler(*this, frame, *line);
    }
    return true;
}

// Pops the top frame and resets the waits it may have set, so that the caller goes on unhindered.
// With a single frame left, the map event that owns the script is released as well; a called
// script's end does not release it. An empty stack is left as it is.
void TQorgBaseScripter::EndFrame() {
    // Comes before the id is read: after a teleport an old id could match an unrelated event on
    // the new map, which would then be turned and marked as not running.
    ForgetOldMapEvents();
    if (Frames.Count() == 0) return;
    if (Frames.Count() == 1) {
        const int32_t eventId = Frames.Items(0)->EventId;
        if (eventId != 0) {
            TQorgEventItem* event = GameMap->Events->GetItemById(eventId);
            event->UpdateFacing();
            event->Running = false;
            ResetFace();
        }
    }
    Frames.Pop();
    WaitMessage = false;
    WaitAllMoves = false;
    WaitKey = false;
    WaitFrames = 0;
}

// ---- Passes

namespace {

// The parallel interpreters inside their pass, innermost last. The game-over
// check runs whole field frames from inside a command, and those frames ask
// every parallel interpreter for a pass again. The field interpreter takes
// such a nested pass (its line index has already moved past the command, so
// the nested pass goes on with the lines after it), and so does the battle
// interpreter in the battle's waits; a parallel interpreter whose command has
// not returned yet skips it instead, so its lines never run out of order.
// Kept outside the interpreters so that leaving a pass touches nothing of an
// interpreter that went away meanwhile.
std::vector<const TQorgBaseScripter*> ActivePasses;

}  // namespace

// Puts the interpreter on the list for the lifetime of a scope, so each way out of a pass,
// exceptions included, takes it off again.
TQorgBaseScripter::TPassGuard::TPassGuard(const TQorgBaseScripter* scripter) {
    ActivePasses.push_back(scripter);
}

TQorgBaseScripter::TPassGuard::~TPassGuard() {
    // Guards are destroyed in the reverse order of their making, so the last entry is this guard's
    // own and no search is needed.
    ActivePasses.pop_back();
}

bool TQorgBaseScripter::IsInPass() const {
    // Compares addresses without dereferencing them, so entries of interpreters that no longer
    // exist do no harm.
    return std::find(ActivePasses.begin(), ActivePasses.end(), this) != ActivePasses.end();
}

// ---- Field runner

void TQorgScripter::Update() {
    // One frame's worth of the field script. The loop settles waiting, the test key and queued
    // messages before it looks for a script to start, and runs lines until something makes it
    // return. WaitFrames is tested anew after each line, so a wait set by a handler takes effect
    // in the same pass.
    ForgetOldMapEvents();
    // Limits the lines per pass. A loop without any wait uses up its steps, the pass returns, and
    // the script goes on in the next frame without freezing the game.
    int32_t steps = kMaxStepsPerPass;
    for (;;) {
        if (WaitFrames > 0) {
            // The pass that counts down runs nothing. If a handler sets 1, this pass counts it to
            // 0 and ends, and the next pass carries on.
            --WaitFrames;
            return;
        }
        // In test play, F10 ends the top frame in each pass in which it is down. The window is
        // closed and the hero's route ended first, so nothing the script had begun keeps holding
        // the field.
        if (TestPlayMode && Platform().IsKeyDown(scF10)) {
            if (Depth() > 0) {
                ScriptWindow::Close();
                GameParty->EndMoveRoute();
                EndFrame();
            }
            return;
        }
        // Queued messages go before the script's next line. They are shown four lines to a window,
        // and an empty text starts a new window: "A", "B", "", "C" gives a window with A and B and
        // later one with C. The rest of the queue waits for a later pass.
        if (MessagePool != nullptr && MessagePool->Count() > 0) {
            if (ScriptWindow::Shown() && ScriptWindow::ClosingStep() != 1) return;
            GameSystem->ShowFace = false;
            ScriptWindow::Prepare();
            while (MessagePool->Count() > 0 && ScriptWindow::LineCount() < 4) {
                const AnsiString text = MessagePool->Pop();
                if (!text.empty()) {
                    ScriptWindow::AddLine(text);
                } else if (ScriptWindow::LineCount() > 0) {
                    // The empty text has already been taken from the queue, so it separates two
                    // windows once. Empty texts at the start are passed over by the test above.
                    break;
                }
            }
            if (ScriptWindow::LineCount() > 0) {
                WaitMessage = true;
            } else {
                // The queue held nothing but empty texts, so the prepared window is closed again
                // instead of being shown blank.
                ScriptWindow::Close();
            }
            return;
        }
        // New scripts start when the stack is empty. At most one common event and one map event
        // are pushed per pass; if both are, the map event lies on top and its lines come first.
        if (Depth() == 0) {
            if (GameCommonEvents != nullptr) {
                for (int i = 0; i < GameCommonEvents->Count(); ++i) {
                    TQorgCommonEventItem* common = GameCommonEvents->Items(i);
                    if (!common->IsAutoStartReady()) continue;
                    PushScript(common->GetEvent()->Lines);
                    ResetFace();
                    break;
                }
            }
            if (GameMap->Events) {
                for (int i = 0; i < GameMap->Events->Count(); ++i) {
                    TQorgEventItem* event = GameMap->Events->Items(i);
                    if (!event->StartRequested) continue;
                    // Cleared before the Active test, so a request to an inactive event is dropped
                    // and cannot start it later.
                    event->StartRequested = false;
                    if (!event->Active) continue;
                    const int32_t pageId = event->GetPageId();
                    // The lines come from the map data, found by the event's Id and the page it
                    // shows at this moment.
                    TQorgScriptData& frame = PushScript(
                        CurrentMap->Events.ItemById(event->Id)->Pages.ItemById(pageId)->Lines);
                    frame.EventId = event->Id;
                    // Kept in the frame because a condition asks for it later, when the event
                    // itself may have been started in another way.
                    frame.StartedByDecision = event->StartedByDecision;
                    ResetFace();
                    break;
                }
            }
            if (Depth() == 0) return;
        }
        // A window that is fully open stops the script. One that is closing lets it through to
        // Step, whose gate decides by the kind of command.
        if (ScriptWindow::Shown() && ScriptWindow::ClosingStep() == 0) return;
        // The hero is between foot and vehicle, or the airship between ground and air. Lines wait
        // until this is over so that commands do not meet the party in a half-changed state.
        if (GameParty->Boarding || GameParty->Alighting) return;
        if (GameAirship != nullptr && (GameAirship->Ascent > 0 || GameAirship->Descent > 0)) return;
        if (!Step()) return;
        // A handler has asked for another scene. The remaining lines wait until the field runs
        // again.
        if (GameSystem->Scene != scField) return;
        if (--steps == 0) return;
    }
}

// ---- Parallel runner

void TQorgRegularScripter::EndFrame() {
    // The bottom frame of a parallel script is rewound to its first line instead of being popped,
    // which is what makes it repeat. Frames above it, pushed by event calls, end in the usual way.
    if (Depth() < 2) {
        ForgetOldMapEvents();
        if (Depth() == 1) Frames.Items(0)->LineIndex = 0;
        return;
    }
    TQorgBaseScripter::EndFrame();
}

void TQorgRegularScripter::Update() {
    if (IsInPass()) return;
    // Marks this interpreter as busy for the whole pass, so a nested request for a pass meets the
    // test above and returns.
    const TPassGuard pass(this);
    int32_t steps = kMaxStepsPerPass;
    for (;;) {
        if (Depth() == 0) return;
        // A map event's own interpreter whose map went away: its owner is
        // detached and never runs again.
        if (GameMap != nullptr && GameMap->LoadGeneration != FMapGeneration &&
            Frames.Items(0)->EventId != 0)
            return;
        // Each parallel interpreter counts its own WaitFrames, so a wait in one does not delay
        // another.
        if (WaitFrames > 0) {
            --WaitFrames;
            return;
        }
        // Waits for a window this script opened itself. Windows of other scripts do not stop it
        // here, but can still do so through the window gate in Step.
        if (WaitMessage && ScriptWindow::Shown()) return;
        WaitMessage = false;
        if (!Step()) return;
        if (Depth() == 0) return;
        // The line just run may have made the script's own event inactive, as EraseEvent does; the
        // pass ends then. The generation is compared first so that the id is looked up on the map
        // it belongs to.
        const int32_t eventId = GetCurrentFrame().EventId;
        if (eventId != 0 && GameMap != nullptr && GameMap->LoadGeneration == FMapGeneration &&
            !GameMap->Events->GetItemById(eventId)->Active)
            return;
        if (GameSystem->Scene != scField) return;
        if (Depth() == 1 && Frames.Items(0)->LineIndex == 0) return;
        if (--steps == 0) return;
    }
}

// ---- Battle runner

TQorgBattleScripter::TQorgBattleScripter() {
    // During the base constructor a virtual call does not reach this class, so the page flags are
    // reset here.
    TQorgBattleScripter::Clear();
}

void TQorgBattleScripter::Clear() {
    TQorgBaseScripter::Clear();
    ResetPageFlags();
}

void TQorgBattleScripter::EndFrame() {
    TQorgBaseScripter::EndFrame();
    // Input is flushed at the end of each frame, called scripts included, before the battle goes
    // on.
    if (MainInput != nullptr) MainInput->Flush();
}

void TQorgBattleScripter::Update() {
    // Runs the pages that StartNextPage has pushed and starts none itself. It returns when the
    // stack is empty, a wait or gate holds, or the steps are used up.
    int32_t steps = kMaxStepsPerPass;
    while (Depth() > 0) {
        if (WaitFrames > 0) {
            --WaitFrames;
            return;
        }
        if (WaitMessage && ScriptWindow::Shown()) return;
        WaitMessage = false;
        if (!Step()) return;
        if (--steps == 0) return;
    }
}

void TQorgBattleScripter::ResetPageFlags() {
    std::fill(std::begin(FPageDone), std::end(FPageDone), 0);
}

bool TQorgBattleScripter::IsPageDone(int32_t pageId) const {
    // Page ids index the flags directly from 1, so entry 0 is not used. An id outside the range
    // counts as not done.
    return pageId >= 1 && pageId <= kBattlePageCount && FPageDone[pageId] != 0;
}

namespace {

bool PercentWithin(int32_t value, int32_t maximum, int32_t low, int32_t high) {
    // Both bounds belong to the range: with 25 to 50, a unit at 25 percent and one at 50 percent
    // both match.
    const int32_t percent = PercentOfMax(value, maximum);
    return low <= percent && percent <= high;
}

}  // namespace

// All conditions whose flag is set have to hold; the first that fails decides. Conditions without
// their flag are not evaluated, so their enemy or actor numbers may be meaningless. A page without
// any flag does not qualify, or it would start in every battle.
bool TQorgBattleScripter::PageQualifies(const TQorBattleEventTrigger& t) const {
    if (t.Flags == 0) return false;
    if ((t.Flags & bfSwitchA) != 0 && GameSystem->GetSwitch(t.SwitchA) == 0) return false;
    if ((t.Flags & bfSwitchB) != 0 && GameSystem->GetSwitch(t.SwitchB) == 0) return false;
    // The variable has to reach the value: with 5 asked for, 5 and 6 pass and 4 fails.
    if ((t.Flags & bfVariable) != 0 && Variable(t.VariableId) < t.VariableValue) return false;
    if ((t.Flags & bfTurn) != 0 && !GamePartyInfo->IsTurn(t.TurnInterval, t.TurnStart))
        return false;
    if ((t.Flags & bfExhaustion) != 0) {
        const int32_t e = GamePartyInfo->GetExhaustionPercent();
        if (e < t.ExhaustionMin || e > t.ExhaustionMax) return false;
    }
    if ((t.Flags & bfEnemyHP) != 0) {
        TQorgUnitItem* enemy = TroopEnemy(t.EnemyIndex);
        if (!PercentWithin(enemy->HP, enemy->GetMaxHP(), t.EnemyHPMin, t.EnemyHPMax)) return false;
    }
    if ((t.Flags & bfActorHP) != 0) {
        TQorgPlayerItem* actor = GameActors->GetActor(t.ActorId);
        if (!PercentWithin(actor->HP, actor->GetMaxHP(), t.ActorHPMin, t.ActorHPMax)) return false;
    }
    return true;
}

// Pushes at most one page per call, the first that has not run and whose conditions hold. The
// caller has to ask again for further pages, which lets the state be judged anew after each
// script.
void TQorgBattleScripter::StartNextPage(int32_t troopId) {
    const TQorMonGroupItem* troop = DbTroops->ItemById(troopId);
    // By position, which is ascending Id order; the flags go by Id.
    for (int i = 0; i < troop->Pages.Count(); ++i) {
        TQorBattleEventPageItem* page = troop->Pages.Items(i);
        const int32_t id = page->Id;
        // Ids that have no flag are left out, since the page could not be marked as done and would
        // start again and again.
        if (id < 1 || id > kBattlePageCount || FPageDone[id] != 0) continue;
        if (!PageQualifies(page->Trigger)) continue;
        PushScript(page->Lines);
        // Set after the push, so a push that throws leaves the page available. The mark stays
        // until ResetPageFlags or Clear.
        FPageDone[id] = 1;
        return;
    }
}

// ---- Installation

namespace {

std::unique_ptr<TQorgEventScripter> CreateRegularScripter() {
    return std::make_unique<TQorgRegularScripter>();
}

// Linking the module is what makes the world's interpreters real.
[[maybe_unused]] const bool Installed = (InstallScripter(), true);

}  // namespace

// First called during static initialisation, so it may rely on nothing but data that needs no
// constructor. The world then makes its parallel interpreters through the factory pointer without
// knowing their class.
void InstallScripter() {
    BuildCommandTable();
    EventScripterFactory = &CreateRegularScripter;
}

// ---- Flow control and conditions

namespace {

using TFrame = TQorgScriptData;
using TLine = TQorEventScriptLine;

// Comparison code `op` of V against x: = >= <= > < <>; any other is false.
bool Compare(int32_t v, int32_t x, int32_t op) {
    switch (op) {
        case 0:
            return v == x;
        case 1:
            return v >= x;
        case 2:
            return v <= x;
        case 3:
            return v > x;
        case 4:
            return v < x;
        case 5:
            return v != x;
        default:
            return false;
    }
}

// Parameter 1 is the variable, 2 says whether 3 is a constant (0) or another variable, and 4 is
// the comparison. The parameters 1, 5, 0, 10, 1 ask whether variable 5 is at least 10.
bool VariableCondition(const TLine& line) {
    const int32_t x = line.Param(2) == 0 ? line.Param(3) : Variable(line.Param(3));
    return Compare(Variable(line.Param(1)), x, line.Param(4));
}

bool SwitchCondition(const TLine& line) {
    const uint8_t value = GameSystem->GetSwitch(line.Param(1));
    // Compares with exactly 1 and 0, so a switch byte holding another value satisfies neither the
    // ON nor the OFF test.
    return line.Param(2) == 0 ? value == 1 : value == 0;
}

// Parameter 1 names the actor, 2 the question and 3 what to compare with. The actor is looked up
// before the question is known, so it has to be a valid one even for the membership test.
bool ActorCondition(const TLine& line) {
    TQorgPlayerItem* actor = GameActors->GetActor(line.Param(1));
    const int32_t p3 = line.Param(3);
    switch (line.Param(2)) {
        case 0:
            return GamePartyInfo->IsMember(line.Param(1));
        case 1:
            return actor->GetName() == line.Text;
        case 2:
            return actor->GetLevel() >= p3;
        case 3:
            return actor->HP >= p3;
        case 4:
            return actor->HasSkill(p3);
        case 5:
            return actor->IsEquipped(p3);
        case 6:
            return actor->GetCondition(p3) > 0;
        default:
            return false;
    }
}

// Parameter 0 chooses the kind of condition and the rest depend on it. Unknown kinds do not hold,
// so their else part runs. The frame is needed for "this event" and for the way the script was
// started.
bool FieldCondition(TQorgBaseScripter& s, const TFrame& frame, const TLine& line) {
    const int32_t p1 = line.Param(1);
    const int32_t p2 = line.Param(2);
    switch (line.Param(0)) {
        case 0:
            return SwitchCondition(line);
        case 1:
            return VariableCondition(line);
        case 2: {
            const int32_t seconds = GamePartyInfo->GetTimerSeconds();
            // Parameter 2 picks the direction: 0 asks for at least p1, anything else for at most
            // p1. Both include equality, and the gold test below works alike.
            return p2 == 0 ? seconds >= p1 : seconds <= p1;
        }
        case 3: {
            const int32_t gold = GamePartyInfo->Gold;
            return p2 == 0 ? gold >= p1 : gold <= p1;
        }
        case 4:
            return p2 == 0 ? GamePartyInfo->HasItem(p1) : !GamePartyInfo->HasItem(p1);
        case 5:
            return ActorCondition(line);
        case 6: {
            const TQorgCharacter* c = s.GetCharacter(p1, frame);
            // A facing outside 0 to 3 is refused outright instead of being compared.
            return p2 >= 0 && p2 <= 3 && c->Facing == p2;
        }
        case 7:
            // The script counts vehicles from 0, VehicleKind from 1 with another value for being
            // on foot. The sum is made in 64 bits because p1 may be the largest 32-bit number.
            return static_cast<int64_t>(GameParty->VehicleKind) == static_cast<int64_t>(p1) + 1;
        case 8:
            return frame.StartedByDecision;
        case 9:
            return CantivaGetMusicLooping() != 0;
        default:
            return false;
    }
}

// Records the outcome for the else line, 0 for held and 1 for failed, in the slot of the command's
// indent. If it failed, the body is skipped up to the next line of that indent, the else or the
// end of the branch.
void Branch(TFrame& frame, const TLine& line, bool holds) {
    frame.SetBranchResult(line.Indent, holds ? 0 : 1);
    if (!holds) TQorgBaseScripter::SkipToSameIndent(frame, line);
}

void ConditionalBranch(TQorgBaseScripter& s, TFrame& frame, const TLine& line) {
    Branch(frame, line, FieldCondition(s, frame, line));
}

// Reached in two ways: by the skip after a failed condition, when the slot holds 1 and the else
// body runs, or from the end of the first body, when the body is skipped. Nested branches have
// other indents and so leave this slot alone.
void ElseBranch(TQorgBaseScripter&, TFrame& frame, const TLine& line) {
    if (frame.GetBranchResult(line.Indent) != 1) TQorgBaseScripter::SkipToSameIndent(frame, line);
}

void JumpToLabel(TQorgBaseScripter&, TFrame& frame, const TLine& line) {
    const int32_t target = frame.FindLabel(line.Param(0));
    // An unknown label leaves LineIndex where it is, and the script simply continues.
    if (target >= 0) frame.LineIndex = target;
}

void LoopEnd(TQorgBaseScripter&, TFrame& frame, const TLine& line) {
    // The loop end is the line before LineIndex; the search starts before it.
    for (int32_t i = frame.LineIndex - 2; i >= 0; --i) {
        const TLine& l = frame.LineAt(i);
        if (l.Code == 12210 && l.Indent == line.Indent) {
            frame.LineIndex = i + 1;
            return;
        }
    }
}

void BreakLoop(TQorgBaseScripter&, TFrame& frame, const TLine&) {
    // Goes forward to the line after the next loop end, 22210. The line with code 0 is not passed,
    // so if no loop end follows, the next step ends the frame in the normal way.
    for (;;) {
        const TLine& l = frame.LineAt(frame.LineIndex);
        if (l.Code == 0) return;
        ++frame.LineIndex;
        if (l.Code == 22210) return;
    }
}

void EndEventProcessing(TQorgBaseScripter& s, TFrame&, const TLine&) {
    // Ends the top frame alone, so a calling script carries on after its call. EndFrame is the
    // runner's own: a parallel script at its bottom frame starts over instead.
    s.EndFrame();
}

void EraseEvent(TQorgBaseScripter& s, TFrame&, const TLine&) {
    // Frames of common events have id 0, so the command does nothing there. Otherwise only Active
    // is cleared; the frame stays on the stack.
    const int32_t eventId = s.GetCurrentFrame().EventId;
    if (eventId != 0) GameMap->Events->GetItemById(eventId)->Active = false;
}

// Pushes another script on the stack; the caller resumes when it ends, as its LineIndex is already
// past this line. Parameter 0 selects a common event (0), a map event's page given as constants
// (1), or one given by variables.
void CallEvent(TQorgBaseScripter& s, TFrame& frame, const TLine& line) {
    // Stops scripts that call each other without end before the stack of frames grows without
    // limit.
    if (s.Depth() > kMaxCallDepth)
        throw EScriptError("Event calls nested too deeply (more than " + FormatInt(kMaxCallDepth) +
                           ")");
    const int32_t p0 = line.Param(0);
    const TQorEventScriptList* script = nullptr;
    int32_t eventId = 0;
    if (p0 == 0) {
        script = &DbCommonEvents->ItemById(line.Param(1))->Lines;
    } else {
        int32_t page = 0;
        if (p0 == 1) {
            // "This event" is resolved from the calling frame, and in the constant form alone; the
            // variable form takes the number as it is.
            eventId = line.Param(1) == crThisEvent ? frame.EventId : line.Param(1);
            page = line.Param(2);
        } else {
            eventId = Variable(line.Param(1));
            page = Variable(line.Param(2));
        }
        script = &CurrentMap->Events.ItemById(eventId)->Pages.ItemById(page)->Lines;
    }
    // Found before the push: a missing script leaves the stack as it was.
    TQorgScriptData& called = s.PushScript(*script);
    // A common event keeps 0 and so has no event of its own, even when a map event calls it.
    called.EventId = eventId;
}

// Takes all continuation lines, 22410, in one go, so a long comment costs one step of the pass and
// not one per line.
void Comment(TQorgBaseScripter&, TFrame& frame, const TLine&) {
    while (frame.LineAt(frame.LineIndex).Code == 22410) ++frame.LineIndex;
}

// Works like the field branch but with its own numbering of conditions: 0 switch, 1 variable, 2 an
// actor able to act, 3 an enemy able to act. An unknown kind does not hold.
void BattleConditionalBranch(TQorgBaseScripter&, TFrame& frame, const TLine& line) {
    bool holds = false;
    switch (line.Param(0)) {
        case 0:
            holds = SwitchCondition(line);
            break;
        case 1:
            holds = VariableCondition(line);
            break;
        case 2:
            holds = GameActors->GetActor(line.Param(1))->CanChooseCommand();
            break;
        case 3:
            holds = TroopEnemy(line.Param(1))->CanChooseCommand();
            break;
        default:
            break;
    }
    Branch(frame, line, holds);
}

// For label and loop-start lines, which are mere marks that other handlers search for. Registering
// it makes IsScriptCommandHandled report them as handled.
void Nothing(TQorgBaseScripter&, TFrame&, const TLine&) {}

}  // namespace

void RegisterFlowCommands() {
    RegisterScriptHandler(12010, &ConditionalBranch);
    RegisterScriptHandler(22010, &ElseBranch);
    RegisterScriptHandler(12110, &Nothing);
    RegisterScriptHandler(12120, &JumpToLabel);
    RegisterScriptHandler(12210, &Nothing);
    RegisterScriptHandler(22210, &LoopEnd);
    RegisterScriptHandler(12220, &BreakLoop);
    RegisterScriptHandler(12310, &EndEventProcessing);
    RegisterScriptHandler(12320, &EraseEvent);
    RegisterScriptHandler(12330, &CallEvent);
    RegisterScriptHandler(12410, &Comment);
    RegisterScriptHandler(13310, &BattleConditionalBranch);
    // The battle branch stores its outcome through the same Branch function, so one else handler
    // serves both.
    RegisterScriptHandler(23310, &ElseBranch);
}

// ---- Messages and data

namespace {

void ShowChoices(TQorgBaseScripter& s, TFrame& frame, const TLine& line);
void InputNumber(TQorgBaseScripter& s, TFrame& frame, const TLine& line);

// The case lines of a choice command at `index`: the lines of its indent
// after it, as long as they are cases; the cancel case counts too.
int32_t CountChoiceCases(const TFrame& frame, int32_t index) {
    const int32_t indent = frame.LineAt(index).Indent;
    int32_t count = 0;
    for (int32_t i = index + 1;; ++i) {
        const TLine& l = frame.LineAt(i);
        if (l.Indent != indent) continue;
        if (l.Code != 20140) return count;
        ++count;
    }
}

// Gathers the text line and its continuation lines, 20110, into one window. A choice or number
// input that follows directly joins the same window if it fits. Such a command is then run from
// here and not by Step, so this function moves LineIndex past it by itself.
void ShowMessage(TQorgBaseScripter& s, TFrame& frame, const TLine& line) {
    GameSystem->ShowFace = true;
    ScriptWindow::Prepare();
    ScriptWindow::AddLine(line.Text);
    while (frame.LineAt(frame.LineIndex).Code == 20110) {
        ScriptWindow::AddLine(frame.LineAt(frame.LineIndex).Text);
        ++frame.LineIndex;
    }
    s.WaitMessage = true;
    const TLine& next = frame.LineAt(frame.LineIndex);
    if (next.Code == 10140) {
        // The window has four lines: two of text and two choices fit, two of text and three
        // choices do not. In that case the choice command stays in the script and opens its own
        // window later.
        if (CountChoiceCases(frame, frame.LineIndex) + ScriptWindow::LineCount() > 4) return;
        ++frame.LineIndex;
        ShowChoices(s, frame, next);
    } else if (next.Code == 10150 && ScriptWindow::LineCount() < 4) {
        // A number takes a single line, so up to three lines of text leave room for it.
        ++frame.LineIndex;
        InputNumber(s, frame, next);
    }
}

void SetMessageOptions(TQorgBaseScripter&, TFrame&, const TLine& line) {
    GameSystem->MessageTransparent = line.Param(0);
    GameSystem->MessagePosition = line.Param(1);
    GameSystem->MessageAvoidHero = line.Param(2) != 0;
    GameSystem->MessageEventsContinue = line.Param(3) != 0;
}

void SetMessageFace(TQorgBaseScripter&, TFrame&, const TLine& line) {
    GameSystem->FaceName = line.Text;
    GameSystem->FaceIndex = line.Param(0);
    GameSystem->FaceRight = line.Param(1);
    GameSystem->FaceMirrored = line.Param(2) != 0;
    // Comes last because it works from the face fields set just above.
    GameSystem->RefreshFace();
}

// A fresh window unless the message just shown is still open in it.
void PrepareUnlessOpen() {
    if (!ScriptWindow::Shown() || ScriptWindow::ClosingStep() > 0) {
        GameSystem->ShowFace = true;
        ScriptWindow::Prepare();
    }
}

// Reads the texts of the choices from the case lines that follow, without moving LineIndex; the
// cases are run later as commands of their own. Called by Step or straight from ShowMessage.
void ShowChoices(TQorgBaseScripter& s, TFrame& frame, const TLine& line) {
    PrepareUnlessOpen();
    for (int32_t i = frame.LineIndex;; ++i) {
        const TLine& l = frame.LineAt(i);
        if (l.Indent != line.Indent) continue;
        // A case numbered above 3 is not put in the window as a choice and ends the list.
        if (l.Code != 20140 || l.Param(0) > 3) break;
        ScriptWindow::AddChoice(l.Text);
    }
    s.WaitMessage = true;
    // The window writes the chosen number into this frame's slot for the command's indent, where
    // ChoiceCase finds it.
    ScriptWindow::SetChoiceResult(line.Param(0), frame.ResultTargetOf(line.Indent));
}

void ChoiceCase(TQorgBaseScripter&, TFrame& frame, const TLine& line) {
    // Each case compares its number with the stored result. If the result is 1, case 0 skips to
    // case 1, whose body runs, and the cases after it skip in turn until the end of the choice.
    if (line.Param(0) != frame.GetBranchResult(line.Indent))
        TQorgBaseScripter::SkipToSameIndent(frame, line);
}

void InputNumber(TQorgBaseScripter& s, TFrame&, const TLine& line) {
    PrepareUnlessOpen();
    ScriptWindow::SetNumberInput(line.Param(0), line.Param(1));
    s.WaitMessage = true;
}

// The targets of ControlSwitches and ControlVariables, ascending. A range
// is cut to the numbers a table can have, so a script's 2^31 - 1 neither
// runs for ever nor draws for numbers that cannot exist.
template <class TBody>
void ForEachTarget(const TLine& line, int32_t maxCount, TBody body) {
    // Parameter 0 selects the form: 1 a range, 2 the number held in a variable, anything else a
    // single number. A range from -5 to 3 runs for 1 to 3, and one whose start lies above its end
    // runs for none. The single forms are passed on uncut.
    switch (line.Param(0)) {
        case 1: {
            const int32_t first = std::max(line.Param(1), 1);
            const int32_t last = std::min(line.Param(2), maxCount);
            for (int32_t t = first; t <= last; ++t) body(t);
            break;
        }
        case 2:
            body(Variable(line.Param(1)));
            break;
        default:
            body(line.Param(1));
            break;
    }
}

void ControlSwitches(TQorgBaseScripter&, TFrame&, const TLine& line) {
    const int32_t op = line.Param(3);
    ForEachTarget(line, TQorgSystem::kMaxSwitchCount, [op](int32_t t) {
        switch (op) {
            case 0:
                GameSystem->SetSwitch(t, 1);
                break;
            case 1:
                GameSystem->SetSwitch(t, 0);
                break;
            // A byte that is neither ON nor OFF toggles to OFF.
            case 2:
                GameSystem->SetSwitch(t, GameSystem->GetSwitch(t) == 0 ? 1 : 0);
                break;
            default:
                break;
        }
    });
    // Once after the whole range, not per switch, as refreshing looks through the pages of the
    // map's events.
    RefreshPages();
}

// A random integer between a and b inclusive, in either order. The span
// wraps in 32 bits and goes to the generator as its bit pattern.
int32_t RandomBetween(int32_t a, int32_t b) {
    // Equal bounds return without drawing a number. For 7 and 3, low is 3 and the span 5, so the
    // draw of 0 to 4 gives 3 to 7.
    if (a == b) return a;
    const int32_t low = std::min(a, b);
    const int32_t high = std::max(a, b);
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low) + 1u;
    return WrapAdd(low, Random(static_cast<int32_t>(span)));
}

// Converts the stored facing (0 up, 1 right, 2 down, 3 left) to the digit in that place on a
// numeric keypad, the form scripts see in variables.
int32_t KeypadFacing(int32_t facing) {
    switch (facing) {
        case 0:
            return 8;
        case 1:
            return 6;
        case 2:
            return 2;
        case 3:
            return 4;
        default:
            return 0;
    }
}

int32_t ActorValue(int32_t actorId, int32_t what) {
    TQorgPlayerItem* a = GameActors->GetActor(actorId);
    switch (what) {
        case 0:
            return a->GetLevel();
        case 1:
            return a->GetExp();
        case 2:
            return a->HP;
        case 3:
            return a->SP;
        case 4:
            return a->GetMaxHP();
        case 5:
            return a->GetMaxSP();
        case 6:
            return a->GetAttack();
        case 7:
            return a->GetDefense();
        case 8:
            return a->GetSpirit();
        case 9:
            return a->GetAgility();
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            // Questions 10 to 14 are the five equipment slots 0 to 4.
            return a->GetEquipment(what - 10);
        default:
            return 0;
    }
}

int32_t CharacterValue(TQorgBaseScripter& s, const TFrame& frame, int32_t ref, int32_t what) {
    const TQorgCharacter* c = s.GetCharacter(ref, frame);
    switch (what) {
        case 0:
            return c->MapId;
        case 1:
            return c->X;
        case 2:
            return c->Y;
        case 3:
            return KeypadFacing(c->Facing);
        case 4:
            return c->GetScreenX();
        case 5:
            return c->GetScreenY();
        default:
            return 0;
    }
}

int32_t PartyValue(int32_t what) {
    const TQorgPartyInfo& p = *GamePartyInfo;
    switch (what) {
        case 0:
            return p.Gold;
        case 1:
            return p.GetTimerSeconds();
        case 2:
            return p.MemberCount;
        case 3:
            return GameSystem->SaveCount;
        case 4:
            return p.Battles;
        case 5:
            return p.Victories;
        case 6:
            return p.Defeats;
        case 7:
            return p.Escapes;
        case 8:
            return CantivaGetMidiTick();
        default:
            return 0;
    }
}

// Numbered differently from ActorValue: enemies have no level or experience here, so HP is 0 and
// not 2.
int32_t EnemyValue(int32_t position, int32_t what) {
    TQorgUnitItem* e = TroopEnemy(position);
    switch (what) {
        case 0:
            return e->HP;
        case 1:
            return e->SP;
        case 2:
            return e->GetMaxHP();
        case 3:
            return e->GetMaxSP();
        case 4:
            return e->GetAttack();
        case 5:
            return e->GetDefense();
        case 6:
            return e->GetSpirit();
        case 7:
            return e->GetAgility();
        default:
            return 0;
    }
}

int32_t VariableOperand(TQorgBaseScripter& s, const TFrame& frame, const TLine& line) {
    const int32_t p5 = line.Param(5);
    const int32_t p6 = line.Param(6);
    switch (line.Param(4)) {
        case 0:
            return p5;
        case 1:
            return Variable(p5);
        case 2:
            // Indirect access: with p5 = 3 and variable 3 holding 8, the result is variable 8.
            return Variable(Variable(p5));
        case 3:
            return RandomBetween(p5, p6);
        case 4:
            // The equipped count: what the shop shows beside the held one.
            if (p6 == 0) return GamePartyInfo->GetItemCount(p5);
            return p6 == 1 ? GamePartyInfo->GetEquippedCount(p5) : 0;
        case 5:
            return ActorValue(p5, p6);
        case 6:
            return CharacterValue(s, frame, p5, p6);
        case 7:
            return PartyValue(p5);
        case 8:
            return EnemyValue(p5, p6);
        default:
            return 0;
    }
}

// Results are kept to six digits on either side of zero.
constexpr int64_t kVariableLimit = 999999;

void ControlVariables(TQorgBaseScripter& s, TFrame& frame, const TLine& line) {
    const int32_t op = line.Param(3);
    ForEachTarget(line, TQorgSystem::kMaxVariableCount, [&](int32_t t) {
        // Evaluated anew for each target, so a random operand is drawn per variable, and an
        // operand that is itself a target is seen with its new value. Adding variable 1 to
        // variables 1 and 2, which hold 2 and 5, gives 4 and then 9. The 64-bit type holds any
        // product of two 32-bit values.
        int64_t x = VariableOperand(s, frame, line);
        int64_t v = Variable(t);
        // Division and remainder by 0 count as by 1: 7 divided by 0 stays 7, and the remainder is
        // 0.
        if (op > 3 && x == 0) x = 1;
        switch (op) {
            case 0:
                v = x;
                break;
            case 1:
                v += x;
                break;
            case 2:
                v -= x;
                break;
            case 3:
                v *= x;
                break;
            case 4:
                v /= x;
                break;
            case 5:
                v %= x;
                break;
            default:
                break;
        }
        // The limit applies to every operation, plain assignment included: 999999 plus 5 stays
        // 999999.
        GameSystem->SetVariable(
            t, static_cast<int32_t>(std::clamp<int64_t>(v, -kVariableLimit, kVariableLimit)));
    });
    RefreshPages();
}

// Parameter 0 selects setting, starting or stopping. Setting takes its seconds from parameter 2,
// as a constant or a variable number according to parameter 1.
void ControlTimer(TQorgBaseScripter&, TFrame&, const TLine& line) {
    switch (line.Param(0)) {
        case 0:
            if (line.Param(1) == 0) {
                GamePartyInfo->SetTimer(line.Param(2));
            } else if (line.Param(1) == 1) {
                GamePartyInfo->SetTimer(Variable(line.Param(2)));
            }
            break;
        case 1:
            GamePartyInfo->StartTimer(line.Param(3) != 0, line.Param(4) != 0);
            break;
        case 2:
            GamePartyInfo->StopTimer();
            break;
        default:
            break;
    }
    RefreshPages();
}

void ChangeGold(TQorgBaseScripter&, TFrame&, const TLine& line) {
    const int32_t amount = Operand(line, 1, 2);
    if (line.Param(0) == 0) {
        GamePartyInfo->GainGold(amount);
    } else if (line.Param(0) == 1) {
        GamePartyInfo->LoseGold(amount);
    }
}

void ChangeItems(TQorgBaseScripter&, TFrame&, const TLine& line) {
    const int32_t item = Operand(line, 1, 2);
    // Item and count each have their own operand pair, so either may come from a variable.
    const int32_t count = Operand(line, 3, 4);
    if (line.Param(0) == 0) {
        GamePartyInfo->GainItem(item, count);
    } else if (line.Param(0) == 1) {
        GamePartyInfo->LoseItem(item, count);
    }
    RefreshPages();
}

void ChangeParty(TQorgBaseScripter&, TFrame&, const TLine& line) {
    const int32_t actor = Operand(line, 1, 2);
    if (line.Param(0) == 0) {
        GamePartyInfo->AddMember(actor);
    } else if (line.Param(0) == 1) {
        GamePartyInfo->RemoveMember(actor);
    }
    // The map graphic is redone first because the party's make-up may have changed, then the
    // pages. The game-over check comes last, as removing a member may leave nobody able to go on.
    if (GameParty != nullptr) GameParty->RefreshGraphic();
    RefreshPages();
    CheckGameOverOnField();
}

// ---- The actor commands, once per target actor

using TActorHandler = void (*)(TQorgBaseScripter&, const TLine&, TQorgPlayerItem&);

// Shows the layout the actor handlers share: parameters 0 and 1 have already chosen the actor, 2
// is the operation (0 gives, 1 takes, others do nothing), and an operand pair holds the amount.
// Parameter 5 matters just for the gain.
void ExpOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    const int32_t n = Operand(line, 3, 4);
    if (line.Param(2) == 0) {
        a.GainExp(n, line.Param(5) != 0);
    } else if (line.Param(2) == 1) {
        a.LoseExp(n);
    }
}

void LevelOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    const int32_t n = Operand(line, 3, 4);
    if (line.Param(2) == 0) {
        a.LevelUp(n, line.Param(5) != 0);
    } else if (line.Param(2) == 1) {
        a.LevelDown(n);
    }
}

void ParameterOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    // Parameter 3 names the attribute to change, which moves the operand pair on to 4 and 5.
    const int32_t n = Operand(line, 4, 5);
    if (line.Param(2) == 0) {
        a.ChangeParam(line.Param(3), n);
    } else if (line.Param(2) == 1) {
        a.ReduceParam(line.Param(3), n);
    }
}

void SkillsOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    const int32_t skill = Operand(line, 3, 4);
    if (line.Param(2) == 0) {
        a.LearnSkill(skill);
    } else if (line.Param(2) == 1) {
        a.ForgetSkill(skill);
    }
}

void EquipmentOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    if (line.Param(2) == 0) {
        const int32_t itemId = Operand(line, 3, 4);
        const TQorItemItem* item = DbItems->ItemById(itemId);
        // The item's own slot is the default; the second hand is chosen below only for a
        // one-handed weapon, an actor with two weapons, a filled first hand and an empty second
        // one.
        int32_t slot = item->EquipSlot();
        // A second weapon goes into the free second hand.
        if (item->IsWeapon() && a.HasTwoWeapons() && a.GetEquipment(0) > 0 &&
            a.GetEquipment(1) == 0 && !item->IsTwoHanded()) {
            // FindItem is used because the held number may have no entry in the database; such an
            // item does not stop the second hand from being used.
            const TQorItemItem* held = DbItems->FindItem(a.GetEquipment(0));
            if (held == nullptr || !held->IsTwoHanded()) slot = 1;
        }
        a.Equip(slot, itemId);
    } else if (line.Param(2) == 1) {
        const int32_t slot = line.Param(3);
        // 5 stands for everything and empties slots 0 to 4; other numbers name one slot.
        if (slot == 5) {
            for (int32_t i = 0; i < 5; ++i) a.Unequip(i);
        } else {
            a.Unequip(slot);
        }
    }
}

void HPOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    const int32_t n = Operand(line, 3, 4);
    if (line.Param(2) == 0) {
        a.GainHP(n);
    } else if (line.Param(2) == 1) {
        a.LoseHP(n, line.Param(5) != 0);
    }
}

void SPOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    const int32_t n = Operand(line, 3, 4);
    if (line.Param(2) == 0) {
        a.GainSP(n);
    } else if (line.Param(2) == 1) {
        a.LoseSP(n);
    }
}

void ConditionOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    if (line.Param(2) == 0) {
        // The condition's number is a plain constant here; there is no operand pair.
        a.AddCondition(line.Param(3));
    } else if (line.Param(2) == 1) {
        a.RemoveCondition(line.Param(3));
    }
}

void RecoveryOn(TQorgBaseScripter&, const TLine&, TQorgPlayerItem& a) {
    a.FullRecover();
}

void AttackOn(TQorgBaseScripter&, const TLine& line, TQorgPlayerItem& a) {
    // Products wrap in 32 bits as the stored formula's did; no signed overflow.
    const int32_t defense = WrapMul(line.Param(3), a.GetDefense()) / 400;
    // Each share of the actor's attributes is divided down before it is subtracted. With
    // parameters 100, 100 and 100, Defense 80 and Spirit 80, the shares are 20 and 10, and the
    // damage is 70.
    const int32_t spirit = WrapMul(line.Param(4), a.GetSpirit()) / 800;
    int32_t d = WrapSub(WrapSub(line.Param(2), defense), spirit);
    // Strong attributes can push the result below zero, which would heal instead of harm.
    if (d < 0) d = 0;
    if (line.Param(5) > 0) {
        // The spread grows with the damage but is at least 1. For damage 70 and parameter 3, c is
        // 21; a draw of 0 to 21 less 10 gives 60 to 81. For damage 0, c is 1 and the result is 0
        // or 1.
        const int32_t c = std::max(1, WrapMul(d, line.Param(5)) / 10);
        d = WrapSub(WrapAdd(d, Random(c + 1)), c / 2);
    }
    // Written once per target, so after an attack on the whole party the variable holds the last
    // member's damage.
    if ((line.Param(6) & 0xFF) != 0) GameSystem->SetVariable(line.Param(7), d);
    a.LoseHP(d, true);
}

// Builds an ordinary command handler around a per-actor function at compile time, which gives each
// actor command its own plain function pointer for the table.
template <TActorHandler Handler>
void ActorCommand(TQorgBaseScripter& s, TFrame&, const TLine& line) {
    s.ForEachTargetActor(line, Handler);
}

void KeyInputProcessing(TQorgBaseScripter& s, TFrame&, const TLine& line) {
    // The three key flags are stored before either path, since GetKeyCode reads them now or in a
    // later Step.
    s.KeyVariable = line.Param(0);
    s.KeyDirections = line.Param(2) != 0;
    s.KeyDecision = line.Param(3) != 0;
    s.KeyCancel = line.Param(4) != 0;
    // Just the low byte decides. In wait mode nothing is read yet: the key gate in Step polls
    // until a key arrives and then writes the variable.
    if ((line.Param(1) & 0xFF) != 0) {
        s.WaitKey = true;
        // A fresh snapshot: presses already taken this frame do not count.
        if (MainInput != nullptr) MainInput->Update();
    } else {
        // Without waiting, the keys held at this moment are read once, and the script continues
        // whatever the answer.
        GameSystem->SetVariable(line.Param(0), s.GetKeyCode(false));
        RefreshPages();
    }
}

}  // namespace

void RegisterDataCommands() {
    RegisterScriptHandler(10110, &ShowMessage);
    RegisterScriptHandler(10120, &SetMessageOptions);
    RegisterScriptHandler(10130, &SetMessageFace);
    RegisterScriptHandler(10140, &ShowChoices);
    // The case lines need a handler of their own, because after the choice Step meets them as
    // ordinary lines of the script.
    RegisterScriptHandler(20140, &ChoiceCase);
    RegisterScriptHandler(10150, &InputNumber);
    RegisterScriptHandler(10210, &ControlSwitches);
    RegisterScriptHandler(10220, &ControlVariables);
    RegisterScriptHandler(10230, &ControlTimer);
    RegisterScriptHandler(10310, &ChangeGold);
    RegisterScriptHandler(10320, &ChangeItems);
    RegisterScriptHandler(10330, &ChangeParty);
    RegisterScriptHandler(10410, &ActorCommand<&ExpOn>);
    RegisterScriptHandler(10420, &ActorCommand<&LevelOn>);
    RegisterScriptHandler(10430, &ActorCommand<&ParameterOn>);
    RegisterScriptHandler(10440, &ActorCommand<&SkillsOn>);
    RegisterScriptHandler(10450, &ActorCommand<&EquipmentOn>);
    RegisterScriptHandler(10460, &ActorCommand<&HPOn>);
    RegisterScriptHandler(10470, &ActorCommand<&SPOn>);
    RegisterScriptHandler(10480, &ActorCommand<&ConditionOn>);
    RegisterScriptHandler(10490, &ActorCommand<&RecoveryOn>);
    RegisterScriptHandler(10500, &ActorCommand<&AttackOn>);
    RegisterScriptHandler(11610, &KeyInputProcessing);
}
