#include "engine/GlimraMovie.h"

#include <algorithm>
#include <vector>

#include "engine/Cantiva.h"
#include "platform/HeadlessBackend.h"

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
    TMoviePlayback(TGlimraDraw& draw, const TRect& rect) : draw_(draw) {
        TPlatform& p = Platform();
        screenSaver_ = p.ScreenSaverEnabled();
        p.SetScreenSaverEnabled(false);
        CantivaTermWave();
        draw_.MovieRect = rect;
        draw_.MoviePlaying = true;
    }
    ~TMoviePlayback() {
        draw_.MoviePlaying = false;
        draw_.MovieFrame = TPixelView{};
        draw_.MovieRect = TRect{};
        Audio.Close();
        draw_.ResetTiming();
        Platform().SetScreenSaverEnabled(screenSaver_);
        CantivaInitWave();
    }
    TMoviePlayback(const TMoviePlayback&) = delete;
    TMoviePlayback& operator=(const TMoviePlayback&) = delete;

    MovieAudioOut Audio;

  private:
    TGlimraDraw& draw_;
    bool screenSaver_ = false;
};

// The movie's clock: milliseconds since its start on the platform clock
// (the virtual clock without a machine), less the time spent paused.
class TMovieClock {
  public:
    TMovieClock(TGlimraDraw& draw, MovieAudioOut& audio)
        : draw_(draw), audio_(audio), start_(Platform().Milliseconds()) {}

    int64_t Now() const { return Platform().Milliseconds() - start_; }
    void Skip(int64_t ms) { start_ -= ms; }

    // Waits, handling events, until the clock reaches `due`.
    void WaitUntil(int64_t due) {
        TPlatform& p = Platform();
        for (;;) {
            draw_.ProcessMessages();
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
        audio_.Pause(true);
        const int64_t pausedAt = p.Milliseconds();
        while (!p.Active()) {
            p.WaitEvent(-1);
            draw_.ProcessMessages();
        }
        start_ += p.Milliseconds() - pausedAt;
        audio_.Pause(false);
    }

    TGlimraDraw& draw_;
    MovieAudioOut& audio_;
    int64_t start_;
};

}  // namespace

int32_t MovieFailureResult(MovieFailure failure) {
    switch (failure) {
        case MovieFailure::None:
            return 0;
        case MovieFailure::NotFound:
            return VFW_E_NOT_FOUND;
        case MovieFailure::UnknownFormat:
            return VFW_E_UNKNOWN_FILE_TYPE;
        case MovieFailure::InvalidFormat:
            return VFW_E_INVALID_FILE_FORMAT;
        case MovieFailure::NoDecoder:
            return VFW_E_NO_DECOMPRESSOR;
        case MovieFailure::CannotRender:
            return VFW_E_CANNOT_RENDER;
        case MovieFailure::OutOfMemory:
            return E_OUTOFMEMORY_RESULT;
    }
    return VFW_E_CANNOT_RENDER;
}

void PlayMovie(TGlimraDraw& draw, const AnsiString& FileName, int32_t X, int32_t Y, int32_t Width,
               int32_t Height) {
    if (!draw.UseMovie()) return;
    MovieFile movie;
    // A file that cannot be played raises before anything has changed.
    CheckDS(MovieFailureResult(movie.Open(FileName)));

    std::vector<uint32_t> shown;  // the picture on screen; outlives the playback
    // The corners in 32-bit wrap-around, as the script's numbers add up.
    auto add = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    };
    TMoviePlayback playback(draw, Rect(X, Y, add(X, Width), add(Y, Height)));
    // Without a machine the sound is dropped; the movie runs on the virtual clock.
    if (movie.HasSound() && dynamic_cast<THeadlessPlatform*>(&Platform()) == nullptr)
        playback.Audio.Open();
    TMovieClock clock(draw, playback.Audio);

    auto fitPicture = [&] {
        const TRect r = draw.MovieDisplayRect();
        movie.SetPictureSize(r.Width(), r.Height());
    };
    fitPicture();
    int64_t last = 0;  // the latest time seen
    int64_t end = 0;   // when everything read has been played
    for (;;) {
        MovieFailure failure;
        MovieUnit unit = movie.Next(failure);
        CheckDS(MovieFailureResult(failure));
        if (unit.kind == MovieUnit::End) break;
        if (unit.timeMs > last + kMaxLeapMs) clock.Skip(unit.timeMs - last - kMaxLeapMs);
        last = std::max(last, unit.timeMs);
        end = std::max(end, unit.timeMs + unit.durationMs);
        if (unit.kind == MovieUnit::Sound) {
            clock.WaitUntil(unit.timeMs - kSoundLeadMs);
            playback.Audio.Queue(unit.samples);
            continue;
        }
        clock.WaitUntil(unit.timeMs);
        // A rectangle of no size shows no picture; the movie still runs.
        if (Width <= 0 || Height <= 0) continue;
        shown.swap(unit.pixels);
        draw.MovieFrame = TPixelView{shown.data(), unit.width, unit.height, unit.width * 4,
                                     TPixelFormat::Xrgb8888};
        draw.Present();
        fitPicture();  // the display may have changed its size meanwhile
    }
    clock.WaitUntil(end);
}
