// Arithmetic the engine shares everywhere and that saves and scripts depend
// on bit for bit: the random generator, rounding, truncating integer
// division, 32-bit wrap-around, the quicksort with its fixed treatment of
// equal items, and real arithmetic that never lets an infinity or a NaN pass.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"

// ---- Random numbers ---------------------------------------------------------

// The one generator seed of the program. Tests set it directly.
extern uint32_t RandSeed;

// One draw in 0..n-1: the seed steps to seed * 134775813 + 1 (mod 2^32) and
// the result is the upper 32 bits of the 64-bit product seed * n, n taken as
// an unsigned 32-bit number. n = 0 gives 0; a negative n gives the same bits
// as the unsigned product and is no range at all, so callers pass n >= 1.
int32_t Random(int32_t n);

// Seeds the generator from the UTC time of day:
// ((hour * 60 + minute) * 60 + second) * 1000 + millisecond.
void Randomize();

// The seed Randomize() takes for a UTC time of day, split out for testing.
uint32_t RandomizeSeedFor(int hour, int minute, int second, int millisecond);

// ---- Reals to integers ------------------------------------------------------

// Nearest integer; an exact half goes to the even neighbour. A NaN or an
// infinity raises EInvalidOp; a result outside the 32-bit range raises
// EOverflow (never a silently wrapped value).
int32_t Round(long double x);

// Toward zero; the same errors as Round.
int32_t Trunc(long double x);

// ---- 32-bit integers --------------------------------------------------------

// Truncating division and its remainder, which keeps the sign of the
// dividend: Div(-7, 2) = -3, Mod(-7, 2) = -1. A zero divisor raises
// EDivByZero; the one quotient outside the range, INT32_MIN div -1, wraps
// to INT32_MIN (and its remainder is 0).
int32_t Div(int32_t a, int32_t b);
int32_t Mod(int32_t a, int32_t b);

// Two's-complement wrap-around without undefined behaviour.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}
// The low 32 bits of a wider result.
inline int32_t WrapToInt32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint64_t>(v));
}

// ---- Text to integers ----------------------------------------------------------

// Reads a whole string as a 32-bit integer: leading blanks, an optional sign,
// then decimal digits (within the 32-bit range) or hexadecimal digits after
// "$" or "0x" (up to 8 of them, the bit pattern taken as is: "$FFFFFFFF" is
// -1). Anything else, or nothing after the sign, fails.
bool TryStrToInt(const AnsiString& s, int32_t& value);
// The number, or `def` when the string is not one.
int32_t StrToIntDef(const AnsiString& s, int32_t def);

// ---- Quicksort ----------------------------------------------------------------

// Sorts items[l..r] with cmp(a, b) < 0, = 0 or > 0. Not stable: where equal
// items land is fixed by this exact scheme, which saves and the draw order
// rely on. The pivot is the item at (l + r) div 2 at the start of each pass;
// I runs up from l past items less than the pivot, J down from r past items
// greater; when I <= J the two are swapped and both step; this repeats until
// I > J; then l..J is sorted recursively and the pass goes on with l := I
// while I < r. The scans never leave l..r, even for a comparison that is not
// a consistent order.
template <class T, class Compare>
void QuickSort(T* items, int32_t l, int32_t r, Compare cmp) {
    using std::swap;
    if (items == nullptr || l >= r) return;
    int32_t i;
    do {
        i = l;
        int32_t j = r;
        // The pivot item is followed through the swaps rather than copied, so
        // that move-only items sort as well.
        int32_t p = l + (r - l) / 2;
        do {
            while (i < r && cmp(items[i], items[p]) < 0) ++i;
            while (j > l && cmp(items[j], items[p]) > 0) --j;
            if (i <= j) {
                if (i != j) {
                    swap(items[i], items[j]);
                    if (p == i)
                        p = j;
                    else if (p == j)
                        p = i;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j) QuickSort(items, l, j, cmp);
        l = i;
    } while (i < r);
}

template <class T, class Compare>
void QuickSort(std::vector<T>& items, Compare cmp) {
    if (items.size() < 2) return;
    QuickSort(items.data(), 0, static_cast<int32_t>(items.size() - 1), cmp);
}

// ---- Checked extended-precision reals ------------------------------------------

// Real arithmetic is done in 80-bit extended precision. Each operation
// checks its result: a NaN raises EInvalidOp, an infinity EOverflow; a
// division by zero raises EZeroDivide, except 0 / 0, which is EInvalidOp.
long double RealAdd(long double a, long double b);
long double RealSub(long double a, long double b);
long double RealMul(long double a, long double b);
long double RealDiv(long double a, long double b);

// The check on its own, for a value from elsewhere (a stored double, a
// library result): a NaN raises EInvalidOp, an infinity EOverflow.
long double CheckReal(long double x);

// Stores an extended real into an 8-byte double field: beyond the double
// range raises EOverflow, a NaN EInvalidOp.
double RealToDouble(long double x);
