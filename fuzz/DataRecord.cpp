// A whole record from bytes: the system record (sub-records, a sub-list, a
// block) or the vocabulary, chosen by the first byte.
#include "FuzzCheck.h"
#include "data/QD_System.h"
#include "data/QD_Vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        LoadAndRoundTrip<TQorVocabulary>(data + 1, size - 1, [](TQorVocabulary&) {});
    } else {
        // Writing the system record counts a save; undo it so both writes match.
        LoadAndRoundTrip<TQorSystem>(data + 1, size - 1, [](TQorSystem& s) {
            s.SaveCounter = static_cast<int32_t>(static_cast<uint32_t>(s.SaveCounter) - 1);
        });
    }
    return 0;
}
