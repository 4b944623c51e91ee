// The one narrow seam between the engine and the machine it runs on: the
// window and its screen modes, presenting pictures, window events, focus,
// the desktop's colour depth, the screen saver, message boxes, the
// millisecond clock, sleeping, periodic timers, the raw input devices and
// audio output.
//
// Two backends implement it: the real one on SDL2 (SdlBackend.h) and a
// headless one with a virtual clock, scripted input, frame capture and an
// audio sink that pulls as its clock moves (HeadlessBackend.h). Engine
// modules reach the machine only through here.
//
// Threads: everything is for the main thread except the raw input readers
// (Active, ReadKeys, ReadMouseButtons, ReadJoystickCaps, ReadJoystick,
// IsKeyDown) and the timer callbacks, which the input poller uses from its
// timer thread, PostQuit, which any thread may call, and the audio calls,
// which any thread may make (never from inside an audio callback).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Rect.h"

// Physical keys, numbered as the USB keyboard usage table numbers them.
enum TScanCode : uint16_t {
    scUnknown = 0,
    scA = 4,  // scA + n is the n-th letter, up to scZ
    scB = 5,
    scC = 6,
    scH = 11,
    scJ = 13,
    scK = 14,
    scL = 15,
    scN = 17,
    scV = 25,
    scX = 27,
    scZ = 29,
    scReturn = 40,
    scEscape = 41,
    scBackspace = 42,
    scTab = 43,
    scSpace = 44,
    scF1 = 58,
    scF4 = 61,
    scF5 = 62,
    scF9 = 66,
    scF10 = 67,
    scF12 = 69,
    scInsert = 73,
    scRight = 79,
    scLeft = 80,
    scDown = 81,
    scUp = 82,
    scKeypadEnter = 88,
    scKeypad1 = 89,
    scKeypad2 = 90,
    scKeypad4 = 92,
    scKeypad6 = 94,
    scKeypad8 = 96,
    scKeypad0 = 98,
    scLeftCtrl = 224,
    scLeftShift = 225,
    scLeftAlt = 226,
    scRightCtrl = 228,
    scRightShift = 229,
    scRightAlt = 230,
};
constexpr int kScanCodeCount = 512;

// One bit per scan code: the keys that are down, or went down since the
// previous read.
struct TKeySet {
    uint64_t Words[kScanCodeCount / 64] = {};
    bool Has(int code) const {
        return code >= 0 && code < kScanCodeCount && ((Words[code >> 6] >> (code & 63)) & 1) != 0;
    }
    void Set(int code) {
        if (code >= 0 && code < kScanCodeCount) Words[code >> 6] |= uint64_t(1) << (code & 63);
    }
};

// Mouse button bits of ReadMouseButtons.
constexpr uint32_t kMouseLeft = 1;
constexpr uint32_t kMouseRight = 2;

// Joystick axes in the unsigned range of the joystick (centre in the middle).
struct TJoystickCaps {
    uint32_t XMin = 0, XMax = 0, YMin = 0, YMax = 0;
};
struct TJoystickPosition {
    uint32_t X = 0, Y = 0;
    uint32_t Buttons = 0;  // bit 0 is button 1
};

enum class TPlatformEventKind {
    Quit,            // the window was closed, or PostQuit
    KeyDown,         // Key, Alt, Repeat
    KeyUp,           // Key, Alt
    Activated,       // the program became the active one
    Deactivated,     // another program took the focus (or the window was minimised)
    Exposed,         // the window's picture must be drawn again
    DisplayChanged,  // the desktop's colour depth or the display may have changed
};

struct TPlatformEvent {
    TPlatformEventKind Kind = TPlatformEventKind::Exposed;
    TScanCode Key = scUnknown;
    bool Alt = false;     // an Alt key was down with the key
    bool Repeat = false;  // a key-down repeated by holding the key
};

enum class TPixelFormat {
    Rgb565,    // 16-bit: red in bits 15..11, green 10..5, blue 4..0
    Xrgb8888,  // 32-bit little-endian words 0x00RRGGBB
};

// Pixels that the caller keeps alive for the duration of the call.
struct TPixelView {
    const void* Pixels = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Pitch = 0;  // bytes from one row to the next
    TPixelFormat Format = TPixelFormat::Rgb565;
};

// One picture of a frame, scaled (nearest neighbour) into Dest, which is in
// display coordinates: the client area in a window, the mode's logical
// size in full screen.
struct TPresentLayer {
    TPixelView Image;
    TRect Dest;
};

using TTimerId = int32_t;  // 0 is no timer

// Audio output: interleaved 32-bit float frames of Channels samples each,
// at SampleRate frames a second.
struct TAudioFormat {
    int32_t SampleRate = 44100;
    int32_t Channels = 2;
};
// Fills `out` with `frames` frames. The real backend calls it on an audio
// thread of its own; the headless one from inside the call that moves its
// clock on. It must not call the platform's audio members.
using TAudioCallback = std::function<void(float* out, int32_t frames)>;
// 0 is no device. Ids are never reused within a run, so a stale id (a
// device of a platform that was replaced) names nothing.
using TAudioDeviceId = int32_t;
// A fresh audio device id for a backend to hand out.
TAudioDeviceId NewAudioDeviceId();

class TPlatform {
  public:
    virtual ~TPlatform() = default;

    // ---- Clock ----------------------------------------------------------
    // Monotonic milliseconds; never wraps.
    virtual int64_t Milliseconds() = 0;
    virtual void Sleep(int32_t ms) = 0;
    // Calls `callback` every `periodMs` milliseconds until StopTimer (real
    // backend: on a thread of its own; headless: whenever the virtual clock
    // passes a period). 0 when no timer can be had.
    virtual TTimerId StartTimer(int32_t periodMs, std::function<void()> callback) = 0;
    // Returns once no call of the callback runs any more.
    virtual void StopTimer(TTimerId id) = 0;

    // ---- Window and screen -------------------------------------------------
    // Shows the window out of full screen with a client area of width by
    // height, centred on the desktop, not resizable.
    virtual void SetWindowMode(int32_t width, int32_t height) = 0;
    // Shows the window full screen with a logical picture of width by height
    // at `refreshRate` Hz (0: the default rate). Returns 0, or the DirectDraw
    // result code of the failure when the mode cannot be had.
    virtual int32_t SetFullScreenMode(int32_t width, int32_t height, int32_t refreshRate) = 0;
    // Hides the window for good (the program is closing).
    virtual void CloseWindow() = 0;
    // The window caption, UTF-8.
    virtual void SetTitle(const std::string& title) = 0;
    // Colour bits per pixel of the desktop the window shows on.
    virtual int32_t DesktopBitsPerPixel() = 0;
    // Draws the layers in order over black and shows the frame. A display
    // that is lost for a while shows nothing and raises nothing.
    virtual void Present(const TPresentLayer* layers, int count) = 0;
    // Black client area with `text` (UTF-8) in white, centred: what a
    // window shows when the desktop cannot show the picture.
    virtual void PresentNotice(const std::string& text) = 0;
    // The last presented frame as the window shows it (24-bit, one pixel a
    // window pixel); false when the backend cannot read it back.
    virtual bool CaptureFrame(TBitmap& bitmap) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Mouse position in display coordinates; false while the mouse is not
    // over the window.
    virtual bool GetMousePosition(TPoint& position) = 0;
    virtual void SetMousePosition(TPoint position) = 0;

    // ---- Events -------------------------------------------------------------
    // The next pending event, without waiting.
    virtual bool PollEvent(TPlatformEvent& event) = 0;
    // Blocks until an event is pending or `timeoutMs` have passed (negative:
    // no time limit). True when an event is pending.
    virtual bool WaitEvent(int32_t timeoutMs) = 0;
    // Queues a Quit event (any thread).
    virtual void PostQuit() = 0;

    // ---- The desktop ----------------------------------------------------------
    virtual bool ScreenSaverEnabled() = 0;
    virtual void SetScreenSaverEnabled(bool enabled) = 0;
    // An error message box, modal; title and text UTF-8, "\n" breaks lines.
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;

    // ---- Raw input (any thread) --------------------------------------------
    // Whether the program is the active one (has the keyboard focus).
    virtual bool Active() = 0;
    // The keys down now plus every key that went down since the previous
    // ReadKeys, so that a tap shorter than one read is still seen once.
    virtual void ReadKeys(TKeySet& keys) = 0;
    // kMouseLeft / kMouseRight, latched the same way.
    virtual uint32_t ReadMouseButtons() = 0;
    // Whether the key is down now (no latch is consumed).
    virtual bool IsKeyDown(TScanCode key) = 0;
    // Joystick number `id` (0 is the first); false when there is none.
    virtual bool ReadJoystickCaps(int32_t id, TJoystickCaps& caps) = 0;
    virtual bool ReadJoystick(int32_t id, TJoystickPosition& position) = 0;

    // ---- Audio output (any thread) -----------------------------------------
    // Opens an output device for `format`, paused: the callback is not
    // called until PauseAudio(id, false). 0 when no device can be had, with
    // the reason in `failure` when given.
    virtual TAudioDeviceId OpenAudio(const TAudioFormat& format, TAudioCallback callback,
                                     std::string* failure) = 0;
    // A paused device plays silence and does not call its callback; time
    // passes for it all the same. Unknown ids are ignored.
    virtual void PauseAudio(TAudioDeviceId id, bool paused) = 0;
    // Returns once the callback no longer runs and never will again.
    // Unknown ids are ignored.
    virtual void CloseAudio(TAudioDeviceId id) = 0;
};

// The platform the engine runs on. When none was installed, a headless one
// is installed on first use, so that nothing opens a window by accident.
TPlatform& Platform();
// Replaces the platform (destroying the old one). Call it before anything
// holds on to the old one (timers, the display).
void SetPlatform(std::unique_ptr<TPlatform> platform);
