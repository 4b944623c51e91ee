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

namespace {

constexpr int W = 320;
constexpr int H = 240;

using TPixels = std::vector<uint16_t>;

uint16_t At(const TPixels& p, int x, int y) {
    return p[static_cast<size_t>(y) * W + x];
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
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b.ScanLine(y)[x] = Code(board, axis, x, y);
}

void FillColor(TGlimraBoard& b, uint16_t color) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) b.ScanLine(y)[x] = color;
}

// A scene that shows one fixed picture and notes the brightness of the
// screen board every time it is drawn.
class TTestScene : public TQorScene {
  public:
    TTestScene() { Picture.SetSize(W, H); }
    void Draw() override {
        Brightness.push_back(ScreenBoard().Brightness);
        ScreenBoard().CopyFrom(0, 0, Picture, Rect(0, 0, W, H));
    }
    TGlimraBoard Picture;
    std::vector<int32_t> Brightness;
};

class SceneBaseTest : public ::testing::Test {
  protected:
    SceneBaseTest() : platform(UseHeadlessPlatform()) {
        draw = std::make_unique<TGlimraDraw>();
        draw->SetFrameRate(60);
        draw->SetMaxLag(20);
        draw->SetScreenZoom(false);
        draw->SetScreenMode(smWindow);
        MainDraw = draw.get();
        draw->Initialize();
        input = std::make_unique<TMultiInput>();
        MainInput = input.get();
        draw->ProcessMessages();  // the window's first paint
        draw->ResetTiming();
        platform.OnPresent = [this](const THeadlessFrame&) {
            presented.push_back(Pixels(ScreenBoard()));
            seeds.push_back(RandSeed);
        };
    }
    ~SceneBaseTest() override {
        platform.OnPresent = nullptr;
        MainInput = nullptr;
        input.reset();
        MainDraw = nullptr;
        draw.reset();
        SetPlatform(nullptr);
        HeroScreenPositionHook = nullptr;
    }

    // Frames waited since the clock was last reset: the schedule moves on
    // by one slot a frame and by whole seconds.
    int64_t Ticks() const { return draw->BaseTime / 1000 * draw->FrameRate() + draw->FrameIndex; }

    // Keeps the display 15 frames behind from the next frame wait on (each
    // wait moves the virtual clock by its 1 ms sleep), counting the waits.
    void KeepLagging() {
        platform.After(1, [this] {
            draw->BaseTime =
                draw->Elapsed() - std::llround((draw->FrameIndex + 15) * draw->MsPerFrame);
            ++lagWaits;
            if (lagging) KeepLagging();
        });
    }
    void StartLagging() {
        lagging = true;
        draw->BaseTime = draw->Elapsed() - std::llround((draw->FrameIndex + 15) * draw->MsPerFrame);
        KeepLagging();
    }

    // A transition from a before-board to an after-board, both coded.
    void RunCoded(bool show, int kind, TAxis axis, int afterBoard = kAfter) {
        FillCoded(scene.BeforeBoard, kBefore, axis);
        FillCoded(scene.AfterBoard, afterBoard, axis);
        ScreenBoard().CopyFrom(0, 0, scene.BeforeBoard, Rect(0, 0, W, H));
        presented.clear();
        seeds.clear();
        scene.RunTransition(show, kind);
    }

    THeadlessPlatform& platform;
    std::unique_ptr<TGlimraDraw> draw;
    std::unique_ptr<TMultiInput> input;
    TTestScene scene;
    std::vector<TPixels> presented;
    std::vector<uint32_t> seeds;
    bool lagging = false;
    int lagWaits = 0;
};

TEST_F(SceneBaseTest, FadeSequences) {
    struct Case {
        bool in;
        int32_t start;
        double step;
        std::vector<int32_t> values;  // brightness at every frame's drawing
    };
    std::vector<int32_t> by3;
    for (int v = 3; v <= 99; v += 3) by3.push_back(v);
    by3.push_back(100);
    std::vector<int32_t> by1;
    for (int v = 1; v <= 100; ++v) by1.push_back(v);
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.in ? "in" : "out") << " from " << c.start << " by " << c.step);
        ScreenBoard().Brightness = c.start;
        scene.Brightness.clear();
        presented.clear();
        const int64_t t0 = Ticks();
        if (c.in) {
            scene.FadeIn(c.step);
        } else {
            scene.FadeOut(c.step);
        }
        std::vector<int32_t> want = c.values;
        want.push_back(want.empty() ? c.start : want.back());  // the closing draw
        EXPECT_EQ(scene.Brightness, want);
        EXPECT_EQ(Ticks() - t0, static_cast<int64_t>(c.values.size()));
        EXPECT_EQ(presented.size(), c.values.size() + 1);
    }
}

TEST_F(SceneBaseTest, CrossFadeWeights) {
    struct Case {
        int br, bg, bb, ar, ag, ab;  // 5-6-5 channels before and after
    };
    const Case cases[] = {{31, 63, 31, 0, 0, 0}, {0, 0, 0, 31, 63, 31}, {10, 40, 3, 25, 7, 30}};
    for (const Case& c : cases) {
        FillColor(scene.BeforeBoard, PackColor565(c.br, c.bg, c.bb));
        FillColor(scene.AfterBoard, PackColor565(c.ar, c.ag, c.ab));
        presented.clear();
        const int64_t t0 = Ticks();
        scene.CrossFade();
        EXPECT_EQ(Ticks() - t0, 41);
        ASSERT_EQ(presented.size(), 41u);
        for (int i = 0; i <= 40; ++i) {
            const int w = 256 - static_cast<int>(std::trunc(i * 6.4));
            const auto mix = [w](int b, int a) { return (b * w + a * (257 - w)) / 256; };
            const uint16_t want = PackColor565(mix(c.br, c.ar), mix(c.bg, c.ag), mix(c.bb, c.ab));
            ASSERT_EQ(At(presented[i], 0, 0), want) << "frame " << i;
            ASSERT_EQ(At(presented[i], 319, 239), want) << "frame " << i;
        }
        EXPECT_EQ(At(presented[0], 5, 5), PackColor565(c.br, c.bg, c.bb));
        EXPECT_EQ(At(presented[40], 5, 5), PackColor565(c.ar, c.ag, c.ab));
    }
}

TEST_F(SceneBaseTest, FlashScreenIsTwoWhiteFlashes) {
    const int64_t t0 = Ticks();
    scene.FlashScreen();
    std::vector<int32_t> want;
    for (int flash = 0; flash < 2; ++flash)
        for (int v = 200; v >= 110; v -= 10) want.push_back(v);
    want.push_back(100);
    EXPECT_EQ(scene.Brightness, want);
    EXPECT_EQ(Ticks() - t0, 20);
    EXPECT_EQ(ScreenBoard().Brightness, 100);
}

TEST_F(SceneBaseTest, ShowAndEraseScreen) {
    FillCoded(scene.Picture, kAfter, axY);
    FillCoded(*draw->Board, kBefore, axY);

    // A fade after a faded erase brightens 3 a frame, drawing each frame.
    ScreenBoard().Brightness = 100;
    int64_t t0 = Ticks();
    scene.EraseScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 34);
    EXPECT_EQ(ScreenBoard().Brightness, 0);
    scene.Brightness.clear();
    t0 = Ticks();
    scene.ShowScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 34);
    ASSERT_GE(scene.Brightness.size(), 36u);
    EXPECT_EQ(scene.Brightness[0], 0);  // the picture of the new scene, taken once
    EXPECT_EQ(scene.Brightness[1], 3);
    EXPECT_EQ(scene.Brightness.back(), 100);

    // At full brightness the fade is a cross-fade from the old picture.
    FillCoded(*draw->Board, kBefore, axY);
    presented.clear();
    t0 = Ticks();
    scene.ShowScreen(trFade);
    EXPECT_EQ(Ticks() - t0, 41);
    ASSERT_EQ(presented.size(), 41u);
    EXPECT_EQ(presented[0], Pixels(scene.BeforeBoard));
    EXPECT_EQ(presented[40], Pixels(scene.Picture));
    EXPECT_EQ(Pixels(scene.BeforeBoard), [] {
        TGlimraBoard b;
        b.SetSize(W, H);
        FillCoded(b, kBefore, axY);
        return Pixels(b);
    }());
    EXPECT_EQ(Pixels(scene.AfterBoard), Pixels(scene.Picture));

    // The instant kind presents the new picture at once, without a frame;
    // it lights a dark screen.
    FillCoded(*draw->Board, kBefore, axY);
    ScreenBoard().Brightness = 0;
    presented.clear();
    t0 = Ticks();
    scene.ShowScreen(trInstant);
    EXPECT_EQ(Ticks() - t0, 0);
    ASSERT_EQ(presented.size(), 1u);
    EXPECT_EQ(presented[0], Pixels(scene.Picture));
    EXPECT_EQ(ScreenBoard().Brightness, 100);

    // No transition: the unchanged picture for 41 frames, then dark.
    for (int kind : {20, 21, 255, -1}) {
        SCOPED_TRACE(kind);
        ScreenBoard().Brightness = 100;
        presented.clear();
        t0 = Ticks();
        scene.EraseScreen(kind);
        EXPECT_EQ(Ticks() - t0, 41);
        ASSERT_EQ(presented.size(), 41u);
        EXPECT_EQ(presented[40], Pixels(scene.Picture));
        EXPECT_EQ(ScreenBoard().Brightness, 0);
        // Erasing leaves the screen board black but does not present it.
        EXPECT_EQ(Pixels(scene.AfterBoard), TPixels(W * H, 0));
    }
    // Any other kind brightens the screen before it shows.
    ScreenBoard().Brightness = 0;
    scene.ShowScreen(trBlinds);
    EXPECT_EQ(ScreenBoard().Brightness, 100);
    EXPECT_EQ(Pixels(ScreenBoard()), Pixels(scene.Picture));
}

// The step-by-step kinds copy parts of the after-board in place; after
// frame i the screen shows the after-board exactly where the kind has
// reached by then.
TEST_F(SceneBaseTest, StepTransitionsUncoverTheirParts) {
    using TCovered = std::function<bool(bool show, int i, int x, int y)>;
    struct Case {
        int kind;
        TCovered covered;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        for (bool show : {true, false}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (show ? " show" : " erase"));
            RunCoded(show, c.kind, axY);
            ASSERT_EQ(presented.size(), 41u);
            for (int i = 0; i <= 40; ++i) {
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        const int from = c.covered(show, i, x, y) ? kAfter : kBefore;
                        if (At(presented[i], x, y) != Code(from, axY, x, y)) ++wrong;
                    }
                ASSERT_EQ(wrong, 0) << "frame " << i;
            }
            EXPECT_EQ(presented[40], Pixels(scene.AfterBoard));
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
            ASSERT_EQ(presented.size(), 41u);
            std::vector<int> seen;
            TPixels previous = Pixels(scene.BeforeBoard);
            for (int i = 0; i <= 40; ++i) {
                std::vector<int> cells = cellsOfFrame(previous, presented[i]);
                std::vector<int> want;
                if (i < 40) want.assign(order.begin() + 120 * i, order.begin() + 120 * (i + 1));
                std::sort(want.begin(), want.end());
                ASSERT_EQ(cells, want) << "frame " << i;
                seen.insert(seen.end(), cells.begin(), cells.end());
                previous = presented[i];
            }
            EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 4800u);
            EXPECT_EQ(presented[40], Pixels(scene.AfterBoard));
            if (kind != trDissolve) {
                // The first frame's cells lie in the first (or last) 2400.
                for (int c : cellsOfFrame(Pixels(scene.BeforeBoard), presented[0]))
                    EXPECT_TRUE(kind == trDissolveDown ? c < 2400 : c >= 2400) << c;
            }
        }
    }
}

// Where each screen pixel of frame i of a composed kind comes from.
struct TPick {
    int board;
    int x, y;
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
                ASSERT_EQ(presented.size(), 41u);
                for (int i : frames) {
                    // The mosaic's grid offset: one draw per frame.
                    const int n = show ? 41 - i : i + 1;
                    const int p =
                        kind == trMosaic ? PeekRandom(i == 0 ? 777 : seeds[i - 1], n) + n / 2 : 0;
                    int wrong = 0;
                    for (int y = 0; y < H; ++y) {
                        const int a = show ? 41 - i : i + 1;
                        const int e = static_cast<int>(std::trunc(Sin256(16 * a + 8 * y) * 2 * a));
                        for (int x = 0; x < W; ++x) {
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
                                pick = (x + e >= 0 && x + e < W) ? TPick{moving, x + e, y}
                                                                 : TPick{kBlack, 0, 0};
                            }
                            if (At(presented[i], x, y) != Code(pick.board, axis, pick.x, pick.y))
                                ++wrong;
                        }
                    }
                    ASSERT_EQ(wrong, 0) << "frame " << i;
                }
                if (kind == trMosaic) {
                    // One draw a frame, no more.
                    RandSeed = 777;
                    for (int i = 0; i < 41; ++i) Random(1);
                    EXPECT_EQ(seeds.back(), RandSeed);
                }
            }
        }
    }
}

TEST_F(SceneBaseTest, WaveWithTheLargestAmplitude) {
    FillCoded(scene.AfterBoard, kAfter, axX);
    scene.DrawWave(scene.AfterBoard, 41);
    int widest = 0;
    for (int y = 0; y < H; ++y) {
        const uint16_t* row = ScreenBoard().ScanLine(y);
        int black = 0;
        for (int x = 0; x < W; ++x) black += row[x] == 0 ? 1 : 0;
        widest = std::max(widest, black);
        // A row moves as a whole: the pixels that are there are in order.
        for (int x = 1; x < W; ++x) {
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
    HeroScreenPositionHook = [] { return TPoint{40, 200}; };
    struct Case {
        uint8_t scene;
        int cx, cy;
    };
    const Case cases[] = {{scTitle, 160, 120}, {scBattle, 160, 120}, {scField, 40, 200}};
    for (const Case& c : cases) {
        for (bool show : {true, false}) {
            for (TAxis axis : {axX, axY}) {
                SCOPED_TRACE(testing::Message()
                             << "scene " << int(c.scene) << (show ? " show" : " erase")
                             << (axis == axX ? " x" : " y"));
                sys.Scene = c.scene;
                RunCoded(show, trZoom, axis);
                ASSERT_EQ(presented.size(), 41u);
                for (int i = 0; i <= 40; ++i) {
                    int left, top, width, height;
                    if (show) {
                        const int x = (2 * c.cx * (40 - i) + 160 * i) / (80 - i);
                        const int y = (2 * (c.cy - 8) * (40 - i) + 120 * i) / (80 - i);
                        width = 8 * i;
                        height = 6 * i;
                        left = EnsureRange(x - 4 * i, 0, 320 - width);
                        top = EnsureRange(y - 3 * i, 0, 240 - height);
                    } else {
                        const int x = (2 * c.cx * i + 160 * (40 - i)) / (40 + i);
                        const int y = (2 * (c.cy - 8) * i + 120 * (40 - i)) / (40 + i);
                        width = 320 - 8 * i;
                        height = 240 - 6 * i;
                        left = EnsureRange(x - 160 + 4 * i, 0, 8 * i);
                        top = EnsureRange(y - 120 + 3 * i, 0, 6 * i);
                    }
                    const TPixels& f = presented[i];
                    if (width == 0) {
                        // Nothing to stretch: the screen stays as it was.
                        EXPECT_EQ(f, i == 0 ? Pixels(scene.BeforeBoard) : presented[i - 1]);
                        continue;
                    }
                    const int board = show ? kAfter : kBefore;
                    const int lo = axis == axX ? left : top;
                    const int hi = axis == axX ? left + width - 1 : top + height - 1;
                    int outside = 0;
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x) {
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

TEST_F(SceneBaseTest, WithoutAHeroTheZoomUsesTheScreenCentre) {
    EXPECT_EQ(HeroScreenPosition(), (TPoint{160, 120}));
    HeroScreenPositionHook = [] { return TPoint{-5000, 99999}; };
    EXPECT_EQ(HeroScreenPosition(), (TPoint{-5000, 99999}));
    // A hero far off the screen still zooms within the picture.
    mainfix::TGameEnvironment env;
    TQorgSystem sys;
    sys.Scene = scField;
    GameSystem = &sys;
    RunCoded(true, trZoom, axX);
    RunCoded(false, trZoom, axY);
    EXPECT_EQ(presented.size(), 41u);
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
            lagWaits = 0;
            RandSeed = 4242;
            RunCoded(show, kind, axY);
            EXPECT_EQ(lagWaits, 41);
            // The dissolves still draw their order; the mosaic, which draws
            // only its frames' pictures, draws nothing.
            const int draws = kind == trDissolve ? 4800 : kind <= trDissolveUp ? 3200 : 0;
            const uint32_t after = RandSeed;
            RandSeed = 4242;
            for (int d = 0; d < draws; ++d) Random(1);
            EXPECT_EQ(after, RandSeed);
            EXPECT_TRUE(presented.empty());
            const TGlimraBoard& want = kind <= trOpeningRect ? scene.AfterBoard : scene.BeforeBoard;
            EXPECT_EQ(Pixels(ScreenBoard()), Pixels(want));
        }
    }
    lagWaits = 0;
    ScreenBoard().CopyFrom(0, 0, scene.BeforeBoard, Rect(0, 0, W, H));
    scene.CrossFade();
    EXPECT_EQ(lagWaits, 41);
    EXPECT_TRUE(presented.empty());
    EXPECT_EQ(Pixels(ScreenBoard()), Pixels(scene.BeforeBoard));

    scene.Brightness.clear();
    lagWaits = 0;
    scene.DrawAndWait();
    EXPECT_EQ(lagWaits, 1);
    EXPECT_TRUE(scene.Brightness.empty());
    lagging = false;
}

TEST_F(SceneBaseTest, DrawAndWaitDrawsOneFrame) {
    const int64_t t0 = Ticks();
    scene.DrawAndWait();
    EXPECT_EQ(Ticks() - t0, 1);
    EXPECT_EQ(scene.Brightness.size(), 1u);
    EXPECT_EQ(presented.size(), 1u);
}

// A key pressed before or during any effect does not act afterwards.
TEST_F(SceneBaseTest, EveryEffectFlushesInput) {
    struct Case {
        std::string name;
        std::function<void()> run;
    };
    std::vector<Case> cases = {
        {"fade in",
         [&] {
             ScreenBoard().Brightness = 0;
             scene.FadeIn(20);
         }},
        {"fade out",
         [&] {
             ScreenBoard().Brightness = 100;
             scene.FadeOut(20);
         }},
        {"fade in at full brightness",
         [&] {
             ScreenBoard().Brightness = 100;
             scene.FadeIn(3);
         }},
        {"cross-fade", [&] { scene.CrossFade(); }},
        {"flash", [&] { scene.FlashScreen(); }},
    };
    for (int kind = 0; kind <= 21; ++kind) {
        cases.push_back({"show " + std::to_string(kind), [&, kind] {
                             ScreenBoard().Brightness = 100;
                             scene.ShowScreen(kind);
                         }});
        cases.push_back({"erase " + std::to_string(kind), [&, kind] {
                             ScreenBoard().Brightness = 100;
                             scene.EraseScreen(kind);
                         }});
    }
    const auto tap = [&] {
        platform.TapKey(scZ);
        platform.Advance(20);  // the poller sees it
    };
    // The fixture's poller does report a tap.
    tap();
    input->Update();
    ASSERT_TRUE(input->IsPressed(ibDecision));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tap();
        platform.After(5, [&] { platform.TapKey(scX); });
        c.run();
        input->Update();
        EXPECT_EQ(input->Pressed.load(), 0);
    }
}

}  // namespace
