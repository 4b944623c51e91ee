#include "engine/GlimraMovie.h"

#include <algorithm>
#include <vector>

#include "engine/Cantiva.h"

namespace {

// Sound is handed to the device this far ahead of its time.
constexpr int64_t kSoundLeadMs = 200;
// Events are looked at at least this often while the movie waits.
constexpr int32_t kEventPollMs = 100;
// A damaged time stamp that leaps further ahead than this is taken as a
// leap of this much: the movie never stands still for longer.
constexpr int64_t kMaxLeapMs = 5000;

// Everything the movie changes outside itself, put back on every way out.
class TMoviePlayback {
  public:
    TMoviePlayback(TGlimraDraw& draw, const TRect& rect) : FDraw(draw) {
        TPlatform& p = Platform();
        FScreenSaver = p.ScreenSaverEnabled();
        p.SetScreenSaverEnabled(false);
        CantivaTermWave();
        FDraw.MovieRect = rect;
        FDraw.MoviePlaying = true;
    }
    ~TMoviePlayback() {
        FDraw.MoviePlaying = false;
        FDraw.MovieFrame = TPixelView{};
        FDraw.MovieRect = TRect{};
        Audio.Close();
        FDraw.ResetTiming();
        Platform().SetScreenSaverEnabled(FScreenSaver);
        CantivaInitWave();
    }
    TMoviePlayback(const TMoviePlayback&) = delete;
    TMoviePlayback& operator=(const TMoviePlayback&) = delete;

    TMovieAudioOut Audio;

  private:
    TGlimraDraw& FDraw;
    bool FScreenSaver = false;
};

// The movie's clock: milliseconds since its start on the platform clock
// (the virtual clock without a machine), less the time spent paused.
class TMovieClock {
  public:
    TMovieClock(TGlimraDraw& draw, TMovieAudioOut& audio)
        : FDraw(draw), FAudio(audio), FStart(Platform().Milliseconds()) {}

    int64_t Now() const { return Platform().Milliseconds() - FStart; }
    void Skip(int64_t ms) { FStart -= ms; }

    // Waits, handling events, until the clock reaches `due`.
    void WaitUntil(int64_t due) {
        TPlatform& p = Platform();
        for (;;) {
            FDraw.ProcessMessages();
            if (!p.Active()) Pause();
            const int64_t now = Now();
            if (now >= due) return;
            p.WaitEvent(static_cast<int32_t>(std::min<int64_t>(due - now, kEventPollMs)));
        }
    }

  private:
    // While another program is active the movie stands still, without
    // spinning: every wait is for the next event.
    void Pause() {
        TPlatform& p = Platform();
        FAudio.Pause(true);
        const int64_t pausedAt = p.Milliseconds();
        while (!p.Active()) {
            p.WaitEvent(-1);
            FDraw.ProcessMessages();
        }
        FStart += p.Milliseconds() - pausedAt;
        FAudio.Pause(false);
    }

    TGlimraDraw& FDraw;
    TMovieAudioOut& FAudio;
    int64_t FStart;
};

}  // namespace

int32_t MovieFailureResult(TMovieFailure failure) {
    switch (failure) {
        case TMovieFailure::None:
            return 0;
        case TMovieFailure::NotFound:
            return VFW_E_NOT_FOUND;
        case TMovieFailure::UnknownFormat:
            return VFW_E_UNKNOWN_FILE_TYPE;
        case TMovieFailure::InvalidFormat:
            return VFW_E_INVALID_FILE_FORMAT;
        case TMovieFailure::NoDecoder:
            return VFW_E_NO_DECOMPRESSOR;
        case TMovieFailure::CannotRender:
            return VFW_E_CANNOT_RENDER;
        case TMovieFailure::OutOfMemory:
            return E_OUTOFMEMORY_RESULT;
    }
    return VFW_E_CANNOT_RENDER;
}

void PlayMovie(TGlimraDraw& draw, const AnsiString& FileName, int32_t X, int32_t Y, int32_t Width,
               int32_t Height) {
    if (!draw.UseMovie()) return;
    TMovieFile movie;
    // A file that cannot be played raises before anything has changed.
    CheckDS(MovieFailureResult(movie.Open(FileName)));

    std::vector<uint32_t> shown;  // the picture on screen; outlives the playback
    // The corners in 32-bit wrap-around, as the script's numbers add up.
    auto add = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    TMoviePlayback playback(draw, Rect(X, Y, add(X, Width), add(Y, Height)));
    // The platform's audio output plays the sound (without a machine, its
    // sink pulls it as the virtual clock moves).
    if (movie.HasSound()) playback.Audio.Open();
    TMovieClock clock(draw, playback.Audio);

    auto fitPicture = [&] {
        const TRect r = draw.MovieDisplayRect();
        movie.SetPictureSize(r.Width(), r.Height());
    };
    fitPicture();
    int64_t last = 0;  // the latest time seen
    int64_t end = 0;   // when everything read has been played
    for (;;) {
        TMovieFailure failure;
        TMovieUnit unit = movie.Next(failure);
        CheckDS(MovieFailureResult(failure));
        if (unit.Kind == TMovieUnit::TKind::End) break;
        if (unit.TimeMs > last + kMaxLeapMs) clock.Skip(unit.TimeMs - last - kMaxLeapMs);
        last = std::max(last, unit.TimeMs);
        end = std::max(end, unit.TimeMs + unit.DurationMs);
        if (unit.Kind == TMovieUnit::TKind::Sound) {
            clock.WaitUntil(unit.TimeMs - kSoundLeadMs);
            playback.Audio.Queue(unit.Samples);
            continue;
        }
        clock.WaitUntil(unit.TimeMs);
        // A rectangle of no size shows no picture; the movie still runs.
        if (Width <= 0 || Height <= 0) continue;
        shown.swap(unit.Pixels);
        draw.MovieFrame = TPixelView{shown.data(), unit.Width, unit.Height, unit.Width * 4,
                                     TPixelFormat::Xrgb8888};
        draw.Present();
        fitPicture();  // the display may have changed its size meanwhile
    }
    clock.WaitUntil(end);
}
