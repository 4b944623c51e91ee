// The image loader on XYZ files: the first bytes are forced to the format's magic.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImage(data, size, "XYZ1", 10);
    return 0;
}
