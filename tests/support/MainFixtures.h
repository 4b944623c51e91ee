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
#include "pictures/PictureCanvas.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"
#include "support/CantivaRecorder.h"
#include "support/TempFolderFixture.h"

namespace mainfix {

// An 8-bit picture whose index at (x, y) is index(x, y), with a palette in
// which every index has a colour of its own.
inline TBitmap Picture(int32_t width, int32_t height,
                       const std::function<uint8_t(int32_t, int32_t)>& index) {
    return IndexPicture(width, height, index);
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
