/*
 * Provides the indexed-pixel sheet together with the sine lookup, rectangle clipping and colour
 * controls that work with it. Every load goes through a temporary bitmap: the pixels and colours
 * are copied into the sheet, then UpdatePalette derives DisplayPalette from Palette, both tone
 * controls and Brightness. Palette stays the unmodified source of that calculation, so tones and
 * flashes can change repeatedly without adding up. Direct changes to Palette or Brightness show in
 * DisplayPalette only after UpdatePalette runs. The drawing and filling methods clip first and
 * then work on row pointers without further bounds checks.
 */
#include "engine/GlimraSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/GlimraImage.h"
#include "engine/GlimraXyz.h"
#include "platform/EmbeddedResources.h"
#include "platform/RunTime.h"
#include "platform/Streams.h"

// ---- Sine tables ---------------------------------------------------------------

namespace {

struct TSineTables {
    std::array<double, 256> Sin;
    std::array<double, 256> Cos;
    TSineTables() {
        // Worked out in extended precision and stored as doubles, so that the
        // entries are the nearest doubles to the true values.
        const long double pi = 3.141592653589793238462643383279502884L;
        // A full turn has 256 steps, so step i is i * pi / 128 radians: i = 64 gives pi / 2, a
        // quarter turn.
        for (int i = 0; i < 256; ++i) {
            long double a = static_cast<long double>(i) * pi / 128.0L;
            Sin[i] = static_cast<double>(std::sin(a));
            Cos[i] = static_cast<double>(std::cos(a));
        }
    }
};

// The function-local static is built on first use, so a call made while other globals are still
// being initialised finds complete tables.
const TSineTables& SineTables() {
    static const TSineTables tables;
    return tables;
}

// Filled when the module is loaded, as the rest of the program expects.
[[maybe_unused]] const TSineTables& kSineTablesAtStart = SineTables();

}  // namespace

double Sin256(int32_t angle) {
    // The mask wraps an angle into one turn, negative ones too: -64 becomes 192, three quarters of
    // a turn, and 300 becomes 44.
    return SineTables().Sin[static_cast<uint32_t>(angle) & 0xFF];
}
double Cos256(int32_t angle) {
    return SineTables().Cos[static_cast<uint32_t>(angle) & 0xFF];
}

// ---- Loading -------------------------------------------------------------------

void LoadImageFile(TBitmap& bitmap, const AnsiString& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    ReadImage(bitmap, file);
    // A decoder that returns normally but leaves no picture is turned into an error here, so
    // callers have a single failure path.
    if (bitmap.Empty()) throw EInvalidGraphic("Bitmap is empty");
}

// ---- Clipping ------------------------------------------------------------------
// Sums are taken in 64 bits and narrowed back: every result lies between
// values the caller passed in, so it fits, and nothing wraps on the way.

void ClipSpan(int32_t& pos, int32_t& len, int32_t limit) {
    // The part before 0 is cut off the length. With pos -3, len 10 and limit 5, this step gives
    // pos 0 and len 7, and the next one cuts len to 5. A span wholly outside ends with len zero or
    // negative, which callers must test for.
    if (pos < 0) {
        len = static_cast<int32_t>(std::max<int64_t>(int64_t{len} + pos, INT32_MIN));
        pos = 0;
    }
    if (int64_t{pos} + len > limit) len = static_cast<int32_t>(int64_t{limit} - pos);
}

void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t width, int32_t height) {
    ClipSpan(x, w, width);
    ClipSpan(y, h, height);
}

// Clips one side of an unscaled copy and moves the other side by the same amount, so pixels keep
// their partners: pos -4, otherPos 10, len 20 becomes pos 0, otherPos 14, len 16. Cutting at the
// far end changes only the length, since both starts stay put.
void ClipCopySpan(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t limit) {
    if (pos < 0) {
        len = static_cast<int32_t>(std::max<int64_t>(int64_t{len} + pos, INT32_MIN));
        otherPos = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{otherPos} - pos, INT32_MIN, INT32_MAX));
        pos = 0;
    }
    if (int64_t{pos} + len > limit) len = static_cast<int32_t>(int64_t{limit} - pos);
}

void ClipCopy(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& w, int32_t& h,
              int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    ClipCopySpan(srcX, dstX, w, srcWidth);
    ClipCopySpan(srcY, dstY, h, srcHeight);
    // The destination pass may move the source start forward, but it shortens the length equally.
    // The source end therefore never moves past the limit set by the first pass, and one pass for
    // each side is enough.
    ClipCopySpan(dstX, srcX, w, dstWidth);
    ClipCopySpan(dstY, srcY, h, dstHeight);
}

namespace {
// Saturates instead of wrapping, so a coordinate too large for 32 bits stays far outside instead
// of coming back in at the opposite end.
int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

// Clips one side of a stretched copy and shrinks the other side in proportion. Products are taken
// in 64 bits before dividing, because two 32-bit lengths can overflow when multiplied.
void ScaledClip(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit) {
    // Nothing is left to clip, and len serves as a divisor below.
    if (len <= 0) return;
    if (pos < 0) {
        int64_t oldLen = len;
        int64_t newLen = oldLen + pos;
        len = Narrow(newLen);
        // When the span lies wholly before 0, only len is changed, to zero or less. The caller
        // sees an empty span, and the division by newLen is avoided.
        if (newLen > 0) {
            int64_t other = int64_t{otherLen} * newLen / oldLen;
            otherLen = Narrow(other);
            // The other start moves by the cut part, scaled by the ratio of the new lengths. With
            // pos -10, len 40, otherPos 5 and otherLen 80, newLen is 30, otherLen becomes 60 and
            // otherPos becomes 5 + 10 * 60 / 30 = 25.
            otherPos = Narrow(otherPos - int64_t{pos} * otherLen / newLen);
            pos = 0;
        }
    }
    if (int64_t{pos} + len > limit) {
        int64_t oldLen = len;
        int64_t newLen = int64_t{limit} - pos;
        len = Narrow(newLen);
        otherLen = Narrow(int64_t{otherLen} * newLen / oldLen);
        // Integer division can round a thin remainder down to nothing: keeping 1 of 10 pixels
        // against an otherLen of 5 gives 0. One pixel is kept so that the visible part does not
        // vanish.
        if (otherLen == 0) otherLen = 1;
    }
}

void ScaledClipRect(int32_t& sx, int32_t& sy, int32_t& dx, int32_t& dy, int32_t& sw, int32_t& sh,
                    int32_t& dw, int32_t& dh, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                    int32_t dstHeight) {
    // Source limits come first, then destination limits with the roles swapped. Each pass starts
    // from the lengths the previous one left, so the order affects the rounding.
    ScaledClip(sx, dx, sw, dw, srcWidth);
    ScaledClip(sy, dy, sh, dh, srcHeight);
    ScaledClip(dx, sx, dw, sw, dstWidth);
    ScaledClip(dy, sy, dh, sh, dstHeight);
}

// The vertical half of ScaledClipRect, for callers that deal with columns themselves.
void ScaledClipRows(int32_t& sy, int32_t& dy, int32_t& sh, int32_t& dh, int32_t srcHeight,
                    int32_t dstHeight) {
    ScaledClip(sy, dy, sh, dh, srcHeight);
    ScaledClip(dy, sy, dh, sh, dstHeight);
}

// ---- Colour controls -----------------------------------------------------------

TGlimraColorControl::TGlimraColorControl(TGlimraSheet* owner) : Owner(owner) {}

void TGlimraColorControl::Reset(bool update) {
    // 100 is the neutral value for the tones and for saturation, and a flash level of 0 turns the
    // flash off.
    SetAll(100, 100, 100, 100, 0, 0, 0, 0, update);
}

void TGlimraColorControl::SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation,
                                  bool update) {
    // Unchanged values return before the palette is rebuilt, whatever update says. After a change
    // made with update false, repeating the same values will not bring DisplayPalette up to date;
    // UpdatePalette has to be called.
    if (red == Red && green == Green && blue == Blue && saturation == Saturation) return;
    Red = red;
    Green = green;
    Blue = blue;
    Saturation = saturation;
    // A control without an owner just stores its values.
    if (update && Owner) Owner->UpdatePalette();
}

void TGlimraColorControl::SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level,
                                   bool update) {
    if (red == FlashRed && green == FlashGreen && blue == FlashBlue && level == FlashLevel) return;
    FlashRed = red;
    FlashGreen = green;
    FlashBlue = blue;
    FlashLevel = level;
    if (update && Owner) Owner->UpdatePalette();
}

// Sets tone and flash together, so a change to both costs one palette rebuild instead of two.
void TGlimraColorControl::SetAll(int32_t red, int32_t green, int32_t blue, int32_t saturation,
                                 int32_t flashRed, int32_t flashGreen, int32_t flashBlue,
                                 int32_t flashLevel, bool update) {
    if (red == Red && green == Green && blue == Blue && saturation == Saturation &&
        flashRed == FlashRed && flashGreen == FlashGreen && flashBlue == FlashBlue &&
        flashLevel == FlashLevel)
        return;
    Red = red;
    Green = green;
    Blue = blue;
    Saturation = saturation;
    FlashRed = flashRed;
    FlashGreen = flashGreen;
    FlashBlue = flashBlue;
    FlashLevel = flashLevel;
    if (update && Owner) Owner->UpdatePalette();
}

// ---- Sheets --------------------------------------------------------------------

TGlimraSheet::TGlimraSheet() : Tone1(this), Tone2(this) {}

void TGlimraSheet::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Asking for the current size keeps the pixels; any other size discards them and starts with
    // index 0 everywhere.
    if (width == FWidth && height == FHeight) return;
    // The old buffer is released before the new one is allocated, so both never occupy memory at
    // once. The price is that the old picture is gone even when the allocation fails.
    FPixels.clear();
    FPixels.shrink_to_fit();
    FWidth = width;
    FHeight = height;
    try {
        FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        // The size goes back to 0 x 0 to match the empty buffer; otherwise the row loops would run
        // over memory that is not there.
        FWidth = 0;
        FHeight = 0;
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        FWidth = 0;
        FHeight = 0;
        throw EOutOfMemory();
    }
}

// Blanks pixels and both palettes but keeps the size. DisplayPalette is zeroed directly, without
// applying tones or Brightness.
void TGlimraSheet::Clear() {
    std::fill(FPixels.begin(), FPixels.end(), uint8_t{0});
    Palette.fill(TGlimraPaletteEntry{});
    DisplayPalette.fill(0);
}

// Drops the pixels and their memory; both palettes and the colour controls keep their values.
void TGlimraSheet::FreeImage() {
    FPixels.clear();
    FPixels.shrink_to_fit();
    FWidth = 0;
    FHeight = 0;
}

void TGlimraSheet::SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue) {
    // An index outside the table is ignored. A valid one changes Palette alone, so several entries
    // can be set before one UpdatePalette call.
    if (index < 0 || index > 255) return;
    Palette[index].Red = red;
    Palette[index].Green = green;
    Palette[index].Blue = blue;
}

namespace {

// Combined tone of the two controls, kept within 0..200.
int32_t CombinedTone(int32_t a, int32_t b) {
    // Both controls count from 100, so one of the two neutral values is subtracted: 150 and 80
    // combine to 130, and 100 with 100 stays 100.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b - 100, 0, 200));
}

// Below 100 the channel is scaled towards 0, above 100 it moves towards maxValue, reaching it at
// 200. For c 10, t 150 and maxValue 31 the result is 10 + 21 * 50 / 100 = 20.
int32_t ApplyTone(int32_t c, int32_t t, int32_t maxValue) {
    if (t > 100) return c + (maxValue - c) * (t - 100) / 100;
    if (t < 100) return c * t / 100;
    return c;
}

struct TFlash {
    int32_t Level, Red, Green, Blue;
};

// Game data and scripts may hand any number; a value outside its range would
// spill into the neighbouring field of the packed colour.
TFlash FlashOf(const TGlimraColorControl& c) {
    return TFlash{std::clamp(c.FlashLevel, 0, 32), std::clamp(c.FlashRed, 0, 31),
                  std::clamp(c.FlashGreen, 0, 31), std::clamp(c.FlashBlue, 0, 31)};
}

// Blends towards the flash colour in 32nds; level 32 replaces the colour entirely. Flash channels
// are on a 0..31 scale, so green is doubled to fit its 6-bit channel. With level 8, flash red 31
// and r 10, r becomes (248 + 240) / 32 = 15.
void ApplyFlash(const TFlash& f, int32_t& r, int32_t& g, int32_t& b) {
    if (f.Level <= 0) return;
    r = (f.Level * f.Red + (32 - f.Level) * r) / 32;
    g = (f.Level * 2 * f.Green + (32 - f.Level) * g) / 32;
    b = (f.Level * f.Blue + (32 - f.Level) * b) / 32;
}

}  // namespace

// Rebuilds all display colours from Palette. The steps do not commute: saturation, tone, first
// flash, second flash, then brightness, so brightness also dims or lightens the flashes.
void TGlimraSheet::UpdatePalette() {
    const int32_t tR = CombinedTone(Tone1.Red, Tone2.Red);
    const int32_t tG = CombinedTone(Tone1.Green, Tone2.Green);
    const int32_t tB = CombinedTone(Tone1.Blue, Tone2.Blue);
    const int32_t tS = CombinedTone(Tone1.Saturation, Tone2.Saturation);
    const TFlash flash1 = FlashOf(Tone1);
    const TFlash flash2 = FlashOf(Tone2);
    const int32_t bright = std::clamp(Brightness, 0, 200);

    for (int i = 0; i < 256; ++i) {
        // Channels are cut to the 5-6-5 widths first, so all later arithmetic runs on 0..31 for
        // red and blue and 0..63 for green.
        int32_t r = Palette[i].Red >> 3;
        int32_t g = Palette[i].Green >> 2;
        int32_t b = Palette[i].Blue >> 3;

        if (tS != 100) {
            // On the 5-bit scale although green is on the 6-bit one.
            const int32_t gray = (3 * r + 3 * g + b) / 10;
            if (tS < 100) {
                // Mixes towards gray by the missing saturation; at 0 only gray is left. Green
                // takes twice the gray because its scale is twice as fine.
                r = ((100 - tS) * gray + r * tS) / 100;
                g = ((100 - tS) * 2 * gray + g * tS) / 100;
                b = ((100 - tS) * gray + b * tS) / 100;
            } else {
                // Above 100 the channel is pushed away from gray, up to 3 * r - 2 * gray at 200.
                // That can leave the range on either side, hence the clamps.
                r = std::clamp(((200 - tS) * r + (tS - 100) * (3 * r - 2 * gray)) / 100, 0, 31);
                g = std::clamp(((200 - tS) * g + (tS - 100) * (3 * g - 4 * gray)) / 100, 0, 63);
                b = std::clamp(((200 - tS) * b + (tS - 100) * (3 * b - 2 * gray)) / 100, 0, 31);
            }
        }

        r = ApplyTone(r, tR, 31);
        g = ApplyTone(g, tG, 63);
        b = ApplyTone(b, tB, 31);

        ApplyFlash(flash1, r, g, b);
        ApplyFlash(flash2, r, g, b);

        if (bright < 100) {
            r = r * bright / 100;
            g = g * bright / 100;
            b = b * bright / 100;
        } else if (bright > 100) {
            r = r + (31 - r) * (bright - 100) / 100;
            g = g + (63 - g) * (bright - 100) / 100;
            b = b + (31 - b) * (bright - 100) / 100;
        }

        // Each step above keeps its channel within its field, which the packing depends on.
        DisplayPalette[i] = PackColor565(r, g, b);
    }
}

namespace {

uint8_t RealToByte(long double v) {
    // The inner clamp bounds the value before rounding, the outer one brings the result into a
    // byte.
    return static_cast<uint8_t>(std::clamp(Round(std::clamp(v, -1.0L, 256.0L)), 0, 255));
}

// Turns the colour into hue, saturation and value, adds the angle and converts back. For (200,
// 100, 50) and 60 degrees: v is 200, s is 191 and the hue goes from 20 to 80, which gives (150,
// 200, 50).
void RotateEntryHue(TGlimraPaletteEntry& e, int32_t degrees) {
    const int32_t red = e.Red, green = e.Green, blue = e.Blue;
    const int32_t v = std::max({red, green, blue});
    const int32_t delta = v - std::min({red, green, blue});
    // The division is done in integers, so saturation is a whole number from 0 to 255. Black has
    // no saturation, and testing v first avoids dividing by zero.
    const long double s = v == 0 ? 0.0L : static_cast<long double>(delta * 255 / v);
    long double h = 0.0L;
    // A gray has no hue, and its delta of 0 could not be divided by.
    if (s != 0.0L) {
        const long double d = delta;
        if (red == v)
            h = ((green - blue) / d) * 60.0L;
        else if (green == v)
            h = ((blue - red) / d + 2.0L) * 60.0L;
        else
            h = ((red - green) / d + 4.0L) * 60.0L;
        if (h < 0.0L) h += 360.0L;
    }

    // A negative sum is brought into 0..359 rather than carried on as a
    // negative hue, which would give channels outside a byte.
    int32_t hue = static_cast<int32_t>((int64_t{degrees % 360} + Round(h)) % 360);
    if (hue < 0) hue += 360;

    if (!(s > 0.0L)) {
        e.Red = e.Green = e.Blue = static_cast<uint8_t>(v);
        return;
    }
    const long double c = v * s / 255.0L;
    const long double m = v - c;
    const long double t = hue / 60.0L;
    const long double x = Round((t - std::trunc(t)) * c);
    long double r, g, b;
    // The hue lies in 0..359, so this picks one of six 60-degree sectors. In each, one channel is
    // at the top v, one at the bottom m, and the third moves between them by x.
    switch (static_cast<int32_t>(std::trunc(t))) {
        case 0:
            r = v, g = m + x, b = m;
            break;
        case 1:
            r = v - x, g = v, b = m;
            break;
        case 2:
            r = m, g = v, b = m + x;
            break;
        case 3:
            r = m, g = v - x, b = v;
            break;
        case 4:
            r = m + x, g = m, b = v;
            break;
        case 5:
            r = v, g = m, b = v - x;
            break;
        default:
            r = g = b = v;
            break;
    }
    e.Red = RealToByte(r);
    e.Green = RealToByte(g);
    e.Blue = RealToByte(b);
}

}  // namespace

void TGlimraSheet::RotateHue(int32_t degrees) {
    // Index 0, the one transparent drawing skips, keeps its colour. The entries themselves are
    // changed, so successive calls add up, along with their rounding; an angle of 0 only refreshes
    // DisplayPalette.
    if (degrees != 0)
        for (int i = 1; i < 256; ++i) RotateEntryHue(Palette[i], degrees);
    UpdatePalette();
}

void TGlimraSheet::LoadFromBitmap(const TBitmap& bitmap, TPoint origin) {
    if (bitmap.BitsPerPixel != 8) throw EInvalidGraphic("Invalid pixel format");
    if (!bitmap.Empty() && bitmap.Pixels.size() < static_cast<size_t>(bitmap.Width) *
                                                      static_cast<size_t>(bitmap.Height))
        throw EInvalidGraphic("Bitmap image is not valid");
    if (AutoSize) SetSize(bitmap.Width, bitmap.Height);

    // Only the part of the bitmap that exists is read, also for an origin
    // left of or above it; sheet pixels without a source stay as they are.
    const int64_t w = std::min<int64_t>(int64_t{bitmap.Width} - origin.X, FWidth);
    const int64_t h = std::min<int64_t>(int64_t{bitmap.Height} - origin.Y, FHeight);
    // A negative origin shifts the picture right or down. With origin.X -3, a bitmap 10 wide and a
    // sheet 20 wide, w is 13 and firstCol 3, so sheet columns 3 to 12 receive the bitmap's 10
    // pixels.
    const int64_t firstRow = std::max<int64_t>(0, -int64_t{origin.Y});
    const int64_t firstCol = std::max<int64_t>(0, -int64_t{origin.X});
    for (int64_t i = firstRow; i < h; ++i) {
        if (w <= firstCol) break;
        const uint8_t* src = bitmap.Pixels.data() + (origin.Y + i) * bitmap.Width + origin.X;
        std::memcpy(ScanLine(static_cast<int32_t>(i)) + firstCol, src + firstCol,
                    static_cast<size_t>(w - firstCol));
    }

    // Entries past the bitmap's count keep what the sheet had; after LoadCleared that is the
    // cleared value.
    const int32_t count = std::clamp(bitmap.PaletteCount, 0, 256);
    for (int32_t i = 0; i < count; ++i) {
        Palette[i].Red = bitmap.Palette[i].Red;
        Palette[i].Green = bitmap.Palette[i].Green;
        Palette[i].Blue = bitmap.Palette[i].Blue;
        Palette[i].Flags = bitmap.Palette[i].Flags;
    }
    UpdatePalette();
}

// Clear, then fill a bitmap and load it; on failure the sheet stays cleared
// and the error goes on only when asked for.
template <class Fill>
void TGlimraSheet::LoadCleared(bool raiseErrors, TPoint origin, Fill fill) {
    Clear();
    try {
        TBitmap bitmap;
        fill(bitmap);
        LoadFromBitmap(bitmap, origin);
    } catch (const std::bad_alloc&) {
        // A failure may come after some pixels or colours were copied, so the sheet is cleared
        // again.
        Clear();
        if (raiseErrors) throw EOutOfMemory();
    } catch (const Exception&) {
        Clear();
        if (raiseErrors) throw;
    }
}

void TGlimraSheet::LoadFromFileAt(const AnsiString& fileName, TPoint origin, bool raiseErrors) {
    // An empty name means no picture: the sheet is cleared and no error is raised, even with
    // raiseErrors set.
    if (fileName.empty()) {
        Clear();
        return;
    }
    LoadCleared(raiseErrors, origin, [&](TBitmap& bitmap) { LoadImageFile(bitmap, fileName); });
}

void TGlimraSheet::LoadFromFile(const AnsiString& fileName, bool raiseErrors) {
    LoadFromFileAt(fileName, TPoint{0, 0}, raiseErrors);
}

namespace {
const EmbeddedResource& RequireResource(const AnsiString& name) {
    const EmbeddedResource* res = FindEmbeddedResource(name.c_str());
    if (res == nullptr) throw EInvalidGraphic("Resource " + name + " not found");
    return *res;
}
}  // namespace

void TGlimraSheet::LoadFromBitmapResource(const AnsiString& resName, bool raiseErrors) {
    LoadCleared(raiseErrors, TPoint{0, 0}, [&](TBitmap& bitmap) {
        // The lookup runs inside the fill step, so a missing resource follows the same raiseErrors
        // rule as damaged data.
        const EmbeddedResource& res = RequireResource(resName);
        ReadImageBytes(bitmap, res.Data, res.Size);
    });
}

void TGlimraSheet::LoadFromXyzResource(const AnsiString& resName, bool raiseErrors) {
    LoadCleared(raiseErrors, TPoint{0, 0}, [&](TBitmap& bitmap) {
        const EmbeddedResource& res = RequireResource(resName);
        TBytesStream stream(res.Data, res.Size);
        ReadXyz(bitmap, stream);
    });
}

void TGlimraSheet::FlipHorizontal() {
    for (int32_t y = 0; y < FHeight; ++y) std::reverse(ScanLine(y), ScanLine(y) + FWidth);
}

// Gives the sheet an endless border of index 0, which lets rectangles reach past its edges.
uint8_t TGlimraSheet::PixelOrZero(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
    return FPixels[static_cast<size_t>(y) * FWidth + x];
}

namespace {
bool Inside(const TRect& r, int32_t width, int32_t height) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= width && r.Bottom <= height &&
           r.Left <= r.Right && r.Top <= r.Bottom;
}
}  // namespace

// Compares two areas of this sheet. Rectangles of different size are unequal, and two empty ones
// of the same size are equal.
bool TGlimraSheet::RectsEqual(const TRect& a, const TRect& b) const {
    const int32_t w = a.Width(), h = a.Height();
    if (w != b.Width() || h != b.Height()) return false;
    if (h <= 0 || w <= 0) return true;
    // With both areas inside, whole rows can be compared in memory. Otherwise the loop below goes
    // pixel by pixel, so that the parts outside count as 0.
    if (Inside(a, FWidth, FHeight) && Inside(b, FWidth, FHeight)) {
        for (int32_t y = 0; y < h; ++y)
            if (std::memcmp(ScanLine(a.Top + y) + a.Left, ScanLine(b.Top + y) + b.Left,
                            static_cast<size_t>(w)) != 0)
                return false;
        return true;
    }
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            if (PixelOrZero(Narrow(a.Left + x), Narrow(a.Top + y)) !=
                PixelOrZero(Narrow(b.Left + x), Narrow(b.Top + y)))
                return false;
    return true;
}

bool TGlimraSheet::IsRectClear(const TRect& rect) const {
    // Outside the sheet there is only index 0, so only the overlap counts.
    const int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int32_t right = std::min(rect.Right, FWidth), bottom = std::min(rect.Bottom, FHeight);
    // An empty rectangle, or one wholly outside the sheet, leaves nothing to check and counts as
    // clear.
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            if (ScanLine(y)[x] != 0) return false;
    return true;
}

bool TGlimraSheet::IsRectSolid(const TRect& rect) const {
    // An empty rectangle counts as solid as well as clear, so the two tests are not opposites.
    if (rect.Width() <= 0 || rect.Height() <= 0) return true;
    if (!Inside(rect, FWidth, FHeight)) return false;  // the part outside reads as 0
    for (int32_t y = rect.Top; y < rect.Bottom; ++y)
        for (int32_t x = rect.Left; x < rect.Right; ++x)
            if (ScanLine(y)[x] == 0) return false;
    return true;
}

void TGlimraSheet::FillRect(const TRect& rect, uint8_t index) {
    int32_t x = rect.Left, y = rect.Top, w = rect.Width(), h = rect.Height();
    ClipRect(x, y, w, h, FWidth, FHeight);
    // The size must be tested before the fill: a negative w would turn into a huge byte count.
    if (w <= 0 || h <= 0) return;
    for (int32_t row = 0; row < h; ++row) std::memset(ScanLine(y + row) + x, index, w);
}

void TGlimraSheet::Draw(int32_t x, int32_t y, const TGlimraSheet& source, const TRect& srcRect) {
    int32_t sx = srcRect.Left, sy = srcRect.Top, w = srcRect.Width(), h = srcRect.Height();
    int32_t dx = x, dy = y;
    // Adjusts both positions together, so a part cut off at the left or top of either sheet does
    // not shift the picture.
    ClipCopy(sx, sy, dx, dy, w, h, source.FWidth, source.FHeight, FWidth, FHeight);
    if (w <= 0 || h <= 0) return;

    // A copy within one sheet reads the source as it was before the copy.
    std::vector<uint8_t> snapshot;
    const uint8_t* src = source.ScanLine(sy) + sx;
    size_t srcStride = static_cast<size_t>(source.FWidth);
    // Without the snapshot, overlapping areas would read pixels this copy has already written. It
    // holds only the clipped w x h area, so its rows are w bytes apart.
    if (&source == this) {
        snapshot.resize(static_cast<size_t>(w) * h);
        for (int32_t row = 0; row < h; ++row)
            std::memcpy(snapshot.data() + static_cast<size_t>(row) * w, src + row * srcStride, w);
        src = snapshot.data();
        srcStride = static_cast<size_t>(w);
    }
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* s = src + row * srcStride;
        uint8_t* d = ScanLine(dy + row) + dx;
        // The source's flag decides, not the target's. A transparent source leaves the target
        // pixel alone wherever its index is 0; an opaque one copies index 0 like any other.
        if (!source.Transparent) {
            std::memcpy(d, s, static_cast<size_t>(w));
        } else {
            for (int32_t i = 0; i < w; ++i)
                if (s[i] != 0) d[i] = s[i];
        }
    }
}
