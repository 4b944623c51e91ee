#include "platform/Format.h"

#include <cstdlib>

namespace {
AnsiString Digits(int32_t value, int minDigits) {
    // Magnitude in 64 bits so that the most negative value has one.
    int64_t v = value;
    bool negative = v < 0;
    uint64_t m = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    AnsiString d;
    do {
        d.insert(d.begin(), static_cast<char>('0' + m % 10));
        m /= 10;
    } while (m != 0);
    if (minDigits > 64) minDigits = 64;
    while (static_cast<int>(d.size()) < minDigits) d.insert(d.begin(), '0');
    if (negative) d.insert(d.begin(), '-');
    return d;
}
}  // namespace

AnsiString FormatInt(int32_t value) { return Digits(value, 1); }

AnsiString FormatWidth(int32_t value, int width) {
    AnsiString s = Digits(value, 1);
    if (width > 64) width = 64;
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), ' ');
    return s;
}

AnsiString FormatDigits(int32_t value, int digits) {
    // A precision of 0 with value 0 still prints "0" in the class library's
    // formatter, unlike C's printf.
    return Digits(value, digits < 1 ? 1 : digits);
}
