// The image loader on PNG files: the first bytes are forced to the format's magic.
#include "ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImage(data, size, "\\x89PNG");
    return 0;
}
