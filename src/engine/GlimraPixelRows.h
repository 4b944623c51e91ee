// How a row of sheet pixels (palette indices) goes onto a row of board
// pixels, in the three modes every sheet drawing uses. The row kernels use
// the widest vector instructions the processor has; all give the same
// pixels.
#pragma once

#include <cstdint>

enum class TPixelMode { Blend, Transparent, Opaque };

// One drawing call's way of putting pixels.
struct TInk {
    const uint16_t* Palette = nullptr;  // the sheet's 256 display colours
    TPixelMode Mode = TPixelMode::Opaque;
    uint32_t SrcWeight = 0;  // blending: Opacity + 1, 1..255
    uint32_t DstWeight = 0;  // 257 - SrcWeight
    // Blending: the palette's share of every mix, made by the first long row
    // that needs it and kept for the rest of the call.
    mutable bool WeightedReady = false;
    mutable uint64_t Weighted[256];
};

// The fields of a 5-6-5 colour spread into 16-bit lanes (blue, green, red),
// so all three are weighted by one multiplication without carrying into
// each other: a field times a weight stays below 64 * 257.
inline uint64_t Spread565(uint16_t c) {
    return (c & 0x1Fu) | (uint64_t{c & 0x7E0u} << 11) | (uint64_t{c & 0xF800u} << 21);
}
inline uint16_t Unspread565(uint64_t v) {
    return static_cast<uint16_t>((v & 0x1F) | ((v >> 11) & 0x7E0) | ((v >> 21) & 0xF800));
}
// Each field mixed as (s * ws + d * wd) shr 8, with ws + wd = 257.
inline uint16_t Blend565(uint16_t s, uint16_t d, uint32_t ws, uint32_t wd) {
    return Unspread565((Spread565(s) * ws + Spread565(d) * wd) >> 8);
}

template <TPixelMode M>
inline void PutPixel(uint16_t& d, uint8_t index, const TInk& ink) {
    if constexpr (M == TPixelMode::Opaque) {
        d = ink.Palette[index];
    } else if constexpr (M == TPixelMode::Transparent) {
        if (index != 0) d = ink.Palette[index];
    } else {
        if (index != 0) d = Blend565(ink.Palette[index], d, ink.SrcWeight, ink.DstWeight);
    }
}

// Puts `count` pixels of indices `s` onto `d` by the ink's mode.
void PutPixelRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink);
// The same for `height` rows of `width` pixels, row r at d + r * dstStride
// and s + r * srcStride (strides in pixels): the pixels of PutPixelRow row
// by row, with the kernel's tables set up once for all rows, which is what
// counts for small pictures such as tiles.
void PutPixelBlock(uint16_t* d, intptr_t dstStride, const uint8_t* s, intptr_t srcStride,
                   int32_t width, int32_t height, const TInk& ink);

// The instruction set of the row kernels: chosen from the processor at
// start; tests switch it to compare each one the processor has. Avx512Vbmi
// looks colours up by byte permutes, half as many as Avx512's word permutes.
enum class TPixelKernel { Portable, Avx2, Avx512, Avx512Vbmi };
inline constexpr TPixelKernel kPixelKernels[] = {TPixelKernel::Portable, TPixelKernel::Avx2,
                                                 TPixelKernel::Avx512, TPixelKernel::Avx512Vbmi};
TPixelKernel PixelKernel();
// False (and no change) when the processor lacks the instructions.
bool SetPixelKernel(TPixelKernel kernel);
