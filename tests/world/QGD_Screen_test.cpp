#include "world/QGD_Screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "data/DataBaseObj.h"
#include "platform/RunTime.h"
#include "support/ChunkBytes.h"
#include "world/EventWorld.h"
#include "world/ScreenFixtures.h"

namespace {

class ScreenTest : public testing::Test {
  protected:
    ScreenTest() {
        RandSeed = 12345;
        screen = std::make_unique<TQorgScreen>();
        board.SetSize(320, 240);
    }

    std::vector<int32_t> Updates(int n, int32_t (TQorgScreen::*get)() const) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; ++i) {
            screen->Update();
            v.push_back((screen.get()->*get)());
        }
        return v;
    }

    screenfix::TScreenWorld world;
    std::unique_ptr<TQorgScreen> screen;
    TGlimraBoard board;
};

// ---- Gradual effects -------------------------------------------------------------

TEST_F(ScreenTest, ToneMovesLinearlyAndLandsOnTheLastFrame) {
    screen->SetTone(0, 0, 0, 100, 60);
    screen->Update();
    EXPECT_DOUBLE_EQ(screen->CurrentRed, 100.0 - 100.0 / 60.0);
    EXPECT_EQ(screen->GetToneRed(), 98);
    for (int i = 2; i < 60; ++i) screen->Update();
    EXPECT_GT(screen->CurrentRed, 0.0);
    screen->Update();
    EXPECT_EQ(screen->CurrentRed, 0.0);
    EXPECT_EQ(screen->CurrentSaturation, 100.0);
    screen->Update();
    EXPECT_EQ(screen->CurrentRed, 0.0);

    screen->SetTone(150, 20, 200, 0, 0);  // at once
    EXPECT_EQ(screen->GetToneRed(), 150);
    EXPECT_EQ(screen->GetToneBlue(), 200);
    EXPECT_EQ(screen->GetToneSaturation(), 0);
}

TEST_F(ScreenTest, FlashFadesToZeroOverItsFrames) {
    screen->SetFlash(31, 0, 15, 30, 10);
    EXPECT_EQ(Updates(10, &TQorgScreen::GetFlashLevel),
              (std::vector<int32_t>{27, 24, 21, 18, 15, 12, 9, 6, 3, 0}));
    EXPECT_EQ(screen->FlashRed, 31);

    screen->SetFlash(31, 31, 31, 20, 0);  // one frame only
    EXPECT_EQ(screen->GetFlashLevel(), 20);
    EXPECT_EQ(Updates(1, &TQorgScreen::GetFlashLevel), std::vector<int32_t>{0});
}

// A count below 0 from a script or a save would divide by zero at -1 and
// drive the value away from its target below that; it lands at once and
// the stored count stays as given.
TEST_F(ScreenTest, NegativeFrameCountsLandAtOnce) {
    for (int32_t frames : {-1, -6, INT32_MIN}) {
        SCOPED_TRACE(frames);
        screen->SetTone(40, 60, 80, 120, frames);
        screen->SetFlash(1, 2, 3, 31, frames);
        for (int i = 0; i < 3; ++i) screen->Update();
        EXPECT_EQ(screen->CurrentRed, 40.0);
        EXPECT_EQ(screen->CurrentSaturation, 120.0);
        EXPECT_EQ(screen->FlashLevel, 0.0);
        EXPECT_EQ(screen->ToneFrames, frames);
        EXPECT_EQ(screen->FlashFrames, frames);
    }
}

TEST_F(ScreenTest, ShakeStepsTowardTheSineTarget) {
    // Strength 5, speed 5: step 25 div 4 + 1 = 7; targets Trunc(sin * 11).
    screen->SetShake(5, 5, 3);
    std::vector<int32_t> xs;
    for (int i = 0; i < 4; ++i) {
        screen->Update();
        xs.push_back(screen->ShakeX);
        EXPECT_EQ(screen->ShakeY, 0);
    }
    EXPECT_EQ(xs, (std::vector<int32_t>{7, 6, 0, 0}));

    // Strength and speed 0 still move by one pixel within -1..1.
    screen->SetShake(0, 0, 200);
    int32_t last = 0;
    for (int i = 0; i < 199; ++i) {
        screen->Update();
        EXPECT_LE(std::abs(screen->ShakeX - last), 1);
        EXPECT_LE(std::abs(screen->ShakeX), 1);
        last = screen->ShakeX;
    }
}

TEST_F(ScreenTest, ShakeArithmeticWrapsForExtremeScriptValues) {
    screen->SetShake(INT32_MAX, INT32_MAX, INT32_MAX);
    screen->ShakeX = INT32_MAX;
    for (int i = 0; i < 4; ++i) screen->Update();
    screen->SetShake(INT32_MIN, -3, 50);
    for (int i = 0; i < 4; ++i) screen->Update();
    SUCCEED();  // the sanitizer build fails on any signed overflow
}

// ---- Weather ------------------------------------------------------------------------

// Each particle is a snow flake of its own column (3 i, 10), so the lit
// columns of row 10 tell which particles were drawn.
int32_t FlakesDrawn(TQorgScreen& screen, TGlimraBoard& board) {
    for (int i = 0; i < TQorgScreen::kParticleCount; ++i)
        screen.Particles[static_cast<size_t>(i)] = {10, 3 * i, 10};
    board.Clear();
    screen.DrawWeather(board);
    int32_t n = 0;
    for (int i = 0; i < TQorgScreen::kParticleCount; ++i) n += board.ScanLine(10)[3 * i] != 0;
    return n;
}

TEST_F(ScreenTest, StrengthChoosesHowManyParticlesAreDrawn) {
    // Beyond 2 there are no more particles to draw.
    const struct {
        int32_t strength, drawn;
    } cases[] = {{0, 20}, {1, 60}, {2, 100}, {5, 100}, {-1, 0}, {INT32_MIN, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strength);
        screen->SetWeather(2, c.strength);
        EXPECT_EQ(FlakesDrawn(*screen, board), c.drawn);
    }
    screen->SetWeather(0, 2);
    EXPECT_EQ(FlakesDrawn(*screen, board), 0);
    screen->SetWeather(3, 2);
    EXPECT_EQ(FlakesDrawn(*screen, board), 0);
}

TEST_F(ScreenTest, ParticlesFadeWithTheirLifeAndTakeTheScreensTone) {
    // (kind, strength, life) -> the particle's top pixel: white when the
    // opacity life x (strength + 5 or + 7) passes 255, dimmer below.
    const struct {
        int32_t kind, strength, life;
        bool opaque;
    } cases[] = {{2, 2, 30, true},
                 {2, 0, 30, false},
                 {2, 2, 10, false},
                 {1, 2, 12, false},
                 {1, 20, 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.strength << " " << c.life);
        screen->SetWeather(c.kind, c.strength);
        for (auto& p : screen->Particles) p = {};
        screen->Particles[0] = {c.life, 100, 50};
        board.Clear();
        screen->DrawWeather(board);
        const uint16_t top = board.ScanLine(50)[c.kind == 1 ? 105 : 100];
        EXPECT_NE(top, 0);
        EXPECT_EQ(top == 0xFFFF, c.opaque);
    }
    // A black tone leaves nothing of a white flake.
    screen->SetTone(0, 0, 0, 100, 0);
    board.Clear();
    screen->DrawWeather(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
}

TEST_F(ScreenTest, RainStreakTilesTheScreenAndFollowsTheScroll) {
    screen->SetWeather(1, 2);
    for (auto& p : screen->Particles) p = {};
    screen->Particles[0] = {12, 100, 50};
    screen->DrawWeather(board);
    // The streak's top pixel at column 5, its last at column 0 of row 23;
    // copies every 320 x 160, so one more 160 rows lower.
    EXPECT_NE(board.ScanLine(50)[105], 0);
    EXPECT_NE(board.ScanLine(73)[100], 0);
    EXPECT_EQ(board.ScanLine(50)[100], 0);
    EXPECT_NE(board.ScanLine(210)[105], 0);
    EXPECT_EQ(screenfix::LitPixels(board), 48);

    // The map view 16 pixels to the right: the pattern 16 pixels to the left.
    screen->ScrollRight(256);
    EXPECT_EQ(screen->WeatherScrollX, 4864);
    board.Clear();
    screen->DrawWeather(board);
    EXPECT_NE(board.ScanLine(50)[89], 0);
    EXPECT_EQ(board.ScanLine(50)[105], 0);
}

TEST_F(ScreenTest, WeatherOffsetsStayWithinThePattern) {
    const struct {
        void (TQorgScreen::*scroll)(int32_t);
        int32_t n, x, y;
    } cases[] = {
        {&TQorgScreen::ScrollLeft, 100, 100, 0},
        {&TQorgScreen::ScrollRight, 100, 5020, 0},
        {&TQorgScreen::ScrollDown, 100, 0, 2460},
        {&TQorgScreen::ScrollUp, 2600, 0, 40},
        {&TQorgScreen::ScrollLeft, 5120 * 3, 0, 0},
        {&TQorgScreen::ScrollRight, INT32_MIN, -2048, 0},
        {&TQorgScreen::ScrollUp, INT32_MAX, 0, -2049},
    };
    for (const auto& c : cases) {
        screen->WeatherScrollX = screen->WeatherScrollY = 0;
        (screen.get()->*c.scroll)(c.n);
        EXPECT_EQ(screen->WeatherScrollX, c.x) << c.n;
        EXPECT_EQ(screen->WeatherScrollY, c.y) << c.n;
    }
}

// ---- Random draws -------------------------------------------------------------------

TEST_F(ScreenTest, ClearDrawsLifeXAndYOfEveryParticle) {
    RandSeed = 777;
    std::vector<TQorgScreen::TParticle> expected;
    for (int i = 0; i < TQorgScreen::kParticleCount; ++i) {
        TQorgScreen::TParticle p;
        p.Life = Random(40);
        p.X = Random(320);
        p.Y = Random(160);
        expected.push_back(p);
    }
    const uint32_t after = RandSeed;

    RandSeed = 777;
    screen->Clear();
    EXPECT_EQ(RandSeed, after);
    for (int i = 0; i < TQorgScreen::kParticleCount; ++i) {
        EXPECT_EQ(screen->Particles[i].Life, expected[i].Life);
        EXPECT_EQ(screen->Particles[i].X, expected[i].X);
        EXPECT_EQ(screen->Particles[i].Y, expected[i].Y);
    }

    // Reading the record starts from a cleared state: 300 draws more.
    RandSeed = 777;
    LoadBytes(*screen, SavedBytes(*screen));
    EXPECT_EQ(RandSeed, after);
}

TEST_F(ScreenTest, WeatherDrawsInParticleOrder) {
    // Half the particles alive, half dead; the reference replays the rule.
    auto prepare = [&] {
        for (int i = 0; i < TQorgScreen::kParticleCount; ++i)
            screen->Particles[static_cast<size_t>(i)] = {i % 2 == 0 ? 0 : 5, 100, 100};
    };
    for (int32_t kind : {1, 2}) {
        SCOPED_TRACE(kind);
        screen->SetWeather(kind, 0);
        prepare();
        RandSeed = 99;
        std::vector<TQorgScreen::TParticle> expected(screen->Particles.begin(),
                                                     screen->Particles.end());
        for (auto& p : expected) {
            if (p.Life > 0) {
                --p.Life;
                p.X -= kind == 1 ? 1 : Random(2);
                p.Y += kind == 1 ? 4 : Random(2) + 2;
            } else if (Random(kind == 1 ? 10 : 20) == 0) {
                p.Life = kind == 1 ? 12 : 30;
                p.X = Random(320);
                p.Y = Random(160);
            }
        }
        const uint32_t after = RandSeed;
        RandSeed = 99;
        screen->UpdateWeather();
        EXPECT_EQ(RandSeed, after);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(screen->Particles[i].Life, expected[i].Life) << i;
            EXPECT_EQ(screen->Particles[i].X, expected[i].X) << i;
            EXPECT_EQ(screen->Particles[i].Y, expected[i].Y) << i;
        }
    }
    // Rain on living particles and no weather at all draw nothing.
    for (auto& p : screen->Particles) p.Life = 30;
    screen->SetWeather(1, 0);
    RandSeed = 5;
    screen->UpdateWeather();
    screen->SetWeather(0, 0);
    for (auto& p : screen->Particles) p.Life = 0;
    screen->UpdateWeather();
    EXPECT_EQ(RandSeed, 5u);
}

// ---- The saved record ---------------------------------------------------------------

TEST_F(ScreenTest, MidChangeStateReadsBackBitForBit) {
    screen->SetTone(0, 50, 150, 80, 60);
    screen->SetFlash(31, 10, 5, 31, 20);
    screen->SetShake(4, 7, 90);
    screen->SetWeather(2, 1);
    screen->ScrollLeft(300);
    screen->ScrollDown(17);
    for (int i = 0; i < 7; ++i) screen->Update();
    screen->AnimationId = 3;
    screen->AnimationTarget = 10001;
    screen->AnimationCounter = 5;
    screen->AnimationGlobal = true;
    const TByteVec once = SavedBytes(*screen);

    TQorgScreen read;
    LoadBytes(read, once);
    EXPECT_EQ(read.CurrentRed, screen->CurrentRed);
    EXPECT_EQ(read.FlashLevel, screen->FlashLevel);
    EXPECT_EQ(read.ShakeX, screen->ShakeX);
    EXPECT_EQ(read.WeatherScrollX, 300);
    EXPECT_EQ(read.WeatherScrollY, 2543);
    EXPECT_EQ(read.ToneFrames, 53);
    EXPECT_TRUE(read.AnimationGlobal);
    EXPECT_EQ(SavedBytes(read), once);

    // A fresh screen writes only the terminator.
    TQorgScreen fresh;
    EXPECT_EQ(SavedBytes(fresh), Bytes({0}));
}

TEST_F(ScreenTest, ANonFiniteRealIsTheStreamReadError) {
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        for (uint8_t chunk : {11, 14, 24}) {
            TByteVec bytes = {chunk, 8};
            const auto* raw = reinterpret_cast<const uint8_t*>(&bad);
            bytes.insert(bytes.end(), raw, raw + 8);
            bytes.push_back(0);
            TQorgScreen read;
            EXPECT_THROW(LoadBytes(read, bytes), EReadError) << int(chunk);
            EXPECT_EQ(read.CurrentRed, 100.0);
            EXPECT_EQ(read.FlashLevel, 0.0);
        }
    }
}

// ---- The map animation --------------------------------------------------------------

// The hero on map 1 at (6, 9), event 7 at (3, 4); no scroll, so their
// screen positions are (104, 160) and (56, 80). Animation 2: three frames
// of one 9 x 9 cell, a screen flash from frame 2 and a target flash from
// frame 1, a cue sound on frame 2.
class ScreenAnimationTest : public testing::Test {
  protected:
    ScreenAnimationTest() {
        RandSeed = 12345;
        board.SetSize(320, 240);
        world.AddEvent(world.Map(1), 7, 3, 4);
        world.Enter(1, 6, 9);
        screenfix::WritePictureFile(world.Env, "Battle/Burst", 96, 96, 200);
        anim = DbAnimations->GetOrCreateItem(2);
        anim->GraphicName = "Burst";
        anim->Frames.Clear();
        for (int f = 0; f < 3; ++f) {
            TQorAnimationCellItem* c = anim->Frames.AddItem()->Cells.AddItem();
            c->CellIndex = 0;
            c->Zoom = 10;
        }
        TQorAnimationTimingItem* t = anim->Timings.AddItem();
        t->Frame = 2;
        t->FlashScope = 2;
        t->FlashStrength = 30;
        t->FlashRed = 31;
        t->Sound.FileName = "Boom";
        TQorAnimationTimingItem* u = anim->Timings.AddItem();
        u->Frame = 1;
        u->FlashScope = 1;
        u->FlashStrength = 12;
        u->FlashBlue = 20;
        u->Sound.FileName = "(OFF)";
    }

    int32_t CueSounds() const {
        int32_t n = 0;
        for (const auto& c : world.Env.Recorder->Calls) n += c.rfind("PlaySoundEx", 0) == 0;
        return n;
    }
    TQorgCharacter& Event7() { return world.Event(7); }

    eventfix::EventWorld world;
    TQorAnimationItem* anim = nullptr;
    TGlimraBoard board;
};

TEST_F(ScreenAnimationTest, PlaysTwoUpdatesAFrameWithFlashesAndCues) {
    GameScreen->ShowAnimation(2, 7, false);
    EXPECT_TRUE(GameScreen->AnimationPlaying);
    EXPECT_EQ(GameScreen->AnimationCharacter, &Event7());
    std::vector<int32_t> screenLevels, targetLevels, cues;
    for (int i = 0; i < 7; ++i) {
        GameScreen->Update();
        screenLevels.push_back(GameScreen->GetFlashLevel());
        targetLevels.push_back(static_cast<int32_t>(Event7().FlashLevel));
        cues.push_back(CueSounds());
    }
    // Frame n = counter div 2; the counter reaches 6 on the sixth update.
    EXPECT_EQ(GameScreen->AnimationCounter, 6);
    EXPECT_FALSE(GameScreen->AnimationPlaying);
    // Flashes from one frame before their timing's, fading over six.
    EXPECT_EQ(screenLevels, (std::vector<int32_t>{0, 31, 31, 30, 30, 0, 0}));
    EXPECT_EQ(targetLevels[0], 14);  // 12 x 7 / 6
    EXPECT_EQ(Event7().FlashBlue, 20);
    EXPECT_EQ(cues, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 1}));
}

TEST_F(ScreenAnimationTest, DrawnOverItsCharacterTheScreenOrThePattern) {
    const struct {
        uint8_t scope, position;
        int32_t target;
        bool global;
        int32_t x, y;
    } cases[] = {
        {0, 0, 7, false, 56, 56}, {0, 1, 7, false, 56, 68},       {0, 2, 7, false, 56, 80},
        {0, 9, 7, false, 56, 80}, {0, 2, 10001, false, 104, 160}, {1, 0, 7, false, 160, 120},
        {0, 0, 7, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.scope) << " " << int(c.position) << " " << c.target
                                        << " " << c.global);
        anim->Scope = c.scope;
        anim->Position = c.position;
        GameScreen->ShowAnimation(2, c.target, c.global);
        board.Clear();
        GameScreen->DrawAnimation(board);
        const TRect lit = screenfix::LitBounds(board);
        if (!c.global) {
            EXPECT_EQ(lit.Left + lit.Width() / 2, c.x);
            EXPECT_EQ(lit.Top + lit.Height() / 2, c.y);
            EXPECT_EQ(screenfix::LitPixels(board), lit.Width() * lit.Height());
        } else {
            // Copies centred every 320 x 160 from (0, 0): the corners of the
            // board and the left and right ends of row 160 are lit.
            EXPECT_NE(board.ScanLine(0)[0], 0);
            EXPECT_NE(board.ScanLine(160)[0], 0);
            EXPECT_NE(board.ScanLine(160)[319], 0);
            EXPECT_EQ(board.ScanLine(80)[160], 0);
        }
    }
    // The shake moves every kind.
    anim->Scope = 1;
    GameScreen->ShowAnimation(2, 7, false);
    GameScreen->ShakeX = -30;
    board.Clear();
    GameScreen->DrawAnimation(board);
    const TRect lit = screenfix::LitBounds(board);
    EXPECT_EQ(lit.Left + lit.Width() / 2, 130);
}

TEST_F(ScreenAnimationTest, MissingAnimationOrEventRaisesAndNothingPlays) {
    GameScreen->ShowAnimation(2, 7, false);
    EXPECT_THROW(GameScreen->ShowAnimation(99, 7, false), Exception);
    EXPECT_FALSE(GameScreen->AnimationPlaying);
    GameScreen->ShowAnimation(2, 7, false);
    EXPECT_THROW(GameScreen->ShowAnimation(2, 8, false), Exception);
    EXPECT_FALSE(GameScreen->AnimationPlaying);
}

// A move of the hero to another map replaces the events in play; the
// animation's event is gone then and must not be touched again.
TEST_F(ScreenAnimationTest, AnotherMapStopsAnAnimationOnAnEventOnly) {
    world.AddEvent(world.Map(2), 7, 1, 1);
    GameScreen->ShowAnimation(2, 7, false);
    GameScreen->Update();
    world.Enter(2, 2, 2);
    EXPECT_FALSE(GameScreen->AnimationPlaying);
    EXPECT_EQ(GameScreen->AnimationCharacter, nullptr);
    GameMap->FreeDetachedEvents();
    GameScreen->Update();
    board.Clear();
    GameScreen->DrawAnimation(board);
    EXPECT_EQ(screenfix::LitPixels(board), 0);

    GameScreen->ShowAnimation(2, kCharacterRefHero, false);
    world.Enter(1, 6, 9);
    EXPECT_TRUE(GameScreen->AnimationPlaying);
    EXPECT_EQ(GameScreen->AnimationCharacter, GameParty);
}

TEST_F(ScreenAnimationTest, ALoadedAnimationIsSetUpAgainOrStopped) {
    GameScreen->ShowAnimation(2, 7, false);
    GameScreen->Update();
    const TByteVec saved = SavedBytes(*GameScreen);

    // Set up again before the next update, on the event read meanwhile;
    // replacing the events while the save is read does not stop it.
    LoadBytes(*GameScreen, saved);
    world.Enter(1, 6, 9);
    Event7().FlashLevel = 0;
    GameScreen->Update();
    EXPECT_TRUE(GameScreen->AnimationPlaying);
    EXPECT_EQ(GameScreen->AnimationCounter, 2);
    EXPECT_EQ(GameScreen->AnimationCharacter, &Event7());
    EXPECT_EQ(Event7().FlashLevel, 12.0);  // 12 x 6 / 6 on frame 1
    EXPECT_EQ(GameScreen->AnimationGraphic.Animation, anim);

    // The event or the animation gone: stopped, without raising.
    world.Map(2);
    LoadBytes(*GameScreen, saved);
    world.Enter(2, 2, 2);
    GameScreen->ResumeAnimation();
    EXPECT_FALSE(GameScreen->AnimationPlaying);

    LoadBytes(*GameScreen, saved);
    world.Enter(1, 6, 9);
    DbAnimations->DeleteItem(2);
    board.Clear();
    GameScreen->DrawAnimation(board);
    EXPECT_FALSE(GameScreen->AnimationPlaying);
    EXPECT_EQ(screenfix::LitPixels(board), 0);
}

// ---- Whole frames -----------------------------------------------------------------------

uint64_t BoardHash(const TGlimraBoard& board) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < board.Height(); ++y)
        for (int32_t x = 0; x < board.Width(); ++x)
            h = (h ^ board.ScanLine(y)[x]) * 1099511628211ull;
    return h;
}

// Weather, a whole-screen animation and two pictures, composed as the field
// scene does, for 60 frames from one seed.
std::vector<uint64_t> RunFrames(uint32_t seed) {
    RandSeed = seed;
    GameScreen->Clear();
    TQorgPicture pictures;
    pictures.GetPicture(1)->Show("Box", 100, 80, true, 150, 30, true, 120, 80, 100, 100, 1, 5);
    pictures.GetPicture(2)->Show("Box", 200, 150, false, 100, 0, false, 100, 100, 100, 100, 2, 3);
    pictures.GetPicture(2)->Move(220, 140, 300, 50, 100, 100, 100, 100, 2, 0, 40);
    GameScreen->SetWeather(2, 1);
    GameScreen->SetTone(60, 100, 140, 100, 30);
    GameScreen->SetShake(3, 4, 50);
    GameScreen->ShowAnimation(2, kCharacterRefHero, true);
    TGlimraBoard board;
    board.SetSize(320, 240);
    std::vector<uint64_t> hashes;
    for (int frame = 0; frame < 60; ++frame) {
        GameScreen->ScrollRight(24);
        pictures.ScrollRight(24);
        GameScreen->Update();
        pictures.UpdateAll();
        board.Clear();
        GameScreen->DrawWeather(board);
        GameScreen->DrawAnimation(board);
        pictures.DrawAll(board);
        hashes.push_back(BoardHash(board));
    }
    return hashes;
}

TEST_F(ScreenAnimationTest, FramesDependOnlyOnTheSeed) {
    screenfix::WritePictureFile(world.Env, "Picture/Box", 24, 16, 77);
    anim->Scope = 1;
    const std::vector<uint64_t> first = RunFrames(4242);
    EXPECT_EQ(RunFrames(4242), first);
    EXPECT_NE(RunFrames(4243), first);  // the snow falls elsewhere
    // Every frame differs from the one before: everything moves.
    for (size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[i - 1]) << i;
}

}  // namespace
