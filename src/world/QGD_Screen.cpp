/*
 * Advances and draws the effects that lie over the whole picture. The setters store targets and
 * frame counts, Update moves the current values one step per call, and the draw methods read the
 * result without advancing it. Weather and global animations use the same scroll and shake
 * offsets, so they stay aligned with each other. A map animation runs on AnimationCounter, changes
 * frame every second update and overwrites the screen flash while it plays. After a load its setup
 * is put off until the next Update, DrawAnimation or ResumeAnimation, because it needs a character
 * that is read later.
 */
#include "world/QGD_Screen.h"

#include <algorithm>
#include <cmath>

#include "data/DataBaseObj.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_Character.h"
#include "world/QGD_Event.h"
#include "world/QGD_Map.h"
#include "world/QGD_Party.h"
#include "world/QGD_Ship.h"

TQorgScreen* GameScreen = nullptr;

TQorgCharacter* ResolveCharacterRef(int32_t ref) {
    switch (ref) {
        case kCharacterRefHero:
            return GameParty;
        case kCharacterRefBoat:
            return GameBoat;
        case kCharacterRefShip:
            return GameShip;
        case kCharacterRefAirship:
            return GameAirship;
        default:
            break;
    }
    if (GameMap == nullptr || GameMap->Events == nullptr) return nullptr;
    return GameMap->Events->GetItemById(ref);
}

int32_t DrawRound(long double value) {
    // A NaN passes through std::clamp unchanged, because both of its comparisons are false, so it
    // has to be caught first.
    if (std::isnan(value)) return 0;
    return Round(std::clamp<long double>(value, INT32_MIN, INT32_MAX));
}

int64_t DrawTrunc64(long double value) {
    if (std::isnan(value)) return 0;
    // The largest long doubles below 2^63 in magnitude convert exactly.
    if (value >= 9223372036854775807.0L) return INT64_MAX;
    if (value <= -9223372036854775808.0L) return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Callers count the frame down first and pass what is left, which makes the steps even. From 100
// to 200 over 4 frames, framesLeft runs 3, 2, 1, 0 and the steps are 100/4, 75/3, 50/2 and 25/1,
// giving 125, 150, 175 and 200. The count is widened before 1 is added, so the largest int32_t
// does not overflow.
double ApproachTarget(double current, long double target, int32_t framesLeft) {
    const long double d = static_cast<long double>(std::max(framesLeft, 0)) + 1.0L;
    return RealToDouble(RealAdd(current, RealDiv(RealSub(target, current), d)));
}

namespace {

bool IsFinite(double v) {
    return std::isfinite(v);
}

// The streak runs from the top right to the bottom left, one pixel a row;
// the flake is a 2 x 2 block below it.
void BuildParticleSheet(TGlimraSheet& sheet) {
    sheet.SetSize(6, 26);
    sheet.FillRect(sheet.BoundsRect(), 0);
    // One column to the left every four rows: rows 0..3 use column 5, rows 20..23 column 0. This
    // is the slope at which UpdateWeather moves the rain, 1 left and 4 down.
    for (int32_t row = 0; row < 24; ++row) sheet.ScanLine(row)[5 - row / 4] = 1;
    for (int32_t row = 24; row < 26; ++row) sheet.ScanLine(row)[0] = sheet.ScanLine(row)[1] = 1;
    sheet.SetPaletteEntry(1, 255, 255, 255);
    sheet.Transparent = true;
    sheet.UpdatePalette();
}

}  // namespace

TQorgScreen::TQorgScreen() {
    BuildParticleSheet(ParticleSheet);
    Clear();
}

// The ids tie saved chunks to fields, so giving an id to another field would make existing saves
// load wrongly. The second argument repeats the value Clear sets, and a change to one belongs in
// both. Unknown ids leave `v` untouched.
void TQorgScreen::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetInteger(&ToneRed, 100);
            break;
        case 2:
            v.SetInteger(&ToneGreen, 100);
            break;
        case 3:
            v.SetInteger(&ToneBlue, 100);
            break;
        case 4:
            v.SetInteger(&ToneSaturation, 100);
            break;
        case 11:
            v.SetReal(&CurrentRed, 100.0);
            break;
        case 12:
            v.SetReal(&CurrentGreen, 100.0);
            break;
        case 13:
            v.SetReal(&CurrentBlue, 100.0);
            break;
        case 14:
            v.SetReal(&CurrentSaturation, 100.0);
            break;
        case 15:
            v.SetInteger(&ToneFrames, 0);
            break;
        case 21:
            v.SetInteger(&FlashRed, 0);
            break;
        case 22:
            v.SetInteger(&FlashGreen, 0);
            break;
        case 23:
            v.SetInteger(&FlashBlue, 0);
            break;
        case 24:
            v.SetReal(&FlashLevel, 0.0);
            break;
        case 25:
            v.SetInteger(&FlashFrames, 0);
            break;
        case 31:
            v.SetInteger(&ShakeStrength, 0);
            break;
        case 32:
            v.SetInteger(&ShakeSpeed, 0);
            break;
        case 33:
            v.SetInteger(&ShakeX, 0);
            break;
        case 34:
            v.SetInteger(&ShakeY, 0);
            break;
        case 35:
            v.SetInteger(&ShakeFrames, 0);
            break;
        case 41:
            v.SetInteger(&WeatherScrollX, 0);
            break;
        case 42:
            v.SetInteger(&WeatherScrollY, 0);
            break;
        case 43:
            v.SetInteger(&AnimationId, 0);
            break;
        case 44:
            v.SetInteger(&AnimationTarget, 0);
            break;
        case 45:
            v.SetInteger(&AnimationCounter, 0);
            break;
        case 46:
            v.SetBoolean(&AnimationPlaying, false);
            break;
        case 47:
            v.SetBoolean(&AnimationGlobal, false);
            break;
        case 48:
            v.SetInteger(&WeatherKind, 0);
            break;
        case 49:
            v.SetInteger(&WeatherStrength, 0);
            break;
        default:
            break;
    }
}

void TQorgScreen::Clear() {
    ToneRed = ToneGreen = ToneBlue = ToneSaturation = 100;
    CurrentRed = CurrentGreen = CurrentBlue = CurrentSaturation = 100.0;
    ToneFrames = 0;
    FlashRed = FlashGreen = FlashBlue = 0;
    FlashLevel = 0.0;
    FlashFrames = 0;
    ShakeStrength = ShakeSpeed = ShakeX = ShakeY = ShakeFrames = 0;
    WeatherScrollX = WeatherScrollY = 0;
    AnimationId = AnimationTarget = AnimationCounter = 0;
    AnimationPlaying = AnimationGlobal = false;
    FResumePending = false;
    WeatherKind = WeatherStrength = 0;
    for (TParticle& p : Particles) {
        // Lives of 0..39 stagger the particles so that they do not all restart together. Lives
        // above the weather's own maximum are counted down unseen, since DrawWeather skips them.
        p.Life = Random(40);
        p.X = Random(kPatternWidth);
        p.Y = Random(kPatternHeight);
    }
}

void TQorgScreen::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    for (double v : {CurrentRed, CurrentGreen, CurrentBlue, CurrentSaturation, FlashLevel}) {
        // A NaN or an infinity would never heal: ApproachTarget computes the next value from the
        // current one, so the result would stay NaN even at the last step. The state is cleared
        // before raising so that no half-read values remain.
        if (!IsFinite(v)) {
            Clear();
            throw EReadError();
        }
    }
    // The character the animation was shown on belongs to the map and
    // events that are read after this record.
    AnimationCharacter = nullptr;
    FResumePending = AnimationPlaying;
}

void TQorgScreen::SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation,
                          int32_t frames) {
    ToneRed = red;
    ToneGreen = green;
    ToneBlue = blue;
    ToneSaturation = saturation;
    ToneFrames = frames;
    // With a count the current values stay as the starting point of the change. Without one they
    // are set here, so a draw before the next Update already shows the new tone.
    if (frames == 0) {
        CurrentRed = red;
        CurrentGreen = green;
        CurrentBlue = blue;
        CurrentSaturation = saturation;
    }
}

void TQorgScreen::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level,
                           int32_t frames) {
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    // The level starts at full strength and only Update lowers it. Level 20 over 4 frames shows 20
    // now, then 15, 10, 5 and 0 after the following updates.
    FlashLevel = level;
    FlashFrames = frames;
}

void TQorgScreen::SetShake(int32_t strength, int32_t speed, int32_t frames) {
    ShakeStrength = strength;
    ShakeSpeed = speed;
    ShakeFrames = frames;
}

void TQorgScreen::SetWeather(int32_t kind, int32_t strength) {
    WeatherKind = kind;
    WeatherStrength = strength;
}

void TQorgScreen::ShowAnimation(int32_t animationId, int32_t target, bool global) {
    // Whatever played before is over, also when this one cannot start.
    AnimationPlaying = false;
    FResumePending = false;
    AnimationId = animationId;
    AnimationTarget = target;
    AnimationCounter = 0;
    AnimationGlobal = global;
    SetUpAnimation(true);
}

// Finds the animation and its character from the stored id and target. AnimationPlaying becomes
// true only in the last line, so an exception or early return on the way leaves nothing playing.
// AnimationCounter is not touched, which lets a loaded animation go on from its saved frame.
void TQorgScreen::SetUpAnimation(bool raiseMissing) {
    AnimationPlaying = false;
    AnimationCharacter = nullptr;
    TQorAnimationItem* animation = nullptr;
    if (raiseMissing) {
        if (DbAnimations == nullptr) throw EListError(AnimationId);
        animation = DbAnimations->ItemById(AnimationId);
    } else if (DbAnimations != nullptr) {
        animation = DbAnimations->FindItem(AnimationId);
        if (animation == nullptr) return;
    } else {
        return;
    }
    TQorgCharacter* character = nullptr;
    if (raiseMissing) {
        // The target is resolved for a global animation too, so a missing event raises even though
        // the drawing would not need it.
        character = ResolveCharacterRef(AnimationTarget);
    } else {
        // A save may name an event the current map does not have; the lookup raises then, and on
        // this path the animation just stops.
        try {
            character = ResolveCharacterRef(AnimationTarget);
        } catch (const Exception&) {
            return;
        }
    }
    AnimationGraphic.SetAnimation(animation, false);
    AnimationCharacter = character;
    AnimationPlaying = true;
}

void TQorgScreen::ResumeAnimation() {
    const bool pending = FResumePending;
    // Cleared before the setup, so a setup that raises is not tried again on every following
    // frame.
    FResumePending = false;
    if (pending && AnimationPlaying) SetUpAnimation(false);
}

void TQorgScreen::ResumeIfPending() {
    if (FResumePending) ResumeAnimation();
}

void TQorgScreen::EventsReplaced() {
    // A load sets its animation up after the whole save is read.
    if (FResumePending || !AnimationPlaying) return;
    // The hero and the vehicles are not part of the event list, so an animation on one of them
    // keeps its character and goes on.
    if (AnimationTarget >= kCharacterRefHero && AnimationTarget <= kCharacterRefAirship) return;
    AnimationPlaying = false;
    // The pointer would otherwise refer to a removed event, and Update would flash it.
    AnimationCharacter = nullptr;
}

void TQorgScreen::ApplyToneAndFlash(TGlimraSheet& sheet) const {
    sheet.Tone2.SetAll(GetToneRed(), GetToneGreen(), GetToneBlue(), GetToneSaturation(), FlashRed,
                       FlashGreen, FlashBlue, GetFlashLevel(), true);
}

void TQorgScreen::Update() {
    ResumeIfPending();
    // The counts drop before the values move, so ApproachTarget sees 0 on the last frame and lands
    // exactly on the target.
    if (ToneFrames > 0) --ToneFrames;
    if (FlashFrames > 0) --FlashFrames;
    if (ShakeFrames > 0) --ShakeFrames;

    CurrentRed = ApproachTarget(CurrentRed, ToneRed, ToneFrames);
    CurrentGreen = ApproachTarget(CurrentGreen, ToneGreen, ToneFrames);
    CurrentBlue = ApproachTarget(CurrentBlue, ToneBlue, ToneFrames);
    CurrentSaturation = ApproachTarget(CurrentSaturation, ToneSaturation, ToneFrames);
    // Faded before the animation part below, so a flash set there is shown at full level until the
    // next Update.
    FlashLevel = ApproachTarget(FlashLevel, 0.0L, FlashFrames);

    if (ShakeFrames > 0) {
        // The angle follows the frames left, so the swing depends on the remaining count and not
        // on the time elapsed. Script and save values may be huge, hence the wrapping arithmetic.
        const int32_t angle = WrapMul(WrapMul(WrapAdd(ShakeSpeed, 2), ShakeFrames), 4);
        const long double amplitude = static_cast<long double>(ShakeStrength) * 2.0L + 1.0L;
        const int64_t wide = DrawTrunc64(Sin256(angle) * amplitude);
        const auto target = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
        const int32_t step = WrapAdd(Div(WrapMul(ShakeStrength, ShakeSpeed), 4), 1);
        // The offset moves toward the target by at most `step`. With strength 4 and speed 4 the
        // step is 16/4 + 1 = 5, so from 0 toward a target of 9 it goes to 5 first.
        ShakeX = std::max(WrapSub(ShakeX, step), std::min(WrapAdd(ShakeX, step), target));
    } else {
        ShakeX = 0;
    }
    ShakeY = 0;

    if (AnimationPlaying) {
        // Counted before use, so the first Update after ShowAnimation has counter 1 and frame 0.
        // With 3 frames, counters 1..5 play and 6 ends the animation. The comparison is in 64 bits
        // so that doubling the frame count cannot overflow.
        AnimationCounter = WrapAdd(AnimationCounter, 1);
        const TQorAnimationItem* animation = AnimationGraphic.Animation;
        if (animation == nullptr ||
            int64_t{AnimationCounter} >= 2 * int64_t{animation->FrameCount()}) {
            AnimationPlaying = false;
        } else {
            const int32_t frame = Div(AnimationCounter, 2);
            const TQorAnimationFlash s = AnimationGraphic.GetScreenFlash(frame);
            // Count 0 makes the flash last until the next Update, which sets the following one or
            // lets it drop to 0. This also replaces a flash started by SetFlash that is still
            // fading.
            SetFlash(s.Red, s.Green, s.Blue, s.Level, 0);
            if (AnimationCharacter != nullptr) {
                const TQorAnimationFlash t = AnimationGraphic.GetTargetFlash(frame);
                AnimationCharacter->SetFlash(t.Red, t.Green, t.Blue, t.Level, 0);
            }
            // Each frame has exactly one odd counter, 2 * frame + 1, so its sounds start once and
            // not on both updates.
            if (Mod(AnimationCounter, 2) != 0) AnimationGraphic.PlayCueSounds(frame);
        }
    }

    UpdateWeather();
}

// All particles move whatever the strength; DrawWeather decides how many are seen. A spent
// particle restarts with a chance of 1 in 10 for rain and 1 in 20 for snow per update. Positions
// are not wrapped, so a drop may leave the pattern, by up to 48 pixels downward in its 12 updates,
// and the tiled copies cover that.
void TQorgScreen::UpdateWeather() {
    if (WeatherKind == 1) {
        for (TParticle& p : Particles) {
            if (p.Life > 0) {
                --p.Life;
                p.X -= 1;
                p.Y += 4;
            } else if (Random(10) == 0) {
                p.Life = 12;
                p.X = Random(kPatternWidth);
                p.Y = Random(kPatternHeight);
            }
        }
    } else if (WeatherKind == 2) {
        for (TParticle& p : Particles) {
            if (p.Life > 0) {
                --p.Life;
                p.X -= Random(2);
                p.Y += Random(2) + 2;
            } else if (Random(20) == 0) {
                p.Life = 30;
                p.X = Random(kPatternWidth);
                p.Y = Random(kPatternHeight);
            }
        }
    }
}

void TQorgScreen::DrawWeather(TGlimraBoard& board) {
    if (WeatherKind != 1 && WeatherKind != 2) return;
    ApplyToneAndFlash(ParticleSheet);
    // Only 100 particles exist, whatever strength a save or a script gave.
    const auto shown = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{WeatherStrength} * 40 + 20, 0, kParticleCount));
    const bool rain = WeatherKind == 1;
    const int32_t maxLife = rain ? 12 : 30;
    // Opacity is the life left times this factor, so particles fade as they age. Rain of strength
    // 2 starts at 12 * 7 = 84 and ends at 7.
    const int32_t fade = WrapAdd(WeatherStrength, rain ? 5 : 7);
    const TRect src = rain ? TRect{0, 0, 6, 24} : TRect{0, 24, 2, 26};
    const int32_t baseX = WrapAdd(Div(WeatherScrollX, 16), ShakeX);
    const int32_t baseY = WrapAdd(Div(WeatherScrollY, 16), ShakeY);
    for (int32_t i = 0; i < shown; ++i) {
        const TParticle& p = Particles[static_cast<size_t>(i)];
        // Lives above the maximum occur after Clear, or when snow turns to rain, and would be
        // drawn too opaque.
        if (p.Life < 1 || p.Life > maxLife) continue;
        ParticleSheet.Opacity = WrapMul(p.Life, fade);
        // While the scroll is in range, the base without shake is 0..319 across and 0..159 down,
        // so the copies at -1 fill the gap at the left and top.
        for (int32_t j = -1; j <= 2; ++j) {
            for (int32_t k = -1; k <= 1; ++k) {
                board.Draw(WrapAdd(baseX, k * kPatternWidth + p.X),
                           WrapAdd(baseY, j * kPatternHeight + p.Y), ParticleSheet, src);
            }
        }
    }
    ParticleSheet.Opacity = 255;
}

void TQorgScreen::DrawWeather() {
    DrawWeather(ScreenBoard());
}

void TQorgScreen::DrawAnimation(TGlimraBoard& board) {
    // A draw can come before the first Update after a load, so the waiting setup is done here as
    // well.
    ResumeIfPending();
    if (!AnimationPlaying) return;
    DrawAnimationFrame(board, Div(AnimationCounter, 2));
}

void TQorgScreen::DrawAnimation() {
    DrawAnimation(ScreenBoard());
}

void TQorgScreen::DrawAnimationFrame(TGlimraBoard& board, int32_t frame) {
    const TQorAnimationItem* animation = AnimationGraphic.Animation;
    if (animation == nullptr) return;
    // Global takes precedence over the animation's own scope. The tiles use the same offsets as
    // the weather, so they scroll with the view.
    if (AnimationGlobal) {
        const int32_t baseX = WrapAdd(Div(WeatherScrollX, 16), ShakeX);
        const int32_t baseY = WrapAdd(Div(WeatherScrollY, 16), ShakeY);
        for (int32_t j = -1; j <= 2; ++j)
            for (int32_t k = -1; k <= 1; ++k)
                AnimationGraphic.DrawFrame(board, WrapAdd(baseX, k * kPatternWidth),
                                           WrapAdd(baseY, j * kPatternHeight), frame);
    } else if (animation->Scope == 1) {
        // A fixed point of the board: only the shake moves it, not the scroll.
        AnimationGraphic.DrawFrame(board, WrapAdd(160, ShakeX), WrapAdd(120, ShakeY), frame);
    } else if (AnimationCharacter != nullptr) {
        // Anchored on the character's top, middle or foot line; any other
        // anchor is the foot line.
        int32_t lift = 0;
        if (animation->Position == 0) lift = 24;
        if (animation->Position == 1) lift = 12;
        // The position is read at every draw, so the animation follows a character that walks.
        const int32_t x = WrapAdd(AnimationCharacter->GetScreenX(), ShakeX);
        const int32_t y = WrapSub(WrapAdd(AnimationCharacter->GetScreenY(), ShakeY), lift);
        AnimationGraphic.DrawFrame(board, x, y, frame);
    }
}

// The pattern moves against the view. 2560 is one pattern height in 1/16 pixel (160 * 16), so
// wrapping there shows no jump. Adding it before Mod keeps the result from going negative for n up
// to 2560: 10 moved by 16 gives 2554, drawn at 159.
void TQorgScreen::ScrollDown(int32_t n) {
    WeatherScrollY = Mod(WrapAdd(WrapSub(WeatherScrollY, n), 2560), 2560);
}

void TQorgScreen::ScrollUp(int32_t n) {
    WeatherScrollY = Mod(WrapAdd(WrapAdd(WeatherScrollY, n), 2560), 2560);
}

// As for the vertical scroll, with 5120 = 320 * 16 for one pattern width.
void TQorgScreen::ScrollLeft(int32_t n) {
    WeatherScrollX = Mod(WrapAdd(WrapAdd(WeatherScrollX, n), 5120), 5120);
}

void TQorgScreen::ScrollRight(int32_t n) {
    WeatherScrollX = Mod(WrapAdd(WrapSub(WeatherScrollX, n), 5120), 5120);
}
