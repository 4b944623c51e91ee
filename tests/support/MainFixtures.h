// A small world for the tests of the system state and the scene base: a
// game folder and a config folder of their own, a database with a cleared
// system record, and the sound library replaced by a recorder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/DataBaseObj.h"
#include "engine/Cantiva.h"
#include "engine/GlimraPng.h"
#include "engine/RuntimeData.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "support/CantivaRecorder.h"
#include "support/TempFolderFixture.h"

namespace mainfix {

// An 8-bit picture whose index at (x, y) is index(x, y), with a palette in
// which every index has a colour of its own.
inline TBitmap Picture(int32_t width, int32_t height,
                       const std::function<uint8_t(int32_t, int32_t)>& index) {
    TBitmap b;
    b.Width = width;
    b.Height = height;
    b.BitsPerPixel = 8;
    for (int i = 0; i < 256; ++i) {
        b.Palette[i].Red = static_cast<uint8_t>(i);
        b.Palette[i].Green = static_cast<uint8_t>(255 - i);
        b.Palette[i].Blue = static_cast<uint8_t>(i * 7);
    }
    b.PaletteCount = 256;
    b.Pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            b.Pixels[static_cast<size_t>(y) * width + x] = index(x, y);
    return b;
}

inline std::string PngBytes(const TBitmap& b) {
    TMemoryStream m;
    WritePng(b, m);
    const auto bytes = m.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

class TGameEnvironment {
  public:
    TGameEnvironment() : FConfigEnv("XDG_CONFIG_HOME", Config.Path()) {
        CloseRuntimeRegistry();
        SetGameFolder(Game.Path());
        Db = std::make_unique<TQorDataBase>();
        Recorder = InstallCantivaRecorder();
    }
    ~TGameEnvironment() {
        SetCantivaLibrary(nullptr);
        Db.reset();
        CloseRuntimeRegistry();
        GameFolder.clear();
    }
    TGameEnvironment(const TGameEnvironment&) = delete;
    TGameEnvironment& operator=(const TGameEnvironment&) = delete;

    TTempFolder Game, Config;
    std::unique_ptr<TQorDataBase> Db;
    TCantivaRecorder* Recorder = nullptr;

  private:
    TScopedEnv FConfigEnv;
};

}  // namespace mainfix
