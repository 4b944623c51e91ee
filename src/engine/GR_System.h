// The system skin: the game's 160 x 80 picture that gives every window its
// background, frame, cursor, arrows, text colours and shadow, plus the timer
// digits and the vehicle shadow; the built-in special glyphs; and the text
// drawing that puts system-font characters, coloured from the skin, into a
// window's sheet.
//
// Skin layout (x, y, size):
//   window background (0, 0) 32 x 32; frame (32, 0) 32 x 32 in 8 x 8 pieces,
//   with the up and down arrows (40, 8) and (40, 16), 16 x 8 each, inside it;
//   cursor frames 0 and 1 at (64, 0) and (96, 0), 32 x 32 in 8 x 8 pieces;
//   small glyphs (128, 0), four by four cells of 8 x 8;
//   background colour pixel (0, 32); text shadow colour pixel (16, 32), 0 none;
//   timer digits (32 + 8 d, 32) and colon (112, 32), 8 x 16 each;
//   vehicle shadow (128, 32) and (144, 32), 16 x 16 each, one over the other;
//   text colour c: the 16 x 16 cell at (16 (c mod 10), 48 + 16 ((c div 10)
//   mod 2)), whose 12 x 12 area from 2 px right and 4 px down colours a glyph.
#pragma once

#include <cstdint>

#include "engine/GlimraBoard.h"
#include "engine/GlimraSheet.h"
#include "platform/Rect.h"
#include "platform/SystemFont.h"

class TQorSystemGraphic {
  public:
    static constexpr int32_t kSkinWidth = 160;
    static constexpr int32_t kSkinHeight = 80;

    // Loads the special glyphs (raising when the built-in picture is
    // damaged). Text is drawn with the program's system font unless
    // SetGlyphSource names another source; the font is opened at the first
    // character drawn.
    TQorSystemGraphic();
    TQorSystemGraphic(const TQorSystemGraphic&) = delete;
    TQorSystemGraphic& operator=(const TQorSystemGraphic&) = delete;

    // The skin `fileName` of the "System" folder; an empty name leaves the
    // skin clear. A missing file raises the file-open error, a damaged one
    // the image reader's error (the skin is then clear).
    void LoadGraphic(const AnsiString& fileName);
    // The palette colour of the skin's background pixel, red in the low byte.
    uint32_t BackgroundColor() const;
    void SetFontFace(int32_t flag);
    // Not owned; nullptr goes back to the system font.
    void SetGlyphSource(TGlyphSource* source) { FGlyphs = source; }

    // Onto a screen board, the skin transparent.
    void DrawUpArrow(TGlimraBoard& board, int32_t x, int32_t y);
    void DrawDownArrow(TGlimraBoard& board, int32_t x, int32_t y);
    // Both vehicle-shadow pieces at opacity value div 4 (kept within 0..255).
    void DrawShadow(TGlimraBoard& board, int32_t x, int32_t y, int32_t value);
    // "mm:ss" of a frame count at 60 frames a second; the colon shows in the
    // second half of every second.
    void DrawTimer(TGlimraBoard& board, int32_t x, int32_t y, int32_t frames);
    // The small glyph at that row and column.
    void DrawGlyph8(TGlimraBoard& board, int32_t x, int32_t y, int32_t row, int32_t column);

    // Into a window's sheet: background (stretched, or tiled with
    // TileBackground) and, from 8 x 8 on, the frame.
    void DrawWindowBack(TGlimraSheet& sheet, int32_t x, int32_t y, int32_t width, int32_t height);
    // Text at 6 px per byte in colour 0..19 of the skin, with the skin's
    // shadow; characters that would reach the sheet's last 6 px are skipped.
    void DrawText(TGlimraSheet& sheet, int32_t x, int32_t y, const AnsiString& text, int32_t color);
    // Cursor frame 0 or 1 stretched over the rectangle in 8 x 8 pieces;
    // nothing below 8 x 8.
    void DrawCursor(TGlimraSheet& sheet, const TRect& rect, int32_t frame);

    TGlimraSheet Skin;        // 160 x 80
    TGlimraSheet GlyphSheet;  // 156 x 48: rows "A".."M", "N".."Z", "a".."m", "n".."z"
    // The one character being drawn: its lit pixels.
    TGlyphMask TextBoard;
    int32_t TileBackground = 0;  // non-zero tiles the window background
    int32_t FontFace = 0;        // 0 the gothic face, else the serif

  private:
    // Index of a skin pixel; 0 outside the skin.
    uint8_t SkinPixel(int64_t x, int64_t y) const;
    // An 8 x 8 skin piece into the sheet, transparent; nothing when it
    // cannot touch the sheet.
    void DrawPiece(TGlimraSheet& sheet, int64_t x, int64_t y, int64_t srcX, int64_t srcY);
    // The special glyph of a letter into TextBoard.
    void RenderSpecialGlyph(char letter);
    TGlyphSource& Glyphs();

    TGlyphSource* FGlyphs = nullptr;
};
