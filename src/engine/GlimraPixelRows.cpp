#include "engine/GlimraPixelRows.h"

#include <algorithm>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define GLIMRA_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

// Blending many pixels: the source side of the mix, Spread565(colour) * ws,
// worked out once per palette entry for the call.
const uint64_t* WeightedPalette(const TInk& ink) {
    if (!ink.WeightedReady) {
        for (int k = 0; k < 256; ++k) ink.Weighted[k] = Spread565(ink.Palette[k]) * ink.SrcWeight;
        ink.WeightedReady = true;
    }
    return ink.Weighted;
}

template <TPixelMode M>
void PortableRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
    const uint16_t* pal = ink.Palette;
    if constexpr (M == TPixelMode::Opaque) {
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const uint16_t a = pal[s[i]], b = pal[s[i + 1]], c = pal[s[i + 2]], e = pal[s[i + 3]];
            d[i] = a;
            d[i + 1] = b;
            d[i + 2] = c;
            d[i + 3] = e;
        }
        for (; i < count; ++i) d[i] = pal[s[i]];
    } else if constexpr (M == TPixelMode::Transparent) {
        for (int32_t i = 0; i < count; ++i)
            if (s[i] != 0) d[i] = pal[s[i]];
    } else if (count < 64 && !ink.WeightedReady) {
        for (int32_t i = 0; i < count; ++i) PutPixel<M>(d[i], s[i], ink);
    } else {
        const uint64_t* weighted = WeightedPalette(ink);
        const uint32_t wd = ink.DstWeight;
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t c = Unspread565((weighted[s[i]] + Spread565(d[i]) * wd) >> 8);
            d[i] = s[i] != 0 ? c : d[i];
        }
    }
}

#ifdef GLIMRA_X86_KERNELS

// ---- 256-bit -------------------------------------------------------------------

#define GLIMRA_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define GLIMRA_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl"), always_inline)) inline

// Each field of c := (c * ws + d * wd) shr 8, sixteen pixels at a time.
GLIMRA_AVX2 void Blend16x16(__m256i& c, const __m256i& d, const __m256i& ws, const __m256i& wd) {
    const __m256i m5 = _mm256_set1_epi16(31), m6 = _mm256_set1_epi16(63);
    const __m256i sr = _mm256_srli_epi16(c, 11), dr = _mm256_srli_epi16(d, 11);
    const __m256i sg = _mm256_and_si256(_mm256_srli_epi16(c, 5), m6);
    const __m256i dg = _mm256_and_si256(_mm256_srli_epi16(d, 5), m6);
    const __m256i sb = _mm256_and_si256(c, m5), db = _mm256_and_si256(d, m5);
    const __m256i r = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sr, ws), _mm256_mullo_epi16(dr, wd)), 8);
    const __m256i g = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sg, ws), _mm256_mullo_epi16(dg, wd)), 8);
    const __m256i b = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(sb, ws), _mm256_mullo_epi16(db, wd)), 8);
    c = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
}

// Opaque rows: vector gathers lose to plain loads on many processors
// (measured here at 1.7 times the portable row), so the lookups stay scalar
// but take eight indices in one load and put sixteen pixels in one store,
// which leaves the load ports to the palette.
__attribute__((target("avx2"))) void Avx2OpaqueRow(uint16_t* d, const uint8_t* s, int32_t count,
                                                   const TInk& ink) {
    const uint16_t* pal = ink.Palette;
    auto four = [pal](uint64_t q) {
        return uint64_t{pal[q & 0xFF]} | uint64_t{pal[(q >> 8) & 0xFF]} << 16 |
               uint64_t{pal[(q >> 16) & 0xFF]} << 32 | uint64_t{pal[(q >> 24) & 0xFF]} << 48;
    };
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint64_t q0, q1;
        std::memcpy(&q0, s + i, 8);
        std::memcpy(&q1, s + i + 8, 8);
        const __m256i c = _mm256_setr_epi64x(
            static_cast<int64_t>(four(q0)), static_cast<int64_t>(four(q0 >> 32)),
            static_cast<int64_t>(four(q1)), static_cast<int64_t>(four(q1 >> 32)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), c);
    }
    PortableRow<TPixelMode::Opaque>(d + i, s + i, count - i, ink);
}

// Transparent and blended lookups stay scalar (the gathers would be lost on
// the pixels index 0 skips); the mixing and the skipping of index 0 go
// sixteen pixels at a time.
template <TPixelMode M>
__attribute__((target("avx2"))) void Avx2Row(uint16_t* d, const uint8_t* s, int32_t count,
                                             const TInk& ink) {
    if constexpr (M == TPixelMode::Opaque) {
        Avx2OpaqueRow(d, s, count, ink);
    } else {
        const uint16_t* pal = ink.Palette;
        const __m256i ws = _mm256_set1_epi16(static_cast<int16_t>(ink.SrcWeight));
        const __m256i wd = _mm256_set1_epi16(static_cast<int16_t>(ink.DstWeight));
        int32_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const uint8_t* q = s + i;
            __m256i c = _mm256_setr_epi16(
                static_cast<int16_t>(pal[q[0]]), static_cast<int16_t>(pal[q[1]]),
                static_cast<int16_t>(pal[q[2]]), static_cast<int16_t>(pal[q[3]]),
                static_cast<int16_t>(pal[q[4]]), static_cast<int16_t>(pal[q[5]]),
                static_cast<int16_t>(pal[q[6]]), static_cast<int16_t>(pal[q[7]]),
                static_cast<int16_t>(pal[q[8]]), static_cast<int16_t>(pal[q[9]]),
                static_cast<int16_t>(pal[q[10]]), static_cast<int16_t>(pal[q[11]]),
                static_cast<int16_t>(pal[q[12]]), static_cast<int16_t>(pal[q[13]]),
                static_cast<int16_t>(pal[q[14]]), static_cast<int16_t>(pal[q[15]]));
            const __m128i idx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            __m256i* out = reinterpret_cast<__m256i*>(d + i);
            const __m256i under = _mm256_loadu_si256(out);
            if constexpr (M == TPixelMode::Blend) Blend16x16(c, under, ws, wd);
            const __m256i skip =
                _mm256_cmpeq_epi16(_mm256_cvtepu8_epi16(idx), _mm256_setzero_si256());
            _mm256_storeu_si256(out, _mm256_blendv_epi8(c, under, skip));
        }
        PortableRow<M>(d + i, s + i, count - i, ink);
    }
}

// ---- 512-bit: the whole palette in eight registers, looked up by permutes ------

// The same, thirty-two pixels at a time.
GLIMRA_AVX512 void Blend16x32(__m512i& c, const __m512i& d, const __m512i& ws, const __m512i& wd) {
    const __m512i m5 = _mm512_set1_epi16(31), m6 = _mm512_set1_epi16(63);
    const __m512i sr = _mm512_srli_epi16(c, 11), dr = _mm512_srli_epi16(d, 11);
    const __m512i sg = _mm512_and_si512(_mm512_srli_epi16(c, 5), m6);
    const __m512i dg = _mm512_and_si512(_mm512_srli_epi16(d, 5), m6);
    const __m512i sb = _mm512_and_si512(c, m5), db = _mm512_and_si512(d, m5);
    const __m512i r = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(sr, ws), _mm512_mullo_epi16(dr, wd)), 8);
    const __m512i g = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(sg, ws), _mm512_mullo_epi16(dg, wd)), 8);
    const __m512i b = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(sb, ws), _mm512_mullo_epi16(db, wd)), 8);
    c = _mm512_or_si512(_mm512_or_si512(_mm512_slli_epi16(r, 11), _mm512_slli_epi16(g, 5)), b);
}

// The palette in eight registers and the weights, loaded once per call.
struct TAvx512Tables {
    __m512i T[8], Ws, Wd;
};

template <TPixelMode M>
GLIMRA_AVX512 void Avx512Span(uint16_t* d, const uint8_t* s, int32_t count,
                              const TAvx512Tables& tables) {
    const __m512i* t = tables.T;
    const __m512i ws = tables.Ws, wd = tables.Wd;
    for (int32_t i = 0; i < count; i += 32) {
        // The last, partial step reads and writes only the pixels that exist.
        const int32_t left = count - i;
        const __mmask32 live = left >= 32 ? ~__mmask32{0} : (__mmask32{1} << left) - 1;
        const __m512i idx = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(live, s + i));
        // Index bits 0..5 pick within 64 entries, bits 6 and 7 pick the 64.
        const __m512i q0 = _mm512_permutex2var_epi16(t[0], idx, t[1]);
        const __m512i q1 = _mm512_permutex2var_epi16(t[2], idx, t[3]);
        const __m512i q2 = _mm512_permutex2var_epi16(t[4], idx, t[5]);
        const __m512i q3 = _mm512_permutex2var_epi16(t[6], idx, t[7]);
        // Bits 6 and 7 moved up to the sign, read off by a port the permutes
        // leave free.
        const __mmask32 b6 = _mm512_movepi16_mask(_mm512_slli_epi16(idx, 9));
        const __mmask32 b7 = _mm512_movepi16_mask(_mm512_slli_epi16(idx, 8));
        __m512i c = _mm512_mask_blend_epi16(b7, _mm512_mask_blend_epi16(b6, q0, q1),
                                            _mm512_mask_blend_epi16(b6, q2, q3));
        if constexpr (M == TPixelMode::Opaque) {
            _mm512_mask_storeu_epi16(d + i, live, c);
        } else {
            const __mmask32 put = live & _mm512_test_epi16_mask(idx, idx);
            if constexpr (M == TPixelMode::Blend)
                Blend16x32(c, _mm512_maskz_loadu_epi16(live, d + i), ws, wd);
            _mm512_mask_storeu_epi16(d + i, put, c);
        }
    }
}

template <TPixelMode M>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void Avx512Block(
    uint16_t* d, intptr_t dstStride, const uint8_t* s, intptr_t srcStride, int32_t width,
    int32_t height, const TInk& ink) {
    if (width <= 0) return;
    TAvx512Tables t;
    for (int k = 0; k < 8; ++k) t.T[k] = _mm512_loadu_si512(ink.Palette + 32 * k);
    t.Ws = _mm512_set1_epi16(static_cast<int16_t>(ink.SrcWeight));
    t.Wd = _mm512_set1_epi16(static_cast<int16_t>(ink.DstWeight));
    for (int32_t row = 0; row < height; ++row, d += dstStride, s += srcStride)
        Avx512Span<M>(d, s, width, t);
}

// ---- 512-bit byte permutes: the palette's low and high bytes apart ------------

#define GLIMRA_VBMI __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// The tables of a row: the palette's byte planes and the pairing of bytes.
struct TVbmiTables {
    __m512i Lo[4], Hi[4], PairsA, PairsB, Ws, Wd;
};

// Sixty-four pixels: two permutes and a blend on bit 7 look up each byte
// plane, two more pair the low and the high bytes into pixels. A partial
// step (Full false) reads and writes only the `live` pixels.
template <TPixelMode M, bool Full>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline void VbmiStep(
    uint16_t* d, const uint8_t* s, __mmask64 live, const TVbmiTables& t) {
    const __m512i idx = Full ? _mm512_loadu_si512(s) : _mm512_maskz_loadu_epi8(live, s);
    const __mmask64 top = _mm512_movepi8_mask(idx);
    const __m512i l = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t.Lo[0], idx, t.Lo[1]),
                                             _mm512_permutex2var_epi8(t.Lo[2], idx, t.Lo[3]));
    const __m512i h = _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t.Hi[0], idx, t.Hi[1]),
                                             _mm512_permutex2var_epi8(t.Hi[2], idx, t.Hi[3]));
    __m512i a = _mm512_permutex2var_epi8(l, t.PairsA, h);  // pixels 0..31
    __m512i b = _mm512_permutex2var_epi8(l, t.PairsB, h);  // pixels 32..63
    if constexpr (M == TPixelMode::Opaque && Full) {
        _mm512_storeu_si512(d, a);
        _mm512_storeu_si512(d + 32, b);
        return;
    }
    __mmask64 put = live;
    if constexpr (M != TPixelMode::Opaque) put &= _mm512_test_epi8_mask(idx, idx);
    const auto liveA = static_cast<__mmask32>(live), liveB = static_cast<__mmask32>(live >> 32);
    if constexpr (M == TPixelMode::Blend)
        Blend16x32(a, Full ? _mm512_loadu_si512(d) : _mm512_maskz_loadu_epi16(liveA, d), t.Ws,
                   t.Wd);
    _mm512_mask_storeu_epi16(d, static_cast<__mmask32>(put), a);
    // Narrow pictures (tiles, weather) never reach the second half.
    if (!Full && liveB == 0) return;
    if constexpr (M == TPixelMode::Blend)
        Blend16x32(b, Full ? _mm512_loadu_si512(d + 32) : _mm512_maskz_loadu_epi16(liveB, d + 32),
                   t.Ws, t.Wd);
    _mm512_mask_storeu_epi16(d + 32, static_cast<__mmask32>(put >> 32), b);
}

// Made in registers for every call: a call may be as small as one tile, and
// planes stored to memory and read back would stall on every one.
GLIMRA_VBMI void LoadVbmiTables(TVbmiTables& t, const TInk& ink) {
    // Byte j of a plane is byte 2 j (low) or 2 j + 1 (high) of the 64 colours.
    alignas(64) static constexpr uint8_t kPlaneBytes[2][64] = {
        {0,  2,  4,   6,   8,   10,  12,  14,  16,  18,  20,  22,  24,  26,  28,  30,
         32, 34, 36,  38,  40,  42,  44,  46,  48,  50,  52,  54,  56,  58,  60,  62,
         64, 66, 68,  70,  72,  74,  76,  78,  80,  82,  84,  86,  88,  90,  92,  94,
         96, 98, 100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 124, 126},
        {1,  3,  5,   7,   9,   11,  13,  15,  17,  19,  21,  23,  25,  27,  29,  31,
         33, 35, 37,  39,  41,  43,  45,  47,  49,  51,  53,  55,  57,  59,  61,  63,
         65, 67, 69,  71,  73,  75,  77,  79,  81,  83,  85,  87,  89,  91,  93,  95,
         97, 99, 101, 103, 105, 107, 109, 111, 113, 115, 117, 119, 121, 123, 125, 127}};
    const __m512i lowBytes = _mm512_load_si512(kPlaneBytes[0]);
    const __m512i highBytes = _mm512_load_si512(kPlaneBytes[1]);
    for (int k = 0; k < 4; ++k) {
        const __m512i a = _mm512_loadu_si512(ink.Palette + 64 * k);
        const __m512i b = _mm512_loadu_si512(ink.Palette + 64 * k + 32);
        t.Lo[k] = _mm512_permutex2var_epi8(a, lowBytes, b);
        t.Hi[k] = _mm512_permutex2var_epi8(a, highBytes, b);
    }
    // Pixel j of the first half is low byte j and high byte j (64 + j: the
    // second operand); the second half the same from byte 32 on.
    alignas(64) static constexpr uint8_t kPairs[2][64] = {
        {0,  64, 1,  65, 2,  66, 3,  67, 4,  68, 5,  69, 6,  70, 7,  71, 8,  72, 9,  73, 10, 74,
         11, 75, 12, 76, 13, 77, 14, 78, 15, 79, 16, 80, 17, 81, 18, 82, 19, 83, 20, 84, 21, 85,
         22, 86, 23, 87, 24, 88, 25, 89, 26, 90, 27, 91, 28, 92, 29, 93, 30, 94, 31, 95},
        {32, 96,  33, 97,  34, 98,  35, 99,  36, 100, 37, 101, 38, 102, 39, 103,
         40, 104, 41, 105, 42, 106, 43, 107, 44, 108, 45, 109, 46, 110, 47, 111,
         48, 112, 49, 113, 50, 114, 51, 115, 52, 116, 53, 117, 54, 118, 55, 119,
         56, 120, 57, 121, 58, 122, 59, 123, 60, 124, 61, 125, 62, 126, 63, 127}};
    t.PairsA = _mm512_load_si512(kPairs[0]);
    t.PairsB = _mm512_load_si512(kPairs[1]);
    t.Ws = _mm512_set1_epi16(static_cast<int16_t>(ink.SrcWeight));
    t.Wd = _mm512_set1_epi16(static_cast<int16_t>(ink.DstWeight));
}

template <TPixelMode M>
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi"), always_inline)) inline void VbmiSpan(
    uint16_t* d, const uint8_t* s, int32_t count, const TVbmiTables& t) {
    int32_t i = 0;
    for (; i + 64 <= count; i += 64) VbmiStep<M, true>(d + i, s + i, ~__mmask64{0}, t);
    if (i < count) VbmiStep<M, false>(d + i, s + i, (__mmask64{1} << (count - i)) - 1, t);
}

template <TPixelMode M>
GLIMRA_VBMI void VbmiRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
    if (count <= 0) return;
    TVbmiTables t;
    LoadVbmiTables(t, ink);
    VbmiSpan<M>(d, s, count, t);
}

// The address `lanes` elements before p, for a masked load or store whose
// live lanes start at lane `lanes`: only the lanes from there on touch
// memory, so the part before p is never read or written (and masked lanes
// never fault).
template <class T>
T* LanesBefore(T* p, int32_t lanes) {
    return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(p) -
                                static_cast<uintptr_t>(lanes) * sizeof(T));
}

// Rows of at most L (8, 16 or 32) pixels, 64 / L of them in one step: row k
// of a step in lanes k L .. k L + width - 1, so a tile or a weather streak
// takes a few lookups instead of one per row.
template <TPixelMode M, int32_t L>
GLIMRA_VBMI void VbmiNarrowBlock(uint16_t* d, intptr_t dstStride, const uint8_t* s,
                                 intptr_t srcStride, int32_t width, int32_t height,
                                 const TVbmiTables& t) {
    constexpr int32_t kRowsPerStep = 64 / L;
    const uint64_t rowLanes = (uint64_t{1} << width) - 1;
    for (int32_t row = 0; row < height; row += kRowsPerStep) {
        const int32_t n = std::min(kRowsPerStep, height - row);
        const uint8_t* sr = s + row * srcStride;
        uint16_t* dr = d + row * dstStride;
        __mmask64 live = 0;
        __m512i idx = _mm512_setzero_si512();
        for (int32_t k = 0; k < n; ++k) {
            const __mmask64 lanes = rowLanes << (k * L);
            live |= lanes;
            idx = _mm512_mask_loadu_epi8(idx, lanes, LanesBefore(sr + k * srcStride, k * L));
        }
        const __mmask64 top = _mm512_movepi8_mask(idx);
        const __m512i l =
            _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t.Lo[0], idx, t.Lo[1]),
                                   _mm512_permutex2var_epi8(t.Lo[2], idx, t.Lo[3]));
        const __m512i h =
            _mm512_mask_blend_epi8(top, _mm512_permutex2var_epi8(t.Hi[0], idx, t.Hi[1]),
                                   _mm512_permutex2var_epi8(t.Hi[2], idx, t.Hi[3]));
        // Lanes 0..31 in a, 32..63 in b.
        __m512i a = _mm512_permutex2var_epi8(l, t.PairsA, h);
        __m512i b = _mm512_permutex2var_epi8(l, t.PairsB, h);
        const bool second = n * L > 32;
        if constexpr (M == TPixelMode::Blend) {
            __m512i underA = _mm512_setzero_si512(), underB = _mm512_setzero_si512();
            for (int32_t k = 0; k < n; ++k) {
                const int32_t lane = k * L;
                const uint16_t* under = dr + k * dstStride;
                if (lane < 32)
                    underA = _mm512_mask_loadu_epi16(
                        underA, static_cast<__mmask32>(rowLanes << lane), LanesBefore(under, lane));
                else
                    underB = _mm512_mask_loadu_epi16(
                        underB, static_cast<__mmask32>(rowLanes << (lane - 32)),
                        LanesBefore(under, lane - 32));
            }
            Blend16x32(a, underA, t.Ws, t.Wd);
            if (second) Blend16x32(b, underB, t.Ws, t.Wd);
        }
        __mmask64 put = live;
        if constexpr (M != TPixelMode::Opaque) put &= _mm512_test_epi8_mask(idx, idx);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t lane = k * L;
            const __mmask64 lanes = put & (rowLanes << lane);
            uint16_t* out = dr + k * dstStride;
            if (lane < 32)
                _mm512_mask_storeu_epi16(LanesBefore(out, lane), static_cast<__mmask32>(lanes), a);
            else
                _mm512_mask_storeu_epi16(LanesBefore(out, lane - 32),
                                         static_cast<__mmask32>(lanes >> 32), b);
        }
    }
}

template <TPixelMode M>
GLIMRA_VBMI void VbmiBlock(uint16_t* d, intptr_t dstStride, const uint8_t* s, intptr_t srcStride,
                           int32_t width, int32_t height, const TInk& ink) {
    if (width <= 0) return;
    TVbmiTables t;
    LoadVbmiTables(t, ink);
    if (height > 1 && width <= 8)
        return VbmiNarrowBlock<M, 8>(d, dstStride, s, srcStride, width, height, t);
    if (height > 1 && width <= 16)
        return VbmiNarrowBlock<M, 16>(d, dstStride, s, srcStride, width, height, t);
    if (height > 1 && width <= 32)
        return VbmiNarrowBlock<M, 32>(d, dstStride, s, srcStride, width, height, t);
    for (int32_t row = 0; row < height; ++row, d += dstStride, s += srcStride)
        VbmiSpan<M>(d, s, width, t);
}

bool HasKernel(TPixelKernel k) {
    __builtin_cpu_init();
    switch (k) {
        case TPixelKernel::Portable:
            return true;
        case TPixelKernel::Avx2:
            return __builtin_cpu_supports("avx2");
        case TPixelKernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl");
        case TPixelKernel::Avx512Vbmi:
            return HasKernel(TPixelKernel::Avx512) && __builtin_cpu_supports("avx512vbmi");
    }
    return false;
}

#else

bool HasKernel(TPixelKernel k) {
    return k == TPixelKernel::Portable;
}

#endif

TPixelKernel BestKernel() {
    if (HasKernel(TPixelKernel::Avx512Vbmi)) return TPixelKernel::Avx512Vbmi;
    if (HasKernel(TPixelKernel::Avx512)) return TPixelKernel::Avx512;
    if (HasKernel(TPixelKernel::Avx2)) return TPixelKernel::Avx2;
    return TPixelKernel::Portable;
}

TPixelKernel gKernel = BestKernel();

template <TPixelMode M>
void RowFor(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
#ifdef GLIMRA_X86_KERNELS
    if (gKernel == TPixelKernel::Avx512Vbmi) return VbmiRow<M>(d, s, count, ink);
    if (gKernel == TPixelKernel::Avx512) return Avx512Block<M>(d, 0, s, 0, count, 1, ink);
    if (gKernel == TPixelKernel::Avx2) return Avx2Row<M>(d, s, count, ink);
#endif
    PortableRow<M>(d, s, count, ink);
}

template <TPixelMode M>
void BlockFor(uint16_t* d, intptr_t dstStride, const uint8_t* s, intptr_t srcStride, int32_t width,
              int32_t height, const TInk& ink) {
#ifdef GLIMRA_X86_KERNELS
    if (gKernel == TPixelKernel::Avx512Vbmi)
        return VbmiBlock<M>(d, dstStride, s, srcStride, width, height, ink);
    if (gKernel == TPixelKernel::Avx512)
        return Avx512Block<M>(d, dstStride, s, srcStride, width, height, ink);
    if (gKernel == TPixelKernel::Avx2) {
        for (int32_t row = 0; row < height; ++row, d += dstStride, s += srcStride)
            Avx2Row<M>(d, s, width, ink);
        return;
    }
#endif
    for (int32_t row = 0; row < height; ++row, d += dstStride, s += srcStride)
        PortableRow<M>(d, s, width, ink);
}

}  // namespace

void PutPixelBlock(uint16_t* d, intptr_t dstStride, const uint8_t* s, intptr_t srcStride,
                   int32_t width, int32_t height, const TInk& ink) {
    switch (ink.Mode) {
        case TPixelMode::Blend:
            return BlockFor<TPixelMode::Blend>(d, dstStride, s, srcStride, width, height, ink);
        case TPixelMode::Transparent:
            return BlockFor<TPixelMode::Transparent>(d, dstStride, s, srcStride, width, height,
                                                     ink);
        case TPixelMode::Opaque:
            return BlockFor<TPixelMode::Opaque>(d, dstStride, s, srcStride, width, height, ink);
    }
}

void PutPixelRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
    switch (ink.Mode) {
        case TPixelMode::Blend:
            return RowFor<TPixelMode::Blend>(d, s, count, ink);
        case TPixelMode::Transparent:
            return RowFor<TPixelMode::Transparent>(d, s, count, ink);
        case TPixelMode::Opaque:
            return RowFor<TPixelMode::Opaque>(d, s, count, ink);
    }
}

TPixelKernel PixelKernel() {
    return gKernel;
}

bool SetPixelKernel(TPixelKernel kernel) {
    if (!HasKernel(kernel)) return false;
    gKernel = kernel;
    return true;
}
