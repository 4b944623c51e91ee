// Image sheets: the 8-bit indexed pictures every graphic of a game is held
// in, with the colour effects (tone, saturation, flash, brightness, hue) that
// act on their palette only. Drawing looks every pixel up in a derived 5-6-5
// display palette. Also the byte-angle sine tables and the clipping routines
// sheets and boards share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Rect.h"

// ---- Sine tables ---------------------------------------------------------------

// 256 steps make a full turn; only the angle's low byte counts.
double Sin256(int32_t angle);
double Cos256(int32_t angle);

// ---- Loading -------------------------------------------------------------------

// Fills the bitmap from an image file, chosen by the file's first four bytes
// (PNG, XYZ, otherwise a Windows bitmap); raises "Bitmap is empty" when the
// picture has no pixels.
void LoadImageFile(TBitmap& bitmap, const AnsiString& fileName);

// ---- Clipping ------------------------------------------------------------------

// All work in place. A length that ends 0 or less means nothing to do.
void ClipSpan(int32_t& pos, int32_t& len, int32_t limit);
void ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t width, int32_t height);
// Like ClipSpan, and moves the partner position by what was cut at the front.
void ClipCopySpan(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t limit);
void ClipCopy(int32_t& srcX, int32_t& srcY, int32_t& dstX, int32_t& dstY, int32_t& w, int32_t& h,
              int32_t srcWidth, int32_t srcHeight, int32_t dstWidth, int32_t dstHeight);
// Clips one span of a scaled copy, scaling the partner span's length along.
void ScaledClip(int32_t& pos, int32_t& otherPos, int32_t& len, int32_t& otherLen, int32_t limit);
void ScaledClipRect(int32_t& sx, int32_t& sy, int32_t& dx, int32_t& dy, int32_t& sw, int32_t& sh,
                    int32_t& dw, int32_t& dh, int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                    int32_t dstHeight);
void ScaledClipRows(int32_t& sy, int32_t& dy, int32_t& sh, int32_t& dh, int32_t srcHeight,
                    int32_t dstHeight);

// ---- Colour effects ------------------------------------------------------------

class TGlimraSheet;

// One set of effect values of a sheet. Values are stored as given; the
// palette update keeps them within their ranges when it uses them.
class TGlimraColorControl {
  public:
    explicit TGlimraColorControl(TGlimraSheet* owner);
    TGlimraColorControl(const TGlimraColorControl&) = delete;
    TGlimraColorControl& operator=(const TGlimraColorControl&) = delete;

    void Reset(bool update);
    // Each does nothing at all when every value is already the stored one.
    void SetTone(int32_t red, int32_t green, int32_t blue, int32_t saturation, bool update);
    void SetFlash(int32_t red, int32_t green, int32_t blue, int32_t level, bool update);
    void SetAll(int32_t red, int32_t green, int32_t blue, int32_t saturation, int32_t flashRed,
                int32_t flashGreen, int32_t flashBlue, int32_t flashLevel, bool update);

    TGlimraSheet* Owner;
    int32_t Red = 100;  // tone percent, 0..200
    int32_t Green = 100;
    int32_t Blue = 100;
    int32_t Saturation = 100;  // percent, 0..200
    int32_t FlashRed = 0;      // 0..31
    int32_t FlashGreen = 0;
    int32_t FlashBlue = 0;
    int32_t FlashLevel = 0;  // 0 none .. 32 the flash colour alone
};

// ---- Sheets --------------------------------------------------------------------

struct TGlimraPaletteEntry {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;
    uint8_t Flags = 0;  // kept from the file, read by nothing
};

class TGlimraSheet {
  public:
    TGlimraSheet();
    TGlimraSheet(const TGlimraSheet&) = delete;
    TGlimraSheet& operator=(const TGlimraSheet&) = delete;

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    TRect BoundsRect() const { return TRect{0, 0, FWidth, FHeight}; }
    uint8_t* Pixels() { return FPixels.data(); }
    const uint8_t* Pixels() const { return FPixels.data(); }
    // Row starts; no range test.
    uint8_t* ScanLine(int32_t row) { return FPixels.data() + static_cast<intptr_t>(row) * FWidth; }
    const uint8_t* ScanLine(int32_t row) const {
        return FPixels.data() + static_cast<intptr_t>(row) * FWidth;
    }

    // A different size gives zeroed pixels; the same size keeps them.
    // Negative sizes count as 0. The palette is never touched.
    void SetSize(int32_t width, int32_t height);
    // Zero pixels, palette and display palette; the size stays.
    void Clear();
    void FreeImage();

    void SetPaletteEntry(int32_t index, uint8_t red, uint8_t green, uint8_t blue);
    // Rebuilds the display palette from the palette, both controls and
    // Brightness.
    void UpdatePalette();
    // Rotates the hue of entries 1..255 by the given degrees, then updates.
    void RotateHue(int32_t degrees);

    // Copies an 8-bit bitmap's pixels from `origin` on, and its palette;
    // "Invalid pixel format" for any other depth.
    void LoadFromBitmap(const TBitmap& bitmap, TPoint origin);
    // Clear, then load. Errors are raised only when `raiseErrors` is set;
    // otherwise the sheet stays cleared.
    void LoadFromFileAt(const AnsiString& fileName, TPoint origin, bool raiseErrors);
    void LoadFromFile(const AnsiString& fileName, bool raiseErrors);
    // The same for a picture built into the program: any image format
    // ("EXFONT"), or only XYZ (the logos "LOGO1".."LOGO3").
    void LoadFromBitmapResource(const AnsiString& resName, bool raiseErrors);
    void LoadFromXyzResource(const AnsiString& resName, bool raiseErrors);

    void FlipHorizontal();
    // Pixels outside the sheet read as index 0.
    bool RectsEqual(const TRect& a, const TRect& b) const;
    bool IsRectClear(const TRect& rect) const;
    bool IsRectSolid(const TRect& rect) const;
    void FillRect(const TRect& rect, uint8_t index);
    // Copies indices (no palette), clipped; a transparent source skips index 0.
    void Draw(int32_t x, int32_t y, const TGlimraSheet& source, const TRect& srcRect);

    std::array<TGlimraPaletteEntry, 256> Palette{};
    std::array<uint16_t, 256> DisplayPalette{};
    bool Transparent = false;  // index 0 is not drawn
    int32_t Opacity = 255;     // 255 solid; below that blended, 0 or less invisible
    bool AutoSize = false;     // loading resizes the sheet to the picture
    TGlimraColorControl Tone1;
    TGlimraColorControl Tone2;
    int32_t Brightness = 100;  // 0 black, 100 unchanged, 200 white

  private:
    template <class Fill>
    void LoadCleared(bool raiseErrors, TPoint origin, Fill fill);
    uint8_t PixelOrZero(int32_t x, int32_t y) const;

    std::vector<uint8_t> FPixels;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};

// Packs 5-6-5 fields into a display colour.
constexpr uint16_t PackColor565(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}
