// Shows the screen board in a real window at 60 frames per second through
// the display, so that presenting, pacing and the display keys can be seen
// at work: F4 or Alt+Enter switch full screen, F5 the zoom, closing the
// window ends the program.
//
//   tessark_boardview [--frames N] [--fullscreen] [--zoom]
//
// With --frames the program closes itself after N frames. At the end it
// prints the frames run and presented and the rate it kept.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "engine/GlimraDraw.h"
#include "platform/SdlBackend.h"

namespace {

void DrawFrame(TGlimraBoard& board, int frame) {
    // Eight colour bars, a grey ramp below, and a square that crosses the
    // picture once every four seconds.
    for (int i = 0; i < 8; ++i) {
        const uint32_t c =
            ((i & 1) ? 0x0000FF : 0) | ((i & 2) ? 0x00FF00 : 0) | ((i & 4) ? 0xFF0000 : 0);
        board.FillRect(Rect(i * 40, 0, i * 40 + 40, 180), c);
    }
    for (int i = 0; i < 32; ++i) {
        const uint32_t g = static_cast<uint32_t>(i * 255 / 31);
        board.FillRect(Rect(i * 10, 180, i * 10 + 10, 240), g | g << 8 | g << 16);
    }
    const int x = (frame * 2) % 336 - 16;
    board.FillRect(Rect(x, 100, x + 16, 116), 0xFFFFFF);
    board.FillRect(Rect(x + 4, 104, x + 12, 112), 0x000000);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 0;
    bool full = false, zoom = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--fullscreen") == 0) {
            full = true;
        } else if (std::strcmp(argv[i], "--zoom") == 0) {
            zoom = true;
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--fullscreen] [--zoom]\n", argv[0]);
            return 2;
        }
    }
    try {
        SetPlatform(CreateSdlPlatform());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    int rc = 0;
    {
        TGlimraDraw draw;
        MainDraw = &draw;
        draw.SetFrameRate(60);
        draw.SetMaxLag(20);
        draw.SetScreenZoom(zoom);
        draw.SetScreenMode(full ? smFullScreen : smWindow);
        draw.ApplicationTitle = "Board view";
        int run = 0, presented = 0;
        int64_t start = 0, last = 0;
        draw.OnMain = [&](void*) {
            start = last = Platform().Milliseconds();
            int64_t secondStart = start;
            for (;;) {
                DrawFrame(*draw.Board, run);
                if (draw.LagCount() < draw.MaxLag() / 2) {
                    draw.Present();
                    ++presented;
                }
                ++run;
                last = Platform().Milliseconds();
                if (run % 60 == 0 && last > secondStart) {
                    char caption[64];
                    std::snprintf(caption, sizeof caption, "Board view - %.1f fps",
                                  60000.0 / static_cast<double>(last - secondStart));
                    draw.SetCaption(caption);
                    secondStart = last;
                }
                if (frames > 0 && run == frames) draw.Close();
                draw.WaitFrame();
            }
        };
        try {
            draw.SetCaption("Board view");
            draw.Initialize();
            rc = draw.Run();
        } catch (const std::exception& e) {
            draw.ApplicationError(e);
            rc = draw.ExitCode();
        }
        const double seconds = (last - start) / 1000.0;
        std::printf("frames %d, presented %d, %.2f s, %.1f frames per second\n", run, presented,
                    seconds, seconds > 0 ? (run - 1) / seconds : 0.0);
        MainDraw = nullptr;
    }
    SetPlatform(nullptr);
    return rc;
}
