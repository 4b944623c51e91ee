#include "engine/GlimraPixelRows.h"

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

template <EPixelMode M>
void PortableRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
    const uint16_t* pal = ink.Palette;
    if constexpr (M == EPixelMode::Opaque) {
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const uint16_t a = pal[s[i]], b = pal[s[i + 1]], c = pal[s[i + 2]], e = pal[s[i + 3]];
            d[i] = a;
            d[i + 1] = b;
            d[i + 2] = c;
            d[i + 3] = e;
        }
        for (; i < count; ++i) d[i] = pal[s[i]];
    } else if constexpr (M == EPixelMode::Transparent) {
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

// Lookups stay scalar (vector gathers are slow on many processors); the
// mixing and the skipping of index 0 go sixteen pixels at a time.
template <EPixelMode M>
__attribute__((target("avx2"))) void Avx2Row(uint16_t* d, const uint8_t* s, int32_t count,
                                             const TInk& ink) {
    if constexpr (M == EPixelMode::Opaque) {
        PortableRow<M>(d, s, count, ink);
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
            if constexpr (M == EPixelMode::Blend) Blend16x16(c, under, ws, wd);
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

template <EPixelMode M>
__attribute__((target("avx512f,avx512bw,avx512vl"))) void Avx512Row(uint16_t* d, const uint8_t* s,
                                                                    int32_t count,
                                                                    const TInk& ink) {
    if (count <= 0) return;
    __m512i t[8];
    for (int k = 0; k < 8; ++k) t[k] = _mm512_loadu_si512(ink.Palette + 32 * k);
    const __m512i ws = _mm512_set1_epi16(static_cast<int16_t>(ink.SrcWeight));
    const __m512i wd = _mm512_set1_epi16(static_cast<int16_t>(ink.DstWeight));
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
        if constexpr (M == EPixelMode::Opaque) {
            _mm512_mask_storeu_epi16(d + i, live, c);
        } else {
            const __mmask32 put = live & _mm512_test_epi16_mask(idx, idx);
            if constexpr (M == EPixelMode::Blend)
                Blend16x32(c, _mm512_maskz_loadu_epi16(live, d + i), ws, wd);
            _mm512_mask_storeu_epi16(d + i, put, c);
        }
    }
}

bool HasKernel(EPixelKernel k) {
    __builtin_cpu_init();
    switch (k) {
        case EPixelKernel::Portable:
            return true;
        case EPixelKernel::Avx2:
            return __builtin_cpu_supports("avx2");
        case EPixelKernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl");
    }
    return false;
}

#else

bool HasKernel(EPixelKernel k) {
    return k == EPixelKernel::Portable;
}

#endif

EPixelKernel BestKernel() {
    if (HasKernel(EPixelKernel::Avx512)) return EPixelKernel::Avx512;
    if (HasKernel(EPixelKernel::Avx2)) return EPixelKernel::Avx2;
    return EPixelKernel::Portable;
}

EPixelKernel gKernel = BestKernel();

template <EPixelMode M>
void RowFor(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
#ifdef GLIMRA_X86_KERNELS
    if (gKernel == EPixelKernel::Avx512) return Avx512Row<M>(d, s, count, ink);
    if (gKernel == EPixelKernel::Avx2) return Avx2Row<M>(d, s, count, ink);
#endif
    PortableRow<M>(d, s, count, ink);
}

}  // namespace

void PutPixelRow(uint16_t* d, const uint8_t* s, int32_t count, const TInk& ink) {
    switch (ink.Mode) {
        case EPixelMode::Blend:
            return RowFor<EPixelMode::Blend>(d, s, count, ink);
        case EPixelMode::Transparent:
            return RowFor<EPixelMode::Transparent>(d, s, count, ink);
        case EPixelMode::Opaque:
            return RowFor<EPixelMode::Opaque>(d, s, count, ink);
    }
}

EPixelKernel PixelKernel() {
    return gKernel;
}

bool SetPixelKernel(EPixelKernel kernel) {
    if (!HasKernel(kernel)) return false;
    gKernel = kernel;
    return true;
}
