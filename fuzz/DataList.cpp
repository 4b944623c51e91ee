// A list from bytes: entries in any order must end up in strictly ascending
// Id order, and a failed load must leave the list empty.
#include "FuzzCheck.h"
#include "data/QD_Switch.h"
#include "data/QD_System.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        CheckIdList<TQorTestPlayer>(data + 1, size - 1, [](auto&) {});
    } else {
        CheckIdList<TQorSwitch>(data + 1, size - 1, [](auto&) {});
    }
    return 0;
}
