/*
 * Draws window backgrounds, frames, cursors, arrows, timer digits, shadows and text by cutting
 * pieces out of one indexed skin picture. The screen half blits straight to a board; the window
 * half writes palette indices into a sheet, so those pixels show the right colours when that sheet
 * carries the skin's palette. Both halves share the skin's Transparent and Opacity settings, which
 * is why DrawShadow puts the opacity back when it is done. Text goes through TextBoard one
 * character at a time: a glyph source or the built-in letter sheet fills the mask, then DrawText
 * colours it from the skin.
 */
#include "engine/GR_System.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/GlimraImage.h"
#include "engine/HelperUtils.h"
#include "engine/RuntimeData.h"
#include "platform/CodePage.h"
#include "platform/EmbeddedResources.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace {

constexpr int32_t kGlyphSheetWidth = 156;
constexpr int32_t kGlyphSheetHeight = 48;

// Floor and ceiling division by a positive divisor.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division rounds toward zero, so a negative dividend is rounded by hand: -9 by 8 gives
    // -((9 + 7) / 8) = -2, where plain division would give -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The steps i in 1..count whose 8-pixel piece at origin + 8 i touches
// 0..limit - 1; first > last when none does. Keeps a huge window from
// costing more than the pieces that can be seen.
void VisibleSteps(int64_t origin, int64_t count, int64_t limit, int64_t& first, int64_t& last) {
    // A piece is visible while origin + 8 i lies above -8 and below limit. With origin -20, count
    // 10 and limit 40, first is 2 (piece at -4) and last is 7 (piece at 36).
    first = std::max<int64_t>(1, FloorDiv(-origin - 8, 8) + 1);
    last = std::min<int64_t>(count, CeilDiv(limit - origin, 8) - 1);
}

// The two full-width signs that may end right at the sheet's edge: "，" "．".
bool IsFullWidthStop(std::string_view ch) {
    return ch == "\xA3\xAC" || ch == "\xA3\xAE";
}

}  // namespace

TQorSystemGraphic::TQorSystemGraphic() {
    Skin.SetSize(kSkinWidth, kSkinHeight);
    GlyphSheet.SetSize(kGlyphSheetWidth, kGlyphSheetHeight);
    const EmbeddedResource* res = FindEmbeddedResource("EXFONT");
    if (res == nullptr) throw EInvalidGraphic("Resource EXFONT not found");
    TBitmap bitmap;
    ReadImageBytes(bitmap, res->Data, res->Size);
    GlyphSheet.LoadFromBitmap(bitmap, TPoint{0, 0});
}

void TQorSystemGraphic::LoadGraphic(const AnsiString& fileName) {
    // Cleared before the name is looked at, so an empty name or a failed load leaves no trace of
    // the previous skin.
    Skin.Clear();
    if (fileName.empty()) return;
    // A name that is not found is never opened as it stands (that would look
    // in the working folder); it fails as opening it would.
    const auto path = LocateResourceFile(fileName, "System", PictureFileExts);
    if (!path) throw EFOpenError(fileName);
    Skin.LoadFromFile(*path, true);
}

uint32_t TQorSystemGraphic::BackgroundColor() const {
    // Takes the plain palette, not the brightness-adjusted display palette. FillRect expects this
    // byte order and applies the board's brightness itself, so an adjusted colour would be changed
    // twice.
    const TGlimraPaletteEntry& e = Skin.Palette[SkinPixel(0, 32)];
    return uint32_t{e.Red} | (uint32_t{e.Green} << 8) | (uint32_t{e.Blue} << 16);
}

void TQorSystemGraphic::SetFontFace(int32_t flag) {
    FontFace = flag;
}

TGlyphSource& TQorSystemGraphic::Glyphs() {
    // Looked up again for each character, so a source set between two draws takes effect at once.
    return FGlyphs != nullptr ? *FGlyphs : SystemFont();
}

uint8_t TQorSystemGraphic::SkinPixel(int64_t x, int64_t y) const {
    // Index 0 outside the skin doubles as "no shadow" in DrawText. The 64-bit arguments let
    // callers pass computed positions without narrowing them first.
    if (x < 0 || y < 0 || x >= Skin.Width() || y >= Skin.Height()) return 0;
    return Skin.ScanLine(static_cast<int32_t>(y))[x];
}

// ---- Screen board ----------------------------------------------------------------

void TQorSystemGraphic::DrawUpArrow(TGlimraBoard& board, int32_t x, int32_t y) {
    Skin.Transparent = true;
    board.Draw(x, y, Skin, Rect(40, 8, 56, 16));
}

void TQorSystemGraphic::DrawDownArrow(TGlimraBoard& board, int32_t x, int32_t y) {
    Skin.Transparent = true;
    board.Draw(x, y, Skin, Rect(40, 16, 56, 24));
}

void TQorSystemGraphic::DrawShadow(TGlimraBoard& board, int32_t x, int32_t y, int32_t value) {
    Skin.Transparent = true;
    // The value comes from saved vehicle state: kept to an opacity.
    Skin.Opacity = EnsureRange(value / 4, 0, 255);
    board.Draw(x, y, Skin, Rect(128, 32, 144, 48));
    board.Draw(x, y, Skin, Rect(144, 32, 160, 48));
    // The other methods draw from the same skin and leave Opacity alone, so without this reset
    // they would come out faded too.
    Skin.Opacity = 255;
}

void TQorSystemGraphic::DrawTimer(TGlimraBoard& board, int32_t x, int32_t y, int32_t frames) {
    Skin.Transparent = true;
    // 5430 frames give "01:30": 5430 / 3600 = 1 minute and 90 mod 60 = 30 seconds. The remainder
    // of 30 frames also makes the colon show.
    const AnsiString text =
        FormatDigits(frames / 3600, 2) + ":" + FormatDigits((frames / 60) % 60, 2);
    // Position 2 of the text is the colon, which is drawn separately below because it blinks.
    for (int i : {0, 1, 3, 4}) {
        const int32_t digit = static_cast<unsigned char>(text[i]) - '0';
        const int32_t sx = 32 + 8 * digit;
        board.Draw(x + 8 * i, y, Skin, Rect(sx, 32, sx + 8, 48));
    }
    if (frames % 60 >= 30) board.Draw(x + 16, y, Skin, Rect(112, 32, 120, 48));
}

void TQorSystemGraphic::DrawGlyph8(TGlimraBoard& board, int32_t x, int32_t y, int32_t row,
                                   int32_t column) {
    Skin.Transparent = true;
    // Computed in 64 bits so a large row or column cannot overflow before the range test. Row 2,
    // column 3 reads the cell at (152, 16).
    const int64_t sx = 128 + 8 * int64_t{column}, sy = 8 * int64_t{row};
    if (sx < -8 || sx > kSkinWidth || sy < -8 || sy > kSkinHeight) return;
    board.Draw(x, y, Skin,
               Rect(static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                    static_cast<int32_t>(sx + 8), static_cast<int32_t>(sy + 8)));
}

// ---- Window sheets ---------------------------------------------------------------

void TQorSystemGraphic::DrawPiece(TGlimraSheet& sheet, int64_t x, int64_t y, int64_t srcX,
                                  int64_t srcY) {
    // Both tests run on the 64-bit values, which makes the narrowing below lossless. A piece that
    // is partly inside still passes.
    if (x <= -8 || y <= -8 || x >= sheet.Width() || y >= sheet.Height()) return;
    if (srcX <= -8 || srcY <= -8 || srcX >= Skin.Width() || srcY >= Skin.Height()) return;
    const auto sx = static_cast<int32_t>(srcX), sy = static_cast<int32_t>(srcY);
    sheet.Draw(static_cast<int32_t>(x), static_cast<int32_t>(y), Skin,
               Rect(sx, sy, sx + 8, sy + 8));
}

void TQorSystemGraphic::DrawWindowBack(TGlimraSheet& sheet, int32_t x, int32_t y, int32_t width,
                                       int32_t height) {
    if (width <= 0 || height <= 0) return;
    const int64_t x64 = x, y64 = y, w64 = width, h64 = height;

    // Background: every target pixel takes its skin pixel's index as it is.
    const int64_t j0 = std::max<int64_t>(0, -x64), j1 = std::min<int64_t>(w64, sheet.Width() - x64);
    const int64_t i0 = std::max<int64_t>(0, -y64),
                  i1 = std::min<int64_t>(h64, sheet.Height() - y64);
    if (j0 < j1 && i0 < i1) {
        // The skin column of each target column is the same in all rows, so it is worked out once.
        // For width 320, column 100 reads skin column 10 when stretched and 4 when tiled.
        std::vector<uint8_t> columns(static_cast<size_t>(j1 - j0));
        for (int64_t j = j0; j < j1; ++j)
            columns[static_cast<size_t>(j - j0)] =
                static_cast<uint8_t>(TileBackground != 0 ? j % 32 : j * 32 / w64);
        uint8_t skinRow[32];
        for (int64_t i = i0; i < i1; ++i) {
            const int64_t sy = TileBackground != 0 ? i % 32 : i * 32 / h64;
            for (int32_t sx = 0; sx < 32; ++sx) skinRow[sx] = SkinPixel(sx, sy);
            uint8_t* row = sheet.ScanLine(static_cast<int32_t>(y64 + i)) + (x64 + j0);
            for (size_t j = 0; j < columns.size(); ++j) row[j] = skinRow[columns[j]];
        }
    }

    if (width < 8 || height < 8) return;
    Skin.Transparent = true;
    int64_t first = 0, last = 0;
    // The two corners are left out of the count. Width 100 gives 13 - 2 = 11 steps, the last
    // ending at 96, while the right corner starts at 92; corners are drawn last so that they cover
    // this overlap.
    VisibleSteps(x64, CeilDiv(w64, 8) - 2, sheet.Width(), first, last);
    for (int64_t i = first; i <= last; ++i) {
        // The two edge pieces alternate by step number, not by the first visible step, so the
        // pattern stays put when the window is partly off the sheet.
        const int64_t sx = i % 2 != 0 ? 48 : 40;
        DrawPiece(sheet, x64 + 8 * i, y64, sx, 0);
        DrawPiece(sheet, x64 + 8 * i, y64 + h64 - 8, sx, 24);
    }
    VisibleSteps(y64, CeilDiv(h64, 8) - 2, sheet.Height(), first, last);
    for (int64_t i = first; i <= last; ++i) {
        const int64_t sy = i % 2 != 0 ? 16 : 8;
        DrawPiece(sheet, x64, y64 + 8 * i, 32, sy);
        DrawPiece(sheet, x64 + w64 - 8, y64 + 8 * i, 56, sy);
    }
    DrawPiece(sheet, x64, y64, 32, 0);
    DrawPiece(sheet, x64 + w64 - 8, y64, 56, 0);
    DrawPiece(sheet, x64, y64 + h64 - 8, 32, 24);
    DrawPiece(sheet, x64 + w64 - 8, y64 + h64 - 8, 56, 24);
}

void TQorSystemGraphic::DrawCursor(TGlimraSheet& sheet, const TRect& rect, int32_t frame) {
    const int64_t w = rect.Width(), h = rect.Height();
    if (w < 8 || h < 8) return;
    Skin.Transparent = true;
    // Frame 1 starts at 64 + 32 = 96. The frame number is not checked here, so the caller keeps it
    // to 0 or 1.
    const int64_t bx = 64 + 32 * int64_t{frame};
    const int64_t left = rect.Left, top = rect.Top, right = left + w, bottom = top + h;
    auto offset = [](int64_t i) -> int64_t { return i % 2 != 0 ? 16 : 8; };

    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    // Sizes from 8 to 16 give a count of 0 or less, so the loops are empty and the corners alone
    // make up that direction, overlapping when there is less than 16.
    VisibleSteps(left, CeilDiv(w, 8) - 2, sheet.Width(), c0, c1);
    VisibleSteps(top, CeilDiv(h, 8) - 2, sheet.Height(), r0, r1);
    for (int64_t i = r0; i <= r1; ++i)
        for (int64_t j = c0; j <= c1; ++j)
            DrawPiece(sheet, left + 8 * j, top + 8 * i, bx + offset(j), offset(i));
    for (int64_t j = c0; j <= c1; ++j) {
        DrawPiece(sheet, left + 8 * j, top, bx + offset(j), 0);
        DrawPiece(sheet, left + 8 * j, bottom - 8, bx + offset(j), 24);
    }
    for (int64_t i = r0; i <= r1; ++i) {
        DrawPiece(sheet, left, top + 8 * i, bx, offset(i));
        DrawPiece(sheet, right - 8, top + 8 * i, bx + 24, offset(i));
    }
    DrawPiece(sheet, left, top, bx, 0);
    DrawPiece(sheet, right - 8, top, bx + 24, 0);
    DrawPiece(sheet, left, bottom - 8, bx, 24);
    DrawPiece(sheet, right - 8, bottom - 8, bx + 24, 24);
}

// ---- Text --------------------------------------------------------------------------

void TQorSystemGraphic::RenderSpecialGlyph(char letter) {
    // Row 0 and 'A' stand for "A" to "M"; the caller has already checked for a Latin letter. 'Q'
    // is 3 places after 'N', so its glyph starts at (36, 12).
    int32_t row = 0, first = 'A';
    if (letter >= 'N' && letter <= 'Z') {
        row = 1;
        first = 'N';
    } else if (letter >= 'a' && letter <= 'm') {
        row = 2;
        first = 'a';
    } else if (letter >= 'n' && letter <= 'z') {
        row = 3;
        first = 'n';
    }
    const int32_t gx = 12 * (letter - first), gy = 12 * row;
    // The glyph's shape is what shows as not black on a board.
    for (int32_t i = 0; i < kGlyphCellSize; ++i) {
        if (gy + i >= GlyphSheet.Height()) break;
        const uint8_t* src = GlyphSheet.ScanLine(gy + i);
        for (int32_t j = 0; j < kGlyphCellSize && gx + j < GlyphSheet.Width(); ++j)
            if (GlyphSheet.DisplayPalette[src[gx + j]] != 0) TextBoard.Set(j, i);
    }
}

void TQorSystemGraphic::DrawText(TGlimraSheet& sheet, int32_t x, int32_t y, const AnsiString& text,
                                 int32_t color) {
    const uint8_t shadow = SkinPixel(16, 32);
    // Colour 13 gives column 3 and row 1, so the glyph's colours start at (16 x 3 + 2, 48 + 16 +
    // 4) = (50, 68).
    const int64_t cellX = 16 * int64_t{color % 10} + 2;
    const int64_t cellY = 48 + 16 * int64_t{(color / 10) % 2} + 4;
    const int64_t sheetW = sheet.Width(), sheetH = sheet.Height();
    auto put = [&](int64_t px, int64_t py, uint8_t index) {
        if (px >= 0 && py >= 0 && px < sheetW && py < sheetH)
            sheet.ScanLine(static_cast<int32_t>(py))[px] = index;
    };

    const std::string_view s = text;
    int64_t pen = x;
    size_t k = 0;
    while (k < s.size()) {
        const char c = s[k];
        if (c == '\x01') {  // the narrow space
            pen += 3;
            ++k;
            continue;
        }
        // RenderSpecialGlyph only adds lit pixels, and a lead byte at the end of the text loads no
        // glyph, so an old mask would show through in both cases.
        TextBoard.Clear();
        size_t bytes = 1;   // taken from the text
        int64_t cells = 1;  // 6-px steps of the pen
        bool fullWidthStop = false;
        if (c == '$' && k + 1 < s.size() && IsLatinLetter(s[k + 1])) {
            RenderSpecialGlyph(s[k + 1]);
            bytes = cells = 2;
        } else if (c == '$' && k + 1 < s.size() && s[k + 1] == '$') {
            TextBoard = Glyphs().Glyph(FontFace, "$");
            bytes = 2;
        } else if (IsLeadByte(c)) {
            // A lead byte without its trail byte shows as a space.
            if (k + 1 < s.size()) {
                const std::string_view ch = s.substr(k, 2);
                TextBoard = Glyphs().Glyph(FontFace, ch);
                fullWidthStop = IsFullWidthStop(ch);
                bytes = cells = 2;
            }
        } else {
            TextBoard = Glyphs().Glyph(FontFace, s.substr(k, 1));
        }

        // A glyph is 12 px wide whatever its pen step. On a sheet 100 wide, a two-byte character
        // at pen 81 ends at 99 and is drawn; at 82 it ends at 100, which the two stop signs alone
        // may do.
        const int64_t end = pen + 6 * cells + 6;
        if (end < sheetW || (fullWidthStop && end == sheetW)) {
            for (int32_t i = 0; i < kGlyphCellSize; ++i) {
                if (TextBoard.Rows[i] == 0) continue;
                for (int32_t j = 0; j < kGlyphCellSize; ++j) {
                    if (!TextBoard.Lit(j, i)) continue;
                    // The shadow falls one pixel right and one down, a spot this loop reaches
                    // later. If the glyph is lit there, its own colour then overwrites the shadow.
                    if (shadow != 0) put(pen + j + 1, int64_t{y} + i + 3, shadow);
                    put(pen + j, int64_t{y} + i + 2, SkinPixel(cellX + j, cellY + i));
                }
            }
        }
        k += bytes;
        pen += 6 * cells;
    }
}
