#include "engine/GlimraPng.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kInvalid[] = "Invalid PNG Image";
const char kUnsupported[] = "Unsupported PNG Image";
const char kZlibError[] = "Zlib Error";
const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

bool IsType(const uint8_t* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Undoes one row's filter: `out` gets the row of `in` (the data bytes after
// the filter byte) against `prev`, the previous unfiltered row (zeros above
// the first). Sums wrap within a byte.
template <int Bpp>
void Unfilter(uint8_t type, const uint8_t* in, const uint8_t* prev, uint8_t* out, size_t n) {
    const size_t lead = std::min<size_t>(Bpp, n);
    switch (type) {
        case 1:  // Sub
            std::memcpy(out, in, lead);
            for (size_t i = Bpp; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - Bpp]);
            break;
        case 2:  // Up
            for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
            break;
        case 3:  // Average, the sum taken in int so it cannot overflow
            for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(in[i] + (prev[i] >> 1));
            for (size_t i = Bpp; i < n; ++i)
                out[i] = static_cast<uint8_t>(in[i] + ((out[i - Bpp] + prev[i]) >> 1));
            break;
        case 4:  // Paeth; ties go to left, then above
            for (size_t i = 0; i < lead; ++i) out[i] = static_cast<uint8_t>(in[i] + prev[i]);
            for (size_t i = Bpp; i < n; ++i) {
                int a = out[i - Bpp];
                int b = prev[i];
                int c = prev[i - Bpp];
                int pa = std::abs(b - c);          // |p - a| with p = a + b - c
                int pb = std::abs(a - c);          // |p - b|
                int pc = std::abs(a + b - 2 * c);  // |p - c|
                int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                out[i] = static_cast<uint8_t>(in[i] + pred);
            }
            break;
        default:  // None, and unknown types: the bytes as they are
            std::memcpy(out, in, n);
            break;
    }
}

class TPngReader {
  public:
    TPngReader(TBitmap& bitmap, TStream& stream) : FBitmap(bitmap), FStream(stream) {
        if (inflateInit(&FZip) != Z_OK) throw Exception(kZlibError);
    }
    ~TPngReader() { inflateEnd(&FZip); }
    TPngReader(const TPngReader&) = delete;
    TPngReader& operator=(const TPngReader&) = delete;

    void Run();

  private:
    void ReadChunkHeader();
    // A length beyond the bytes left is a cut file, refused before anything
    // is allocated or skipped for it (the checks of a chunk's own length
    // come first).
    void CheckDataThere();
    void SkipData();
    void ReadHeader();
    void ReadPalette();
    void ReadImageData();
    void TakeImageData();
    void FeedHeld();
    void FinishRows();
    void SkipCrc() {
        uint8_t crc[4];
        FStream.ReadBuffer(crc, 4);
    }

    TBitmap& FBitmap;
    TStream& FStream;
    z_stream FZip{};

    uint32_t FLength = 0;
    uint8_t FType[4] = {};

    bool FHaveHeader = false;
    int FPixelBytes = 1;   // bytes a pixel
    size_t FRowBytes = 0;  // data bytes of a row, without the filter byte
    int64_t FNextRow = 0;  // first row not yet decoded
    std::vector<uint8_t> FInput;
    uInt FHeld = 0;             // bytes at the end of FInput not yet given to zlib
    std::vector<uint8_t> FRaw;  // inflated rows, filter byte first
    size_t FRawRows = 0;        // whole rows FRaw holds
    size_t FFilled = 0;         // bytes of FRaw inflated so far
    std::vector<uint8_t> FPrevious;
    std::vector<uint8_t> FCurrent;
};

void TPngReader::ReadChunkHeader() {
    uint8_t h[8];
    FStream.ReadBuffer(h, 8);
    FLength = Be32(h);
    std::memcpy(FType, h + 4, 4);
}

void TPngReader::CheckDataThere() {
    if (int64_t{FLength} > FStream.Remaining()) throw EReadError();
}

void TPngReader::SkipData() {
    CheckDataThere();
    FStream.Seek(FLength, TSeekOrigin::soCurrent);
}

void TPngReader::Run() {
    uint8_t sig[8];
    FStream.ReadBuffer(sig, 8);
    if (std::memcmp(sig, kSignature, 8) != 0) throw EInvalidGraphic(kInvalid);
    for (;;) {
        ReadChunkHeader();
        if (IsType(FType, "IHDR")) {
            ReadHeader();
        } else if (IsType(FType, "PLTE")) {
            ReadPalette();
        } else if (IsType(FType, "IDAT")) {
            ReadImageData();
        } else if (IsType(FType, "IEND")) {
            if (FLength != 0) throw EInvalidGraphic(kInvalid);
            SkipCrc();
            return;
        } else {
            SkipData();
        }
        SkipCrc();
    }
}

void TPngReader::ReadHeader() {
    // A second header would change the size under rows already decoded.
    if (FHaveHeader || FLength > 13) throw EInvalidGraphic(kInvalid);
    uint8_t h[13] = {};  // a short header reads its missing fields as 0
    FStream.ReadBuffer(h, FLength);
    const uint32_t width = Be32(h);
    const uint32_t height = Be32(h + 4);
    const uint8_t depth = h[8];
    const uint8_t colorType = h[9];
    const uint8_t interlace = h[12];
    if (depth != 8 || (colorType != 2 && colorType != 3)) throw EInvalidGraphic(kUnsupported);
    if (interlace != 0) throw EInvalidGraphic(kUnsupported);
    FPixelBytes = colorType == 2 ? 3 : 1;
    if (width > uint32_t{kMaxImageSide} || height > uint32_t{kMaxImageSide} ||
        int64_t{width} * height * FPixelBytes > kMaxImageBytes)
        throw EInvalidGraphic(kUnsupported);

    FHaveHeader = true;
    FBitmap.BitsPerPixel = FPixelBytes * 8;
    FBitmap.Width = static_cast<int32_t>(width);
    FBitmap.Height = static_cast<int32_t>(height);
    if (FPixelBytes == 1) FBitmap.PaletteCount = 256;
    FRowBytes = size_t{width} * FPixelBytes;
    FBitmap.Pixels.assign(FRowBytes * height, 0);
    FPrevious.assign(FRowBytes, 0);
    FCurrent.assign(FRowBytes, 0);
    // Inflate a few rows at a time (zlib is quicker with room to write),
    // never fewer than one.
    const size_t rowSize = FRowBytes + 1;
    FRawRows = std::max<size_t>(1, std::min<size_t>(height, 65536 / rowSize));
    FRaw.assign(FRawRows * rowSize, 0);
}

void TPngReader::ReadPalette() {
    if (FLength > 768) throw EInvalidGraphic(kInvalid);
    uint8_t table[768] = {};
    FStream.ReadBuffer(table, FLength);
    for (int i = 0; i < 256; ++i)
        FBitmap.Palette[i] = {table[3 * i], table[3 * i + 1], table[3 * i + 2], 0};
    FBitmap.PaletteCount = 256;
}

// The chunk's data becomes the inflater's input, all but its last byte:
// while that byte is held back, the inflater cannot use the chunk up, so a
// call may run across many rows without passing a row start at which the
// reading would have to stop.
void TPngReader::TakeImageData() {
    CheckDataThere();
    FInput.resize(FLength);
    FStream.ReadBuffer(FInput.data(), FLength);
    FHeld = FLength > 0 ? 1 : 0;
    FZip.next_in = FInput.data();
    FZip.avail_in = FLength - FHeld;
}

void TPngReader::FeedHeld() {
    FZip.avail_in += FHeld;
    FHeld = 0;
}

// Unfilters every whole row in FRaw into the bitmap and moves a partial
// row's bytes to the front.
void TPngReader::FinishRows() {
    const size_t rowSize = FRowBytes + 1;
    const size_t whole = FFilled / rowSize;
    for (size_t j = 0; j < whole; ++j) {
        const uint8_t* in = FRaw.data() + j * rowSize;
        uint8_t* dst = FBitmap.ScanLine(static_cast<int32_t>(FNextRow));
        if (FRowBytes == 0) {
            // a zero-wide image: rows of a filter byte only
        } else if (FPixelBytes == 1) {
            // An 8-bit row is its own unfiltered form: the row above is the
            // previous one in the bitmap.
            const uint8_t* above = FNextRow > 0 ? dst - FRowBytes : FPrevious.data();
            Unfilter<1>(in[0], in + 1, above, dst, FRowBytes);
        } else {
            Unfilter<3>(in[0], in + 1, FPrevious.data(), FCurrent.data(), FRowBytes);
            for (size_t i = 0; i < FRowBytes; i += 3) {
                dst[i] = FCurrent[i + 2];
                dst[i + 1] = FCurrent[i + 1];
                dst[i + 2] = FCurrent[i];
            }
            FPrevious.swap(FCurrent);
        }
        ++FNextRow;
    }
    const size_t rest = FFilled - whole * rowSize;
    if (whole > 0 && rest > 0) std::memmove(FRaw.data(), FRaw.data() + whole * rowSize, rest);
    FFilled = rest;
}

// Inflates the chunk's data into rows, row by row as far as what may follow
// a chunk goes: at every row start the reading stops, until the next IDAT
// chunk wherever that comes, when the chunk's data is used up; once a row
// is begun, it needs the very next chunks to be IDAT until it is full.
// Inflation results are not looked at: a stream that stops giving bytes
// (damaged, or ended early) asks for the next chunk as well, so the file
// runs out or a non-IDAT chunk refuses it.
void TPngReader::ReadImageData() {
    if (!FHaveHeader) throw EInvalidGraphic(kInvalid);
    if (FNextRow >= FBitmap.Height) {  // every row is there: later data is not inflated
        SkipData();
        return;
    }
    TakeImageData();
    if (FLength == 0) return;
    const size_t rowSize = FRowBytes + 1;
    bool begun = true;  // the row at the output position is begun
    for (;;) {
        if (FZip.avail_in == 0 && FHeld > 0) FeedHeld();
        if (!begun) {
            // A row start reached by finishing a row. With the last byte
            // still held back the chunk cannot be used up; otherwise the
            // inflater first takes what it would take on filling the row
            // (it reads on until it needs room to write), then the rest
            // decides.
            if (FHeld == 0) {
                FZip.next_out = FRaw.data();
                FZip.avail_out = 0;
                inflate(&FZip, Z_NO_FLUSH);
                if (FZip.avail_in == 0) return;
            }
            begun = true;
        }
        // Many rows a call while a byte is held back, one row a call after.
        const size_t rowsLeft = static_cast<size_t>(FBitmap.Height - FNextRow);
        const size_t rows = FHeld > 0 ? std::min(FRawRows, rowsLeft) : 1;
        const size_t room = rows * rowSize - FFilled;
        FZip.next_out = FRaw.data() + FFilled;
        FZip.avail_out = static_cast<uInt>(room);
        inflate(&FZip, Z_NO_FLUSH);
        const size_t produced = room - FZip.avail_out;
        FFilled += produced;
        FinishRows();
        if (FNextRow >= FBitmap.Height) return;
        if (produced > 0 && FFilled == 0) begun = false;
        if (FZip.avail_out == 0 || (FZip.avail_in == 0 && FHeld > 0)) continue;
        // The begun row is not full and the chunk gives no more: the data
        // left (only after damage or the stream's end) is dropped and the
        // row goes on in the next chunk, which must be IDAT.
        SkipCrc();
        ReadChunkHeader();
        if (!IsType(FType, "IDAT")) throw EInvalidGraphic(kInvalid);
        TakeImageData();
        begun = true;
    }
}

void PutBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(x >> shift));
}

void WriteChunk(TStream& s, const char* type, const uint8_t* data, size_t n) {
    std::vector<uint8_t> head;
    PutBe32(head, static_cast<uint32_t>(n));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (n > 0) crc = crc32(crc, data, static_cast<uInt>(n));
    s.WriteBuffer(head.data(), static_cast<int64_t>(head.size()));
    if (n > 0) s.WriteBuffer(data, static_cast<int64_t>(n));
    std::vector<uint8_t> tail;
    PutBe32(tail, static_cast<uint32_t>(crc));
    s.WriteBuffer(tail.data(), 4);
}

}  // namespace

void ReadPng(TBitmap& bitmap, TStream& stream) {
    bitmap.Clear();
    TPngReader reader(bitmap, stream);
    reader.Run();
}

void LoadPngFile(TBitmap& bitmap, const AnsiString& fileName) {
    TFileStream f(fileName, TFileMode::fmOpenRead);
    ReadPng(bitmap, f);
}

void WritePng(const TBitmap& bm, TStream& s) {
    if (bm.BitsPerPixel != 8 && bm.BitsPerPixel != 24)
        throw EInvalidGraphic("Invalid pixel format");
    const bool indexed = bm.BitsPerPixel == 8;
    s.WriteBuffer(kSignature, 8);

    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, static_cast<uint32_t>(bm.Width));
    PutBe32(ihdr, static_cast<uint32_t>(bm.Height));
    ihdr.push_back(8);
    ihdr.push_back(indexed ? 3 : 2);
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    WriteChunk(s, "IHDR", ihdr.data(), ihdr.size());
    if (indexed) {
        uint8_t plte[768];
        for (int i = 0; i < 256; ++i) {
            plte[3 * i] = bm.Palette[i].Red;
            plte[3 * i + 1] = bm.Palette[i].Green;
            plte[3 * i + 2] = bm.Palette[i].Blue;
        }
        WriteChunk(s, "PLTE", plte, sizeof plte);
    }

    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw Exception(kZlibError);
    struct TEnd {
        z_stream* Stream;
        ~TEnd() { deflateEnd(Stream); }
    } end{&z};
    std::vector<uint8_t> out(65536);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const size_t rowBytes = static_cast<size_t>(bm.RowBytes());
    std::vector<uint8_t> row(rowBytes + 1);
    auto pump = [&](int flush) {
        for (;;) {
            int ret = deflate(&z, flush);
            if (ret < 0 && ret != Z_BUF_ERROR) throw Exception(kZlibError);
            if (z.avail_out == 0) {
                WriteChunk(s, "IDAT", out.data(), out.size());
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                continue;
            }
            if (flush == Z_FINISH ? ret == Z_STREAM_END : z.avail_in == 0) return;
        }
    };
    for (int32_t r = 0; r < bm.Height; ++r) {
        const uint8_t* src = bm.ScanLine(r);
        row[0] = 0;
        if (rowBytes == 0) {
            // a zero-wide image: its rows are a filter byte alone
        } else if (indexed) {
            std::memcpy(row.data() + 1, src, rowBytes);
        } else {
            for (size_t i = 0; i < rowBytes; i += 3) {
                row[1 + i] = src[i + 2];
                row[2 + i] = src[i + 1];
                row[3 + i] = src[i];
            }
        }
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        pump(Z_NO_FLUSH);
    }
    pump(Z_FINISH);
    const size_t rest = out.size() - z.avail_out;
    if (rest > 0) WriteChunk(s, "IDAT", out.data(), rest);
    WriteChunk(s, "IEND", nullptr, 0);
}
