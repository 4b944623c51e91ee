// Movie files from outside: opening and decoding them, with pictures scaled
// and sound converted, stays inside what was decoded and ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzTemp.h"
#include "platform/MovieFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Made on the first input only; later inputs overwrite the same file, and the folder is
    // removed at exit.
    static const std::string path = [] {
        return (std::filesystem::path(MakeFuzzFolder("tessark-fuzz-movie")) / "movie").string();
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, so it must come before Open reads the file by its path.
    std::fclose(f);

    TMovieFile movie;
    if (movie.Open(path) != TMovieFailure::None) return 0;
    // The input's length picks the width: 7 bytes ask for 64 by 48, 8 bytes for 0 by 48.
    movie.SetPictureSize(size % 2 ? 64 : 0, 48);
    TMovieFailure failure;
    // The cap bounds the work on a long movie that has not reached End after 300 units.
    for (int i = 0; i < 300; ++i) {
        TMovieUnit u = movie.Next(failure);
        if (u.Kind == TMovieUnit::TKind::End) break;
        if (u.Kind == TMovieUnit::TKind::Picture &&
            u.Pixels.size() != size_t(u.Width) * size_t(u.Height))
            std::abort();
        if (u.Kind == TMovieUnit::TKind::Sound && u.Samples.size() % 2 != 0) std::abort();
    }
    return 0;
}
