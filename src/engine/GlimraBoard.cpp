/*
 * Draws 8-bit palette sheets onto a 16-bit 5-6-5 board: plain, stretched, rotated or waved. A
 * sheet draw clips to board and sheet, lets PrepareInk hand the board's brightness to the sheet
 * and choose opaque, transparent or blended output, and then passes rows of indices to the pixel
 * kernels. That hand-over changes the sheet, so a sheet is not constant while being drawn. The
 * stretching, rotating and waving methods first gather the indices of a row into a line buffer, so
 * the kernels see a plain run. FillRect and CopyFrom write finished 16-bit pixels and need no
 * sheet.
 */
#include "engine/GlimraBoard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/GlimraPixelRows.h"
#include "platform/RunTime.h"

TGlimraBoard::TGlimraBoard() = default;

void TGlimraBoard::SetSize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // An unchanged size keeps its memory and is merely blanked, so the contents are lost either
    // way.
    if (width == FWidth && height == FHeight) {
        Clear();
        return;
    }
    // The old pixels are released before the new ones are requested, so the two are not held
    // together. The size is zeroed first and set again after success, so a failed allocation
    // leaves an empty board.
    FPixels.clear();
    FPixels.shrink_to_fit();
    FWidth = 0;
    FHeight = 0;
    RowStride = 0;
    // Rows padded to a multiple of 4 bytes, so an odd width gets one spare pixel.
    const int32_t rowPixels = (width + 1) & ~1;
    try {
        FPixels.assign(static_cast<size_t>(rowPixels) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
    FWidth = width;
    FHeight = height;
    FRowPixels = rowPixels;
    // Counted in bytes, unlike FRowPixels: width 5 gives 6 pixels and a stride of 12. A board of
    // fewer than two rows has stride 0.
    RowStride = height >= 2 ? rowPixels * 2 : 0;
}

void TGlimraBoard::Clear() {
    std::fill(FPixels.begin(), FPixels.end(), uint16_t{0});
}

namespace {

int32_t AdjustChannel(int32_t c, int32_t b) {
    // Below 100 a channel is scaled toward black, above 100 moved toward 255. For c = 200, b = 50
    // gives 100 and b = 150 gives 200 + 50 x 55 / 100 = 227; b = 200 gives 255.
    if (b < 100) return c * b / 100;
    if (b > 100) return c + (b - 100) * (255 - c) / 100;
    return c;
}

int32_t Narrow(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reals to integers for geometry. Drawing never fails, so a value beyond
// the integer range saturates and a NaN counts as 0 instead of raising.
int64_t TruncWide(long double v) {
    // NaN is tested first because it fails both comparisons below and would reach the cast. The
    // limits lie just inside the 64-bit range, so the cast itself stays defined.
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18L) return INT64_MAX;
    if (v <= -9.2e18L) return INT64_MIN;
    return static_cast<int64_t>(v);  // toward zero
}
int32_t TruncInt(long double v) {
    return Narrow(TruncWide(v));
}
// The low 32 bits of the truncated value: 16.16 coordinates keep working up
// to column 65535 this way.
uint32_t TruncBits(long double v) {
    // Keeping the low bits makes negative steps work by wrap-around: -1.0 in 16.16 becomes
    // 0xFFFF0000, and adding it moves one pixel back. Saturating to 32 bits would break columns
    // from 32768 on.
    return static_cast<uint32_t>(static_cast<uint64_t>(TruncWide(v)));
}
int32_t RoundInt(long double v) {
    if (std::isnan(v)) return 0;
    return Round(std::clamp<long double>(v, INT32_MIN, INT32_MAX));
}

// The brightness hand-over, then the mode for this call. False when the
// sheet is invisible (Opacity 0 or less).
bool PrepareInk(TGlimraSheet& sheet, int32_t boardBrightness, TInk& ink) {
    // The display palette is rebuilt only when the brightness differs, so repeated draws onto one
    // board reuse it.
    if (sheet.Brightness != boardBrightness) {
        sheet.Brightness = boardBrightness;
        sheet.UpdatePalette();
    }
    // Points into the sheet's own array, so the ink holds only while the sheet lives and must be
    // prepared after the palette update.
    ink.Palette = sheet.DisplayPalette.data();
    ink.SrcWeight = 0;
    ink.DstWeight = 0;
    if (sheet.Opacity <= 254) {
        if (sheet.Opacity <= 0) return false;
        ink.Mode = TPixelMode::Blend;
        // The weights add up to 257: opacity 128 gives 129 for the sheet and 128 for the board.
        // Opacity 255 and above skips blending altogether.
        ink.SrcWeight = static_cast<uint32_t>(sheet.Opacity) + 1;
        ink.DstWeight = 257 - ink.SrcWeight;
    } else if (sheet.Transparent) {
        ink.Mode = TPixelMode::Transparent;
    } else {
        ink.Mode = TPixelMode::Opaque;
    }
    return true;
}

}  // namespace

void TGlimraBoard::FillRect(const TRect& rect, uint32_t color) {
    // Brightness outside 0..200 would push channels out of their byte.
    const int32_t b = std::clamp(Brightness, 0, 200);
    const int32_t r = AdjustChannel(color & 0xFF, b);
    const int32_t g = AdjustChannel((color >> 8) & 0xFF, b);
    const int32_t bl = AdjustChannel((color >> 16) & 0xFF, b);
    // Channels lose their low bits to fit 5, 6 and 5 bits, so 255, 255, 255 becomes 31, 63, 31.
    const uint16_t pixel = PackColor565(r >> 3, g >> 2, bl >> 3);
    const int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
    const int32_t right = std::min(rect.Right, FWidth), bottom = std::min(rect.Bottom, FHeight);
    if (left >= right || top >= bottom) return;
    for (int32_t y = top; y < bottom; ++y)
        std::fill(ScanLine(y) + left, ScanLine(y) + right, pixel);
}

void TGlimraBoard::CopyFrom(int32_t x, int32_t y, const TGlimraBoard& source,
                            const TRect& srcRect) {
    int32_t sx = srcRect.Left, sy = srcRect.Top, w = srcRect.Width(), h = srcRect.Height();
    int32_t dx = x, dy = y;
    ClipCopy(sx, sy, dx, dy, w, h, source.FWidth, source.FHeight, FWidth, FHeight);
    if (w <= 0 || h <= 0) return;
    const size_t bytes = static_cast<size_t>(w) * 2;
    // Within one board, rows are taken in the order that reads each source
    // row before it is overwritten.
    if (&source == this && dy > sy) {
        for (int32_t row = h - 1; row >= 0; --row)
            std::memmove(ScanLine(dy + row) + dx, source.ScanLine(sy + row) + sx, bytes);
    } else {
        for (int32_t row = 0; row < h; ++row)
            std::memmove(ScanLine(dy + row) + dx, source.ScanLine(sy + row) + sx, bytes);
    }
}

void TGlimraBoard::Draw(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect) {
    int32_t sx = srcRect.Left, sy = srcRect.Top, w = srcRect.Width(), h = srcRect.Height();
    int32_t dx = x, dy = y;
    ClipCopy(sx, sy, dx, dy, w, h, sheet.Width(), sheet.Height(), FWidth, FHeight);
    if (w <= 0 || h <= 0) return;
    TInk ink;
    if (!PrepareInk(sheet, Brightness, ink)) return;
    PutPixelBlock(ScanLine(dy) + dx, FRowPixels, sheet.ScanLine(sy) + sx, sheet.Width(), w, h, ink);
}

void TGlimraBoard::DrawPixels(int32_t x, int32_t y, TGlimraSheet& sheet, const uint8_t* pixels,
                              int32_t width, int32_t height) {
    int32_t sx = 0, sy = 0, w = width, h = height;
    int32_t dx = x, dy = y;
    // The pixel array itself is the source area. Clipping shrinks w and h, but the distance
    // between rows remains the full width, so that is what the kernel gets as stride.
    ClipCopy(sx, sy, dx, dy, w, h, width, height, FWidth, FHeight);
    if (w <= 0 || h <= 0) return;
    TInk ink;
    if (!PrepareInk(sheet, Brightness, ink)) return;
    PutPixelBlock(ScanLine(dy) + dx, FRowPixels, pixels + static_cast<intptr_t>(sy) * width + sx,
                  width, w, h, ink);
}

void TGlimraBoard::StretchDraw(const TRect& dstRect, TGlimraSheet& sheet, const TRect& srcRect) {
    const int32_t srcW = srcRect.Width(), srcH = srcRect.Height();
    const int32_t dstW = dstRect.Width(), dstH = dstRect.Height();
    // Equal sizes need no scaling and go to the plain blit. Two equal but empty rectangles end
    // there as well, since Draw returns on an empty size.
    if (srcW == dstW && srcH == dstH) {
        Draw(dstRect.Left, dstRect.Top, sheet, srcRect);
        return;
    }
    if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;

    int32_t sx = srcRect.Left, sy = srcRect.Top, dx = dstRect.Left, dy = dstRect.Top;
    int32_t sw = srcW, sh = srcH, dw = dstW, dh = dstH;
    ScaledClipRect(sx, sy, dx, dy, sw, sh, dw, dh, sheet.Width(), sheet.Height(), FWidth, FHeight);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    // The clip leaves the destination on the board; kept as a hard bound.
    dw = std::min<int32_t>(dw, FWidth - std::max(dx, 0));
    dh = std::min<int32_t>(dh, FHeight - std::max(dy, 0));
    if (dx < 0 || dy < 0 || dw <= 0 || dh <= 0) return;

    TInk ink;
    if (!PrepareInk(sheet, Brightness, ink)) return;

    // Source positions from the unclipped rectangles, so that clipping never
    // changes the scale. Both run upward with i and j, so the ones inside
    // the sheet form one span.
    std::vector<int32_t> cols(static_cast<size_t>(dw)), rows(static_cast<size_t>(dh));
    // These start as an empty span, so if no column lies inside the sheet, iLo stays at dw and the
    // method leaves before sizing the line buffer.
    int32_t iLo = dw, iHi = 0, jLo = dh, jHi = 0;
    for (int32_t i = 0; i < dw; ++i) {
        // A 16-wide source stretched to 40 with its left edge at -10 starts at board column 0 with
        // source column 10 x 16 / 40 = 4. Counting from the clipped edge would start at 0 and
        // shift the picture.
        const int64_t c = srcRect.Left + (int64_t{dx} + i - dstRect.Left) * srcW / dstW;
        cols[i] = static_cast<int32_t>(c);
        if (c >= 0 && c < sheet.Width()) iLo = std::min(iLo, i), iHi = i + 1;
    }
    for (int32_t j = 0; j < dh; ++j) {
        const int64_t r = srcRect.Top + (int64_t{dy} + j - dstRect.Top) * srcH / dstH;
        rows[j] = static_cast<int32_t>(r);
        if (r >= 0 && r < sheet.Height()) jLo = std::min(jLo, j), jHi = j + 1;
    }
    if (iLo >= iHi) return;
    std::vector<uint8_t> line(static_cast<size_t>(iHi - iLo));
    for (int32_t j = jLo; j < jHi; ++j) {
        const uint8_t* src = sheet.ScanLine(rows[j]);
        for (int32_t i = iLo; i < iHi; ++i) line[i - iLo] = src[cols[i]];
        PutPixelRow(ScanLine(dy + j) + dx + iLo, line.data(), iHi - iLo, ink);
    }
}

void TGlimraBoard::DrawZoomed(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect,
                              int32_t ox, int32_t oy, double zoom) {
    const long double z = zoom;
    // The target reaches ox x zoom to either side of x, so ox and oy are meant as half the source
    // size. With ox = 8, x = 100 and zoom 2, a 16-wide source covers 84 to 116.
    const int32_t left = RoundInt(x - ox * z), top = RoundInt(y - oy * z);
    if (zoom == 1.0) {
        Draw(left, top, sheet, srcRect);
        return;
    }
    StretchDraw(TRect{left, top, RoundInt(x + ox * z), RoundInt(y + oy * z)}, sheet, srcRect);
}

namespace {

// The part of a sheet a rotated draw may read, and its 16.16 walk.
struct TRotatedSource {
    const uint8_t* Origin;  // pixel (ColLo, RowLo)
    intptr_t Stride;
    uint32_t ColLo, RowLo, ColSpan, RowSpan;
};

// Steps while the point lies outside; returns where it came inside (or n).
int32_t SkipOutside(const TRotatedSource& src, int32_t k, int32_t n, uint32_t& u, uint32_t& v,
                    uint32_t du, uint32_t dv) {
    // The unsigned subtraction checks both edges in one comparison: a point left of ColLo wraps to
    // a huge number and fails the span test. On return, u and v belong to step k.
    for (; k < n; ++k, u += du, v += dv)
        if ((u >> 16) - src.ColLo < src.ColSpan && (v >> 16) - src.RowLo < src.RowSpan) break;
    return k;
}

// Reads pixels while the point lies inside; returns where it went outside.
int32_t TakeInside(const TRotatedSource& src, uint8_t* __restrict out, int32_t k, int32_t n,
                   uint32_t& u, uint32_t& v, uint32_t du, uint32_t dv) {
    const uint8_t* origin = src.Origin;
    const intptr_t stride = src.Stride;
    const uint32_t colLo = src.ColLo, rowLo = src.RowLo, colSpan = src.ColSpan,
                   rowSpan = src.RowSpan;
    // Worked on as local copies and written back at the end, so the caller can resume at the first
    // point that was not taken.
    uint32_t uu = u, vv = v;
    for (; k < n; ++k, uu += du, vv += dv) {
        const uint32_t sc = (uu >> 16) - colLo, sr = (vv >> 16) - rowLo;
        if (sc >= colSpan || sr >= rowSpan) break;
        out[k] = origin[static_cast<intptr_t>(sr) * stride + sc];
    }
    u = uu;
    v = vv;
    return k;
}

}  // namespace

void TGlimraBoard::DrawRotated(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect,
                               int32_t ox, int32_t oy, uint8_t angle, double zoom) {
    // Written as a negation so that NaN is refused along with zero and negative zooms; the steps
    // below divide by the zoom.
    if (!(zoom > 0.0)) return;
    TInk ink;
    if (!PrepareInk(sheet, Brightness, ink)) return;

    const long double s = Sin256(angle), c = Cos256(angle), z = zoom;
    const long double w = srcRect.Width(), h = srcRect.Height();
    const long double fx = x, fy = y;
    // The four corners of the turned rectangle, with source point (ox, oy) landing on (x, y). They
    // bound the area to scan, while the inside test decides on single pixels. With sine 0, cosine
    // 1, zoom 2, ox = 8 and x = 100, a 16-wide source spans 84 to 116.
    const int32_t x0 = TruncInt(fx - (ox * c - oy * s) * z);
    const int32_t y0 = TruncInt(fy - (ox * s + oy * c) * z);
    const int32_t x1 = TruncInt(w * c * z + x0), y1 = TruncInt(w * s * z + y0);
    const int32_t x2 = TruncInt(x0 - h * s * z), y2 = TruncInt(h * c * z + y0);
    const int32_t x3 = TruncInt(w * c * z + x2), y3 = TruncInt(w * s * z + y2);
    const int32_t minX = std::max(0, std::min({x0, x1, x2, x3}));
    const int32_t minY = std::max(0, std::min({y0, y1, y2, y3}));
    const int32_t maxX = std::min(FWidth, std::max({x0, x1, x2, x3}));
    const int32_t maxY = std::min(FHeight, std::max({y0, y1, y2, y3}));
    if (minX >= maxX || minY >= maxY) return;

    // How far the source point moves for one board pixel to the right, by the inverse rotation.
    // With sine 0, cosine 1 and zoom 2, du is 32768, half a source pixel, and dv is 0.
    const uint32_t du = TruncBits(65536.0L * c / z);
    const uint32_t dv = TruncBits(-s * 65536.0L / z);
    // Inside SrcRect, and never outside the sheet even when SrcRect reaches
    // beyond it. Coordinates are unsigned, so a negative one is never inside.
    const int32_t colLo = std::max(srcRect.Left, 0), colHi = std::min(srcRect.Right, sheet.Width());
    const int32_t rowLo = std::max(srcRect.Top, 0),
                  rowHi = std::min(srcRect.Bottom, sheet.Height());
    if (colLo >= colHi || rowLo >= rowHi) return;
    const uint32_t colSpan = static_cast<uint32_t>(colHi - colLo);
    const uint32_t rowSpan = static_cast<uint32_t>(rowHi - rowLo);
    const long double relX = static_cast<long double>(minX) - fx;

    // The pixels found inside go through the row kernels run by run.
    TRotatedSource src{sheet.Pixels() + static_cast<intptr_t>(rowLo) * sheet.Width() + colLo,
                       sheet.Width(),
                       static_cast<uint32_t>(colLo),
                       static_cast<uint32_t>(rowLo),
                       colSpan,
                       rowSpan};
    const int32_t n = maxX - minX;
    std::vector<uint8_t> line(static_cast<size_t>(n));
    for (int32_t row = minY; row < maxY; ++row) {
        const long double relY = static_cast<long double>(row) - fy;
        // Each row's start is computed afresh from reals, so rounding in the 16.16 steps cannot
        // build up from row to row.
        uint32_t u = TruncBits(((relX * c + relY * s) / z + srcRect.Left + ox) * 65536.0L);
        uint32_t v = TruncBits(((-s * relX + relY * c) / z + srcRect.Top + oy) * 65536.0L);
        uint16_t* dst = ScanLine(row) + minX;
        int32_t k = 0;
        while (k < n) {
            // Unless the row ends, SkipOutside stops on an inside point, so TakeInside takes at
            // least one pixel and the loop must advance.
            k = SkipOutside(src, k, n, u, v, du, dv);
            const int32_t start = k;
            k = TakeInside(src, line.data(), k, n, u, v, du, dv);
            if (k > start) PutPixelRow(dst + start, line.data() + start, k - start, ink);
        }
    }
}

void TGlimraBoard::DrawWaved(int32_t x, int32_t y, TGlimraSheet& sheet, const TRect& srcRect,
                             int32_t ox, int32_t oy, int32_t amplitude, int32_t period,
                             uint8_t phase, double zoom) {
    const long double z = zoom;
    // The half width is truncated once and used on both sides of x, so the span is exactly twice
    // hx: ox = 16 at zoom 1.5 gives 24 and a span of 48.
    const int64_t hx = TruncInt(ox * z), hy = TruncInt(oy * z);
    const int64_t dl = int64_t{x} - hx, dt = int64_t{y} - hy;
    const int64_t dr = hx + x, db = hy + y;
    const int32_t srcW = srcRect.Width(), srcH = srcRect.Height();
    int32_t sy = srcRect.Top, sh = srcH;
    int32_t dy = Narrow(dt);
    const int64_t dx = dl;
    const int32_t dw = TruncInt(srcW * z);
    int32_t dh = TruncInt(srcH * z);

    // Rows alone are clipped here. The columns depend on the sideways shift, which differs from
    // row to row, so they are clipped inside the loop.
    ScaledClipRows(sy, dy, sh, dh, sheet.Height(), FHeight);
    if (sh <= 0 || dh <= 0 || dr - dl <= 0 || db - dt <= 0) return;
    TInk ink;
    if (!PrepareInk(sheet, Brightness, ink)) return;
    // A source width of 0 or less has no columns to read (a negative zoom
    // would otherwise make columns of one).
    if (period <= 0 || srcW <= 0) return;

    const int64_t spanX = dr - dl, spanY = db - dt;
    const int64_t colStep = srcW / spanX, colRest = srcW % spanX;
    const int64_t left = srcRect.Left, lastCol = srcW - 1, sheetW = sheet.Width();
    // Column i reads column i of the source rectangle: rows are read in place.
    const bool identity = colStep == 1 && colRest == 0 && dw <= srcW;
    std::vector<uint8_t> line(identity ? 0 : static_cast<size_t>(FWidth));
    for (int32_t j = 0; j < dh; ++j) {
        const int64_t ys = std::min<int64_t>(
            sh - 1, (j + int64_t{dy} - dt) * srcH / spanY - (int64_t{sy} - srcRect.Top));
        const int64_t srcRow = sy + ys;
        const int64_t dstRow = int64_t{dy} + j;
        if (srcRow < 0 || srcRow >= sheet.Height() || dstRow < 0 || dstRow >= FHeight) continue;
        // The wave makes one full turn of 256 in `period` source rows. At scale 1 with period 32,
        // row 8 gives 8 x 256 / 32 = 64, a quarter turn, to which the phase is added; the mask
        // wraps the sum.
        const int32_t index =
            static_cast<int32_t>((int64_t{j} * 256 * sh / dh / period + phase) & 0xFF);
        const int64_t shift = TruncInt(Sin256(index) * static_cast<long double>(amplitude) * z);
        // Keeps dx + shift + i on the board: with dx = -5 and shift 3, i starts at 2, which is
        // column 0. The range is at most FWidth long, so it fits the line buffer.
        const int64_t iLo = std::max<int64_t>(0, -dx - shift);
        const int64_t iHi = std::min<int64_t>(dw, FWidth - dx - shift);
        if (iLo >= iHi) continue;
        const uint8_t* src = sheet.ScanLine(static_cast<int32_t>(srcRow));
        // Source column of i is min(srcW - 1, i * srcW div spanX). It never
        // falls as i grows, so the columns inside the sheet form one run.
        int64_t runLo, runHi;
        const uint8_t* run;
        if (identity) {
            runLo = std::max<int64_t>(iLo, -left);
            runHi = std::min<int64_t>(iHi, sheetW - left);
            run = src + left + runLo;
        } else {
            // Stepped without a division per pixel.
            int64_t q = iLo * srcW / spanX, r = iLo * srcW % spanX;
            runLo = iHi;
            runHi = iHi;
            uint8_t* out = line.data();
            for (int64_t i = iLo; i < iHi; ++i) {
                const int64_t col = left + std::min<int64_t>(lastCol, q);
                if (col >= 0 && col < sheetW) {
                    // runLo equal to iHi means that no column inside the sheet was found yet. If
                    // the run lasts to the end, runHi keeps its starting value iHi.
                    if (runLo == iHi) runLo = i;
                    out[i - iLo] = src[col];
                } else if (runLo != iHi) {
                    runHi = i;
                    break;
                }
                q += colStep;
                r += colRest;
                if (r >= spanX) r -= spanX, ++q;
            }
            // The buffer begins at iLo while the run may begin later. When nothing was found,
            // runLo is still iHi and the test below skips the row.
            run = line.data() + (runLo - iLo);
        }
        if (runLo >= runHi) continue;
        PutPixelRow(ScanLine(static_cast<int32_t>(dstRow)) + (dx + shift + runLo), run,
                    static_cast<int32_t>(runHi - runLo), ink);
    }
}
