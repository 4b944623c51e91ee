// An independent PNG encoder and decoder for cross-checks and benchmarks:
// the system's libpng, opened at run time so that no target has to link
// it. Get() is null where the library is not installed.
#pragma once

#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"

// One shared instance holds the function pointers, which are bound once in the constructor and
// only read afterwards. Write and ReadIndexed each create and destroy their own libpng structures,
// so no image state outlives a call.
class TLibPng {
  public:
    static const TLibPng* Get() {
        // Constructed on the first call only, so a failed load is remembered and not tried again.
        static TLibPng lib;
        return lib.FOk ? &lib : nullptr;
    }

    // Writes an 8-bit bitmap as a palette image of `colors` entries or a
    // 24-bit one as RGB, every row filtered as `filters` (PNG_FILTER_* bits)
    // allows, at zlib `level`.
    bool Write(const TBitmap& bm, int filters, int level, int colors,
               std::vector<uint8_t>& out) const {
        // Emptied up front, but an error midway returns false with the bytes written so far still
        // in it.
        out.clear();
        // libpng compares this header version with that of the loaded library and returns null if
        // the two do not fit together.
        png_structp png = FCreateWriteStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) return false;
        png_infop info = FCreateInfoStruct(png);
        // Created before setjmp on purpose: a longjmp must not skip the destructor of an object
        // constructed after the jump point.
        std::vector<uint8_t> row(static_cast<size_t>(bm.RowBytes()));
        png_color palette[256];
        // libpng reports errors by jumping back here, where setjmp then returns non-zero and the
        // structures are released. The usual png_jmpbuf macro calls png_set_longjmp_fn by name and
        // would need linking, so the bound pointer is used in its place.
        if (setjmp(*FSetLongjmpFn(png, longjmp, sizeof(jmp_buf)))) {
            FDestroyWriteStruct(&png, &info);
            return false;
        }
        // The address of out becomes the io pointer, which WriteData fetches again for each block.
        FSetWriteFn(png, &out, &TLibPng::WriteData, &TLibPng::Flush);
        const bool indexed = bm.BitsPerPixel == 8;
        FSetIHDR(png, info, static_cast<png_uint_32>(bm.Width), static_cast<png_uint_32>(bm.Height),
                 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (indexed) {
            // colors may be at most 256, the size of the local palette.
            for (int i = 0; i < colors; ++i)
                palette[i] = {bm.Palette[i].Red, bm.Palette[i].Green, bm.Palette[i].Blue};
            FSetPLTE(png, info, palette, colors);
        }
        // Filters and level have to be set before the first row is compressed.
        FSetFilter(png, PNG_FILTER_TYPE_BASE, filters);
        FSetCompressionLevel(png, level);
        FWriteInfo(png, info);
        for (int32_t r = 0; r < bm.Height; ++r) {
            // Works on a copy because the bitmap is const and the swap below changes the row. The
            // bitmap keeps red and blue the other way round from PNG: a pixel stored as 10, 20, 30
            // is written as 30, 20, 10.
            std::memcpy(row.data(), bm.ScanLine(r), row.size());
            if (!indexed)
                for (size_t i = 0; i < row.size(); i += 3) std::swap(row[i], row[i + 2]);
            FWriteRow(png, row.data());
        }
        FWriteEnd(png, nullptr);
        FDestroyWriteStruct(&png, &info);
        return true;
    }

    // Reads an 8-bit palette image: index rows into `pixels`, which must hold
    // width * height bytes, and the palette.
    bool ReadIndexed(const uint8_t* data, size_t size, uint8_t* pixels, png_color* palette) const {
        // Lives on the stack for the whole call, because libpng keeps only a pointer to it and
        // ReadData advances its Pos.
        TInput in{data, size, 0};
        png_structp png = FCreateReadStruct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) return false;
        png_infop info = FCreateInfoStruct(png);
        // The same error path as in Write; on false, pixels and palette may already be partly
        // filled.
        if (setjmp(*FSetLongjmpFn(png, longjmp, sizeof(jmp_buf)))) {
            FDestroyReadStruct(&png, &info, nullptr);
            return false;
        }
        FSetReadFn(png, &in, &TLibPng::ReadData);
        FReadInfo(png, info);
        png_uint_32 w, h;
        int depth, colorType;
        FGetIHDR(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
        png_colorp pal = nullptr;
        int count = 0;
        FGetPLTE(png, info, &pal, &count);
        // pal points into memory owned by libpng, so the entries are copied out before the
        // structures are destroyed. The caller's array needs room for count entries, up to 256.
        std::memcpy(palette, pal, sizeof(png_color) * static_cast<size_t>(count));
        // Rows are packed w bytes apart, one byte per index: in an image 10 wide, row 2 starts at
        // byte 20. Widening r first keeps the product from wrapping at 32 bits.
        for (png_uint_32 r = 0; r < h; ++r) FReadRow(png, pixels + size_t{r} * w, nullptr);
        // Reads on through the closing chunks, so an error after the last row also makes the call
        // return false.
        FReadEnd(png, nullptr);
        FDestroyReadStruct(&png, &info, nullptr);
        return true;
    }

  private:
    // Pos never passes Size, which keeps the subtraction in ReadData from wrapping.
    struct TInput {
        const uint8_t* Data;
        size_t Size;
        size_t Pos;
    };

    TLibPng() {
        // RTLD_LOCAL keeps the library's symbols out of the global lookup, so they cannot stand in
        // for those of another libpng in the process.
        FHandle = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!FHandle) return;
        // The chain stops at the first missing symbol and leaves FOk false, so Get() never hands
        // out a partly bound object.
        FOk = Bind(FCreateWriteStruct, "png_create_write_struct") &&
              Bind(FCreateReadStruct, "png_create_read_struct") &&
              Bind(FCreateInfoStruct, "png_create_info_struct") &&
              Bind(FDestroyWriteStruct, "png_destroy_write_struct") &&
              Bind(FDestroyReadStruct, "png_destroy_read_struct") &&
              Bind(FSetLongjmpFn, "png_set_longjmp_fn") && Bind(FSetWriteFn, "png_set_write_fn") &&
              Bind(FSetReadFn, "png_set_read_fn") && Bind(FGetIoPtr, "png_get_io_ptr") &&
              Bind(FSetIHDR, "png_set_IHDR") && Bind(FSetPLTE, "png_set_PLTE") &&
              Bind(FSetFilter, "png_set_filter") &&
              Bind(FSetCompressionLevel, "png_set_compression_level") &&
              Bind(FWriteInfo, "png_write_info") && Bind(FWriteRow, "png_write_row") &&
              Bind(FWriteEnd, "png_write_end") && Bind(FReadInfo, "png_read_info") &&
              Bind(FGetIHDR, "png_get_IHDR") && Bind(FGetPLTE, "png_get_PLTE") &&
              Bind(FReadRow, "png_read_row") && Bind(FReadEnd, "png_read_end");
        // The callbacks are static and get no this, so they reach the bound png_get_io_ptr through
        // this pointer.
        FSelf = this;
    }

    // F is deduced from the member, so the cast follows libpng's own declaration. Nothing checks
    // that name belongs to that member; each pair must be kept matched by hand.
    template <class F>
    bool Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(FHandle, name));
        return fn != nullptr;
    }

    static void WriteData(png_structp png, png_bytep data, size_t n) {
        auto* out = static_cast<std::vector<uint8_t>*>(FSelf->FGetIoPtr(png));
        out->insert(out->end(), data, data + n);
    }
    // Memory needs no flushing, but the function must exist: given null, libpng would use its
    // default flush, which treats the io pointer as a FILE.
    static void Flush(png_structp) {}
    // The callback cannot report a short read, so the block is always filled: with 10 bytes left
    // and 16 asked for, 10 are copied and 6 are zero.
    static void ReadData(png_structp png, png_bytep data, size_t n) {
        auto* in = static_cast<TInput*>(FSelf->FGetIoPtr(png));
        const size_t take = std::min(n, in->Size - in->Pos);
        std::memcpy(data, in->Data + in->Pos, take);
        if (take < n) std::memset(data + take, 0, n - take);
        in->Pos += take;
    }

    static inline TLibPng* FSelf = nullptr;
    void* FHandle = nullptr;
    bool FOk = false;
    // decltype takes the type from the header without evaluating the expression, so no reference
    // to the function reaches the linker. The same holds for the members below.
    decltype(&png_create_write_struct) FCreateWriteStruct = nullptr;
    decltype(&png_create_read_struct) FCreateReadStruct = nullptr;
    decltype(&png_create_info_struct) FCreateInfoStruct = nullptr;
    decltype(&png_destroy_write_struct) FDestroyWriteStruct = nullptr;
    decltype(&png_destroy_read_struct) FDestroyReadStruct = nullptr;
    decltype(&png_set_longjmp_fn) FSetLongjmpFn = nullptr;
    decltype(&png_set_write_fn) FSetWriteFn = nullptr;
    decltype(&png_set_read_fn) FSetReadFn = nullptr;
    decltype(&png_get_io_ptr) FGetIoPtr = nullptr;
    decltype(&png_set_IHDR) FSetIHDR = nullptr;
    decltype(&png_set_PLTE) FSetPLTE = nullptr;
    decltype(&png_set_filter) FSetFilter = nullptr;
    decltype(&png_set_compression_level) FSetCompressionLevel = nullptr;
    decltype(&png_write_info) FWriteInfo = nullptr;
    decltype(&png_write_row) FWriteRow = nullptr;
    decltype(&png_write_end) FWriteEnd = nullptr;
    decltype(&png_read_info) FReadInfo = nullptr;
    decltype(&png_get_IHDR) FGetIHDR = nullptr;
    decltype(&png_get_PLTE) FGetPLTE = nullptr;
    decltype(&png_read_row) FReadRow = nullptr;
    decltype(&png_read_end) FReadEnd = nullptr;
};
