// A map event with pages, conditions, move routes and scripts from bytes.
#include "FuzzCheck.h"
#include "data/QD_Event.h"

namespace {

struct TEventUnderTest : TQorEventItem {
    TEventUnderTest() : TQorEventItem(1) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadAndRoundTrip<TEventUnderTest>(data, size, [](TEventUnderTest&) {});

    // The interpreter copies scripts by Assign and reads parameters by index.
    TEventUnderTest e;
    try {
        TBytesStream in(data, size);
        e.LoadFromStream(in);
    } catch (const EReadError&) {
        return 0;
    }
    for (int i = 0; i < e.Pages.Count(); ++i) {
        TQorEventScriptList copy;
        copy.Assign(e.Pages.Items(i)->Lines);
        if (copy.Count() != e.Pages.Items(i)->Lines.Count()) FuzzFail("script copy differs");
        for (int l = 0; l < copy.Count(); ++l) {
            const TQorEventScriptLine& line = *copy.Lines(l);
            line.Param(-1);
            line.Param(line.ParamCount());
        }
    }
    return 0;
}
