/*
 * Turns event scripts from encoded bytes into command lines and back, and describes the event,
 * page and condition records around them. On loading, the base page reads its chunks and then
 * Unpack fills Lines; on saving, Pack rebuilds Script and ScriptSize before the chunks are
 * written. Between the two, Lines is the copy to work with. An event owns its pages, and each page
 * owns its condition, move route and script.
 */
#include "data/QD_Event.h"

#include <algorithm>

// ---- TQorEventScriptList

TQorEventScriptLine* TQorEventScriptList::Add(std::unique_ptr<TQorEventScriptLine> line) {
    // The list owns the line. The returned pointer outlives later additions, because growing the
    // vector moves the owning pointers and not the lines, but Clear and LoadFromStream end it.
    FLines.push_back(std::move(line));
    return FLines.back().get();
}

TQorEventScriptLine* TQorEventScriptList::Add(int32_t code, int32_t indent, AnsiString text,
                                              std::vector<int32_t> params) {
    return Add(
        std::make_unique<TQorEventScriptLine>(code, indent, std::move(text), std::move(params)));
}

void TQorEventScriptList::LoadFromStream(TStream& stream) {
    Clear();
    // The end of the stream is the sole end mark, so the stream must hold nothing after the
    // script.
    while (stream.Position() < stream.Size()) {
        auto line = std::make_unique<TQorEventScriptLine>();
        line->Code = ReadBerInt(stream);
        line->Indent = ReadBerInt(stream);
        line->Text = ReadBerString(stream);
        // Every parameter takes at least one byte.
        int32_t count = ReadBerLength(stream);
        line->Params.resize(static_cast<size_t>(count));
        for (auto& p : line->Params) p = ReadBerInt(stream);
        // Added once it is complete: if a read raises, the list keeps the whole lines before it
        // and no partial one.
        FLines.push_back(std::move(line));
    }
}

// The order of the fields must match LoadFromStream. A line with code 0, indent 0, no text and no
// parameters takes four zero bytes, one each for code, indent, text length and parameter count.
void TQorEventScriptList::SaveToStream(TStream& stream) const {
    for (const auto& line : FLines) {
        WriteBerInt(stream, line->Code);
        WriteBerInt(stream, line->Indent);
        WriteBerString(stream, line->Text);
        WriteBerInt(stream, line->ParamCount());
        for (int32_t p : line->Params) WriteBerInt(stream, p);
    }
}

void TQorEventScriptList::Assign(const TQorEventScriptList& other) {
    TMemoryStream m;
    other.SaveToStream(m);
    // Writing leaves the position at the end, where LoadFromStream would find nothing to decode
    // and leave the list empty.
    m.SetPosition(0);
    LoadFromStream(m);
}

// ---- TQorBaseEventPageItem

void TQorBaseEventPageItem::Clear() {
    ScriptSize = 4;
    // These four bytes are the encoded form of one empty line with code 0, so Unpack yields a list
    // of one line.
    Script.assign(4, 0);
    Unpack();
}

void TQorBaseEventPageItem::LoadFromStream(TStream& stream) {
    TCatalogItem::LoadFromStream(stream);
    Unpack();
}

void TQorBaseEventPageItem::SaveToStream(TStream& stream) {
    // Must come first, as the base class writes Script and ScriptSize and knows nothing of Lines.
    // Bytes put straight into Script are lost here.
    Pack();
    TCatalogItem::SaveToStream(stream);
}

void TQorBaseEventPageItem::Unpack() {
    // The sign is tested before the cast, since -1 as size_t would be huge and select the whole
    // block. A size of 4 with 10 bytes stored decodes 4, and a size of 10 with 4 stored also
    // decodes 4.
    size_t n = ScriptSize > 0 ? std::min(Script.size(), static_cast<size_t>(ScriptSize)) : 0;
    TBytesStream s(Script.data(), n);
    Lines.LoadFromStream(s);
}

void TQorBaseEventPageItem::Pack() {
    TMemoryStream m;
    Lines.SaveToStream(m);
    Script = m.Bytes();
    ScriptSize = static_cast<int32_t>(Script.size());
}

// ---- TQorEventCondition

void TQorEventCondition::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetFixed(&Flags, 1);
            break;
        case 2:
            v.SetInteger(&SwitchA, 1);
            break;
        case 3:
            v.SetInteger(&SwitchB, 1);
            break;
        case 4:
            v.SetInteger(&VariableId, 1);
            break;
        case 5:
            v.SetInteger(&VariableValue, 0);
            break;
        case 6:
            v.SetInteger(&ItemId, 1);
            break;
        // Written unless 0, yet a record without it means actor 1.
        case 7:
            v.SetInteger(&ActorId, 0);
            break;
        case 8:
            v.SetInteger(&TimerSeconds, 0);
            break;
    }
}

void TQorEventCondition::Clear() {
    // No bit set means the page requires nothing, whatever ids the fields below hold.
    Flags = 0;
    SwitchA = 1;
    SwitchB = 1;
    VariableId = 1;
    VariableValue = 0;
    ItemId = 1;
    ActorId = 1;
    TimerSeconds = 0;
}

// ---- TQorEventPageItem

void TQorEventPageItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 2:
            v.SetRecord(&Condition);
            break;
        case 21:
            v.SetString(&GraphicName, true);
            break;
        case 22:
            v.SetInteger(&GraphicIndex, 0);
            break;
        case 23:
            v.SetFixed(&Direction, 1);
            break;
        case 24:
            v.SetInteger(&Pattern, 1);
            break;
        case 25:
            v.SetFixed(&Transparent, 1);
            break;
        case 31:
            v.SetFixed(&MoveType, 1);
            break;
        case 32:
            v.SetInteger(&MoveFrequency, 3);
            break;
        case 33:
            v.SetFixed(&Trigger, 1);
            break;
        case 34:
            v.SetFixed(&Layer, 1);
            break;
        case 35:
            v.SetFixed(&ForbidOverlap, 1);
            break;
        case 36:
            v.SetFixed(&AnimationType, 1);
            break;
        case 37:
            v.SetInteger(&MoveSpeed, 3);
            break;
        case 41:
            v.SetRecord(&MoveRoute);
            break;
        case 51:
            DescribeScriptSize(v);
            break;
        case 52:
            DescribeScript(v);
            break;
    }
}

void TQorEventPageItem::Clear() {
    Condition.Clear();
    MoveRoute.Clear();
    GraphicName.clear();
    GraphicIndex = 0;
    Direction = drDown;
    Pattern = 1;
    Transparent = 0;
    MoveType = mtFixed;
    MoveFrequency = 3;
    Trigger = etActionKey;
    Layer = elBelow;
    ForbidOverlap = 0;
    AnimationType = atStepMoving;
    MoveSpeed = 3;
    // Resets the script half of the record. The base constructor has done so once already, but its
    // call cannot reach this class's fields, so the constructor here calls Clear again.
    TQorBaseEventPageItem::Clear();
}

TQorEventPageItem* TQorEventPage::ItemAt(int index) const {
    return RequireAt(index, "Event page at position %d does not exist");
}

TQorEventPageItem* TQorEventPage::ItemById(int32_t id) const {
    return RequireById(id, "Event page %d does not exist");
}

// ---- TQorEventItem

void TQorEventItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetInteger(&X, 0);
            break;
        case 3:
            v.SetInteger(&Y, 0);
            break;
        case 5:
            v.SetList(&Pages);
            break;
    }
}

void TQorEventItem::Clear() {
    Name.clear();
    X = 0;
    Y = 0;
    Pages.Clear();
    // The list is emptied first, because an existing page 1 would otherwise be kept with its old
    // contents. A cleared event thus has a page at position 0.
    Pages.GetOrCreateItem(1);
}

TQorEventItem* TQorEvent::ItemAt(int index) const {
    return RequireAt(index, "Map event at position %d does not exist");
}

TQorEventItem* TQorEvent::ItemById(int32_t id) const {
    return RequireById(id, "Map event %d does not exist");
}
