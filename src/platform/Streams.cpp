/*
 * Puts the exact-count helpers of the base stream on top of the virtual Read, Write, Seek and
 * Size, then supplies three backings: a growable buffer the stream owns, a borrowed range of
 * bytes, and a POSIX file descriptor. Read and Write report a short count as a plain number;
 * ReadBuffer and WriteBuffer turn it into an exception, and the byte and copy helpers go through
 * those two. The memory-backed streams keep their own position, while the file stream leaves it to
 * the kernel.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

int64_t TStream::Remaining() {
    int64_t r = Size() - Position();
    return r > 0 ? r : 0;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    // A count of 0 succeeds without calling Read, so the buffer may then be null. After a short
    // read the position has already moved past the bytes that were there.
    if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError();
}

uint8_t TStream::ReadByte() {
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

void TStream::WriteByte(uint8_t b) {
    WriteBuffer(&b, 1);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // Here 0 means the whole source, so a caller whose computed length can be 0 must test for it
    // first.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    uint8_t buf[65536];
    int64_t left = count;
    while (left > 0) {
        // 150000 bytes go as 65536, 65536 and 18928. A failure part-way leaves the earlier chunks
        // written.
        int64_t n = std::min<int64_t>(left, sizeof buf);
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        left -= n;
    }
    return count;
}

// ---- TMemoryStream

TMemoryStream::TMemoryStream(const void* bytes, size_t size)
    : FData(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPosition >= Size()) return 0;
    int64_t n = std::min(count, Size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Growing fills a gap with zeros: with 4 bytes held and the position at 10, writing 2 gives 12
    // bytes, of which 4 to 9 are zero. Growth may move the storage, so pointers got from Memory or
    // DirectBytes do not outlive it.
    if (FPosition + count > Size()) FData.resize(static_cast<size_t>(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? FPosition
                                                      : Size();
    int64_t p = base + offset;
    if (p < 0) p = 0;
    FPosition = p;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) newSize = 0;
    FData.resize(static_cast<size_t>(newSize));
    // Shrinking pulls the position back to the new end, whereas Seek may leave it beyond.
    if (FPosition > newSize) FPosition = newSize;
}

const uint8_t* TMemoryStream::DirectBytes(int64_t count) {
    // Comparing with the bytes left, rather than adding count to the position, cannot overflow for
    // a huge count.
    if (count < 0 || FPosition > Size() || count > Size() - FPosition) return nullptr;
    return FData.data() + FPosition;
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    // Opened before the buffer is touched, so a failed open leaves the old contents in place.
    TFileStream f(path, TFileMode::fmOpenRead);
    int64_t n = f.Size();
    FData.resize(static_cast<size_t>(n));
    f.ReadBuffer(FData.data(), n);
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer(FData.data(), Size());
}

// ---- TBytesStream

int64_t TBytesStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || FPosition >= FSize) return 0;
    int64_t n = std::min(count, FSize - FPosition);
    std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? FPosition
                                                      : FSize;
    int64_t p = base + offset;
    FPosition = p < 0 ? 0 : p;
    return FPosition;
}

const uint8_t* TBytesStream::DirectBytes(int64_t count) {
    // The pointer leads into the owner's bytes and lasts only as long as they do.
    if (count < 0 || FPosition > FSize || count > FSize - FPosition) return nullptr;
    return FData + FPosition;
}

// ---- TFileStream

TFileStream::TFileStream(const std::string& path, TFileMode mode) {
    switch (mode) {
        // Non-blocking only for the open itself: a FIFO named by a game file
        // would otherwise wait forever for a writer. Only regular files are
        // kept, so reads afterwards never see a pipe or a device.
        case TFileMode::fmOpenRead:
            FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            break;
        case TFileMode::fmOpenReadWrite:
            FHandle = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
            break;
        case TFileMode::fmCreate:
            FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (FHandle < 0) throw EFCreateError(path);
            return;
    }
    if (FHandle < 0) throw EFOpenError(path);
    struct stat st;
    // Stays -1 when fstat fails or the file is not a regular one, so these cases share the cleanup
    // of a failed fcntl.
    int flags = -1;
    if (::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode)) flags = ::fcntl(FHandle, F_GETFL);
    if (flags < 0 || ::fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(FHandle);
        // The destructor does not run when a constructor throws, hence the close by hand here.
        FHandle = -1;
        throw EFOpenError(path);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        // The system may deliver less than asked, so the loop goes on until the count is met; end
        // of file (0) and an error (-1) both end it with a short count.
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    int64_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                 : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                    : SEEK_END;
    off_t r = ::lseek(FHandle, offset, whence);
    // A refused seek, such as one to before the start, lands at 0, like the clamp in the memory
    // streams.
    if (r < 0) r = ::lseek(FHandle, 0, SEEK_SET);
    return r;
}

int64_t TFileStream::Size() {
    struct stat st;
    if (::fstat(FHandle, &st) != 0) return 0;
    return st.st_size;
}

void TFileStream::SetSize(int64_t newSize) {
    // ftruncate leaves the file offset alone, so after shrinking the position can lie past the
    // end, unlike in TMemoryStream.
    if (::ftruncate(FHandle, newSize < 0 ? 0 : newSize) != 0) throw EWriteError();
}
