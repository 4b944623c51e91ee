// The screen-wide effects of a game in progress: the picture's tone, which
// changes gradually, a flash that fades out, a horizontal shake, rain or
// snow, and a battle animation played on the map over a character or over
// the whole screen. Saved with the game; the animation's graphic, its
// character and the weather particles are not, they are rebuilt.
//
// The field and battle scenes call Update once a frame. Everything that
// draws the map, its characters, the enemies, the pictures and the weather
// reads the tone, flash and shake from here.
#pragma once

#include <array>
#include <cstdint>

#include "data/Catalog.h"
#include "engine/GR_Animation.h"
#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"

class TQorgCharacter;

// A character reference of event scripts and map animations: 10001 the
// hero, 10002..10004 the boat, ship and airship, any other value the id of
// an event of the current map.
constexpr int32_t kCharacterRefHero = 10001;
constexpr int32_t kCharacterRefBoat = 10002;
constexpr int32_t kCharacterRefShip = 10003;
constexpr int32_t kCharacterRefAirship = 10004;

// The one resolver of character references, which scripts share: the hero
// and the vehicles, or the current map's event with that id, a missing one
// raising. Without a map state (a tool) there are no events: nothing.
TQorgCharacter* ResolveCharacterRef(int32_t ref);

// A real rounded to the nearest integer, ties to even, for drawing: beyond
// the 32-bit range it saturates and a NaN gives 0, so drawing never raises.
int32_t DrawRound(long double value);
// Toward zero in 64 bits, saturating likewise.
int64_t DrawTrunc64(long double value);

// The one rule of gradual effects (tone, flashes, picture moves): `current`
// moved by (target - current) / (framesLeft + 1), so that it lands on the
// target as the count runs out. A count below 0 (from a script or a save)
// counts as 0: the value lands at once instead of dividing by zero at -1 or
// moving away from its target below that.
double ApproachTarget(double current, long double target, int32_t framesLeft);

class TQorgScreen : public TCatalogBaseItem {
  public:
    static constexpr int32_t kParticleCount = 100;
    // The weather pattern that tiles the screen.
    static constexpr int32_t kPatternWidth = 320;
    static constexpr int32_t kPatternHeight = 160;

    struct TParticle {
        int32_t Life = 0;
        int32_t X = 0;
        int32_t Y = 0;
    };

    // Builds the animation graphic and the particle sheet, then Clear.
    TQorgScreen();
    TQorgScreen(const TQorgScreen&) = delete;
    TQorgScreen& operator=(const TQorgScreen&) = delete;

    void DescribeField(int32_t id, TCatalogVarData& v, bool forReading) override;
    // Start of a game: every saved field to its start value, then each
    // particle draws its life, x and y in turn (300 draws). The animation
    // graphic and its character stay as they are.
    void Clear() override;
    // The base reader over a cleared state; a NaN or an infinity in a real
    // is the stream read error. A playing animation is set up again on the
    // next Update or DrawAnimation, or by ResumeAnimation.
    void LoadFromStream(TStream& stream) override;

    // ---- Script effects
    // Frames 0 takes the target at once.
    void SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t frames);
    // Frames 0 shows the flash for one frame.
    void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, int32_t frames);
    // The offset carries on from where it is.
    void SetShake(int32_t strength, int32_t speed, int32_t frames);
    void SetWeather(int32_t kind, int32_t strength);
    // Starts battle animation `animationId` on the character `target` (a
    // character reference) or, with `global`, over the whole screen. A
    // missing animation or event raises, and nothing plays then.
    void ShowAnimation(int32_t animationId, int32_t target, bool global);

    // A playing map animation read from a save is set up again from its id
    // and target; it stops, without raising, when either is gone. A missing
    // picture of the animation raises as in ShowAnimation.
    void ResumeAnimation();
    // The current map's event list was replaced: an animation playing on one
    // of its events stops, since that event no longer exists.
    void EventsReplaced();

    // ---- The current effect, rounded for drawing
    int32_t GetToneRed() const { return DrawRound(CurrentRed); }
    int32_t GetToneGreen() const { return DrawRound(CurrentGreen); }
    int32_t GetToneBlue() const { return DrawRound(CurrentBlue); }
    int32_t GetToneSaturation() const { return DrawRound(CurrentSaturation); }
    int32_t GetFlashLevel() const { return DrawRound(FlashLevel); }
    // The tone and flash onto a sheet's second colour control, its palette
    // updated.
    void ApplyToneAndFlash(TGlimraSheet& sheet) const;

    // ---- Per frame
    // Counters, tone, flash, shake, the map animation, then the weather.
    void Update();
    // Moves the 100 particles of the current weather.
    void UpdateWeather();
    // Rain or snow over the whole board; nothing for other kinds.
    void DrawWeather(TGlimraBoard& board);
    void DrawWeather();
    void DrawAnimation(TGlimraBoard& board);
    void DrawAnimation();

    // ---- The map view moved by n (1/16 pixel): the weather follows it.
    void ScrollDown(int32_t n);
    void ScrollUp(int32_t n);
    void ScrollLeft(int32_t n);
    void ScrollRight(int32_t n);

    // ---- Saved fields (chunk ids in DescribeField)
    int32_t ToneRed = 100;
    int32_t ToneGreen = 100;
    int32_t ToneBlue = 100;
    int32_t ToneSaturation = 100;
    double CurrentRed = 100.0;
    double CurrentGreen = 100.0;
    double CurrentBlue = 100.0;
    double CurrentSaturation = 100.0;
    int32_t ToneFrames = 0;
    int32_t FlashRed = 0;
    int32_t FlashGreen = 0;
    int32_t FlashBlue = 0;
    double FlashLevel = 0.0;  // 0..32
    int32_t FlashFrames = 0;
    int32_t ShakeStrength = 0;
    int32_t ShakeSpeed = 0;
    int32_t ShakeX = 0;
    int32_t ShakeY = 0;  // every update sets it to 0
    int32_t ShakeFrames = 0;
    int32_t WeatherScrollX = 0;  // 1/16 pixel, 0..5119
    int32_t WeatherScrollY = 0;  // 0..2559
    int32_t AnimationId = 0;
    int32_t AnimationTarget = 0;  // character reference
    int32_t AnimationCounter = 0;
    bool AnimationPlaying = false;
    bool AnimationGlobal = false;  // repeated every 320 x 160 pixels
    int32_t WeatherKind = 0;       // 0 none, 1 rain, 2 snow
    int32_t WeatherStrength = 0;   // 0..2

    // ---- Not saved
    TQorAnimationGraphic AnimationGraphic;
    TQorgCharacter* AnimationCharacter = nullptr;
    TGlimraSheet ParticleSheet;  // 6 x 26: the rain streak above the snow flake
    std::array<TParticle, kParticleCount> Particles{};

  private:
    // Set by a load while the animation it read still has to be set up.
    bool FResumePending = false;

    void SetUpAnimation(bool raiseMissing);
    void ResumeIfPending();
    // Where frame `frame` goes over the board, by the animation's kind.
    void DrawAnimationFrame(TGlimraBoard& board, int32_t frame);
};

extern TQorgScreen* GameScreen;
