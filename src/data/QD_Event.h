// Event scripts, the one program format of the game, and the map events that
// carry them on pages. Troops and common events reuse the page base.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "data/Catalog.h"
#include "data/QD_MoveRoute.h"

enum TQorDirection : uint8_t {
    drUp = 0,
    drRight = 1,
    drDown = 2,
    drLeft = 3,
    drUpRight = 4,
    drDownRight = 5,
    drDownLeft = 6,
    drUpLeft = 7,
};

enum TQorEventTrigger : uint8_t {
    etActionKey = 0,
    etHeroTouch = 1,
    etEventTouch = 2,
    etAutoStart = 3,
    etParallel = 4,
    etNone = 5,  // an event without an active page
};

enum TQorEventLayer : uint8_t { elBelow = 0, elSame = 1, elAbove = 2 };

enum TQorAnimationType : uint8_t {
    atStepMoving = 0,
    atStepAlways = 1,
    atFixedDirMoving = 2,
    atFixedDirAlways = 3,
    atFixedGraphic = 4,
    atSpinning = 5,
};

enum TQorMoveType : uint8_t {
    mtFixed = 0,
    mtRandom = 1,
    mtVertical = 2,
    mtHorizontal = 3,
    mtTowardHero = 4,
    mtAwayFromHero = 5,
    mtCustom = 6,
};

// Bits of TQorEventCondition::Flags: which conditions a page requires.
enum TQorEventConditionFlags : uint8_t {
    ecSwitchA = 0x01,
    ecSwitchB = 0x02,
    ecVariable = 0x04,
    ecItem = 0x08,
    ecActor = 0x10,
    ecTimer = 0x20,
};

// One command line of a script.
class TQorEventScriptLine {
  public:
    TQorEventScriptLine() = default;
    TQorEventScriptLine(int32_t code, int32_t indent, AnsiString text = {},
                        std::vector<int32_t> params = {})
        : Code(code), Indent(indent), Text(std::move(text)), Params(std::move(params)) {}

    int32_t ParamCount() const { return static_cast<int32_t>(Params.size()); }
    // 0 for any index outside the list, so handlers may read parameters a
    // short line does not have.
    int32_t Param(int32_t index) const {
        return index >= 0 && index < ParamCount() ? Params[static_cast<size_t>(index)] : 0;
    }
    void SetParamCount(int32_t n) { Params.resize(n > 0 ? static_cast<size_t>(n) : 0, 0); }
    void SetParam(int32_t index, int32_t value) {
        if (index >= 0 && index < ParamCount()) Params[static_cast<size_t>(index)] = value;
    }

    int32_t Code = 0;
    int32_t Indent = 0;
    AnsiString Text;
    std::vector<int32_t> Params;
};

// A script: lines back to back, each Code, Indent, Text, parameter count and
// parameters in 7-bit integers, with no count and no terminator.
class TQorEventScriptList {
  public:
    TQorEventScriptList() = default;
    TQorEventScriptList(const TQorEventScriptList&) = delete;
    TQorEventScriptList& operator=(const TQorEventScriptList&) = delete;

    int Count() const { return static_cast<int>(FLines.size()); }
    // nullptr outside 0..Count-1.
    TQorEventScriptLine* Lines(int index) const {
        return index >= 0 && index < Count() ? FLines[static_cast<size_t>(index)].get() : nullptr;
    }
    TQorEventScriptLine* Add(std::unique_ptr<TQorEventScriptLine> line);
    TQorEventScriptLine* Add(int32_t code, int32_t indent, AnsiString text = {},
                             std::vector<int32_t> params = {});
    void Clear() { FLines.clear(); }

    // Decodes until the end of the stream; a line cut off raises EReadError.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream) const;
    // A deep copy through the encoded form.
    void Assign(const TQorEventScriptList& other);

  private:
    std::vector<std::unique_ptr<TQorEventScriptLine>> FLines;
};

// Base of every record that carries a script: the encoded block and its
// decoded lines. Derived classes describe the two chunks under ids of their
// own with DescribeScriptSize and DescribeScript.
class TQorBaseEventPageItem : public TCatalogItem {
  public:
    explicit TQorBaseEventPageItem(int32_t id) : TCatalogItem(id) {
        TQorBaseEventPageItem::Clear();
    }

    // A script of one line with code 0.
    void Clear() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // Decodes the first ScriptSize bytes of Script (only those the block
    // holds; nothing for a negative size) into Lines.
    void Unpack();
    // Script and ScriptSize from Lines.
    void Pack();

    void DescribeScriptSize(TCatalogVarData& v) { v.SetInteger(&ScriptSize, 0); }
    void DescribeScript(TCatalogVarData& v) { v.SetBlock(&Script, ScriptSize); }

    int32_t ScriptSize;
    std::vector<uint8_t> Script;
    TQorEventScriptList Lines;
};

class TQorEventCondition : public TCatalogBaseItem {
  public:
    TQorEventCondition() { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    uint8_t Flags;  // TQorEventConditionFlags
    int32_t SwitchA;
    int32_t SwitchB;
    int32_t VariableId;
    int32_t VariableValue;
    int32_t ItemId;
    int32_t ActorId;
    int32_t TimerSeconds;
};

class TQorEventPageItem : public TQorBaseEventPageItem {
  public:
    explicit TQorEventPageItem(int32_t id) : TQorBaseEventPageItem(id) { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    void Clear() override;

    TQorEventCondition Condition;
    AnsiString GraphicName;
    int32_t GraphicIndex;
    uint8_t Direction;  // TQorDirection 0..3
    int32_t Pattern;
    uint8_t Transparent;
    uint8_t MoveType;  // TQorMoveType
    int32_t MoveFrequency;
    uint8_t Trigger;  // TQorEventTrigger
    uint8_t Layer;    // TQorEventLayer
    uint8_t ForbidOverlap;
    uint8_t AnimationType;  // TQorAnimationType
    int32_t MoveSpeed;
    TQorMoveRoute MoveRoute;
};

class TQorEventPage : public TCatalogOf<TQorEventPageItem> {
  public:
    TQorEventPageItem* ItemAt(int index) const;
    TQorEventPageItem* ItemById(int32_t id) const;
};

class TQorEventItem : public TCatalogItem {
  public:
    explicit TQorEventItem(int32_t id) : TCatalogItem(id) { Clear(); }
    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Empty name, position 0,0 and a single cleared page 1.
    void Clear() override;

    int32_t X;
    int32_t Y;
    TQorEventPage Pages;
};

class TQorEvent : public TCatalogOf<TQorEventItem> {
  public:
    TQorEventItem* ItemAt(int index) const;
    TQorEventItem* ItemById(int32_t id) const;
};
