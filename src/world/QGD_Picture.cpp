/*
 * Keeps a fixed set of on-screen pictures and carries each from script command to drawn image.
 * Show or a load fills a slot and loads its image; Move sets only targets, a frame count and the
 * effect; Update, run once a frame, brings the current values toward those targets and advances
 * the angle or wave phase; Draw turns the current values into tone, opacity, place and zoom for
 * the board. The list passes frame, draw, scroll and erase calls to its slots in id order, and
 * rebuilds missing slots after a load so that lookups by id keep working.
 */
#include "world/QGD_Picture.h"

#include <algorithm>
#include <cmath>

#include "engine/RuntimeData.h"
#include "main/QS_Base.h"
#include "platform/RunTime.h"
#include "world/QGD_Screen.h"

TQorgPicture* GamePictures = nullptr;

namespace {

// Nearest in 64 bits, ties to even, saturating; a NaN gives 0. The angle of
// a long-turning picture passes 2^31 after days of play.
int64_t RoundWide(long double value) {
    // This test comes first because a NaN fails both range comparisons below, and converting it to
    // an integer is undefined. The range tests guard the cast in the same way for values too large
    // for 64 bits.
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0L) return INT64_MAX;
    if (value <= -9223372036854775808.0L) return INT64_MIN;
    return static_cast<int64_t>(std::nearbyintl(value));
}

}  // namespace

// ---- Slots ---------------------------------------------------------------------

TQorgPictureItem::TQorgPictureItem(int32_t id) : TCatalogItem(id) {
    // Clear resets saved fields only, so the sheet's own setting is made here, once.
    Sheet.AutoSize = true;
    Clear();
}

// The ids are the chunk ids in the save, so renumbering one breaks existing saves. Each default
// equals the value Clear gives the field; change both together. Unknown ids fall through
// untouched.
void TQorgPictureItem::DescribeField(int32_t id, TCatalogVarData& v, bool) {
    switch (id) {
        case 1:
            v.SetString(&FileName, true);
            break;
        case 2:
            v.SetReal(&BaseX, 0.0);
            break;
        case 3:
            v.SetReal(&BaseY, 0.0);
            break;
        case 4:
            v.SetReal(&CurrentX, 0.0);
            break;
        case 5:
            v.SetReal(&CurrentY, 0.0);
            break;
        case 6:
            v.SetBoolean(&ScrollWithMap, false);
            break;
        case 7:
            v.SetReal(&Magnification, 100.0);
            break;
        case 8:
            v.SetReal(&Transparency, 0.0);
            break;
        case 9:
            v.SetBoolean(&UseColorKey, false);
            break;
        case 11:
            v.SetReal(&Red, 100.0);
            break;
        case 12:
            v.SetReal(&Green, 100.0);
            break;
        case 13:
            v.SetReal(&Blue, 100.0);
            break;
        case 14:
            v.SetReal(&Saturation, 100.0);
            break;
        case 15:
            v.SetInteger(&Effect, 0);
            break;
        case 16:
            v.SetReal(&EffectPower, 0.0);
            break;
        case 31:
            // The target place is real, unlike the integer targets below, because map scrolling
            // shifts it by sixteenths of a pixel.
            v.SetReal(&TargetX, 0.0);
            break;
        case 32:
            v.SetReal(&TargetY, 0.0);
            break;
        case 33:
            v.SetInteger(&TargetMagnification, 100);
            break;
        case 34:
            v.SetInteger(&TargetTransparency, 0);
            break;
        case 41:
            v.SetInteger(&TargetRed, 100);
            break;
        case 42:
            v.SetInteger(&TargetGreen, 100);
            break;
        case 43:
            v.SetInteger(&TargetBlue, 100);
            break;
        case 44:
            v.SetInteger(&TargetSaturation, 100);
            break;
        case 46:
            v.SetInteger(&TargetEffectPower, 0);
            break;
        case 51:
            v.SetInteger(&MoveFrames, 0);
            break;
        case 52:
            v.SetReal(&Angle, 0.0);
            break;
        case 53:
            v.SetInteger(&WavePhase, 0);
            break;
        default:
            break;
    }
}

void TQorgPictureItem::Clear() {
    FileName.clear();
    BaseX = BaseY = CurrentX = CurrentY = 0.0;
    ScrollWithMap = false;
    Magnification = 100.0;
    Transparency = 0.0;
    UseColorKey = false;
    Red = Green = Blue = Saturation = 100.0;
    Effect = 0;
    EffectPower = 0.0;
    TargetX = TargetY = 0.0;
    TargetMagnification = 100;
    TargetTransparency = 0;
    TargetRed = TargetGreen = TargetBlue = TargetSaturation = 100;
    TargetEffectPower = 0;
    MoveFrames = 0;
    Angle = 0.0;
    WavePhase = 0;
}

void TQorgPictureItem::LoadFromStream(TStream& stream) {
    TCatalogBaseItem::LoadFromStream(stream);
    // Checked before the image is touched. A NaN or infinity let in here would persist through the
    // additions Update and FollowScroll make frame after frame.
    for (double v : {BaseX, BaseY, CurrentX, CurrentY, Magnification, Transparency, Red, Green,
                     Blue, Saturation, EffectPower, TargetX, TargetY, Angle}) {
        if (!std::isfinite(v)) throw EReadError();
    }
    LoadImage();
}

// Ends with the named image loaded, or with no image; both failure paths free the old one before
// raising, so a slot never goes on showing the previous picture under a new name.
void TQorgPictureItem::LoadImage() {
    if (FileName.empty()) {
        Sheet.FreeImage();
        return;
    }
    // A name that is not found is never opened as it stands (that would look
    // in the working folder); it fails as opening it would.
    const auto path = LocateResourceFile(FileName, "Picture", PictureFileExts);
    if (!path) {
        Sheet.FreeImage();
        throw EFOpenError(FileName);
    }
    try {
        Sheet.LoadFromFile(*path, true);
    } catch (...) {
        // No black box of the old size is left to draw.
        Sheet.FreeImage();
        throw;
    }
    // The colour key reaches the sheet only here. Changing UseColorKey later has no effect on
    // drawing until the image is loaded again.
    Sheet.Transparent = UseColorKey;
}

void TQorgPictureItem::Show(const AnsiString& fileName, int32_t x, int32_t y, bool scrollWithMap,
                            int32_t magnification, int32_t transparency, bool useColorKey,
                            int32_t red, int32_t green, int32_t blue, int32_t saturation,
                            int32_t effect, int32_t power) {
    FileName = fileName;
    BaseX = CurrentX = x;
    BaseY = CurrentY = y;
    ScrollWithMap = scrollWithMap;
    Magnification = magnification;
    Transparency = transparency;
    UseColorKey = useColorKey;
    Red = red;
    Green = green;
    Blue = blue;
    Saturation = saturation;
    Effect = effect;
    // Power is dropped when there is no effect, because Update takes effect 0 with power left over
    // as a rotation winding down. With power 8 kept here, a later Move of well over 32 frames
    // would set the still picture turning.
    EffectPower = effect == 0 ? 0 : power;

    // Targets start equal to the current values, so the Update calls that follow have no distance
    // to cover until Move sets new ones.
    TargetX = CurrentX;
    TargetY = CurrentY;
    TargetMagnification = magnification;
    TargetTransparency = transparency;
    TargetRed = red;
    TargetGreen = green;
    TargetBlue = blue;
    TargetSaturation = saturation;
    TargetEffectPower = effect == 0 ? 0 : power;
    MoveFrames = 0;
    Angle = 0.0;
    WavePhase = 0;

    // Last, since it reads FileName and UseColorKey and may raise; by then the slot's fields are
    // consistent with each other.
    LoadImage();
}

void TQorgPictureItem::Move(int32_t x, int32_t y, int32_t magnification, int32_t transparency,
                            int32_t red, int32_t green, int32_t blue, int32_t saturation,
                            int32_t effect, int32_t power, int32_t frames) {
    if (ScrollWithMap) {
        // The map scroll gathered in the old target since the picture was
        // shown stays in the new one.
        TargetX = RealToDouble(RealSub(RealAdd(x, TargetX), BaseX));
        TargetY = RealToDouble(RealSub(RealAdd(y, TargetY), BaseY));
    } else {
        TargetX = x;
        TargetY = y;
    }
    TargetMagnification = magnification;
    TargetTransparency = transparency;
    TargetRed = red;
    TargetGreen = green;
    TargetBlue = blue;
    TargetSaturation = saturation;

    // Old and new effect together choose the case. The same effect glides to the new power. A
    // picture with effect 0 matches no branch when asked for 1 or 2, so it stays without one and
    // the power is ignored.
    const int32_t e = Effect;
    const int32_t t = effect;
    if (t == e && t != 0) {
        TargetEffectPower = power;
    } else if (e == 2 && t == 0) {
        // The wave fades out over the move and the effect stays a wave.
        TargetEffectPower = 0;
    } else if (e == 1 && t == 0) {
        // The rotation winds down in Update.
        Effect = 0;
    } else if ((e == 1 && t == 2) || (e == 2 && t == 1)) {
        // Between rotation and wave the power changes at once instead of gliding: angle steps a
        // frame and wave strength are different quantities, so values between them would mean
        // nothing.
        Effect = t;
        EffectPower = power;
        TargetEffectPower = power;
    }
    MoveFrames = frames;
}

void TQorgPictureItem::Erase() {
    // The name goes too, so that a game saved now does not load the image again. The zero size is
    // what makes Draw return early.
    FileName.clear();
    Sheet.SetSize(0, 0);
}

void TQorgPictureItem::Update() {
    // Counted down before use, so the steps below receive the frames left after this one: a move
    // of 3 frames passes 2, 1, 0. Sharing one counter makes place, zoom, tone and power arrive
    // together.
    if (MoveFrames > 0) --MoveFrames;

    CurrentX = ApproachTarget(CurrentX, TargetX, MoveFrames);
    CurrentY = ApproachTarget(CurrentY, TargetY, MoveFrames);
    Magnification = ApproachTarget(Magnification, TargetMagnification, MoveFrames);
    Transparency = ApproachTarget(Transparency, TargetTransparency, MoveFrames);
    Red = ApproachTarget(Red, TargetRed, MoveFrames);
    Green = ApproachTarget(Green, TargetGreen, MoveFrames);
    Blue = ApproachTarget(Blue, TargetBlue, MoveFrames);
    Saturation = ApproachTarget(Saturation, TargetSaturation, MoveFrames);

    // A stopped rotation keeps turning while the move has more frames left
    // than one turn takes, then completes its turn and stands upright.
    const int64_t turnSpeed = DrawTrunc64(EffectPower);
    // Needs a whole speed of at least 1, which also keeps the division below from dividing by
    // zero. Move leaves EffectPower standing when it stops a rotation, and that is the speed used
    // here.
    if (Effect == 0 && turnSpeed > 0) {
        // Frames in one full turn: at power 8, 256 / 8 = 32. With more than 32 frames left the
        // picture turns freely; from 32 on it continues only while the angle is above 0.
        const int64_t k = 256 / turnSpeed;
        if (k < MoveFrames || Angle > 0) {
            long double a = Angle;
            // Whole turns come off first, since a running rotation never wraps its angle: 520
            // becomes 8, then 16 after adding power 8. Without this, an angle already past 256
            // would snap upright at once instead of finishing its turn.
            a = RealSub(a, static_cast<long double>(DrawTrunc64(a / 256.0L)) * 256.0L);
            a = RealAdd(a, EffectPower);
            Angle = RealToDouble(a);
            // The end of the last turn: 248 + 8 reaches 256 and becomes 0, and the test above then
            // fails on later frames, so the picture rests.
            if (k >= MoveFrames && Angle >= 256.0) Angle = 0.0;
        }
    }
    if (Effect == 1) {
        EffectPower = ApproachTarget(EffectPower, TargetEffectPower, MoveFrames);
        Angle = RealToDouble(RealAdd(Angle, EffectPower));
    } else if (Effect == 2) {
        EffectPower = ApproachTarget(EffectPower, TargetEffectPower, MoveFrames);
        // Draw uses the low byte, so steps of 8 repeat the wave every 32 frames. Wrapping at 32
        // bits does not disturb it, as 2^32 is a multiple of 256.
        WavePhase = WrapAdd(WavePhase, 8);
    }
}

void TQorgPictureItem::Draw(TGlimraBoard& board) {
    // Covers slots never shown as well as erased ones.
    if (Sheet.Width() == 0) return;
    // The screen's flash reaches pictures; its tone does not.
    int32_t flashRed = 0, flashGreen = 0, flashBlue = 0, flashLevel = 0;
    int32_t shakeX = 0, shakeY = 0;
    if (GameScreen != nullptr) {
        flashRed = GameScreen->FlashRed;
        flashGreen = GameScreen->FlashGreen;
        flashBlue = GameScreen->FlashBlue;
        flashLevel = GameScreen->GetFlashLevel();
        shakeX = GameScreen->ShakeX;
        shakeY = GameScreen->ShakeY;
    }
    Sheet.Tone2.SetAll(DrawRound(Red), DrawRound(Green), DrawRound(Blue), DrawRound(Saturation),
                       flashRed, flashGreen, flashBlue, flashLevel, true);
    // Percent transparent to 0..255 opaque: 0 gives 255, 40 gives 255 - 102 = 153, 100 gives 0.
    Sheet.Opacity = DrawRound(255.0L - static_cast<long double>(Transparency) * 255.0L / 100.0L);

    // Shake is added whether or not the picture follows the map, and only to the drawn place;
    // CurrentX and CurrentY stay unshaken.
    const int32_t x = WrapAdd(DrawRound(CurrentX), shakeX);
    const int32_t y = WrapAdd(DrawRound(CurrentY), shakeY);
    const int32_t halfW = Sheet.Width() / 2;
    const int32_t halfH = Sheet.Height() / 2;
    const TRect src = Sheet.BoundsRect();
    const double zoom = static_cast<double>(static_cast<long double>(Magnification) / 100.0L);
    // Nearest step, reduced to one turn by the low byte: 520 gives 8, and -64 gives 192 through
    // the unsigned conversion.
    const auto angle = static_cast<uint8_t>(static_cast<uint64_t>(RoundWide(Angle)) & 0xFF);

    switch (Effect) {
        case 0:
            // Effect 0 can still carry an angle while a stopped rotation finishes its turn.
            if (angle == 0)
                board.DrawZoomed(x, y, Sheet, src, halfW, halfH, zoom);
            else
                board.DrawRotated(x, y, Sheet, src, halfW, halfH, angle, zoom);
            break;
        case 1:
            board.DrawRotated(x, y, Sheet, src, halfW, halfH, angle, zoom);
            break;
        case 2:
            board.DrawWaved(x, y, Sheet, src, halfW, halfH, DrawRound(EffectPower * 4.0L), 32,
                            static_cast<uint8_t>(WavePhase & 0xFF), zoom);
            break;
        // Another effect number, from a script or a save, leaves the picture undrawn.
        default:
            break;
    }
}

void TQorgPictureItem::FollowScroll(double& current, double& target, int32_t n, int sign) {
    if (!ScrollWithMap) return;
    // Dividing as a real keeps fractions: n = 24 is 1.5 pixels. Current and target shift alike, so
    // a move in progress keeps its remaining distance.
    const long double pixels = sign * (static_cast<long double>(n) / 16.0L);
    current = RealToDouble(RealAdd(current, pixels));
    target = RealToDouble(RealAdd(target, pixels));
}

// The view moving down moves what is on the map up, and so on.
void TQorgPictureItem::ScrollDown(int32_t n) {
    FollowScroll(CurrentY, TargetY, n, -1);
}

void TQorgPictureItem::ScrollUp(int32_t n) {
    FollowScroll(CurrentY, TargetY, n, 1);
}

void TQorgPictureItem::ScrollLeft(int32_t n) {
    FollowScroll(CurrentX, TargetX, n, 1);
}

void TQorgPictureItem::ScrollRight(int32_t n) {
    FollowScroll(CurrentX, TargetX, n, -1);
}

// ---- The list ------------------------------------------------------------------

TQorgPicture::TQorgPicture() {
    Reset();
}

void TQorgPicture::Reset() {
    for (int32_t id = 1; id <= kSlotCount; ++id) GetOrCreateItem(id);
}

TQorgPictureItem* TQorgPicture::GetPicture(int32_t id) const {
    // Callers may use the result without a null check, since a bad id or an absent slot raises.
    TQorgPictureItem* item = id >= 1 && id <= kSlotCount ? FindItem(id) : nullptr;
    if (item == nullptr) throw EAssertionFailed("QGD_Picture", 448);
    return item;
}

template <class Action>
void TQorgPicture::ForEachSlot(Action action) {
    // Ascending ids make higher slots draw over lower ones. A missing slot is skipped.
    for (int32_t id = 1; id <= kSlotCount; ++id)
        if (TQorgPictureItem* item = FindItem(id)) action(*item);
}

void TQorgPicture::UpdateAll() {
    ForEachSlot([](TQorgPictureItem& p) { p.Update(); });
}

void TQorgPicture::DrawAll(TGlimraBoard& board) {
    ForEachSlot([&](TQorgPictureItem& p) { p.Draw(board); });
}

void TQorgPicture::DrawAll() {
    DrawAll(ScreenBoard());
}

void TQorgPicture::EraseAll() {
    ForEachSlot([](TQorgPictureItem& p) { p.Erase(); });
}

void TQorgPicture::LoadFromStream(TStream& stream) {
    // Old slots go first, so nothing of the previous game survives in a slot the save does not
    // mention.
    TCatalog::Clear();
    try {
        const int32_t count = ReadBerLength(stream);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = ReadBerInt(stream);
            if (id >= 1 && id <= kSlotCount) {
                // A repeated id reads over the earlier entry, as in any list.
                GetOrCreateItem(id)->LoadFromStream(stream);
            } else {
                // The entry must still be read to bring the stream to the next one. The qualified
                // call bypasses the override, and with it the image load and the finite check.
                TQorgPictureItem skipped(id);
                skipped.TCatalogBaseItem::LoadFromStream(stream);
            }
        }
    } catch (...) {
        // One failed entry, even just a missing image file, discards those already read, so no
        // half-loaded set remains.
        TCatalog::Clear();
        Reset();
        throw;
    }
    Reset();
}

void TQorgPicture::ScrollDown(int32_t n) {
    ForEachSlot([n](TQorgPictureItem& p) { p.ScrollDown(n); });
}

void TQorgPicture::ScrollUp(int32_t n) {
    ForEachSlot([n](TQorgPictureItem& p) { p.ScrollUp(n); });
}

void TQorgPicture::ScrollLeft(int32_t n) {
    ForEachSlot([n](TQorgPictureItem& p) { p.ScrollLeft(n); });
}

void TQorgPicture::ScrollRight(int32_t n) {
    ForEachSlot([n](TQorgPictureItem& p) { p.ScrollRight(n); });
}
