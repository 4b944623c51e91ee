#include "platform/Streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/HangGuard.h"
#include "support/TempFolderFixture.h"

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

// Names from game files can point anywhere: whatever is no regular file is
// refused with the plain open error, in the read modes, and a FIFO without a
// writer never blocks the open.
TEST(Streams, ReadModesOpenOnlyRegularFiles) {
    TTempFolder dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.MakeFolder("sub");
    const std::string file = dir.Write("plain.bin", "abc");
    THangGuard guard(10);
    for (TFileMode mode : {TFileMode::fmOpenRead, TFileMode::fmOpenReadWrite}) {
        for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
            SCOPED_TRACE(path);
            try {
                TFileStream f(path, mode);
                ADD_FAILURE() << "opened";
            } catch (const EFOpenError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
            }
        }
        // A regular file reads as before: blocking reads, every byte.
        TFileStream f(file, mode);
        uint8_t buf[3];
        f.ReadBuffer(buf, 3);
        EXPECT_EQ(std::string(buf, buf + 3), "abc");
        EXPECT_EQ(f.Size(), 3);
    }
}

TEST(Exceptions, MessagesReadAsTheClassLibrarys) {
    EXPECT_STREQ(EReadError().what(), "Stream read error");
    EXPECT_STREQ(EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(EAssertionFailed("Catalog", 12).what(), "Assertion failure (Catalog, line 12)");
}
