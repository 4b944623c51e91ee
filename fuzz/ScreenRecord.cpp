// The screen effects of a saved game read from the fuzzer's bytes. They may
// be refused with the read error, never crash, hang or allocate beyond the
// input. What loads runs 40 frames (the weather, the shake, a tone or flash
// change, a saved animation that finds no database and stops) and is drawn
// each frame; its written form then reads back the same.
#include <cmath>

#include "FuzzCheck.h"
#include "engine/GlimraBoard.h"
#include "world/QGD_Screen.h"

namespace {

bool Load(TQorgScreen& screen, const uint8_t* data, size_t size) {
    return LoadRefusing<EReadError>(screen, data, size);
}

void CheckState(const TQorgScreen& screen) {
    for (double v : {screen.CurrentRed, screen.CurrentGreen, screen.CurrentBlue,
                     screen.CurrentSaturation, screen.FlashLevel})
        if (!std::isfinite(v)) FuzzFail("a real of the screen is not finite");
    if (screen.ShakeY != 0) FuzzFail("vertical shake after an update");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TGlimraBoard* board = [] {
        auto* b = new TGlimraBoard;
        b->SetSize(320, 240);
        return b;
    }();
    TQorgScreen screen;
    if (!Load(screen, data, size)) return 0;
    for (int frame = 0; frame < 40; ++frame) {
        screen.Update();
        screen.DrawWeather(*board);
        screen.DrawAnimation(*board);
        CheckState(screen);
    }
    CheckWrittenForm(screen, Load);
    return 0;
}
