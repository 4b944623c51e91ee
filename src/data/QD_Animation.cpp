/*
 * Gives the battle animation records their start values and chunk layouts, and loads the animation
 * list. An animation owns a list of timings and a list of frames, and a pattern item owns a list
 * of cells; each DescribeField only points the container at the storage for one chunk id. The list
 * replaces the general loader with its own, which reuses entries already present and copes with
 * Ids stored in any order.
 */
#include "data/QD_Animation.h"

#include <map>
#include <memory>

// The integer start values equal the defaults given in DescribeField, so a change to one belongs
// in the other too.
void TQorAnimationTimingItem::Clear() {
    Frame = 0;
    Sound.Clear();
    FlashScope = 0;
    FlashRed = 31;
    FlashGreen = 31;
    FlashBlue = 31;
    FlashStrength = 31;
    TimingValue8 = 0;
}

void TQorAnimationTimingItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&Frame, 0);
            break;
        case 2:
            v.SetRecord(&Sound);
            break;
        case 3:
            // Stored as one raw byte; unlike SetInteger, SetFixed takes no default.
            v.SetFixed(&FlashScope, 1);
            break;
        case 4:
            v.SetInteger(&FlashRed, 31);
            break;
        case 5:
            v.SetInteger(&FlashGreen, 31);
            break;
        case 6:
            v.SetInteger(&FlashBlue, 31);
            break;
        case 7:
            v.SetInteger(&FlashStrength, 31);
            break;
        case 8:
            v.SetInteger(&TimingValue8, 0);
            break;
    }
}

// As with timings, these values repeat the defaults in DescribeField.
void TQorAnimationCellItem::Clear() {
    Visible = true;
    CellIndex = 0;
    X = 0;
    Y = 0;
    Zoom = 100;
    Red = 100;
    Green = 100;
    Blue = 100;
    Saturation = 100;
    Transparency = 0;
}

void TQorAnimationCellItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetBoolean(&Visible, true);
            break;
        case 2:
            v.SetInteger(&CellIndex, 0);
            break;
        case 3:
            v.SetInteger(&X, 0);
            break;
        case 4:
            v.SetInteger(&Y, 0);
            break;
        case 5:
            v.SetInteger(&Zoom, 100);
            break;
        case 6:
            v.SetInteger(&Red, 100);
            break;
        case 7:
            v.SetInteger(&Green, 100);
            break;
        case 8:
            v.SetInteger(&Blue, 100);
            break;
        case 9:
            v.SetInteger(&Saturation, 100);
            break;
        case 10:
            v.SetInteger(&Transparency, 0);
            break;
    }
}

void TQorAnimationPatternItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    if (id == 1) v.SetList(&Cells);
}

// Id is left alone, as it is the entry's key in the list.
void TQorAnimationItem::Clear() {
    Name.clear();
    GraphicName.clear();
    Timings.Clear();
    Scope = 0;
    Position = 2;
    // Emptied before the loop so that AddItem numbers the new frames from 1; otherwise they would
    // follow the old ones.
    Frames.Clear();
    for (int i = 0; i < kStartFrames; ++i) Frames.AddItem();
}

// Ids without a case, such as 3 to 5, leave the kind at fkNone.
void TQorAnimationItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&Name, true);
            break;
        case 2:
            v.SetString(&GraphicName, true);
            break;
        case 6:
            v.SetList(&Timings);
            break;
        case 9:
            v.SetFixed(&Scope, 1);
            break;
        case 10:
            v.SetFixed(&Position, 1);
            break;
        case 12:
            v.SetList(&Frames);
            break;
    }
}

// Looks up by Id, while ItemAt goes by position from 0: in a list with Ids 5 and 9, ItemById(9)
// and ItemAt(1) give the same entry.
TQorAnimationItem* TQorAnimation::ItemById(int32_t id) const {
    return RequireById(id, "Battle animation %d does not exist");
}

TQorAnimationItem* TQorAnimation::ItemAt(int index) const {
    return RequireAt(index, "Battle animation at position %d does not exist");
}

void TQorAnimation::LoadFromStream(TStream& stream) {
    try {
        // Surplus entries are removed from the end, where DeleteItem has no later Ids to lower:
        // with Ids 1 to 5 and a count of 3, entries 5 and 4 go.
        const int32_t count = ReadBerLength(stream);
        // By position: the entries need not be numbered 1..Count.
        while (Count() > count) DeleteItem(Items(Count() - 1)->Id);
        // Stored Ids normally ascend, or repeat a list numbered 1..Count: both
        // are found or appended at once. Any other order is gathered apart
        // so that no order of Ids costs more than n log n.
        std::map<int32_t, std::unique_ptr<TQorAnimationItem>> apart;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = ReadBerInt(stream);
            // Once one entry has been gathered apart the list is empty, so the rest must follow it
            // there.
            if (apart.empty()) {
                const int n = Count();
                if (n == 0 || Items(n - 1)->Id < id) {
                    GetOrCreateItem(id)->LoadFromStream(stream);
                    continue;
                }
                // The range test comes first because a negative index would raise EListError. With
                // Ids 1 and 4 in the list, a repeated 4 fails the test, as n is 2, and goes apart.
                if (id >= 1 && id <= n && Items(id - 1)->Id == id) {
                    Items(id - 1)->LoadFromStream(stream);
                    continue;
                }
                // Entries already in the list are copied before Clear destroys them, so a stored
                // Id that matches one still loads over its contents.
                for (int k = 0; k < n; ++k) {
                    TQorAnimationItem* item = Items(k);
                    auto copy = std::make_unique<TQorAnimationItem>(item->Id);
                    copy->Assign(*item);
                    apart.emplace(item->Id, std::move(copy));
                }
                Clear();
            }
            // A new Id gives a null slot to fill; a repeated one loads over the same record.
            auto& slot = apart[id];
            if (!slot) slot = std::make_unique<TQorAnimationItem>(id);
            slot->LoadFromStream(stream);
        }
        // The map runs in ascending Id order, so each entry lands at the end of the list. If
        // nothing was gathered, this does nothing.
        for (auto& [id, item] : apart) GetOrCreateItem(id)->Assign(*item);
    } catch (...) {
        // A failed load leaves the list empty, without even an entry 1, and the caller gets the
        // original exception.
        Clear();
        throw;
    }
}
