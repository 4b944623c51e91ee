/*
 * Checks that a failed assertion throws an exception whose message names a module and a line,
 * either passed in explicitly or taken from the place of the macro.
 */
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

void CheckAt(bool cond) {
    TESSARK_ASSERT_AT("GR_ChipSet", 489, cond);
}

int CheckHere(bool cond) {
    // The assertion must stay on the very next line, or the expected number is wrong.
    const int line = __LINE__ + 1;
    TESSARK_ASSERT(cond);
    return line;
}

TEST(Exceptions, AssertionNamesTheGivenModuleAndLine) {
    EXPECT_NO_THROW(CheckAt(true));
    try {
        CheckAt(false);
        FAIL();
    } catch (const EAssertionFailed& e) {
        EXPECT_STREQ(e.what(), "Assertion failure (GR_ChipSet, line 489)");
    }
}

TEST(Exceptions, PlainAssertionNamesTheModuleWithoutExtension) {
    // The passing call supplies the line, because the failing one throws before it can return it.
    const int line = CheckHere(true);
    try {
        CheckHere(false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Assertion failure (Exceptions_test, line " + std::to_string(line) + ")");
    }
    EXPECT_EQ(ModuleOfFile("QGD_Scripter.cpp"), "QGD_Scripter");
    EXPECT_EQ(ModuleOfFile("GAMEWINDOWS"), "GAMEWINDOWS");
}

}  // namespace
