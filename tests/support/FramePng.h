// Writes the headless platform's last presented frame to a PNG file, for a
// person to look at a test's screen (the tests that do so write only when
// TESSARK_SHOT_DIR is set).
#pragma once

#include <string>

#include "engine/GlimraPng.h"
#include "platform/HeadlessBackend.h"
#include "platform/Streams.h"

inline void SaveFramePng(const THeadlessPlatform& platform, const std::string& fileName) {
    TBitmap bmp = platform.FrameBitmap();
    TFileStream f(fileName, TFileMode::fmCreate);
    WritePng(bmp, f);
}
