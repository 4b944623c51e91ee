#include "platform/Streams.h"

#include <gtest/gtest.h>

TEST(Streams, ReadingPastTheEndRaisesTheReadError) {
    TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
    uint8_t buf[4];
    s.ReadBuffer(buf, 3);
    EXPECT_THROW(s.ReadByte(), EReadError);
    s.SetPosition(10);  // past the end is allowed
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
    s.WriteByte(9);  // writing there grows the stream
    EXPECT_EQ(s.Size(), 11);
}

TEST(Streams, FileErrorsNameTheFile) {
    try {
        TFileStream f("/nonexistent/x.qdb", TFileMode::fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open file /nonexistent/x.qdb");
    }
    try {
        TFileStream f("/nonexistent/x.qsd", TFileMode::fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "Cannot create file /nonexistent/x.qsd");
    }
}

TEST(Exceptions, MessagesReadAsTheClassLibrarys) {
    EXPECT_STREQ(EReadError().what(), "Stream read error");
    EXPECT_STREQ(EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(EAssertionFailed("Catalog", 12).what(), "Assertion failure (Catalog, line 12)");
}
