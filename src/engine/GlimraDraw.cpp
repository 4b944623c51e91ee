#include "engine/GlimraDraw.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "engine/Cantiva.h"
#include "platform/CodePage.h"
#include "platform/RunTime.h"

TGlimraDraw* MainDraw = nullptr;

const char* const kFullScreenNotice = "Press F4 key to change to full screen.";

namespace {

// Message texts use "\r" (alone or before "\n") to break lines.
std::string MessageText(const AnsiString& message) {
    std::string utf8 = Cp949ToUtf8(message);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            out += '\n';
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        } else {
            out += utf8[i];
        }
    }
    return out;
}

// The frame clock's reals: a frame's length is kept as an 8-byte double,
// and every sum, product and quotient made from it is worked out in
// extended precision, where the lag of some frames rounds differently than
// in doubles (25 ms at 60 frames a second is a lag of 1, not a tie that
// goes to 2).
using TClockReal = long double;

double FrameMs(int32_t frameRate) {
    return static_cast<double>(1000.0L / frameRate);
}

TClockReal SlotTime(int64_t baseTime, int32_t frameIndex, double msPerFrame) {
    return static_cast<TClockReal>(baseTime) +
           static_cast<TClockReal>(frameIndex) * static_cast<TClockReal>(msPerFrame);
}

}  // namespace

TGlimraDraw::TGlimraDraw() {
    StartTime = Platform().Milliseconds();
    Board = std::make_unique<TGlimraBoard>();
    Board->SetSize(320, 240);
    MsPerFrame = FrameMs(FFrameRate);
}

TGlimraDraw::~TGlimraDraw() {
    // A program that ends without closing its window still gets its screen
    // saver back.
    if (FInitialized && Board) Platform().SetScreenSaverEnabled(ScreenSaverActive);
    if (MainDraw == this) MainDraw = nullptr;
}

// ---- Properties ----------------------------------------------------------------------

void TGlimraDraw::SetFrameRate(int32_t value) {
    if (value <= 0) return;
    FFrameRate = value;
    MsPerFrame = FrameMs(value);
}

void TGlimraDraw::SetMaxLag(int32_t value) {
    FMaxLag = value < 2 ? 1 : value;
}

void TGlimraDraw::SetScreenMode(TScreenMode value) {
    if (value == FScreenMode) return;
    if (!FInitialized) {
        FScreenMode = value;
        return;
    }
    SaveCursor();
    FScreenMode = value;
    ApplyScreenMode();
    RestoreCursor();
    ResetTiming();
}

void TGlimraDraw::SetScreenZoom(bool value) {
    if (value == FScreenZoom) return;
    FScreenZoom = value;
    if (!FInitialized) return;
    if (FScreenMode == smFullScreen) {
        if (FLowResolution) {
            DisplayRect = Rect(0, 0, 320, 240);
        } else {
            DisplayRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(160, 120, 480, 360);
        }
    } else {
        UpdateWindowBounds();
    }
    ResetTiming();
}

void TGlimraDraw::SetLowResolution(bool value) {
    if (value == FLowResolution) return;
    FLowResolution = value;
    if (FInitialized && FScreenMode == smFullScreen) ApplyScreenMode();
}

void TGlimraDraw::SetCaption(const AnsiString& caption) {
    FCaption = caption;
    Platform().SetTitle(Cp949ToUtf8(caption));
}

// ---- Set-up and screen modes -------------------------------------------------------------

void TGlimraDraw::Initialize() {
    FInitialized = true;
    TPlatform& p = Platform();
    ScreenSaverActive = p.ScreenSaverEnabled();
    p.SetScreenSaverEnabled(false);
    ApplyScreenMode();
}

void TGlimraDraw::ApplyScreenMode() {
    if (FInitialized) {
        TPlatform& p = Platform();
        if (FScreenMode == smFullScreen) {
            if (FLowResolution) {
                if (p.SetFullScreenMode(320, 240, 60) != DD_OK &&
                    p.SetFullScreenMode(320, 240, 0) != DD_OK) {
                    FLowResolution = false;
                }
                DisplayRect = Rect(0, 0, 320, 240);
            }
            if (!FLowResolution) {
                if (p.SetFullScreenMode(640, 480, 60) != DD_OK)
                    CheckDD(p.SetFullScreenMode(640, 480, 0));
                DisplayRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(160, 120, 480, 360);
            }
        } else {
            UpdateWindowBounds();
        }
        UpdateMouseCursor();
    }
    if (OnModeChange) OnModeChange(this);
}

void TGlimraDraw::UpdateWindowBounds() {
    DisplayRect = FScreenZoom ? Rect(0, 0, 640, 480) : Rect(0, 0, 320, 240);
    Platform().SetWindowMode(DisplayRect.Width(), DisplayRect.Height());
}

void TGlimraDraw::ToggleScreenMode() {
    SetScreenMode(FScreenMode == smWindow ? smFullScreen : smWindow);
}

void TGlimraDraw::UpdateMouseCursor() {
    if (!Board) return;
    Platform().SetCursorVisible(!Platform().Active());
}

// The mouse keeps its place on the picture across a change of mode.
void TGlimraDraw::SaveCursor() {
    FSavedCursor.reset();
    TPoint p;
    if (!Platform().GetMousePosition(p)) return;
    if (FScreenMode == smFullScreen && !FLowResolution) {
        if (FScreenZoom) {
            p = Point(p.X / 2, p.Y / 2);
        } else {
            p = Point(p.X - 160, p.Y - 120);
        }
    }
    FSavedCursor = p;
}

void TGlimraDraw::RestoreCursor() {
    if (!FSavedCursor) return;
    TPoint p = *FSavedCursor;
    if (FScreenMode == smFullScreen && !FLowResolution) {
        if (FScreenZoom) {
            p = Point(p.X * 2, p.Y * 2);
        } else {
            p = Point(p.X + 160, p.Y + 120);
        }
    }
    Platform().SetMousePosition(p);
    FSavedCursor.reset();
}

int32_t TGlimraDraw::DisplayBitsPerPixel() const {
    return Platform().DesktopBitsPerPixel();
}

// ---- Presenting ----------------------------------------------------------------------------

TRect TGlimraDraw::MovieDisplayRect() const {
    // The movie rectangle comes from game data: its sums wrap in 32 bits
    // like all integer arithmetic here, never overflow.
    const TRect& d = DisplayRect;
    const TRect& m = MovieRect;
    const int32_t k = d.Width() == 640 ? 2 : 1;
    const int32_t left = WrapAdd(d.Left, WrapMul(k, m.Left));
    const int32_t top = WrapAdd(d.Top, WrapMul(k, m.Top));
    return Rect(left, top, WrapAdd(left, WrapMul(k, m.Width())),
                WrapAdd(top, WrapMul(k, m.Height())));
}

void TGlimraDraw::ShowBoard() {
    TESSARK_ASSERT_AT("GlimraSheet", __LINE__, Board->Bits() != nullptr);
    TPresentLayer layers[2];
    TPixelView& v = layers[0].Image;
    v.Pixels = Board->Bits();
    v.Width = Board->Width();
    v.Height = Board->Height();
    v.Pitch = Board->RowStride > 0 ? Board->RowStride : Board->Width() * 2;
    v.Format = TPixelFormat::Rgb565;
    layers[0].Dest = DisplayRect;
    int count = 1;
    if (MoviePlaying && MovieFrame.Pixels != nullptr) {
        layers[1].Image = MovieFrame;
        layers[1].Dest = MovieDisplayRect();
        count = 2;
    }
    Platform().Present(layers, count);
}

void TGlimraDraw::Present() {
    if (!Board || !FInitialized) return;
    if (FScreenMode == smFullScreen || DisplayBitsPerPixel() >= 16) ShowBoard();
}

void TGlimraDraw::PaintScreen() {
    if (!Board || !FInitialized) return;
    if (FScreenMode == smWindow && DisplayBitsPerPixel() < 16) {
        Platform().PresentNotice(kFullScreenNotice);
    } else {
        ShowBoard();
    }
}

// ---- Frame clock -----------------------------------------------------------------------------

int64_t TGlimraDraw::Elapsed() const {
    return Platform().Milliseconds() - StartTime;
}

void TGlimraDraw::ResetTiming() {
    BaseTime = Elapsed();
    FrameIndex = 0;
}

int32_t TGlimraDraw::LagCount() const {
    const TClockReal frame = MsPerFrame;
    const TClockReal lag = std::nearbyint(
        (static_cast<TClockReal>(Elapsed() - BaseTime) - FrameIndex * frame) / frame);
    if (lag >= INT32_MAX) return INT32_MAX;
    if (lag <= INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(lag);
}

void TGlimraDraw::WaitFrame() {
    TPlatform& p = Platform();
    for (;;) {
        // Every wait opens with a pause of a millisecond. When the slot is at
        // least that far off, the pause is folded into the wait for the slot
        // (one wake-up a frame instead of two); events that come within it are
        // handled when it is over, as after the pause, and no lag can be
        // found then, since the slot has not passed.
        const int64_t opened = Elapsed();
        const TClockReal due = SlotTime(BaseTime, FrameIndex, MsPerFrame);
        int64_t start;
        if (static_cast<TClockReal>(opened + 1) <= due) {
            start = opened + 1;
            const TClockReal left = std::floor(due - static_cast<TClockReal>(opened)) + 1;
            p.WaitEvent(left > 1000000 ? 1000000 : static_cast<int32_t>(left));
            const int64_t now = Elapsed();
            if (now < start) p.Sleep(static_cast<int32_t>(start - now));
        } else {
            p.Sleep(1);
            if (LagCount() > FMaxLag) ResetTiming();
            start = Elapsed();
        }
        // Until the slot has passed, events are handled as they come; in
        // between the thread sleeps instead of spinning.
        for (;;) {
            ProcessMessages();
            const TClockReal slot = SlotTime(BaseTime, FrameIndex, MsPerFrame);
            const int64_t now = Elapsed();
            if (static_cast<TClockReal>(now) > slot) break;
            const TClockReal left = std::floor(slot - static_cast<TClockReal>(now)) + 1;
            p.WaitEvent(left > 1000000 ? 1000000 : static_cast<int32_t>(left));
        }
        ++FrameIndex;
        if (FrameIndex >= FFrameRate) {
            BaseTime += 1000;
            FrameIndex = 0;
        }
        if (static_cast<TClockReal>(Elapsed()) >
            static_cast<TClockReal>(start) + 2 * static_cast<TClockReal>(MsPerFrame))
            ResetTiming();
        const bool visible = FScreenMode == smFullScreen || DisplayBitsPerPixel() >= 16;
        if (visible && p.Active()) return;
        // The game stands still until something happens to the window.
        p.WaitEvent(-1);
        ResetTiming();
    }
}

// ---- Events ----------------------------------------------------------------------------------

void TGlimraDraw::ProcessMessages() {
    TPlatform& p = Platform();
    TPlatformEvent e;
    while (!FTerminated && p.PollEvent(e)) {
        switch (e.Kind) {
            case TPlatformEventKind::Quit:
                if (CloseQuery()) Terminate(0);
                break;
            case TPlatformEventKind::KeyDown:
                KeyDown(e);
                break;
            case TPlatformEventKind::Activated:
            case TPlatformEventKind::Deactivated:
                UpdateMouseCursor();
                break;
            case TPlatformEventKind::Exposed:
                PaintScreen();
                break;
            case TPlatformEventKind::KeyUp:
            case TPlatformEventKind::DisplayChanged:
                break;
        }
    }
    if (FTerminated) throw EGlimraDrawAbort();
}

void TGlimraDraw::KeyDown(const TPlatformEvent& e) {
    if (!InMain) return;
    if (e.Key == scF4 && !e.Alt) ToggleScreenMode();
    if ((e.Key == scReturn || e.Key == scKeypadEnter) && e.Alt) ToggleScreenMode();
    if (e.Key == scF5) SetScreenZoom(!FScreenZoom);
    if (e.Key == scF12) RequestReset();
}

void TGlimraDraw::RequestReset() {
    throw EGlimraDrawReset();
}

// ---- The application ---------------------------------------------------------------------

void TGlimraDraw::IdleDriver() {
    if (InMain) return;
    InMain = true;
    try {
        if (OnMain) OnMain(this);
        WaitFrame();
    } catch (const EGlimraDrawReset&) {
        InMain = false;
        return;
    } catch (...) {
        InMain = false;
        throw;
    }
    InMain = false;
}

int TGlimraDraw::Run() {
    while (!FTerminated) {
        try {
            try {
                IdleDriver();
            } catch (const std::exception& e) {
                ApplicationError(e);
            } catch (...) {
                ApplicationError(Exception("Unknown error"));
            }
        } catch (const EGlimraDrawReset&) {
            // raised again by the handler: the next idle call restarts the game
        }
    }
    return FExitCode;
}

void TGlimraDraw::ApplicationError(const std::exception& e) {
    if (dynamic_cast<const EGlimraDrawReset*>(&e) != nullptr) RequestReset();
    if (FScreenMode == smFullScreen && FInitialized) {
        try {
            SetScreenMode(smWindow);
        } catch (const std::exception&) {
            // the message matters more than the window
        }
    }
    AnsiString message;
    bool show = true;
    if (dynamic_cast<const EOutOfMemory*>(&e) != nullptr ||
        dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        message = "Out of memory";
    } else if (dynamic_cast<const EAbort*>(&e) != nullptr) {
        show = false;
    } else {
        message = e.what();
    }
    if (show) {
        const std::string text = MessageText(message);
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        // The game ends with this box. Its sound goes first: the window
        // system's box may be shown from a copy of this process, and no other
        // thread (the audio device, the sound font still loading) may be in
        // the middle of its work when that copy is made.
        CantivaRelease();
        Platform().ShowErrorBox(Cp949ToUtf8(ApplicationTitle), text);
        Terminate(1);
    } else if (!FTerminated) {
        Terminate(0);
    }
}

void TGlimraDraw::Terminate(int exitCode) {
    if (!FTerminated || exitCode != 0) FExitCode = exitCode;
    FTerminated = true;
}

void TGlimraDraw::Close() {
    Platform().PostQuit();
}

bool TGlimraDraw::CloseQuery() {
    if (!Board) return true;
    if (OnCloseQuery && !OnCloseQuery()) return false;
    TPlatform& p = Platform();
    p.SetScreenSaverEnabled(ScreenSaverActive);
    Board.reset();
    if (FInitialized) p.CloseWindow();
    return true;
}
