// A game folder, a config folder and a database of their own, the sound
// library replaced by a recorder, and the screen effects and the pictures
// created as the game state creates them (and freed afterwards).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/MainFixtures.h"
#include "world/QGD_Picture.h"
#include "world/QGD_Screen.h"

namespace screenfix {

// "<path>.png" in the game folder: width x height, every pixel index
// `index`, whose palette colour is its own (see mainfix::Picture).
inline void WritePictureFile(mainfix::TGameEnvironment& env, const std::string& path, int32_t width,
                             int32_t height, uint8_t index) {
    env.Game.Write(path + ".png", mainfix::PngBytes(mainfix::Picture(
                                      width, height, [=](int32_t, int32_t) { return index; })));
}

class TScreenWorld {
  public:
    TScreenWorld() {
        GameScreen = new TQorgScreen();
        GamePictures = new TQorgPicture();
    }
    ~TScreenWorld() {
        delete GameScreen;
        GameScreen = nullptr;
        delete GamePictures;
        GamePictures = nullptr;
    }
    TScreenWorld(const TScreenWorld&) = delete;
    TScreenWorld& operator=(const TScreenWorld&) = delete;

    // "Picture/<name>.png".
    void WritePicture(const std::string& name, int32_t width, int32_t height, uint8_t index) {
        WritePictureFile(Env, "Picture/" + name, width, height, index);
    }

    mainfix::TGameEnvironment Env;
};

// Pixels of the board that are not black.
inline int32_t LitPixels(const TGlimraBoard& board) {
    int32_t n = 0;
    for (int32_t y = 0; y < board.Height(); ++y)
        for (int32_t x = 0; x < board.Width(); ++x) n += board.ScanLine(y)[x] != 0;
    return n;
}

// The smallest rectangle holding every pixel that is not black; empty when none.
inline TRect LitBounds(const TGlimraBoard& board) {
    TRect r{board.Width(), board.Height(), 0, 0};
    for (int32_t y = 0; y < board.Height(); ++y)
        for (int32_t x = 0; x < board.Width(); ++x)
            if (board.ScanLine(y)[x] != 0) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    if (r.Right == 0) return TRect{};
    return r;
}

}  // namespace screenfix
