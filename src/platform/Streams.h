// Byte streams: the class library's stream classes, as far as the engine
// uses them. The position may be set past the end; reading there raises
// EReadError, writing there grows the stream.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
  public:
    virtual ~TStream() = default;
    // Reads up to `count` bytes, returns how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes `count` bytes, returns how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    virtual void SetSize(int64_t newSize) = 0;

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    // Bytes from the position to the end (0 when the position is past it).
    int64_t Remaining();

    // Exactly `count` bytes or EReadError / EWriteError.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    uint8_t ReadByte();
    void WriteByte(uint8_t b);
    // Copies `count` bytes from `source` (all of it from position 0 when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);
    // The next `count` bytes in place, without moving, when the stream holds
    // them in memory; nullptr otherwise (the caller then reads a copy).
    virtual const uint8_t* DirectBytes(int64_t count) {
        (void)count;
        return nullptr;
    }
};

class TMemoryStream : public TStream {
  public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}
    TMemoryStream(const void* bytes, size_t size);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t newSize) override;
    const uint8_t* DirectBytes(int64_t count) override;

    void Clear();
    const uint8_t* Memory() const { return FData.data(); }
    uint8_t* Memory() { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::string AsString() const { return std::string(FData.begin(), FData.end()); }
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path);

  private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A read-only view of bytes owned elsewhere; nothing is copied.
class TBytesStream : public TStream {
  public:
    TBytesStream(const void* bytes, size_t size)
        : FData(static_cast<const uint8_t*>(bytes)), FSize(static_cast<int64_t>(size)) {}
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { throw EWriteError(); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int64_t) override { throw EWriteError(); }
    const uint8_t* DirectBytes(int64_t count) override;

  private:
    const uint8_t* FData;
    int64_t FSize;
    int64_t FPosition = 0;
};

enum TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// `path` is a file-system path (UTF-8 or raw bytes, as Linux takes it). The
// name in the error messages is the same path.
class TFileStream : public TStream {
  public:
    TFileStream(const std::string& path, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    void SetSize(int64_t newSize) override;

  private:
    int FHandle = -1;
};
