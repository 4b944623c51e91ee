#include "main/QS_Base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/GlimraDraw.h"
#include "engine/GlimraSheet.h"
#include "engine/HelperUtils.h"
#include "engine/MultiInput.h"
#include "main/QGD_System.h"
#include "platform/HeadlessBackend.h"
#include "platform/RunTime.h"
#include "support/BoardPixels.h"
#include "support/MainFixtures.h"
#include "support/ScopedHero.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using TPixels = std::vector<uint16_t>;

uint16_t At(const TPixels& p, int x, int y) {
    return p[static_cast<size_t>(y) * kWidth + x];
}

// Boards whose pixels tell where they came from: bit 15 is set on the
// after-board's pixels, the rest is 1 + the x or the y coordinate (one pass
// each, as both do not fit in 16 bits). 0 is black.
enum TAxis { axX, axY };
enum TSource { kBefore = 0, kAfter = 1, kBlack = 2 };

uint16_t Code(int board, TAxis axis, int x, int y) {
    if (board == kBlack) return 0;
    return static_cast<uint16_t>((board == kAfter ? 0x8000 : 0) | ((axis == axX ? x : y) + 1));
}

void FillCoded(TGlimraBoard& b, int board, TAxis axis) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) b.ScanLine(y)[x] = Code(board, axis, x, y);
}

void FillColor(TGlimraBoard& b, uint16_t color) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) b.ScanLine(y)[x] = color;
}

// A scene that shows one fixed picture and notes the brightness of the
// screen board every time it is drawn.
class TTestScene : public TQorScene {
  public:
    TTestScene() { Picture.SetSize(kWidth, kHeight); }
    void Draw() override {
        Brightness.push_back(ScreenBoard().Brightness);
        ScreenBoard().CopyFrom(0, 0, Picture, Rect(0, 0, kWidth, kHeight));
    }
    TGlimraBoard Picture;
    std::vector<int32_t> Brightness;
};

class SceneBaseTest : public ::testing::Test {
  protected:
    SceneBaseTest() : FPlatform(UseHeadlessPlatform()) {
        FDraw = std::make_unique<TGlimraDraw>();
        FDraw->SetFrameRate(60);
        FDraw->SetMaxLag(20);
        FDraw->SetScreenZoom(false);
        FDraw->SetScreenMode(smWindow);
        MainDraw = FDraw.get();
        FDraw->Initialize();
        FInput = std::make_unique<TMultiInput>();
        MainInput = FInput.get();
        FDraw->ProcessMessages();  // the window's first paint
        FDraw->ResetTiming();
        FPlatform.OnPresent = [this](const THeadlessFrame&) {
            FPresented.push_back(Pixels(ScreenBoard()));
            FSeeds.push_back(RandSeed);
        };
    }
    ~SceneBaseTest() override {
        FPlatform.OnPresent = nullptr;
        MainInput = nullptr;
        FInput.reset();
        MainDraw = nullptr;
        FDraw.reset();
        SetPlatform(nullptr);
    }

    // Frames waited since the clock was last reset: the schedule moves on
    // by one slot a frame and by whole seconds.
    int64_t Ticks() const {
        return FDraw->BaseTime / 1000 * FDraw->FrameRate() + FDraw->FrameIndex;
    }

    // Keeps the display 15 frames behind from the next frame wait on (each
    // wait moves the virtual clock by its 1 ms sleep), counting the waits.
    void KeepLagging() {
        FPlatform.After(1, [this] {
            FDraw->BaseTime =
                FDraw->Elapsed() - std::llround((FDraw->FrameIndex + 15) * FDraw->MsPerFrame);
            ++FLagWaits;
            if (FLagging) KeepLagging();
        });
    }
    void StartLagging() {
        FLagging = true;
        FDraw->BaseTime =
            FDraw->Elapsed() - std::llround((FDraw->FrameIndex + 15) * FDraw->MsPerFrame);
        KeepLagging();
    }

    // A transition from a before-board to an after-board, both coded.
    void RunCoded(bool show, int kind, TAxis axis, int afterBoard = kAfter) {
        FillCoded(FScene.BeforeBoard, kBefore, axis);
        FillCoded(FScene.AfterBoard, afterBoard, axis);
        ScreenBoard().CopyFrom(0, 0, FScene.BeforeBoard, Rect(0, 0, kWidth, kHeight));
        FPresented.clear();
        FSeeds.clear();
        FScene.RunTransition(show, kind);
    }

    THeadlessPlatform& FPlatform;
    std::unique_ptr<TGlimraDraw> FDraw;
    std::unique_ptr<TMultiInput> FInput;
    TTestScene FScene;
    std::vector<TPixels> FPresented;
    std::vector<uint32_t> FSeeds;
    bool FLagging = false;
    int FLagWaits = 0;
};

TEST_F(SceneBaseTest, FadeSequences) {
    struct TCase {
        bool In;
        int32_t Start;
        double Step;
        std::vector<int32_t> Values;  // brightness at every frame's drawing
    };
    std::vector<int32_t> by3;
    for (int v = 3; v <= 99; v += 3) by3.push_back(v);
    by3.push_back(100);
    std::vector<int32_t> by1;
    for (int v = 1; v <= 100; ++v) by1.push_back(v);
    const TCase cases[] = {
        {true, 0, 20, {20, 40, 60, 80, 100}},
        {true, 0, 3, by3},
        {true, 0, 1, by1},
        {true, 95, 10, {100}},
        {true, 100, 3, {}},
        {true, 150, 3, {}},  // above normal: nothing to fade in
        {false, 100, 20, {80, 60, 40, 20, 0}},
        {false, 100, 4, {96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 56, 52, 48,
                         44, 40, 36, 32, 28, 24, 20, 16, 12, 8,  4,  0}},
        {false, 7, 2, {5, 3, 1, 0}},
        {false, 0, 3, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.In ? "in" : "out") << " from " << c.Start << " by " << c.Step);
        ScreenBoard().Brightness = c.Start;
        FScene.Brightness.clear();
        FPresented.clear();
        const int64_t t0 = Ticks();
        if (c.In) {
            FScene.FadeIn(c.Step);
        } else {
            FScene.FadeOut(c.Step);
        }
        std::vector<int32_t> want = c.Values;
        want.push_back(want.empty() ? c.Start : want.back());  // the closing draw
        EXPECT_EQ(FScene.Brightness, want);
        EXPECT_EQ(Ticks() - t0, static_cast<int64_t>(c.Values.size()));
        EXPECT_EQ(FPresented.size(), c.Values.size() + 1);
    }
}

TEST_F(SceneBaseTest, CrossFadeWeights) {
    struct TCase {
        int Br, Bg, Bb, Ar, Ag, Ab;  // 5-6-5 channels before and after
    };
    const TCase cases[] = {{31, 63, 31, 0, 0, 0}, {0, 0, 0, 31, 63, 31}, {10, 40, 3, 25, 7, 30}};
    for (const TCase& c : cases) {
        FillColor(FScene.BeforeBoard, PackColor565(c.Br, c.Bg, c.Bb));
        FillColor(FScene.AfterBoard, PackColor565(c.Ar, c.Ag, c.Ab));
        FPresented.clear();
        const int64_t t0 = Ticks();
        FScene.CrossFade();
        EXPECT_EQ(Ticks() - t0, 41);
        ASSERT_EQ(FPresented.size(), 41u);
        for (int i = 0; i <= 40; ++i) {
            const int w = 256 - static_cast<int>(std::trunc(i * 6.4));
            const auto mix = [w](int b, int a) { return (b * w + a * (257 - w)) / 256; };
            const uint16_t want = PackColor565(mix(c.Br, c.Ar), mix(c.Bg, c.Ag), mix(c.Bb, c.Ab));
            ASSERT_EQ(At(FPresented[i], 0, 0), want) << "frame " << i;
            ASSERT_EQ(At(FPresented[i], 319, 239), want) << "frame " << i;
        }
        EXPECT_EQ(At(FPresented[0], 5, 5), PackColor565(c.Br, c.Bg, c.Bb));
        EXPECT_EQ(At(FPresented[40], 5, 5), PackColor565(c.Ar, c.Ag, c.Ab));
    }
}

TEST_F(SceneBaseTest, FlashScreenIsTwoWhiteFlashes) {
    const int64_t t0 = Ticks();
    FScene.FlashScreen();
    std::vector<int32_t> want;
    for (int flash = 0; flash < 2; ++flash)
        for (int v = 200; v >= 110; v -= 10) want.push_back(v);
    want.push_back(100);
    EXPECT_EQ(FScene.Brightness, want);
    EXPECT_EQ(Ticks() - t0, 20);
    EXPECT_EQ(ScreenBoard().Brightness, 100);
}

TEST_F(SceneBaseTest, ShowAndEraseScreen) {
    FillCoded(FScene.Picture, kAfter, axY);
    FillCoded(*FDraw->Board, kBefore, axY);

    // A fade after a faded erase brightens 3 a frame, drawing each frame.
    ScreenBoard().Brightness = 100;
    int64_t t0 = Ticks();
    FScene.EraseScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 34);
    EXPECT_EQ(ScreenBoard().Brightness, 0);
    FScene.Brightness.clear();
    t0 = Ticks();
    FScene.ShowScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 34);
    ASSERT_GE(FScene.Brightness.size(), 36u);
    EXPECT_EQ(FScene.Brightness[0], 0);  // the picture of the new scene, taken once
    EXPECT_EQ(FScene.Brightness[1], 3);
    EXPECT_EQ(FScene.Brightness.back(), 100);

    // At full brightness the fade is a cross-fade from the old picture.
    FillCoded(*FDraw->Board, kBefore, axY);
    FPresented.clear();
    t0 = Ticks();
    FScene.ShowScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 41);
    ASSERT_EQ(FPresented.size(), 41u);
    EXPECT_EQ(FPresented[0], Pixels(FScene.BeforeBoard));
    EXPECT_EQ(FPresented[40], Pixels(FScene.Picture));
    EXPECT_EQ(Pixels(FScene.BeforeBoard), [] {
        TGlimraBoard b;
        b.SetSize(kWidth, kHeight);
        FillCoded(b, kBefore, axY);
        return Pixels(b);
    }());
    EXPECT_EQ(Pixels(FScene.AfterBoard), Pixels(FScene.Picture));

    // The instant kind presents the new picture at once, without a frame;
    // it lights a dark screen.
    FillCoded(*FDraw->Board, kBefore, axY);
    ScreenBoard().Brightness = 0;
    FPresented.clear();
    t0 = Ticks();
    FScene.ShowScreen(trInstant);
    EXPECT_EQ(Ticks() - t0, 0);
    ASSERT_EQ(FPresented.size(), 1u);
    EXPECT_EQ(FPresented[0], Pixels(FScene.Picture));
    EXPECT_EQ(ScreenBoard().Brightness, 100);

    // No transition: the unchanged picture for 41 frames, then dark.
    for (int kind : {20, 21, 255, -1}) {
        SCOPED_TRACE(kind);
        ScreenBoard().Brightness = 100;
        FPresented.clear();
        t0 = Ticks();
        FScene.EraseScreen(kind);
        EXPECT_EQ(Ticks() - t0, 41);
        ASSERT_EQ(FPresented.size(), 41u);
        EXPECT_EQ(FPresented[40], Pixels(FScene.Picture));
        EXPECT_EQ(ScreenBoard().Brightness, 0);
        // Erasing leaves the screen board black but does not present it.
        EXPECT_EQ(Pixels(FScene.AfterBoard), TPixels(kWidth * kHeight, 0));
    }
    // Any other kind brightens the screen before it shows.
    ScreenBoard().Brightness = 0;
    FScene.ShowScreen(trBlinds);
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    EXPECT_EQ(Pixels(ScreenBoard()), Pixels(FScene.Picture));
}

// The step-by-step kinds copy parts of the after-board in place; after
// frame i the screen shows the after-board exactly where the kind has
// reached by then.
TEST_F(SceneBaseTest, StepTransitionsUncoverTheirParts) {
    using TCovered = std::function<bool(bool show, int i, int x, int y)>;
    struct TCase {
        int Kind;
        TCovered Covered;
    };
    const TCase cases[] = {
        {trBlinds,
         [](bool show, int i, int, int y) {
             const int row = y % 8, filled = i / 5 + 1;  // rows of each band done
             return show ? row >= 8 - filled : row < filled;
         }},
        {trRowStripes,
         [](bool, int i, int, int y) {
             return (y % 6 < 3 && y / 6 <= i) || ((239 - y) % 6 < 3 && (239 - y) / 6 <= i);
         }},
        {trColumnStripes,
         [](bool, int i, int x, int) {
             return (x % 8 < 4 && x / 8 <= i) || ((319 - x) % 8 < 4 && (319 - x) / 8 <= i);
         }},
        {trClosingFrame,
         [](bool, int i, int x, int y) {
             return y <= 3 * i + 2 || y >= 240 - 3 * i || x <= 4 * i + 3 || x >= 320 - 4 * i;
         }},
        {trOpeningRect,
         [](bool, int i, int x, int y) {
             return x >= 160 - 4 * i && x < 160 + 4 * i && y >= 120 - 3 * i && y < 120 + 3 * i;
         }},
    };
    for (const TCase& c : cases) {
        for (bool show : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.Kind << (show ? " show" : " erase"));
            RunCoded(show, c.Kind, axY);
            ASSERT_EQ(FPresented.size(), 41u);
            for (int i = 0; i <= 40; ++i) {
                int wrong = 0;
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        const int from = c.Covered(show, i, x, y) ? kAfter : kBefore;
                        if (At(FPresented[i], x, y) != Code(from, axY, x, y)) ++wrong;
                    }
                ASSERT_EQ(wrong, 0) << "frame " << i;
            }
            EXPECT_EQ(FPresented[40], Pixels(FScene.AfterBoard));
        }
    }
}

// The dissolve cuts the screen into 4 by 4 cells and uncovers 120 a frame
// in an order drawn from the generator: the whole screen at random, or
// shuffled only within 800 cells to keep a direction.
TEST_F(SceneBaseTest, DissolveDraws) {
    const auto cellsOfFrame = [](const TPixels& before, const TPixels& now) {
        std::vector<int> cells;
        for (int c = 0; c < 4800; ++c) {
            const int cx = (c % 80) * 4, cy = (c / 80) * 4;
            int changed = 0;
            for (int y = cy; y < cy + 4; ++y)
                for (int x = cx; x < cx + 4; ++x)
                    changed += At(before, x, y) != At(now, x, y) ? 1 : 0;
            EXPECT_TRUE(changed == 0 || changed == 16) << "cell " << c << " in part";
            if (changed == 16) cells.push_back(c);
        }
        return cells;
    };
    for (int kind : {trDissolve, trDissolveDown, trDissolveUp}) {
        for (bool show : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (show ? " show" : " erase"));
            RandSeed = 12345;
            // The order the generator gives, worked out here.
            std::vector<int> order(4800);
            for (int k = 0; k < 4800; ++k) order[k] = kind == trDissolveUp ? 4799 - k : k;
            int draws = 0;
            if (kind == trDissolve) {
                for (int p = 0; p < 4800; ++p, ++draws) std::swap(order[p], order[Random(4800)]);
            } else {
                for (int p = 800; p < 4000; ++p, ++draws)
                    std::swap(order[p], order[p - 800 + Random(1600)]);
            }
            const uint32_t seedAfter = RandSeed;
            EXPECT_EQ(draws, kind == trDissolve ? 4800 : 3200);

            RandSeed = 12345;
            RunCoded(show, kind, axY);
            EXPECT_EQ(RandSeed, seedAfter);
            ASSERT_EQ(FPresented.size(), 41u);
            std::vector<int> seen;
            TPixels previous = Pixels(FScene.BeforeBoard);
            for (int i = 0; i <= 40; ++i) {
                std::vector<int> cells = cellsOfFrame(previous, FPresented[i]);
                std::vector<int> want;
                if (i < 40) want.assign(order.begin() + 120 * i, order.begin() + 120 * (i + 1));
                std::sort(want.begin(), want.end());
                ASSERT_EQ(cells, want) << "frame " << i;
                seen.insert(seen.end(), cells.begin(), cells.end());
                previous = FPresented[i];
            }
            EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 4800u);
            EXPECT_EQ(FPresented[40], Pixels(FScene.AfterBoard));
            if (kind != trDissolve) {
                // The first frame's cells lie in the first (or last) 2400.
                for (int c : cellsOfFrame(Pixels(FScene.BeforeBoard), FPresented[0]))
                    EXPECT_TRUE(kind == trDissolveDown ? c < 2400 : c >= 2400) << c;
            }
        }
    }
}

// Where each screen pixel of frame i of a composed kind comes from.
struct TPick {
    int Board;
    int X, Y;
};

TPick Scroll(int kind, int i, int x, int y) {
    switch (kind) {
        case trScrollUp:
            return y < 240 - 6 * i ? TPick{kBefore, x, y + 6 * i}
                                   : TPick{kAfter, x, y - 240 + 6 * i};
        case trScrollDown:
            return y < 6 * i ? TPick{kAfter, x, y + 240 - 6 * i} : TPick{kBefore, x, y - 6 * i};
        case trScrollLeft:
            return x < 320 - 8 * i ? TPick{kBefore, x + 8 * i, y}
                                   : TPick{kAfter, x - 320 + 8 * i, y};
        default:  // trScrollRight
            return x < 8 * i ? TPick{kAfter, x + 320 - 8 * i, y} : TPick{kBefore, x - 8 * i, y};
    }
}

TPick Split(int kind, bool show, int i, int x, int y) {
    if (kind == trSplitTopBottom) {
        if (show) {
            if (y < 3 * i) return {kAfter, x, y + 120 - 3 * i};
            if (y >= 240 - 3 * i) return {kAfter, x, y - 120 + 3 * i};
            return {kBefore, x, y};
        }
        if (y >= 120 - 3 * i && y < 120 + 3 * i) return {kAfter, x, y};
        return y < 120 ? TPick{kBefore, x, y + 3 * i} : TPick{kBefore, x, y - 3 * i};
    }
    if (kind == trSplitLeftRight) {
        if (show) {
            if (x < 4 * i) return {kAfter, x + 160 - 4 * i, y};
            if (x >= 320 - 4 * i) return {kAfter, x - 160 + 4 * i, y};
            return {kBefore, x, y};
        }
        if (x >= 160 - 4 * i && x < 160 + 4 * i) return {kAfter, x, y};
        return x < 160 ? TPick{kBefore, x + 4 * i, y} : TPick{kBefore, x - 4 * i, y};
    }
    // Quarters: each slides in from (showing) or out to (erasing) its corner.
    if (show) {
        const bool left = x < 4 * i, right = x >= 320 - 4 * i;
        const bool top = y < 3 * i, bottom = y >= 240 - 3 * i;
        if ((left || right) && (top || bottom))
            return {kAfter, left ? x + 160 - 4 * i : x - 160 + 4 * i,
                    top ? y + 120 - 3 * i : y - 120 + 3 * i};
        return {kBefore, x, y};
    }
    const bool left = x < 160 - 4 * i, right = x >= 160 + 4 * i;
    const bool top = y < 120 - 3 * i, bottom = y >= 120 + 3 * i;
    if ((left || right) && (top || bottom))
        return {kBefore, left ? x + 4 * i : x - 4 * i, top ? y + 3 * i : y - 3 * i};
    return {kAfter, x, y};
}

// The generator's next draw of Random(n), without moving it.
int32_t PeekRandom(uint32_t seed, int32_t n) {
    const uint32_t saved = RandSeed;
    RandSeed = seed;
    const int32_t r = Random(n);
    RandSeed = saved;
    return r;
}

TEST_F(SceneBaseTest, ComposedTransitionGeometry) {
    const int frames[] = {0, 1, 2, 7, 13, 20, 27, 33, 39, 40};
    for (int kind = trScrollUp; kind <= trWave; ++kind) {
        if (kind == trZoom) continue;  // below
        for (bool show : {true, false}) {
            for (TAxis axis : {axX, axY}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << (show ? " show" : " erase")
                                                << (axis == axX ? " x" : " y"));
                RandSeed = 777;
                RunCoded(show, kind, axis);
                ASSERT_EQ(FPresented.size(), 41u);
                for (int i : frames) {
                    // The mosaic's grid offset: one draw per frame.
                    const int n = show ? 41 - i : i + 1;
                    const int p =
                        kind == trMosaic ? PeekRandom(i == 0 ? 777 : FSeeds[i - 1], n) + n / 2 : 0;
                    int wrong = 0;
                    for (int y = 0; y < kHeight; ++y) {
                        const int a = show ? 41 - i : i + 1;
                        const int e = static_cast<int>(std::trunc(Sin256(16 * a + 8 * y) * 2 * a));
                        for (int x = 0; x < kWidth; ++x) {
                            TPick pick;
                            const int moving = show ? kAfter : kBefore;
                            if (kind <= trScrollRight) {
                                pick = Scroll(kind, i, x, y);
                            } else if (kind <= trSplitQuarters) {
                                pick = Split(kind, show, i, x, y);
                            } else if (kind == trMosaic) {
                                pick = {moving, EnsureRange(((x + p) / n) * n - n / 2, 0, 319),
                                        EnsureRange(((y + p) / n) * n - n / 2, 0, 239)};
                            } else {
                                pick = (x + e >= 0 && x + e < kWidth) ? TPick{moving, x + e, y}
                                                                      : TPick{kBlack, 0, 0};
                            }
                            if (At(FPresented[i], x, y) != Code(pick.Board, axis, pick.X, pick.Y))
                                ++wrong;
                        }
                    }
                    ASSERT_EQ(wrong, 0) << "frame " << i;
                }
                if (kind == trMosaic) {
                    // One draw a frame, no more.
                    RandSeed = 777;
                    for (int i = 0; i < 41; ++i) Random(1);
                    EXPECT_EQ(FSeeds.back(), RandSeed);
                }
            }
        }
    }
}

TEST_F(SceneBaseTest, WaveWithTheLargestAmplitude) {
    FillCoded(FScene.AfterBoard, kAfter, axX);
    FScene.DrawWave(FScene.AfterBoard, 41);
    int widest = 0;
    for (int y = 0; y < kHeight; ++y) {
        const uint16_t* row = ScreenBoard().ScanLine(y);
        int black = 0;
        for (int x = 0; x < kWidth; ++x) black += row[x] == 0 ? 1 : 0;
        widest = std::max(widest, black);
        // A row moves as a whole: the pixels that are there are in order.
        for (int x = 1; x < kWidth; ++x) {
            if (row[x - 1] != 0 && row[x] != 0) {
                ASSERT_EQ(row[x], row[x - 1] + 1) << y;
            }
        }
    }
    // Where the sine is 1 the row moves by twice the amplitude.
    EXPECT_EQ(widest, 82);
}

// The zoom grows the new picture out of the screen centre, or on the map
// out of the hero, and magnifies the old one towards it.
TEST_F(SceneBaseTest, ZoomCentresOnTheHeroOnTheField) {
    mainfix::TGameEnvironment env;
    TQorgSystem sys;
    GameSystem = &sys;
    // Centre x 2 * 16 + 8; foot line 12 * 16 + 16 less the 8 pixels scrolled.
    TScopedHero hero;
    hero.Place(2, 12, 0, 8 * 16);
    struct TCase {
        uint8_t Scene;
        int Cx, Cy;
    };
    const TCase cases[] = {{scTitle, 160, 120}, {scBattle, 160, 120}, {scField, 40, 200}};
    for (const TCase& c : cases) {
        for (bool show : {true, false}) {
            for (TAxis axis : {axX, axY}) {
                SCOPED_TRACE(testing::Message()
                             << "scene " << int(c.Scene) << (show ? " show" : " erase")
                             << (axis == axX ? " x" : " y"));
                sys.Scene = c.Scene;
                RunCoded(show, trZoom, axis);
                ASSERT_EQ(FPresented.size(), 41u);
                for (int i = 0; i <= 40; ++i) {
                    int left, top, width, height;
                    if (show) {
                        const int x = (2 * c.Cx * (40 - i) + 160 * i) / (80 - i);
                        const int y = (2 * (c.Cy - 8) * (40 - i) + 120 * i) / (80 - i);
                        width = 8 * i;
                        height = 6 * i;
                        left = EnsureRange(x - 4 * i, 0, 320 - width);
                        top = EnsureRange(y - 3 * i, 0, 240 - height);
                    } else {
                        const int x = (2 * c.Cx * i + 160 * (40 - i)) / (40 + i);
                        const int y = (2 * (c.Cy - 8) * i + 120 * (40 - i)) / (40 + i);
                        width = 320 - 8 * i;
                        height = 240 - 6 * i;
                        left = EnsureRange(x - 160 + 4 * i, 0, 8 * i);
                        top = EnsureRange(y - 120 + 3 * i, 0, 6 * i);
                    }
                    const TPixels& f = FPresented[i];
                    if (width == 0) {
                        // Nothing to stretch: the screen stays as it was.
                        EXPECT_EQ(f, i == 0 ? Pixels(FScene.BeforeBoard) : FPresented[i - 1]);
                        continue;
                    }
                    const int board = show ? kAfter : kBefore;
                    const int lo = axis == axX ? left : top;
                    const int hi = axis == axX ? left + width - 1 : top + height - 1;
                    int outside = 0;
                    for (int y = 0; y < kHeight; ++y)
                        for (int x = 0; x < kWidth; ++x) {
                            const uint16_t v = At(f, x, y);
                            const int coord = (v & 0x7FFF) - 1;
                            if ((v & 0x8000) != (board == kAfter ? 0x8000 : 0) || coord < lo ||
                                coord > hi)
                                ++outside;
                        }
                    ASSERT_EQ(outside, 0) << "frame " << i;
                    // The corners of the screen show the corners of the rectangle.
                    ASSERT_EQ(At(f, 0, 0), Code(board, axis, left, top)) << "frame " << i;
                    ASSERT_EQ(At(f, 319, 239),
                              Code(board, axis, left + width - 1, top + height - 1))
                        << "frame " << i;
                }
            }
        }
    }
    GameSystem = nullptr;
}

TEST_F(SceneBaseTest, TheZoomCentreIsWhereTheMapDrawsTheHero) {
    // No hero yet: a fresh game's, on tile (0, 0) of an unscrolled map.
    EXPECT_EQ(HeroScreenPosition(), (TPoint{8, 16}));
    TScopedHero hero;
    EXPECT_EQ(HeroScreenPosition(), (TPoint{8, 16}));
    // Halfway through a step to the right the hero is drawn 8 pixels short
    // of its new tile.
    hero.Place(5, 5);
    hero.Hero().Direction = drRight;
    hero.Hero().StepRemaining = 128;
    EXPECT_EQ(HeroScreenPosition(), (TPoint{5 * 16 + 8 - 8, 5 * 16 + 16}));
    // A hero far off the screen still zooms within the picture.
    hero.Place(-313, 6249);
    EXPECT_EQ(HeroScreenPosition(), (TPoint{-5000, 100000}));
    mainfix::TGameEnvironment env;
    TQorgSystem sys;
    sys.Scene = scField;
    GameSystem = &sys;
    RunCoded(true, trZoom, axX);
    RunCoded(false, trZoom, axY);
    EXPECT_EQ(FPresented.size(), 41u);
    GameSystem = nullptr;
}

// While the display lags, the step-by-step kinds still build their picture
// on the screen board (so the end is complete); the composed kinds and the
// cross-fade leave it alone and nothing is presented. Every kind still
// takes its frames.
TEST_F(SceneBaseTest, WhatDrawsWhileLagging) {
    StartLagging();
    ASSERT_TRUE(TQorScene::Lagging());
    for (int kind = trDissolve; kind <= trNone; ++kind) {
        if (kind == trInstant) continue;
        for (bool show : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (show ? " show" : " erase"));
            FLagWaits = 0;
            RandSeed = 4242;
            RunCoded(show, kind, axY);
            EXPECT_EQ(FLagWaits, 41);
            // The dissolves still draw their order; the mosaic, which draws
            // only its frames' pictures, draws nothing.
            const int draws = kind == trDissolve ? 4800 : kind <= trDissolveUp ? 3200 : 0;
            const uint32_t after = RandSeed;
            RandSeed = 4242;
            for (int d = 0; d < draws; ++d) Random(1);
            EXPECT_EQ(after, RandSeed);
            EXPECT_TRUE(FPresented.empty());
            const TGlimraBoard& want =
                kind <= trOpeningRect ? FScene.AfterBoard : FScene.BeforeBoard;
            EXPECT_EQ(Pixels(ScreenBoard()), Pixels(want));
        }
    }
    FLagWaits = 0;
    ScreenBoard().CopyFrom(0, 0, FScene.BeforeBoard, Rect(0, 0, kWidth, kHeight));
    FScene.CrossFade();
    EXPECT_EQ(FLagWaits, 41);
    EXPECT_TRUE(FPresented.empty());
    EXPECT_EQ(Pixels(ScreenBoard()), Pixels(FScene.BeforeBoard));

    FScene.Brightness.clear();
    FLagWaits = 0;
    FScene.DrawAndWait();
    EXPECT_EQ(FLagWaits, 1);
    EXPECT_TRUE(FScene.Brightness.empty());
    FLagging = false;
}

TEST_F(SceneBaseTest, DrawAndWaitDrawsOneFrame) {
    const int64_t t0 = Ticks();
    FScene.DrawAndWait();
    EXPECT_EQ(Ticks() - t0, 1);
    EXPECT_EQ(FScene.Brightness.size(), 1u);
    EXPECT_EQ(FPresented.size(), 1u);
}

// A key pressed before or during any effect does not act afterwards.
TEST_F(SceneBaseTest, EveryEffectFlushesInput) {
    struct TCase {
        std::string Name;
        std::function<void()> Run;
    };
    std::vector<TCase> cases = {
        {"fade in",
         [&] {
             ScreenBoard().Brightness = 0;
             FScene.FadeIn(20);
         }},
        {"fade out",
         [&] {
             ScreenBoard().Brightness = 100;
             FScene.FadeOut(20);
         }},
        {"fade in at full brightness",
         [&] {
             ScreenBoard().Brightness = 100;
             FScene.FadeIn(3);
         }},
        {"cross-fade", [&] { FScene.CrossFade(); }},
        {"flash", [&] { FScene.FlashScreen(); }},
    };
    for (int kind = 0; kind <= 21; ++kind) {
        cases.push_back({"show " + std::to_string(kind), [&, kind] {
                             ScreenBoard().Brightness = 100;
                             FScene.ShowScreen(kind);
                         }});
        cases.push_back({"erase " + std::to_string(kind), [&, kind] {
                             ScreenBoard().Brightness = 100;
                             FScene.EraseScreen(kind);
                         }});
    }
    const auto tap = [&] {
        FPlatform.TapKey(scZ);
        FPlatform.Advance(20);  // the poller sees it
    };
    // The fixture's poller does report a tap.
    tap();
    FInput->Update();
    ASSERT_TRUE(FInput->IsPressed(ibDecision));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        tap();
        FPlatform.After(5, [&] { FPlatform.TapKey(scX); });
        c.Run();
        FInput->Update();
        EXPECT_EQ(FInput->Pressed.load(), 0);
    }
}

}  // namespace
