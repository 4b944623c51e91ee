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

class TLibPng {
  public:
    static const TLibPng* Get() {
        static TLibPng lib;
        return lib.ok_ ? &lib : nullptr;
    }

    // Writes an 8-bit bitmap as a palette image of `colors` entries or a
    // 24-bit one as RGB, every row filtered as `filters` (PNG_FILTER_* bits)
    // allows, at zlib `level`.
    bool Write(const TBitmap& bm, int filters, int level, int colors,
               std::vector<uint8_t>& out) const {
        out.clear();
        png_structp png = create_write_struct_(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) return false;
        png_infop info = create_info_struct_(png);
        std::vector<uint8_t> row(static_cast<size_t>(bm.RowBytes()));
        png_color palette[256];
        if (setjmp(*set_longjmp_fn_(png, longjmp, sizeof(jmp_buf)))) {
            destroy_write_struct_(&png, &info);
            return false;
        }
        set_write_fn_(png, &out, &TLibPng::WriteData, &TLibPng::Flush);
        const bool indexed = bm.BitsPerPixel == 8;
        set_IHDR_(png, info, static_cast<png_uint_32>(bm.Width),
                  static_cast<png_uint_32>(bm.Height), 8,
                  indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (indexed) {
            for (int i = 0; i < colors; ++i)
                palette[i] = {bm.Palette[i].Red, bm.Palette[i].Green, bm.Palette[i].Blue};
            set_PLTE_(png, info, palette, colors);
        }
        set_filter_(png, PNG_FILTER_TYPE_BASE, filters);
        set_compression_level_(png, level);
        write_info_(png, info);
        for (int32_t r = 0; r < bm.Height; ++r) {
            std::memcpy(row.data(), bm.ScanLine(r), row.size());
            if (!indexed)
                for (size_t i = 0; i < row.size(); i += 3) std::swap(row[i], row[i + 2]);
            write_row_(png, row.data());
        }
        write_end_(png, nullptr);
        destroy_write_struct_(&png, &info);
        return true;
    }

    // Reads an 8-bit palette image: index rows into `pixels`, which must hold
    // width * height bytes, and the palette.
    bool ReadIndexed(const uint8_t* data, size_t size, uint8_t* pixels, png_color* palette) const {
        TInput in{data, size, 0};
        png_structp png = create_read_struct_(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (!png) return false;
        png_infop info = create_info_struct_(png);
        if (setjmp(*set_longjmp_fn_(png, longjmp, sizeof(jmp_buf)))) {
            destroy_read_struct_(&png, &info, nullptr);
            return false;
        }
        set_read_fn_(png, &in, &TLibPng::ReadData);
        read_info_(png, info);
        png_uint_32 w, h;
        int depth, colorType;
        get_IHDR_(png, info, &w, &h, &depth, &colorType, nullptr, nullptr, nullptr);
        png_colorp pal = nullptr;
        int count = 0;
        get_PLTE_(png, info, &pal, &count);
        std::memcpy(palette, pal, sizeof(png_color) * static_cast<size_t>(count));
        for (png_uint_32 r = 0; r < h; ++r) read_row_(png, pixels + size_t{r} * w, nullptr);
        read_end_(png, nullptr);
        destroy_read_struct_(&png, &info, nullptr);
        return true;
    }

  private:
    struct TInput {
        const uint8_t* data;
        size_t size;
        size_t pos;
    };

    TLibPng() {
        handle_ = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!handle_) return;
        ok_ = Bind(create_write_struct_, "png_create_write_struct") &&
              Bind(create_read_struct_, "png_create_read_struct") &&
              Bind(create_info_struct_, "png_create_info_struct") &&
              Bind(destroy_write_struct_, "png_destroy_write_struct") &&
              Bind(destroy_read_struct_, "png_destroy_read_struct") &&
              Bind(set_longjmp_fn_, "png_set_longjmp_fn") &&
              Bind(set_write_fn_, "png_set_write_fn") && Bind(set_read_fn_, "png_set_read_fn") &&
              Bind(get_io_ptr_, "png_get_io_ptr") && Bind(set_IHDR_, "png_set_IHDR") &&
              Bind(set_PLTE_, "png_set_PLTE") && Bind(set_filter_, "png_set_filter") &&
              Bind(set_compression_level_, "png_set_compression_level") &&
              Bind(write_info_, "png_write_info") && Bind(write_row_, "png_write_row") &&
              Bind(write_end_, "png_write_end") && Bind(read_info_, "png_read_info") &&
              Bind(get_IHDR_, "png_get_IHDR") && Bind(get_PLTE_, "png_get_PLTE") &&
              Bind(read_row_, "png_read_row") && Bind(read_end_, "png_read_end");
        self_ = this;
    }

    template <class F>
    bool Bind(F& fn, const char* name) {
        fn = reinterpret_cast<F>(dlsym(handle_, name));
        return fn != nullptr;
    }

    static void WriteData(png_structp png, png_bytep data, size_t n) {
        auto* out = static_cast<std::vector<uint8_t>*>(self_->get_io_ptr_(png));
        out->insert(out->end(), data, data + n);
    }
    static void Flush(png_structp) {}
    static void ReadData(png_structp png, png_bytep data, size_t n) {
        auto* in = static_cast<TInput*>(self_->get_io_ptr_(png));
        const size_t take = std::min(n, in->size - in->pos);
        std::memcpy(data, in->data + in->pos, take);
        if (take < n) std::memset(data + take, 0, n - take);
        in->pos += take;
    }

    static inline TLibPng* self_ = nullptr;
    void* handle_ = nullptr;
    bool ok_ = false;
    decltype(&png_create_write_struct) create_write_struct_ = nullptr;
    decltype(&png_create_read_struct) create_read_struct_ = nullptr;
    decltype(&png_create_info_struct) create_info_struct_ = nullptr;
    decltype(&png_destroy_write_struct) destroy_write_struct_ = nullptr;
    decltype(&png_destroy_read_struct) destroy_read_struct_ = nullptr;
    decltype(&png_set_longjmp_fn) set_longjmp_fn_ = nullptr;
    decltype(&png_set_write_fn) set_write_fn_ = nullptr;
    decltype(&png_set_read_fn) set_read_fn_ = nullptr;
    decltype(&png_get_io_ptr) get_io_ptr_ = nullptr;
    decltype(&png_set_IHDR) set_IHDR_ = nullptr;
    decltype(&png_set_PLTE) set_PLTE_ = nullptr;
    decltype(&png_set_filter) set_filter_ = nullptr;
    decltype(&png_set_compression_level) set_compression_level_ = nullptr;
    decltype(&png_write_info) write_info_ = nullptr;
    decltype(&png_write_row) write_row_ = nullptr;
    decltype(&png_write_end) write_end_ = nullptr;
    decltype(&png_read_info) read_info_ = nullptr;
    decltype(&png_get_IHDR) get_IHDR_ = nullptr;
    decltype(&png_get_PLTE) get_PLTE_ = nullptr;
    decltype(&png_read_row) read_row_ = nullptr;
    decltype(&png_read_end) read_end_ = nullptr;
};
