/*
 * Does integer and real arithmetic with explicit checks, throwing instead of handing on an
 * undefined, infinite or NaN result. Reals become integers through one shared range check, and the
 * real operations pass their results through CheckReal. The random generator keeps its whole state
 * in RandSeed, so a sequence repeats only when the draws come in the same order from the same
 * seed.
 */
#include "platform/RunTime.h"

#include <cmath>
#include <ctime>

uint32_t RandSeed = 0;

int32_t Random(int32_t n) {
    // From seed 0, Random(100) steps the seed to 1 and gives 0, then steps it to 134775814 and
    // gives 3, as 13477581400 div 2^32 = 3.
    RandSeed = RandSeed * 134775813u + 1u;
    uint64_t product = static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(n);
    return static_cast<int32_t>(static_cast<uint32_t>(product >> 32));
}

uint32_t RandomizeSeedFor(int hour, int minute, int second, int millisecond) {
    return static_cast<uint32_t>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond);
}

void Randomize() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Seconds since the epoch hold no leap seconds, so the remainder by one
    // day is the UTC time of day.
    int64_t ofDay = static_cast<int64_t>(now.tv_sec) % 86400;
    if (ofDay < 0) ofDay += 86400;
    int hour = static_cast<int>(ofDay / 3600);
    int minute = static_cast<int>(ofDay / 60 % 60);
    int second = static_cast<int>(ofDay % 60);
    int millisecond = static_cast<int>(now.tv_nsec / 1000000);
    RandSeed = RandomizeSeedFor(hour, minute, second, millisecond);
}

namespace {
int32_t ToInt32(long double integral) {
    // Tested before the cast, as converting an out-of-range real to an integer is undefined.
    if (integral < -2147483648.0L || integral > 2147483647.0L) throw EOverflow();
    return static_cast<int32_t>(integral);
}
}  // namespace

int32_t Round(long double x) {
    if (!std::isfinite(x)) throw EInvalidOp();
    // The rounding mode of the floating-point unit is not relied on.
    long double whole = std::floor(x);
    long double fraction = x - whole;  // exact: both share the binary exponent range
    // 2.5 has whole 2 and stays 2; 3.5 has whole 3 and becomes 4; -2.5 has whole -3 and fraction
    // 0.5, and becomes -2.
    long double nearest;
    if (fraction > 0.5L)
        nearest = whole + 1;
    else if (fraction < 0.5L)
        nearest = whole;
    else
        nearest = std::fmod(whole, 2.0L) == 0 ? whole : whole + 1;
    return ToInt32(nearest);
}

int32_t Trunc(long double x) {
    if (!std::isfinite(x)) throw EInvalidOp();
    // Cutting before the range check lets 2147483647.9 through as 2147483647.
    return ToInt32(std::trunc(x));
}

int32_t Div(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero();
    // INT32_MIN / -1 overflows in C++ and may trap, so an unsigned negation takes the division's
    // place.
    if (b == -1) return WrapNeg(a);
    return a / b;
}

int32_t Mod(int32_t a, int32_t b) {
    if (b == 0) throw EDivByZero();
    if (b == -1) return 0;
    return a % b;
}

long double CheckReal(long double x) {
    if (std::isnan(x)) throw EInvalidOp();
    if (std::isinf(x)) throw EOverflow();
    return x;
}

long double RealAdd(long double a, long double b) {
    return CheckReal(a + b);
}
long double RealSub(long double a, long double b) {
    return CheckReal(a - b);
}
long double RealMul(long double a, long double b) {
    return CheckReal(a * b);
}

long double RealDiv(long double a, long double b) {
    // Dividing first would give an infinity, which CheckReal would report as EOverflow.
    if (b == 0) {
        if (a == 0 || std::isnan(a)) throw EInvalidOp();
        throw EZeroDivide();
    }
    return CheckReal(a / b);
}

double RealToDouble(long double x) {
    CheckReal(x);
    // From here on the value rounds to an infinity when stored as a double.
    constexpr long double kLimit = 0x1p1024L - 0x1p970L;
    // The limit lies halfway between the largest double, 2^1024 - 2^971, and 2^1024; a tie rounds
    // to even, here to infinity, hence >=.
    if (std::fabs(x) >= kLimit) throw EOverflow();
    return static_cast<double>(x);
}

bool TryStrToInt(const AnsiString& s, int32_t& value) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= s.size()) return false;
    uint64_t magnitude = 0;
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the product above stays below 2^36 and cannot overflow 64
        // bits.
        if (magnitude > limit) return false;
    }
    uint32_t bits = static_cast<uint32_t>(magnitude);
    // "-2147483648" has the magnitude 2^31, whose unsigned negation is the same bit pattern,
    // INT32_MIN.
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
}

int32_t StrToIntDef(const AnsiString& s, int32_t def) {
    int32_t v;
    return TryStrToInt(s, v) ? v : def;
}
