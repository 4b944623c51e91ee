/*
 * Checks the text given to DirectDraw result codes and the errors raised from them. DDErrorName
 * turns a code into its constant's name, and CheckDD puts that name into the message of the
 * exception it throws. The codes are written as unsigned hex and cast to int32_t at the call,
 * because the failure codes have the top bit set.
 */
#include "platform/DirectDraw.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectDrawTest, NamesOfTheTable) {
    struct {
        uint32_t Code;
        const char* Name;
    } cases[] = {
        {0x80004005u, "DDERR_GENERIC"},          {0x80004001u, "DDERR_UNSUPPORTED"},
        {0x8007000Eu, "DDERR_OUTOFMEMORY"},      {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x800401F0u, "DDERR_NOTINITIALIZED"},   {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887601C2u, "DDERR_SURFACELOST"},      {0x8876024Eu, "DDERR_UNSUPPORTEDMODE"},
        {0x8876026Cu, "DDERR_DCALREADYCREATED"}, {0x887602A8u, "DDERR_NOTPAGELOCKED"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DDErrorName(static_cast<int32_t>(c.Code)), c.Name) << std::hex << c.Code;
    }
}

// 0x887602A9 is one past DDERR_NOTPAGELOCKED, so a lookup running over that end would show up
// here.
TEST(DirectDrawTest, CodesOutsideTheTableGiveTheGenericTextUnprefixed) {
    for (uint32_t code : {0u, 1u, 0x88760001u, 0x887602A9u, 0x80004004u, 0xFFFFFFFFu}) {
        EXPECT_EQ(DDErrorName(static_cast<int32_t>(code)), "Unspecified error") << std::hex << code;
    }
}

TEST(DirectDrawTest, CheckRaisesForEveryFailure) {
    EXPECT_NO_THROW(CheckDD(DD_OK));
    EXPECT_THROW(CheckDD(DDERR_OUTOFMEMORY), EOutOfMemory);
    // 1 and 0x12345678 are positive: a check for negative values alone, as COM's FAILED does,
    // would let them pass.
    for (int32_t code : {DDERR_GENERIC, DDERR_UNSUPPORTEDMODE, 1, 0x12345678}) {
        try {
            CheckDD(code);
            ADD_FAILURE() << "no error for " << code;
        } catch (const EDirectDrawError& e) {
            EXPECT_EQ(e.ErrorCode, code);
            EXPECT_EQ(std::string(e.what()), "DirectDraw Error\r(" + DDErrorName(code) + ")");
        }
    }
    EXPECT_STREQ(EDirectDrawError(DDERR_SURFACELOST).what(),
                 "DirectDraw Error\r(DDERR_SURFACELOST)");
}

}  // namespace
