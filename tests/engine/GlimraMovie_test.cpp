/*
 * Plays small encoded movies through PlayMovie on a headless display whose clock is virtual, so
 * durations can be checked in milliseconds without real waiting. The fixture's present hook turns
 * each displayed frame into a TShown record, and a recorder notes the calls made to the sound
 * library. After a play the tests compare both logs with the recipe the movie was made from, then
 * check that the drawing state, screen saver and sound were put back. Both logs grow from play to
 * play, so a test that plays several times must clear them in between.
 */
#include "engine/GlimraMovie.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/HeadlessBackend.h"
#include "support/CantivaRecorder.h"
#include "support/MovieFixtures.h"
#include "support/ScopedEngine.h"
#include "support/SoundFixtures.h"

using moviefixtures::TMovieRecipe;
using moviefixtures::WriteMovie;

namespace {

// What a test needs to know of a presented frame.
struct TShown {
    int64_t Time;
    bool Movie;  // a movie picture over the board
    TRect Dest;  // where it went
    int32_t Width, Height;
    uint32_t Centre;  // its centre pixel, 0xRRGGBB
    // Read from the platform at the moment of the present, not from the frame, so it tells whether
    // the saver was held off during the movie.
    bool ScreenSaver;
};

// Shift 16 gives red, 8 green and 0 blue.
int Channel(uint32_t c, int shift) {
    return int((c >> shift) & 0xFF);
}

// Colours match within what the picture compression loses.
bool Near(uint32_t a, uint32_t b) {
    // Each channel may be off by up to 12 by itself: 0x80 against 0x8C passes, 0x80 against 0x8D
    // does not.
    for (int s : {0, 8, 16})
        if (std::abs(Channel(a, s) - Channel(b, s)) > 12) return false;
    return true;
}

// Member order matters here. The display must exist before h can point to it, and draw and library
// are built after the display and so destroyed before it.
class MovieTest : public ::testing::Test {
  protected:
    // Pending events are thrown away first so that none left from the setup reaches a play. The
    // screen saver starts switched on, which gives ExpectPutBack a state to find again.
    MovieTest() {
        Drain();
        rec = InstallCantivaRecorder();
        h->ScreenSaver = true;  // as the user had it
        h->OnPresent = [this](const THeadlessFrame& f) {
            // Layer 0 is the board, so a second layer means that a movie picture lies over it.
            // Without one the size and centre stay 0.
            TShown s{f.Time, f.Layers.size() > 1, {}, 0, 0, 0, h->ScreenSaver};
            if (s.Movie) {
                const THeadlessLayer& m = f.Layers[1];
                s.Dest = m.Dest;
                s.Width = m.Width;
                s.Height = m.Height;
                // Byte offset of the middle pixel, with four bytes a pixel and no gap between
                // rows: for 320 by 240 it is (120 * 320 + 160) * 4 = 154240. The bytes there run
                // blue, green, red.
                const size_t at = (size_t(m.Height / 2) * m.Width + m.Width / 2) * 4;
                s.Centre = uint32_t(m.Pixels[at]) | uint32_t(m.Pixels[at + 1]) << 8 |
                           uint32_t(m.Pixels[at + 2]) << 16;
            }
            shown.push_back(s);
        };
    }
    void Drain() {
        TPlatformEvent e;
        while (h->PollEvent(e)) {
        }
    }
    // Returns an empty path when the movie could not be written, for instance for want of an
    // encoder; most callers then skip. A second call with the same name and extension writes to
    // the same path.
    std::string Movie(const TMovieRecipe& recipe, const std::string& name = "movie") {
        // Whatever is not AVI is named .mpg, Matroska included, so for that container the
        // extension does not match the contents.
        const std::string path = dir.Path() + "/" + name + "." +
                                 (std::string(recipe.Container) == "avi" ? "avi" : "mpg");
        if (!WriteMovie(path, recipe)) return {};
        return path;
    }
    // Gives copies in the order they were presented, which stay valid after shown is cleared.
    std::vector<TShown> MoviePictures() const {
        std::vector<TShown> m;
        for (const TShown& s : shown)
            if (s.Movie) m.push_back(s);
        return m;
    }
    // Expects the state after a play that really started: no frame or rectangle left, the saver on
    // again, and the sound library released first and taken back last. The recorder must have been
    // cleared before the play, or front() belongs to an earlier one. The ASSERT leaves just this
    // helper, not the calling test.
    void ExpectPutBack() {
        EXPECT_FALSE(draw->MoviePlaying);
        EXPECT_EQ(draw->MovieFrame.Pixels, nullptr);
        EXPECT_EQ(draw->MovieRect.Width(), 0);
        EXPECT_EQ(draw->MovieRect.Height(), 0);
        EXPECT_TRUE(h->ScreenSaver);
        ASSERT_GE(rec->Calls.size(), 2u);
        EXPECT_EQ(rec->Calls.front(), "TermWave()");
        EXPECT_EQ(rec->Calls.back(), "InitWave()");
    }

    soundfixtures::TScratchDir dir;
    // Before the machine: the machine's present hook writes here until the
    // display is gone.
    std::vector<TShown> shown;
    TScopedHeadless machine;
    THeadlessPlatform* h = &machine.Platform();
    TScopedMainDraw draw;
    TScopedSoundLibrary library;
    TCantivaRecorder* rec = nullptr;
};

}  // namespace

TEST_F(MovieTest, PlaysToItsEndOnTheVirtualClock) {
    struct Case {
        const char* what;
        const char* container;
        AVCodecID video, audio;
        int fps;  // a second of pictures
    };
    const Case cases[] = {
        {"MJPEG and PCM in AVI", "avi", AV_CODEC_ID_MJPEG, AV_CODEC_ID_PCM_S16LE, 10},
        {"MPEG-1 in AVI, no sound", "avi", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_NONE, 25},
        {"MPEG-1 and MP2 in MPG", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMovieRecipe recipe;
        recipe.Container = c.container;
        recipe.Video = c.video;
        recipe.Audio = c.audio;
        // As many frames as frames per second makes the movie one second long, whatever the rate.
        recipe.Fps = recipe.Frames = c.fps;
        const std::string path = Movie(recipe, c.container);
        // Skipping ends the whole test, so the cases after this one do not run either.
        if (path.empty()) GTEST_SKIP() << "the media library cannot encode " << c.what;
        shown.clear();
        rec->Clear();
        const int64_t start = h->Now;
        PlayMovie(*draw, path, 0, 0, 320, 240);
        const int64_t took = h->Now - start;
        // The lower bound catches a movie that is rushed or cut short, the upper one a stall at
        // its end.
        EXPECT_GE(took, 950);
        EXPECT_LE(took, 1300);
        const std::vector<TShown> pictures = MoviePictures();
        // Must be an ASSERT, because the loop below indexes the list by frame number.
        ASSERT_EQ(int(pictures.size()), c.fps);
        for (int i = 0; i < c.fps; ++i) {
            EXPECT_TRUE(Near(pictures[size_t(i)].Centre, recipe.Colour(i)))
                << "frame " << i << ": " << std::hex << pictures[size_t(i)].Centre;
            // Frame 7 at 25 frames a second is due after 280 ms. The 60 ms of tolerance is wider
            // than the 40 ms between such frames, so it is the colour check above that proves
            // their order.
            EXPECT_NEAR(pictures[size_t(i)].Time - start, i * 1000 / c.fps, 60) << i;
            EXPECT_FALSE(pictures[size_t(i)].ScreenSaver);
            EXPECT_EQ(pictures[size_t(i)].Dest.Width(), 320);
        }
        ExpectPutBack();
    }
}

TEST_F(MovieTest, PictureFillsItsRectangleOnTheDisplay) {
    const std::string path = Movie(TMovieRecipe{});
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    struct Case {
        bool zoom;
        int x, y, w, h;
        TRect dest;
    };
    // Position and size are given in unzoomed units. Zoom doubles both: 80 by 60 at 160,120 covers
    // 320,240 to 480,360 on the display.
    const Case cases[] = {
        {false, 0, 0, 320, 240, Rect(0, 0, 320, 240)},
        {true, 0, 0, 320, 240, Rect(0, 0, 640, 480)},
        {false, 160, 120, 80, 60, Rect(160, 120, 240, 180)},
        {true, 160, 120, 80, 60, Rect(320, 240, 480, 360)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " at " << c.x << "," << c.y);
        draw->SetScreenZoom(c.zoom);
        // Drops whatever events the zoom change has queued, so the play starts with an empty
        // queue.
        Drain();
        shown.clear();
        PlayMovie(*draw, path, c.x, c.y, c.w, c.h);
        const std::vector<TShown> pictures = MoviePictures();
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.back().Dest, c.dest);
        // Scaled to the place it is shown at, not left to the presenter.
        EXPECT_EQ(pictures.back().Width, c.dest.Width());
        EXPECT_EQ(pictures.back().Height, c.dest.Height());
    }
}

TEST_F(MovieTest, NoSizeShowsNoPictureAndMoviesOffShowNothing) {
    const std::string path = Movie(TMovieRecipe{});
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    const int64_t start = h->Now;
    // A negative width stands for no size: the movie keeps its full length and still takes and
    // returns the sound, but no picture is laid over the board.
    PlayMovie(*draw, path, 10, 10, -40, 30);
    EXPECT_TRUE(MoviePictures().empty());
    EXPECT_GE(h->Now - start, 950);  // it ran all the same
    ExpectPutBack();

    rec->Clear();
    // With movies switched off the call must return before it presents anything or touches the
    // sound library.
    draw->SetUseMovie(false);
    const int64_t count = h->PresentCount;
    PlayMovie(*draw, path, 0, 0, 320, 240);
    EXPECT_EQ(h->PresentCount, count);
    EXPECT_TRUE(rec->Calls.empty());
}

TEST_F(MovieTest, ANameNotFoundRaisesWithoutOpening) {
    // The bare name that the lookup gives back for a missing movie exists
    // in the working folder: it must not be played from there.
    const std::string path = Movie(TMovieRecipe{}, "Intro");
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    std::filesystem::rename(path, dir.Path() + "/Intro");
    const std::string fifo = dir.Path() + "/pipe.avi";
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. A
    // player that opened the name before checking what kind of file it is would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        TScopedWorkingFolder working(dir.Path());
        // Besides missing files, the list holds an empty name, a folder and the pipe: whatever is
        // not a regular file has to count as not found.
        for (const std::string& name : {std::string("Intro"), std::string(""),
                                        dir.Path() + "/missing.avi", dir.Path(), fifo}) {
            SCOPED_TRACE(name);
            try {
                PlayMovie(*draw, name, 0, 0, 320, 240);
                ADD_FAILURE() << "no error";
            } catch (const EDirectShowError& e) {
                EXPECT_EQ(e.ErrorCode, VFW_E_NOT_FOUND);
                EXPECT_STREQ(e.what(), "DirectShow Error\r(VFW_E_NOT_FOUND)");
            }
        }
    }
    // An empty log shows that the error comes before the sound library is released, so there is
    // nothing to put back.
    EXPECT_TRUE(rec->Calls.empty());
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(draw->MoviePlaying);
}

TEST_F(MovieTest, FilesThatCannotPlayRaiseTheirError) {
    soundfixtures::TScratchDir other;
    // The two list files below name this file by its full path. The expected error shows that a
    // text listing other media is refused as a type and not played through.
    const std::string secret = other.Write("secret.avi", {1, 2, 3});
    struct Case {
        const char* what;
        std::string text;
        int32_t code;
    };
    const Case cases[] = {
        {"garbage", std::string(4000, 'x'), VFW_E_UNKNOWN_FILE_TYPE},
        {"a concatenation list", "ffconcat version 1.0\nfile '" + secret + "'\n",
         VFW_E_UNKNOWN_FILE_TYPE},
        {"a playlist", "#EXTM3U\n#EXTINF:1,\n" + secret + "\n#EXT-X-ENDLIST\n",
         VFW_E_UNKNOWN_FILE_TYPE},
        {"a wave", std::string(), VFW_E_UNKNOWN_FILE_TYPE},
        {"an empty file", std::string(), VFW_E_UNKNOWN_FILE_TYPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path;
        // The wave is picked by its case name, since its bytes come from a generator and its text
        // is empty. It is a well-formed sound file without pictures, and is refused all the same.
        if (std::string(c.what) == "a wave")
            path = dir.Write("w.avi", soundfixtures::ConstantWave(44100, 1, 4410, 0.5));
        else
            path = dir.Write("m.avi", soundfixtures::TBytes(c.text.begin(), c.text.end()));
        try {
            PlayMovie(*draw, path, 0, 0, 320, 240);
            ADD_FAILURE() << "no error";
        } catch (const EDirectShowError& e) {
            EXPECT_EQ(e.ErrorCode, c.code) << e.what();
            // The message holds a carriage return between the title and the name of the code, with
            // no line feed.
            EXPECT_EQ(std::string(e.what()), "DirectShow Error\r(" + DSErrorName(c.code) + ")");
        }
    }
    EXPECT_TRUE(rec->Calls.empty());
    EXPECT_FALSE(draw->MoviePlaying);
}

TEST_F(MovieTest, ADamagedMoviePlaysWhatItCan) {
    TMovieRecipe recipe;
    recipe.Container = "mpeg";
    recipe.Video = AV_CODEC_ID_MPEG1VIDEO;
    recipe.Audio = AV_CODEC_ID_MP2;
    recipe.Fps = recipe.Frames = 25;
    const std::string path = Movie(recipe);
    if (path.empty()) GTEST_SKIP() << "no MPEG-1 encoder";
    std::ifstream in(path, std::ios::binary);
    soundfixtures::TBytes bytes((std::istreambuf_iterator<char>(in)), {});
    // One copy keeps half of the file, the other nine tenths, so the stream ends early in both.
    for (size_t keep : {bytes.size() / 2, bytes.size() * 9 / 10}) {
        soundfixtures::TBytes cut(bytes.begin(), bytes.begin() + long(keep));
        // The first third stays intact so that the file can still be recognised and opened. XOR
        // with a nonzero value changes each byte it hits: with 90000 bytes kept, those are 30000,
        // 30097 and so on.
        for (size_t i = keep / 3; i < cut.size(); i += 97) cut[i] ^= 0x5A;  // and some noise
        const std::string damaged = dir.Write("damaged.mpg", cut);
        shown.clear();
        rec->Clear();
        try {
            PlayMovie(*draw, damaged, 0, 0, 320, 240);
        } catch (const EDirectShowError& e) {
            ADD_FAILURE() << e.what();
        }
        // How many pictures survive depends on the decoder, so just the upper limit is fixed: no
        // more than the 25 that were encoded.
        EXPECT_LE(MoviePictures().size(), 25u);
        ExpectPutBack();
    }
}

TEST_F(MovieTest, TimeStampsThatLeapAwayNeitherStallNorOverflowTheClock) {
    // Stamps in tenths of a second: a leap of a day, and leaps to the far
    // end of what a file can hold.
    constexpr int64_t kFar = INT64_MAX / 100;  // in milliseconds just below the limit
    struct Case {
        const char* what;
        std::function<int64_t(int)> stamp;
    };
    // The far stamps end at kFar - 1 for the tenth frame, which still fits into 64 bits when
    // multiplied by 100 to get milliseconds. The last case splits the way there into two leaps of
    // about half the range. A day is 864000 tenths of a second.
    const Case cases[] = {
        {"a day ahead", [](int i) { return i < 5 ? int64_t(i) : 864000 + i; }},
        {"to the far end", [](int i) { return i < 3 ? int64_t(i) : kFar - 10 + i; }},
        {"halfway, then the far end",
         [](int i) { return i < 3   ? int64_t(i)
                            : i < 6 ? kFar / 2 + i
                                    : kFar - 10 + i; }},
    };
    // Tries the encoder and the container once in advance, so a failure to write inside the loop
    // is an error and no longer a reason to skip.
    if (Movie(TMovieRecipe{}).empty() || av_guess_format("matroska", nullptr, nullptr) == nullptr)
        GTEST_SKIP() << "no MJPEG encoder or no Matroska writer";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMovieRecipe recipe;
        recipe.Container = "matroska";
        recipe.Audio = AV_CODEC_ID_NONE;
        recipe.Stamp = c.stamp;
        const std::string path = Movie(recipe, "leap");
        ASSERT_FALSE(path.empty());
        shown.clear();
        rec->Clear();
        const int64_t start = h->Now;
        PlayMovie(*draw, path, 0, 0, 320, 240);
        // The limit is 17 seconds of virtual time. Waiting for the stamps as written would take a
        // day or more, and yet the next check wants the ten pictures shown.
        EXPECT_LE(h->Now - start, 3 * 5000 + 2000);
        EXPECT_EQ(MoviePictures().size(), 10u);
        ExpectPutBack();
    }
}

TEST_F(MovieTest, ResetOrCloseInTheMiddleCleansUp) {
    const std::string path = Movie(TMovieRecipe{});
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    draw->InMain = true;  // the movie command runs inside the main loop
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "window closed" : "F12");
        rec->Clear();
        shown.clear();
        const int64_t start = h->Now;
        // The callback runs on the virtual clock while PlayMovie is working, within the same round
        // of the loop, so the variables it holds by reference are still alive.
        h->At(start + 450, [&] {
            if (close)
                h->RequestClose();
            else
                h->TapKey(scF12);
        });
        if (close) {
            EXPECT_THROW(PlayMovie(*draw, path, 0, 0, 320, 240), EGlimraDrawAbort);
        } else {
            EXPECT_THROW(PlayMovie(*draw, path, 0, 0, 320, 240), EGlimraDrawReset);
        }
        // The event comes at 450 ms, so the play must stop within 150 ms of it. At ten frames a
        // second the pictures at 0, 100, 200, 300 and 400 ms are out by then: five, with one
        // either way allowed.
        EXPECT_LT(h->Now - start, 600);
        EXPECT_GE(MoviePictures().size(), 4u);
        EXPECT_LE(MoviePictures().size(), 6u);
        ExpectPutBack();
    }
}

TEST_F(MovieTest, PausesWhileAnotherProgramIsActive) {
    const std::string path = Movie(TMovieRecipe{});
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    const int64_t start = h->Now;
    // Inactive from 330 to 5330 ms: those 5 seconds add to the movie's one second, which gives the
    // 6 seconds expected below.
    h->At(start + 330, [&] { h->SetActive(false); });
    h->At(start + 5330, [&] { h->SetActive(true); });
    const int64_t waits = h->WaitForeverCount;
    PlayMovie(*draw, path, 0, 0, 320, 240);
    EXPECT_GE(h->Now - start, 5950);
    EXPECT_LE(h->Now - start, 6300);
    EXPECT_GT(h->WaitForeverCount, waits);  // it waited for the window, not in a loop
    const std::vector<TShown> pictures = MoviePictures();
    ASSERT_EQ(pictures.size(), 10u);
    for (const TShown& p : pictures) {
        EXPECT_FALSE(p.Time > start + 330 && p.Time < start + 5330) << p.Time - start;
    }
    // The pictures after the pause keep their spacing.
    EXPECT_NEAR(pictures[9].Time - pictures[4].Time, 500, 60);
}

// Covers the table that turns result codes into names, and CheckDS, which turns a failing code
// into an exception. The names are sampled next to its gaps: 0x236 has one while 0x237 does not.
TEST(DirectShowNames, NamesAndChecks) {
    EXPECT_EQ(DSErrorName(VFW_E_NOT_FOUND), "VFW_E_NOT_FOUND");
    EXPECT_EQ(DSErrorName(MakeVfwResult(0x200)), "VFW_E_INVALIDMEDIATYPE");
    EXPECT_EQ(DSErrorName(MakeVfwResult(0x236)), "VFW_E_ADVISE_ALREADY_SET");
    EXPECT_EQ(DSErrorName(MakeVfwResult(0x265)), "VFW_E_UNSUPPORTED_STREAM");
    EXPECT_EQ(DSErrorName(VFW_E_BAD_KEY), "VFW_E_BAD_KEY");
    // Codes outside the table, the gaps in it and success codes included.
    for (int32_t code : {MakeVfwResult(0x237), MakeVfwResult(0x242), MakeVfwResult(0x266), 0, 1,
                         int32_t(0x80070002u), E_OUTOFMEMORY_RESULT})
        EXPECT_EQ(DSErrorName(code), "Unspecified error") << std::hex << code;

    // Codes that are not negative count as success, other values than 0 included, and must pass
    // silently.
    EXPECT_NO_THROW(CheckDS(0));
    EXPECT_NO_THROW(CheckDS(1));
    EXPECT_NO_THROW(CheckDS(0x00040237));
    // Lack of memory has an exception type of its own, so a handler for EDirectShowError does not
    // see it.
    EXPECT_THROW(CheckDS(E_OUTOFMEMORY_RESULT), EOutOfMemory);
    try {
        CheckDS(VFW_E_CANNOT_RENDER);
        ADD_FAILURE();
    } catch (const EDirectShowError& e) {
        EXPECT_EQ(e.ErrorCode, VFW_E_CANNOT_RENDER);
        EXPECT_STREQ(e.what(), "DirectShow Error\r(VFW_E_CANNOT_RENDER)");
    }
    try {
        CheckDS(int32_t(0x80070002u));
        ADD_FAILURE();
    } catch (const EDirectShowError& e) {
        EXPECT_STREQ(e.what(), "DirectShow Error\r(Unspecified error)");
    }
    // An error made from a message alone carries the code 0, which tells it apart from one raised
    // for a failing code.
    const EDirectShowError unable("Unable to use DirectShow");
    EXPECT_EQ(unable.ErrorCode, 0);
}

// Without a machine the movie's sound goes to the headless sink, pulled as
// the virtual clock runs the movie: all of it, in time, and nothing after.
TEST_F(MovieTest, TheSoundPlaysOnTheHeadlessSink) {
    TMovieRecipe recipe;  // one second: MJPEG pictures, a 440 Hz tone in PCM
    const std::string path = Movie(recipe);
    if (path.empty()) GTEST_SKIP() << "no MJPEG encoder";
    std::vector<float> heard;
    int64_t firstSound = -1;
    int32_t devices = 0;
    // n counts frames, not samples: each frame is a left and a right float, so the block holds 2 *
    // n of them.
    h->OnAudio = [&](TAudioDeviceId, const TAudioFormat& f, const float* s, int32_t n) {
        ASSERT_EQ(f.SampleRate, kMovieAudioRate);
        ASSERT_EQ(f.Channels, 2);
        devices = std::max(devices, h->AudioDevicesOpen());
        // Turns the position among the samples into a frame number. With 960 samples heard before
        // and the first nonzero one at i = 5, it is 965 / 2 = 482. This has to run before the
        // block is appended, or heard.size() would already include it.
        for (int32_t i = 0; i < 2 * n; ++i)
            if (s[i] != 0.0f && firstSound < 0) firstSound = int64_t(heard.size() + size_t(i)) / 2;
        heard.insert(heard.end(), s, s + 2 * size_t(n));
    };
    const int64_t start = h->Now;
    PlayMovie(*draw, path, 0, 0, 320, 240);
    EXPECT_EQ(devices, 1);
    EXPECT_EQ(h->AudioDevicesOpen(), 0) << "the movie's output is closed after it";
    ASSERT_GE(firstSound, 0) << "no sound reached the sink";
    // A fiftieth of a second, so at most 20 ms of silence may come before the tone.
    EXPECT_LE(firstSound, kMovieAudioRate / 50) << "the sound starts with the movie";
    EXPECT_GE(h->Now - start, 1000);

    // The tone: its level, its pitch (two zero crossings a cycle) and its
    // length, one second of it.
    float peak = 0;
    int crossings = 0;
    size_t soundFrames = 0;
    for (size_t f = 0; f < heard.size() / 2; ++f) {
        const float l = heard[2 * f], r = heard[2 * f + 1];
        EXPECT_EQ(l, r);
        peak = std::max(peak, std::fabs(l));
        if (l != 0.0f) ++soundFrames;
        // Counts a change of sign between neighbouring left samples, leaving out pairs in which
        // one is exactly zero. A crossing that lands on such a sample is missed, which the
        // tolerance of 20 around 2 * 440 = 880 allows for.
        if (f > 0 && (heard[2 * f - 2] < 0) != (l < 0) && l != 0.0f && heard[2 * f - 2] != 0.0f)
            ++crossings;
    }
    EXPECT_NEAR(peak, 8000.0 / 32768, 0.01);
    EXPECT_NEAR(crossings, 880, 20);
    // Samples of exactly zero inside the tone are not counted either, hence the 5 percent of room.
    EXPECT_NEAR(double(soundFrames), double(kMovieAudioRate), kMovieAudioRate * 0.05);

    // A second play of the same movie hears the same sound.
    std::vector<float> first;
    // The swap also leaves heard empty, ready for the second play. The comparison after it is
    // exact, sample for sample and in length, so nothing of the first play may carry over.
    first.swap(heard);
    firstSound = -1;
    PlayMovie(*draw, path, 0, 0, 320, 240);
    EXPECT_EQ(heard, first);
}
