/*
 * Pins the arithmetic, random numbers and sorting of the run-time layer to exact results,
 * including wraparound, rounding ties and the kind of exception raised. RandSeed is state shared
 * by the tests: Random steps it and Randomize replaces it, so a test that depends on its draws
 * sets the seed first. The sort tests draw their lists from Random and compare QuickSort with a
 * plain reference item by item, because the places of equal keys are part of the expected result.
 */
#include "platform/RunTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

TEST(Random, DrawsFollowTheGeneratorExactly) {
    // Seeds and draws worked out by hand from seed := seed * 134775813 + 1
    // and draw := (seed * n) >> 32.
    RandSeed = 0;
    const uint32_t seeds[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u};
    const int32_t draws[] = {0, 3, 86, 20, 27};
    for (int k = 0; k < 5; ++k) {
        // The seed is stepped first and the draw uses the new one. In the second round the seed
        // becomes 134775814, and 134775814 * 100 / 2^32 is 3.1, which gives 3.
        EXPECT_EQ(Random(100), draws[k]) << k;
        EXPECT_EQ(RandSeed, seeds[k]) << k;
    }
    // The seed wraps modulo 2^32; the product is taken in 64 bits.
    RandSeed = 0xFFFFFFFFu;
    EXPECT_EQ(Random(7), 6);
    EXPECT_EQ(RandSeed, 0xF7F77BFCu);
    RandSeed = 12345;
    EXPECT_EQ(Random(INT32_MAX), 827533966);
    // A range of 1 and of 0 still steps the seed.
    RandSeed = 0;
    EXPECT_EQ(Random(1), 0);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(RandSeed, 134775814u);
}

TEST(Random, SeedFromTheTimeOfDay) {
    EXPECT_EQ(RandomizeSeedFor(0, 0, 0, 0), 0u);
    // The seed is the number of milliseconds since midnight: 3600000 + 2 * 60000 + 3 * 1000 + 4 =
    // 3723004.
    EXPECT_EQ(RandomizeSeedFor(1, 2, 3, 4), 3723004u);
    EXPECT_EQ(RandomizeSeedFor(23, 59, 59, 999), 86399999u);
    Randomize();
    // The clock decides the value, so only its bound can be checked: a day has 86400000
    // milliseconds.
    EXPECT_LT(RandSeed, 86400000u);
}

TEST(RealToInteger, RoundsTiesToEvenAndTruncatesTowardZero) {
    struct TCase {
        long double X;
        int32_t Round, Trunc;
    };
    // A tie goes to the even neighbour, so 1.5 and 2.5 both round to 2. The two values next to 2.5
    // make sure that nothing but an exact tie is treated as one.
    const TCase cases[] = {
        {0.0L, 0, 0},
        {0.5L, 0, 0},
        {1.5L, 2, 1},
        {2.5L, 2, 2},
        {3.5L, 4, 3},
        {-0.5L, 0, 0},
        {-1.5L, -2, -1},
        {-2.5L, -2, -2},
        {2.4999999999L, 2, 2},
        {2.5000000001L, 3, 2},
        {-2.7L, -3, -2},
        {1e-4000L, 0, 0},
        {2147483647.4L, INT32_MAX, INT32_MAX},
        {-2147483648.5L, INT32_MIN, INT32_MIN},  // the tie goes to the even bound
    };
    for (const TCase& c : cases) {
        // The cast to double serves the failure message alone; 1e-4000 would print as 0 there,
        // while the calls get the full long double.
        EXPECT_EQ(Round(c.X), c.Round) << static_cast<double>(c.X);
        EXPECT_EQ(Trunc(c.X), c.Trunc) << static_cast<double>(c.X);
    }
}

TEST(RealToInteger, OutOfRangeAndNonFiniteRaise) {
    EXPECT_THROW(Round(2147483647.5L), EOverflow);  // ties up to 2^31
    EXPECT_THROW(Round(-2147483649.0L), EOverflow);
    EXPECT_THROW(Trunc(2147483648.0L), EOverflow);
    EXPECT_THROW(Trunc(-2147483649.0L), EOverflow);
    EXPECT_THROW(Round(-2147483648.9L), EOverflow);
    // Dropping the fraction leaves -2147483648, which still fits, while Round above goes to
    // -2147483649 and does not.
    EXPECT_EQ(Trunc(-2147483648.9L), INT32_MIN);
    EXPECT_THROW(Round(1e30L), EOverflow);
    EXPECT_THROW(Round(std::numeric_limits<long double>::quiet_NaN()), EInvalidOp);
    EXPECT_THROW(Trunc(std::numeric_limits<long double>::infinity()), EInvalidOp);
    EXPECT_NO_THROW(Trunc(2147483647.99L));
}

TEST(IntegerDivision, TruncatesWithTheSignOfTheDividend) {
    struct TCase {
        int32_t A, B, Div, Mod;
    };
    // Quotient times divisor plus remainder gives the dividend back: -7 by 2 is -3 * 2 + -1.
    // INT32_MIN by -1 needs a case of its own, since plain C++ division is undefined there.
    const TCase cases[] = {
        {7, 2, 3, 1},
        {-7, 2, -3, -1},
        {7, -2, -3, 1},
        {-7, -2, 3, -1},
        {6, 3, 2, 0},
        {0, -5, 0, 0},
        {INT32_MAX, 1, INT32_MAX, 0},
        {INT32_MIN, 2, -1073741824, 0},
        {INT32_MIN, 3, -715827882, -2},
        {INT32_MIN, -1, INT32_MIN, 0},  // the one quotient outside the range wraps
        {INT32_MAX, -1, -INT32_MAX, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Div(c.A, c.B), c.Div) << c.A << " div " << c.B;
        EXPECT_EQ(Mod(c.A, c.B), c.Mod) << c.A << " mod " << c.B;
    }
    EXPECT_THROW(Div(1, 0), EDivByZero);
    EXPECT_THROW(Mod(INT32_MIN, 0), EDivByZero);
    EXPECT_STREQ(EDivByZero().what(), "Division by zero");
}

TEST(IntegerWrap, WrapsAsTwosComplement) {
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapAdd(-1, -1), -2);
    EXPECT_EQ(WrapSub(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(WrapMul(65536, 65536), 0);
    // 2147483647 * 2 is 4294967294, which is 2 short of 2^32 and so reads as -2.
    EXPECT_EQ(WrapMul(INT32_MAX, 2), -2);
    EXPECT_EQ(WrapMul(-3, 5), -15);
    EXPECT_EQ(WrapNeg(INT32_MIN), INT32_MIN);
    // The upper bits are dropped and 0x80000001 remains, one above the lowest value.
    EXPECT_EQ(WrapToInt32(0x1'8000'0001LL), INT32_MIN + 1);
    EXPECT_EQ(WrapToInt32(-1LL), -1);
}

namespace {
// Key is what gets compared. Tag takes no part in the order and tells items with equal keys apart.
struct TTagged {
    int Key;
    char Tag;
};
// Keys in these tests lie between 0 and 4, so the difference cannot overflow.
int ByKey(const TTagged* a, const TTagged* b) {
    return a->Key - b->Key;
}

std::string Tags(const std::vector<const TTagged*>& v) {
    std::string s;
    for (const TTagged* t : v) s += t->Tag;
    return s;
}

// The scheme written the plain way, with the pivot copied once per pass and
// unguarded scans, as a check on the version that follows the pivot's place.
void ReferenceSort(std::vector<const TTagged*>& a, int l, int r) {
    // Declared outside the loop because the closing condition still needs it.
    int i;
    do {
        i = l;
        int j = r;
        const TTagged* p = a[(l + r) / 2];
        do {
            while (ByKey(a[i], p) < 0) ++i;
            while (ByKey(a[j], p) > 0) --j;
            // Equal indexes are swapped too. Without that step i and j would both stay on the
            // pivot and the inner loop would not end.
            if (i <= j) {
                std::swap(a[i], a[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion and the right part by another turn of the outer
        // loop, with l moved up to i. The range must hold at least one item, since a pivot is read
        // before any bound is tested.
        if (l < j) ReferenceSort(a, l, j);
        l = i;
    } while (i < r);
}
}  // namespace

TEST(QuickSort, PlacesEqualItemsAsTheFixedSchemeDoes) {
    // Traced by hand: pivot 2c; swap 2a/2e, swap 2c/1d; left part 2e 1b 1d
    // with pivot 1b swaps 2e/1d; right part 2c 2a swaps once.
    const TTagged items[] = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}};
    std::vector<const TTagged*> v;
    for (const TTagged& t : items) v.push_back(&t);
    QuickSort(v, ByKey);
    // A stable sort would give "bdace", so this result also fails if the algorithm is swapped for
    // another correct one.
    EXPECT_EQ(Tags(v), "dbeac");
}

TEST(QuickSort, MatchesThePlainSchemeOnManyEqualKeys) {
    std::vector<TTagged> pool;
    RandSeed = 42;
    // Only four different keys over 300 items make long runs of equals. Tags repeat after 90
    // items, which does no harm here because pointers are compared.
    for (int n = 0; n < 300; ++n) pool.push_back({Random(4), static_cast<char>('!' + n % 90)});
    for (int len : {0, 1, 2, 3, 7, 16, 64, 300}) {
        std::vector<const TTagged*> ours, reference;
        for (int k = 0; k < len; ++k) ours.push_back(&pool[k]);
        reference = ours;
        QuickSort(ours, ByKey);
        // Length 0 would give the reference a right bound of -1 and make it read an item that is
        // not there.
        if (len > 0) ReferenceSort(reference, 0, len - 1);
        // The vectors hold pointers, so equality means the very same item in each place and not
        // just equal keys.
        EXPECT_EQ(ours, reference) << len;
    }
    // All keys equal, two keys, and a few: many lists of random lengths.
    for (int keys : {1, 2, 3, 5}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            RandSeed = seed * 7919u + static_cast<uint32_t>(keys);
            // Lengths run from 2 to 121, so the reference needs no check for an empty list here.
            const int len = 2 + Random(120);
            std::vector<TTagged> items;
            for (int k = 0; k < len; ++k) items.push_back({Random(keys), static_cast<char>(k)});
            std::vector<const TTagged*> ours, reference;
            for (const TTagged& t : items) ours.push_back(&t);
            reference = ours;
            QuickSort(ours, ByKey);
            ReferenceSort(reference, 0, len - 1);
            ASSERT_EQ(ours, reference) << keys << " keys, seed " << seed << ", " << len << " items";
        }
    }
}

TEST(QuickSort, SortsMoveOnlyItemsAndSubranges) {
    std::vector<std::unique_ptr<int>> v;
    // A unique_ptr cannot be copied, so this test would not even compile if QuickSort copied an
    // item, for instance to hold the pivot.
    for (int x : {5, 3, 9, 1, 7}) v.push_back(std::make_unique<int>(x));
    QuickSort(v,
              [](const std::unique_ptr<int>& a, const std::unique_ptr<int>& b) { return *a - *b; });
    std::string got;
    for (const auto& p : v) got += std::to_string(*p);
    EXPECT_EQ(got, "13579");

    int a[] = {9, 8, 7, 6, 5, 4};
    // Both bounds are inclusive: positions 1 to 4 are sorted, and the 9 and the 4 at the ends stay
    // where they are.
    QuickSort(a, 1, 4, [](int x, int y) { return x - y; });
    EXPECT_EQ(std::vector<int>(a, a + 6), (std::vector<int>{9, 5, 6, 7, 8, 4}));
}

TEST(QuickSort, AnInconsistentComparisonStaysInsideTheRange) {
    // Under the address sanitizer a scan past either end would be caught.
    for (int mode = 0; mode < 3; ++mode) {
        std::vector<int> v(50);
        for (int k = 0; k < 50; ++k) v[k] = k;
        RandSeed = 7;
        // Three ways to break the rules of an ordering: every item is less, every item is greater,
        // or the answer is drawn afresh from -1, 0 and 1. The order that comes out is not checked,
        // only that no item is lost or doubled.
        QuickSort(v, [mode](int, int) { return mode == 0 ? -1 : mode == 1 ? 1 : Random(3) - 1; });
        std::vector<int> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        for (int k = 0; k < 50; ++k) EXPECT_EQ(sorted[k], k);  // a permutation still
    }
}

TEST(RealArithmetic, RaisesInsteadOfInfinityOrNaN) {
    const long double big = std::numeric_limits<long double>::max();
    EXPECT_EQ(RealAdd(1.5L, 2.25L), 3.75L);
    EXPECT_EQ(RealSub(1.0L, 3.0L), -2.0L);
    EXPECT_EQ(RealMul(-1.5L, 4.0L), -6.0L);
    EXPECT_EQ(RealDiv(1.0L, 4.0L), 0.25L);
    // Extended precision: 2^63 + 1 is kept exactly, unlike in a double.
    EXPECT_EQ(RealSub(RealAdd(0x1p63L, 1.0L), 0x1p63L), 1.0L);

    EXPECT_THROW(RealMul(big, 2.0L), EOverflow);
    EXPECT_THROW(RealAdd(big, big), EOverflow);
    EXPECT_THROW(RealSub(-big, big), EOverflow);
    EXPECT_THROW(RealDiv(1.0L, 0.0L), EZeroDivide);
    EXPECT_THROW(RealDiv(-3.0L, -0.0L), EZeroDivide);
    // Zero by zero has no value at all and counts as an invalid operation, while any other finite
    // number over zero is a division by zero.
    EXPECT_THROW(RealDiv(0.0L, 0.0L), EInvalidOp);
    EXPECT_THROW(RealDiv(big, 1e-10L), EOverflow);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    EXPECT_THROW(RealAdd(nan, 1.0L), EInvalidOp);
    EXPECT_THROW(RealSub(inf, inf), EInvalidOp);
    // An infinity handed to CheckReal counts as an overflowed result. Trunc reports the same input
    // as an invalid operation, so the two must not share one check.
    EXPECT_THROW(CheckReal(inf), EOverflow);
    EXPECT_EQ(CheckReal(-0.0L), 0.0L);

    EXPECT_EQ(RealToDouble(0.1L), 0.1);
    EXPECT_EQ(RealToDouble(std::numeric_limits<double>::max()), std::numeric_limits<double>::max());
    // 1e309 is an ordinary long double, but the largest double is about 1.8e308, so it is the
    // narrowing that overflows.
    EXPECT_THROW(RealToDouble(1e309L), EOverflow);
    EXPECT_THROW(RealToDouble(-1e309L), EOverflow);
    EXPECT_THROW(RealToDouble(nan), EInvalidOp);

    EXPECT_STREQ(EInvalidOp().what(), "Invalid floating point operation");
    EXPECT_STREQ(EZeroDivide().what(), "Floating point division by zero");
    EXPECT_STREQ(EOverflow().what(), "Floating point overflow");
}
