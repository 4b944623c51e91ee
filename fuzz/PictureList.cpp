// The picture slots of a saved game read from the fuzzer's bytes, in an
// empty game folder, so every named picture is missing. A load may be
// refused with the read error or the file-open error, never crash, hang or
// allocate beyond the input; either way the twenty slots are there
// afterwards. What loads runs 60 frames of moves and effects and is drawn
// each frame; values a save pushed beyond the real range may stop a frame
// with a floating-point error, never with anything worse. Its written form
// then reads back the same.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzCheck.h"
#include "FuzzTemp.h"
#include "engine/GlimraBoard.h"
#include "engine/RuntimeData.h"
#include "world/QGD_Picture.h"

namespace {

bool Load(TQorgPicture& list, const uint8_t* data, size_t size) {
    bool loaded = true;
    try {
        TBytesStream in(data, size);
        list.LoadFromStream(in);
    } catch (const EReadError&) {
        loaded = false;
    } catch (const EFOpenError&) {
        loaded = false;
    }
    if (list.Count() != TQorgPicture::kSlotCount) FuzzFail("not twenty slots after a read");
    for (int32_t id = 1; id <= TQorgPicture::kSlotCount; ++id)
        if (list.GetPicture(id)->Id != id) FuzzFail("slot with another id");
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Resource lookups open the run-time package key; keep it out of the
    // user's own configuration, and look in a game folder of nothing.
    const std::filesystem::path root = MakeFuzzFolderWithConfig("tessark-fuzz-pictures");
    std::filesystem::create_directories(root / "game");
    SetGameFolder((root / "game").string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TGlimraBoard* board = [] {
        auto* b = new TGlimraBoard;
        b->SetSize(320, 240);
        return b;
    }();
    TQorgPicture list;
    if (!Load(list, data, size)) return 0;
    try {
        for (int frame = 0; frame < 60; ++frame) {
            list.UpdateAll();
            list.DrawAll(*board);
            list.ScrollRight(frame * 7);
        }
    } catch (const EMathError&) {
    }
    CheckWrittenForm(list, Load);
    return 0;
}
