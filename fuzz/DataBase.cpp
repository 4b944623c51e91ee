// The database file read from the fuzzer's bytes. It may be refused with the
// read error, never crash, hang or allocate beyond the input; a database
// that loads answers its lookups and writes every list and record in a form
// that reads back the same.
#include "FuzzCheck.h"
#include "data/DataBaseObj.h"
#include "platform/RunTime.h"

namespace {

volatile int64_t sink;

// Second and third writes agree (the first may normalise).
template <class T>
void RoundTrip(T& object) {
    auto write = [](T& from, TMemoryStream& to) {
        if constexpr (std::is_same_v<T, TQorSystem>) from.SaveCounter = 0;  // counts the save
        from.SaveToStream(to);
    };
    TMemoryStream once, twice, thrice;
    write(object, once);
    T second, third;
    once.SetPosition(0);
    second.LoadFromStream(once);
    write(second, twice);
    twice.SetPosition(0);
    third.LoadFromStream(twice);
    write(third, thrice);
    if (twice.Bytes() != thrice.Bytes()) FuzzFail("written form does not read back the same");
}

template <class TList>
void ExpectOrdered(const TList& list) {
    for (int i = 1; i < list.Count(); ++i) {
        if (list.Items(i - 1)->Id >= list.Items(i)->Id) FuzzFail("list out of Id order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TQorDataBase* db = new TQorDataBase;
    db->Reset();
    try {
        TBytesStream in(data, size);
        db->LoadFromStream(in);
    } catch (const EReadError&) {
        return 0;
    }
    ExpectOrdered(*db->Actors);
    ExpectOrdered(*db->Items);
    ExpectOrdered(*db->CommonEvents);
    for (int i = 0; i < db->Items->Count(); ++i) {
        TQorItemItem* item = db->Items->Items(i);
        for (int32_t id :
             {-1, 0, 1, item->UsableByTable.Count, WrapAdd(item->Conditions.Count, 1)}) {
            sink = int64_t{item->UsableBy(id)} + item->HasCondition(id) + item->HasAttribute(id);
        }
        sink = item->EquipSlot();
    }
    for (int i = 0; i < db->Skills->Count(); ++i) {
        TQorSkillItem* skill = db->Skills->Items(i);
        sink = int64_t{skill->HasCondition(skill->Conditions.Count)} + skill->HasAttribute(1);
    }
    for (int i = 0; i < db->Actors->Count(); ++i) {
        TQorPlayerItem* actor = db->Actors->Items(i);
        for (int32_t id :
             {0, 1, actor->ConditionRanks.Count, WrapAdd(actor->AttributeRanks.Count, 1)}) {
            sink = int64_t{actor->ConditionRank(id)} + actor->AttributeRank(id);
        }
        for (int32_t p = -1; p <= 6; ++p) sink = int64_t{actor->Curve(p, 1)} + actor->Curve(p, 50);
        sink = int64_t{actor->InitialEquipment(4)} + static_cast<int64_t>(actor->CriticalRate());
    }
    RoundTrip(*db->Actors);
    RoundTrip(*db->Skills);
    RoundTrip(*db->Items);
    RoundTrip(*db->Enemies);
    RoundTrip(*db->Troops);
    RoundTrip(*db->Terrains);
    RoundTrip(*db->Attributes);
    RoundTrip(*db->Conditions);
    RoundTrip(*db->Animations);
    RoundTrip(*db->ChipSets);
    RoundTrip(*db->Vocabulary);
    RoundTrip(*db->System);
    RoundTrip(*db->Switches);
    RoundTrip(*db->Variables);
    RoundTrip(*db->CommonEvents);
    return 0;
}
