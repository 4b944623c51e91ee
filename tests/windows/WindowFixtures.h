// A small world for the window tests: the battlers' world (the database
// with named system sounds, the system state, the actors, the party, the
// message queue), a skin painted in code with a fake glyph source, a
// headless screen and an input poller whose snapshot the test sets.
//
// The skin gives each part one index, so that a pixel tells what was drawn
// there: background 10, frame 11, up arrow 12, down arrow 13, cursor frames
// 20 and 21, and text colour c the index 100 + c. Every glyph lights the
// pixels its character's bytes pick (so different texts look different);
// the glyph source also notes every character asked for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataBaseObj.h"
#include "data/QD_System.h"
#include "engine/GlimraDraw.h"
#include "engine/GlimraPng.h"
#include "engine/MultiInput.h"
#include "main/GameMain.h"
#include "main/QGD_System.h"
#include "main/QS_Base.h"
#include "platform/HeadlessBackend.h"
#include "platform/Streams.h"
#include "platform/SystemFont.h"
#include "support/MainFixtures.h"
#include "windows/GameMessage.h"
#include "windows/GameWindows.h"
#include "world/QGD_PartyInfo.h"
#include "world/QGD_Player.h"
#include "world/WorldFixtures.h"

namespace winfix {

constexpr uint8_t kBack = 10, kFrame = 11, kUpArrow = 12, kDownArrow = 13;
constexpr uint8_t kCursor0 = 20, kCursor1 = 21, kTextBase = 100;

class TNotingGlyphs : public TGlyphSource {
  public:
    TGlyphMask Glyph(int32_t, std::string_view character) override {
        Asked.emplace_back(character);
        TGlyphMask m;
        m.Set(0, 0);
        uint32_t h = 0;
        for (unsigned char c : character) h = h * 131 + c;
        for (int bit = 0; bit < 10; ++bit)
            if ((h >> bit) & 1) m.Set(1 + bit % 5, 1 + bit / 5);
        return m;
    }
    std::vector<std::string> Asked;
};

inline void PaintSkin(TGlimraSheet& skin) {
    skin.SetSize(160, 80);
    skin.FillRect(Rect(0, 0, 160, 80), 0);
    skin.FillRect(Rect(0, 0, 32, 32), kBack);
    skin.FillRect(Rect(32, 0, 64, 32), kFrame);
    skin.FillRect(Rect(40, 8, 56, 16), kUpArrow);
    skin.FillRect(Rect(40, 16, 56, 24), kDownArrow);
    skin.FillRect(Rect(64, 0, 96, 32), kCursor0);
    skin.FillRect(Rect(96, 0, 128, 32), kCursor1);
    skin.FillRect(Rect(72, 8, 88, 24), 0);  // the cursor frames are hollow
    skin.FillRect(Rect(104, 8, 120, 24), 0);
    for (int c = 0; c < 20; ++c) {
        const int x = 16 * (c % 10), y = 48 + 16 * (c / 10);
        skin.FillRect(Rect(x, y, x + 16, y + 16), static_cast<uint8_t>(kTextBase + c));
    }
    for (int i = 0; i < 256; ++i)
        skin.SetPaletteEntry(i, static_cast<uint8_t>((i & 7) << 5),
                             static_cast<uint8_t>(((i >> 3) & 7) << 5),
                             static_cast<uint8_t>(((i >> 6) & 3) << 6));
    skin.UpdatePalette();
}

class WindowTest : public worldfix::WorldTest {
  protected:
    WindowTest() : FPlatform(UseHeadlessPlatform()) {}
    ~WindowTest() override { SetPlatform(nullptr); }
    void SetUp() override {
        DbSystem->CursorSound.FileName = "Cursor";
        DbSystem->DecisionSound.FileName = "Decision";
        DbSystem->CancelSound.FileName = "Cancel";
        DbSystem->BuzzerSound.FileName = "Buzzer";
        // Only sounds the lookup finds reach the library by name.
        for (const char* name : {"Cursor", "Decision", "Cancel", "Buzzer"})
            Env.Game.Write(std::string("Sound/") + name + ".wav");
        WorldTest::SetUp();
        PaintSkin(GameSystem->SystemGraphic.Skin);
        GameSystem->SystemGraphic.SetGlyphSource(&Glyphs);
        FDraw = std::make_unique<TGlimraDraw>();
        MainDraw = FDraw.get();
        FInput = std::make_unique<TMultiInput>();
        MainInput = FInput.get();
        Env.Recorder->Clear();
    }
    void TearDown() override {
        MainInput = nullptr;
        FInput.reset();
        MainDraw = nullptr;
        FDraw.reset();
        TestPlayMode = false;
        WorldTest::TearDown();
    }

    // The snapshot one Update of the poller would leave.
    void Keys(TInputButtons repeated, TInputButtons pressed = 0, TInputButtons held = 0) {
        MainInput->Repeated = repeated;
        MainInput->Pressed = pressed;
        MainInput->Held = held;
    }
    void NoKeys() { Keys(0, 0, 0); }

    // The sounds played since the last look, by file name without extension.
    std::vector<std::string> Sounds() {
        std::vector<std::string> v;
        for (const std::string& c : Env.Recorder->Calls) {
            if (c.rfind("PlaySoundEx(", 0) != 0) continue;
            const size_t open = c.find('(');
            const size_t end = c.find(',', open);
            const std::string path = c.substr(open + 1, end - open - 1);
            const std::string file = path.substr(path.rfind('/') + 1);
            v.push_back(file.substr(0, file.rfind('.')));
        }
        Env.Recorder->Clear();
        return v;
    }

    // An actor of the database and the game (id 1 upward), with a name.
    TQorgPlayerItem& NewActor(const AnsiString& name) {
        TQorPlayerItem& record = *DbActors->AddItem();
        record.Name = name;
        Restart();
        return *GameActors->GetActor(record.Id);
    }

    TGlimraBoard& Board() { return *MainDraw->Board; }

    TNotingGlyphs Glyphs;

  private:
    THeadlessPlatform& FPlatform;
    std::unique_ptr<TGlimraDraw> FDraw;
    std::unique_ptr<TMultiInput> FInput;
};

// The indices of one row of a sheet.
inline std::vector<uint8_t> Row(const TGlimraSheet& s, int32_t y) {
    return std::vector<uint8_t>(s.ScanLine(y), s.ScanLine(y) + s.Width());
}
inline std::vector<uint8_t> AllPixels(const TGlimraSheet& s) {
    return std::vector<uint8_t>(s.Pixels(),
                                s.Pixels() + static_cast<size_t>(s.Width()) * s.Height());
}

// FNV-1a over the board's pixels.
inline uint64_t BoardHash(const TGlimraBoard& board) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < board.Height(); ++y)
        for (int32_t x = 0; x < board.Width(); ++x) {
            h = (h ^ board.ScanLine(y)[x]) * 1099511628211ull;
        }
    return h;
}

// The board as a picture for a person to look at, written only when
// TESSARK_SHOT_DIR names a folder.
inline void ShootBoard(const TGlimraBoard& board, const std::string& name) {
    const char* dir = std::getenv("TESSARK_SHOT_DIR");
    if (dir == nullptr) return;
    TBitmap bmp;
    bmp.Width = board.Width();
    bmp.Height = board.Height();
    bmp.BitsPerPixel = 24;
    bmp.Pixels.resize(static_cast<size_t>(bmp.RowBytes()) * bmp.Height);
    for (int32_t y = 0; y < bmp.Height; ++y)
        for (int32_t x = 0; x < bmp.Width; ++x) {
            const uint16_t p = board.ScanLine(y)[x];
            uint8_t* d = bmp.ScanLine(y) + 3 * x;
            d[0] = static_cast<uint8_t>((p & 31) << 3);
            d[1] = static_cast<uint8_t>(((p >> 5) & 63) << 2);
            d[2] = static_cast<uint8_t>((p >> 11) << 3);
        }
    TFileStream f(std::string(dir) + "/" + name + ".png", TFileMode::fmCreate);
    WritePng(bmp, f);
}

}  // namespace winfix
