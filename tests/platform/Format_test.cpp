/*
 * Compares the integer formatters with the printf-style forms they stand for. A width counts the
 * sign, a digit count does not: INT32_MIN takes 11 characters, so width 12 adds one space, while
 * 12 digits add two zeros after the minus.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <climits>

TEST(Format, NumbersAsTheFormatStringsPrintThem) {
    struct TCase {
        const char* Form;  // the format string it stands for, for the message
        AnsiString Got, Want;
    };
    const TCase cases[] = {
        {"%d", FormatInt(0), "0"},
        {"%d", FormatInt(42), "42"},
        {"%d", FormatInt(-42), "-42"},
        {"%d", FormatInt(INT32_MAX), "2147483647"},
        {"%d", FormatInt(INT32_MIN), "-2147483648"},
        {"%2d", FormatWidth(5, 2), " 5"},
        {"%2d", FormatWidth(-5, 2), "-5"},
        {"%3d", FormatWidth(-5, 3), " -5"},
        {"%2d", FormatWidth(123, 2), "123"},
        {"%0d", FormatWidth(7, 0), "7"},
        {"%12d", FormatWidth(INT32_MIN, 12), " -2147483648"},
        {"%.4d", FormatDigits(7, 4), "0007"},
        {"%.4d", FormatDigits(-7, 4), "-0007"},
        {"%.4d", FormatDigits(12345, 4), "12345"},
        {"%.2d", FormatDigits(0, 2), "00"},
        {"%.0d", FormatDigits(0, 0), "0"},
        {"%.*d", FormatDigits(3, -1), "3"},
        {"%.12d", FormatDigits(INT32_MIN, 12), "-002147483648"},
    };
    // FormatDigits(0, 0) gives "0", where C's printf would print nothing for "%.0d".
    for (const TCase& c : cases) EXPECT_EQ(c.Got, c.Want) << c.Form;
}

TEST(Format, AHugeWidthOrDigitCountStaysBounded) {
    // A digit count can come from game data; it must not allocate without bound.
    EXPECT_LE(FormatDigits(1, INT_MAX).size(), 65u);
    // The value is still printed; it is the padding that gets capped.
    EXPECT_LE(FormatWidth(1, INT_MAX).size(), 65u);
}
