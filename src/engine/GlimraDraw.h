// The display: the 320 by 240 screen board every frame is composed on, its
// presentation in a window (optionally zoomed to 640 by 480) or full screen,
// the frame clock that paces the game, the display's own keys (F4 and
// Alt+Enter switch the screen mode, F5 the zoom, F12 restarts the game),
// the idle driver that runs the main loop, and the program-wide error
// handler. It reaches the machine only through the platform seam.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "engine/GlimraBoard.h"
#include "platform/DirectDraw.h"
#include "platform/Exceptions.h"
#include "platform/Platform.h"
#include "platform/Rect.h"

enum TScreenMode { smWindow, smFullScreen };

// Ends every wait when the program is closing; never shown.
class EGlimraDrawAbort : public EAbort {};

// Restarts the game: leaves the main loop, which starts again with a reset.
class EGlimraDrawReset : public Exception {
  public:
    EGlimraDrawReset() : Exception("") {}
};

using TNotifyEvent = std::function<void(void* sender)>;

class TGlimraDraw {
  public:
    TGlimraDraw();
    ~TGlimraDraw();
    TGlimraDraw(const TGlimraDraw&) = delete;
    TGlimraDraw& operator=(const TGlimraDraw&) = delete;

    // ---- Properties (set before Initialize; afterwards a change applies at once)
    int32_t FrameRate() const { return FFrameRate; }
    void SetFrameRate(int32_t value);  // 0 or less: ignored
    int32_t MaxLag() const { return FMaxLag; }
    void SetMaxLag(int32_t value);  // below 2: 1
    TScreenMode ScreenMode() const { return FScreenMode; }
    void SetScreenMode(TScreenMode value);
    bool ScreenZoom() const { return FScreenZoom; }
    void SetScreenZoom(bool value);
    // Full screen tries the 320 by 240 mode first; reads false after that
    // mode could not be had.
    bool LowResolution() const { return FLowResolution; }
    void SetLowResolution(bool value);
    bool UseMovie() const { return FUseMovie; }
    void SetUseMovie(bool value) { FUseMovie = value; }
    // The game's frame routine (the main loop), run by the idle driver.
    TNotifyEvent OnMain;
    // Called after every application of the screen mode.
    TNotifyEvent OnModeChange;
    // The main window's own close query, asked first when the window is
    // to close; closing goes on when it is unset or gives true.
    std::function<bool()> OnCloseQuery;

    // The window caption (code page 949).
    AnsiString Caption() const { return FCaption; }
    void SetCaption(const AnsiString& caption);
    // Caption of message boxes (code page 949).
    AnsiString ApplicationTitle;

    // ---- State
    // The screen board; gone once the window has closed.
    std::unique_ptr<TGlimraBoard> Board;
    // Where the board is shown, in display coordinates: the client area in
    // a window, the logical screen in full screen.
    TRect DisplayRect;
    // The movie player shows its picture through Present: while
    // MoviePlaying, MovieFrame (when it has pixels) is drawn over the board
    // at MovieRect, given in board coordinates.
    bool MoviePlaying = false;
    TRect MovieRect;
    TPixelView MovieFrame;
    bool InMain = false;  // the idle driver is running OnMain
    bool ScreenSaverActive = false;
    // Frame clock, milliseconds on the platform clock.
    int64_t StartTime = 0;
    int64_t BaseTime = 0;
    int32_t FrameIndex = 0;
    double MsPerFrame = 50.0;

    // ---- Operations
    void Initialize();
    void Present();
    void WaitFrame();
    void ResetTiming();
    int32_t LagCount() const;
    // Handles pending window events (the display keys, focus, repaint,
    // closing); raises EGlimraDrawAbort once the program is terminating.
    void ProcessMessages();
    [[noreturn]] void RequestReset();
    void ToggleScreenMode();
    void ApplyScreenMode();
    int64_t Elapsed() const;
    int32_t DisplayBitsPerPixel() const;
    // Where the movie picture lands in display coordinates.
    TRect MovieDisplayRect() const;

    // ---- The application
    // Runs the idle driver until the program terminates; every exception
    // goes to ApplicationError. Returns the exit status.
    int Run();
    // One idle call: OnMain and WaitFrame, unless already inside OnMain.
    // Swallows EGlimraDrawReset.
    void IdleDriver();
    // The program-wide error handler: back to a window, the message (or
    // "Out of memory") in an error box and on stderr, then termination with
    // a non-zero status. Abort-class exceptions show nothing. A reset
    // exception is raised again.
    void ApplicationError(const std::exception& e);
    void Terminate(int exitCode);
    bool Terminated() const { return FTerminated; }
    int ExitCode() const { return FExitCode; }
    // Asks the window to close, as the user closing it does.
    void Close();
    // The close hook: the main window's close query first, then the
    // display's own shut-down. Whether closing goes on.
    bool CloseQuery();

  private:
    void KeyDown(const TPlatformEvent& event);
    void PaintScreen();
    void UpdateMouseCursor();
    void UpdateWindowBounds();
    void SaveCursor();
    void RestoreCursor();
    void ShowBoard();

    int32_t FFrameRate = 20;
    int32_t FMaxLag = 4;
    TScreenMode FScreenMode = smFullScreen;
    bool FScreenZoom = false;
    bool FLowResolution = true;
    bool FUseMovie = true;
    bool FInitialized = false;
    bool FTerminated = false;
    int FExitCode = 0;
    AnsiString FCaption;
    std::optional<TPoint> FSavedCursor;
};

extern TGlimraDraw* MainDraw;

// Shown in a window whose desktop cannot show the picture.
extern const char* const kFullScreenNotice;
