// A list from bytes: entries in any order must end up in strictly ascending
// Id order, and a failed load must leave the list empty.
#include "FuzzCheck.h"
#include "data/QD_Switch.h"
#include "data/QD_System.h"

template <class TList>
void CheckList(const uint8_t* data, size_t size) {
    TList list;
    list.AddItem();
    try {
        TBytesStream in(data, size);
        list.LoadFromStream(in);
    } catch (const EReadError&) {
        if (list.Count() != 0) FuzzFail("a failed load left entries behind");
        return;
    }
    for (int i = 1; i < list.Count(); ++i) {
        if (list.Items(i - 1)->Id >= list.Items(i)->Id) FuzzFail("entries out of Id order");
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (list.FindItem(list.Items(i)->Id) != list.Items(i)) FuzzFail("FindItem misses");
    }
    LoadAndRoundTrip<TList>(data, size, [](TList&) {});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        CheckList<TQorTestPlayer>(data + 1, size - 1);
    } else {
        CheckList<TQorSwitch>(data + 1, size - 1);
    }
    return 0;
}
