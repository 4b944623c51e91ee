/*
 * Checks helpers for clamping, letter tests and special folders against fixed answers, with the
 * folder lookups steered to a temporary home through environment variables.
 */
#include "engine/HelperUtils.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/Exceptions.h"
#include "support/TempFolderFixture.h"

TEST(EnsureRange, ClampsAndKeepsTheCrossedBoundsRule) {
    struct Case {
        int32_t v, lo, hi, want;
    };
    // With crossed bounds the lower bound is tested first: 5 in 10..3 gives 10, while 12 passes
    // that test and is then cut to 3.
    const Case cases[] = {
        {5, 0, 10, 5},
        {-1, 0, 99, 0},
        {100, 0, 99, 99},
        {0, 0, 0, 0},
        {5, 10, 3, 10},
        {12, 10, 3, 3},
        {7, 10, 3, 10},
        {3, 10, 3, 10},  // below Min, even though not above Max
        {10, 10, 3, 3},  // equal to Min is not below it, and above Max
        {INT32_MIN, INT32_MIN + 1, 0, INT32_MIN + 1},
        {INT32_MAX, 0, INT32_MAX - 1, INT32_MAX - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnsureRange(c.v, c.lo, c.hi), c.want) << c.v << " in " << c.lo << ".." << c.hi;
    // Cut to 32 bits, 5,000,000,000 would become 705,032,704, which lies in range, so narrowing
    // the value before the comparison would show here.
    EXPECT_EQ(EnsureRange(int64_t{5'000'000'000}, int64_t{0}, int64_t{INT32_MAX}), INT32_MAX);
    EXPECT_EQ(EnsureRange(int64_t{5}, int64_t{10}, int64_t{3}), 10);
}

TEST(HelperUtils, LatinLetters) {
    EXPECT_TRUE(IsLatinLetter('A'));
    EXPECT_TRUE(IsLatinLetter('z'));
    // These four characters are the direct neighbours of A..Z and a..z, where an off-by-one
    // comparison would fail.
    EXPECT_FALSE(IsLatinLetter('@'));
    EXPECT_FALSE(IsLatinLetter('['));
    EXPECT_FALSE(IsLatinLetter('`'));
    EXPECT_FALSE(IsLatinLetter('{'));
    EXPECT_FALSE(IsLatinLetter('\xC1'));
}

TEST(HelperUtils, PersonalFolderFallsBackToTheDesktop) {
    TTempFolder home;
    TScopedEnv h("HOME", home.Path());
    TScopedEnv c("XDG_CONFIG_HOME", nullptr);
    // Documents has not been made yet, so the direct lookup throws while GetPersonalFolder answers
    // with the Desktop.
    EXPECT_THROW(GetSpecialFolder(CSIDL_PERSONAL), EOSError);
    EXPECT_EQ(GetPersonalFolder(), home / "Desktop/");
    home.MakeFolder("Documents");
    EXPECT_EQ(GetPersonalFolder(), home / "Documents/");
    EXPECT_EQ(GetDesktopFolder(), home / "Desktop/");
    EXPECT_THROW(GetSpecialFolder(40), EOSError);
    TScopedEnv t("TMPDIR", home.Path());
    EXPECT_EQ(GetTempFolder(), home.Path() + "/");
}
