// The platform without a machine: no window, a virtual clock that moves on
// instead of sleeping, input and events that a test scripts, a record of
// every presented frame, and an audio sink that pulls each open device as
// the clock moves. Everything runs on the calling thread, timers and audio
// callbacks included, so a run of the engine on it is fully deterministic.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Platform.h"

// Raised when the program waits for an event that no script will ever
// bring (it would wait for ever on a real machine).
class EHeadlessStall : public Exception {
  public:
    EHeadlessStall() : Exception("Headless platform: waiting for an event that never comes") {}
};

// One presented frame, kept as it was handed over.
struct THeadlessLayer {
    int32_t Width = 0, Height = 0;
    TPixelFormat Format = TPixelFormat::Rgb565;
    std::vector<uint8_t> Pixels;  // rows packed, Width * bytes per pixel each
    TRect Dest;
};

struct THeadlessFrame {
    std::vector<THeadlessLayer> Layers;
    bool Notice = false;  // PresentNotice: black with NoticeText
    std::string NoticeText;
    int32_t DisplayWidth = 0, DisplayHeight = 0;  // the display space it was drawn into
    int64_t Time = 0;                             // virtual clock at the present
};

struct THeadlessMessage {
    std::string Title, Text;
};

class THeadlessPlatform : public TPlatform {
  public:
    THeadlessPlatform();
    ~THeadlessPlatform() override;

    // ---- Script -----------------------------------------------------------
    // Runs `action` when the virtual clock reaches `time` (absolute ms), before
    // the timers due at that moment. Actions at equal times run in the order
    // they were added. An action may add further actions.
    void At(int64_t time, std::function<void()> action);
    void After(int64_t delay, std::function<void()> action) { At(Now + delay, std::move(action)); }
    // Moves the virtual clock on, running actions and timers on the way.
    void Advance(int64_t ms);

    // Keys, mouse and joystick change at once (as if the machine had pumped
    // its events); key changes also queue KeyDown / KeyUp events for the
    // display's own keys. A key that goes down is latched for ReadKeys.
    void PressKey(TScanCode key, bool alt = false);
    void ReleaseKey(TScanCode key);
    void TapKey(TScanCode key, bool alt = false);  // down and up at once
    void SetMouseButtons(uint32_t buttons);
    // No joystick until this is called; `present` false unplugs it.
    void SetJoystick(bool present, TJoystickCaps caps = {0, 65535, 0, 65535});
    void MoveJoystick(uint32_t x, uint32_t y, uint32_t buttons = 0);
    // Focus: changes Active at once and queues Activated / Deactivated. While
    // inactive the machine forgets latched keys, as a real one does.
    void SetActive(bool active);
    void QueueEvent(const TPlatformEvent& event);
    // A close request, as when the user closes the window.
    void RequestClose() { PostQuit(); }

    // Showing the window or changing its mode queues an Exposed event, as a
    // window system asks for the new picture.

    // ---- Configuration ------------------------------------------------------
    int32_t BitsPerPixel = 32;
    // Full-screen modes refused with DDERR_UNSUPPORTEDMODE: entries of
    // width, height and rate (rate -1 refuses every rate of that size).
    struct TMode {
        int32_t Width, Height, Rate;
    };
    std::vector<TMode> RefusedModes;
    bool FailTimers = false;  // StartTimer gives 0

    // ---- Record -------------------------------------------------------------
    int64_t Now = 0;  // the virtual clock
    bool WindowShown = false;
    bool FullScreen = false;
    int32_t DisplayWidth = 0, DisplayHeight = 0;  // client area or logical mode size
    int32_t FullScreenRate = 0;
    std::string Title;
    bool CursorVisible = true;
    bool ScreenSaver = true;
    std::vector<THeadlessMessage> Messages;
    int64_t PresentCount = 0;
    int64_t WaitForeverCount = 0;  // WaitEvent without a time limit
    THeadlessFrame LastFrame;
    // Called after every Present / PresentNotice with the frame just kept.
    std::function<void(const THeadlessFrame&)> OnPresent;
    TPoint MousePosition{0, 0};
    bool MouseOverWindow = false;

    // 64-bit FNV-1a over the first layer's size and pixels (0 when nothing
    // was presented): the usual way for a test to recognise a frame.
    uint64_t FrameHash() const;
    // The last frame as the display would show it, 24-bit.
    TBitmap FrameBitmap() const;

    // ---- Audio sink -----------------------------------------------------------
    // Each open device is pulled whenever the clock moves, before the
    // actions and timers due at the new time: `t` ms after it was opened,
    // exactly floor(t * SampleRate / 1000) frames of its time have passed,
    // of which every frame while it was not paused was asked of its
    // callback (paused stretches are skipped, never made up).
    bool FailAudio = false;  // OpenAudio gives 0
    // Called with every block pulled, as the callback filled it.
    std::function<void(TAudioDeviceId id, const TAudioFormat& format, const float* samples,
                       int32_t frames)>
        OnAudio;
    int32_t AudioDevicesOpen() const { return static_cast<int32_t>(FAudio.size()); }
    bool AudioPaused(TAudioDeviceId id) const;
    // The frames asked of the device's callback so far; -1 when it is not open.
    int64_t AudioFramesPulled(TAudioDeviceId id) const;

    // ---- TPlatform --------------------------------------------------------------
    int64_t Milliseconds() override { return Now; }
    void Sleep(int32_t ms) override;
    TTimerId StartTimer(int32_t periodMs, std::function<void()> callback) override;
    void StopTimer(TTimerId id) override;
    void SetWindowMode(int32_t width, int32_t height) override;
    int32_t SetFullScreenMode(int32_t width, int32_t height, int32_t refreshRate) override;
    void CloseWindow() override;
    void SetTitle(const std::string& title) override { Title = title; }
    int32_t DesktopBitsPerPixel() override { return BitsPerPixel; }
    void Present(const TPresentLayer* layers, int count) override;
    void PresentNotice(const std::string& text) override;
    bool CaptureFrame(TBitmap& bitmap) override;
    void SetCursorVisible(bool visible) override { CursorVisible = visible; }
    bool GetMousePosition(TPoint& position) override;
    void SetMousePosition(TPoint position) override { MousePosition = position; }
    bool PollEvent(TPlatformEvent& event) override;
    bool WaitEvent(int32_t timeoutMs) override;
    void PostQuit() override;
    bool ScreenSaverEnabled() override { return ScreenSaver; }
    void SetScreenSaverEnabled(bool enabled) override { ScreenSaver = enabled; }
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    bool Active() override { return FActive; }
    void ReadKeys(TKeySet& keys) override;
    uint32_t ReadMouseButtons() override;
    bool IsKeyDown(TScanCode key) override { return FDown.Has(key); }
    bool ReadJoystickCaps(int32_t id, TJoystickCaps& caps) override;
    bool ReadJoystick(int32_t id, TJoystickPosition& position) override;
    TAudioDeviceId OpenAudio(const TAudioFormat& format, TAudioCallback callback,
                             std::string* failure) override;
    void PauseAudio(TAudioDeviceId id, bool paused) override;
    void CloseAudio(TAudioDeviceId id) override;

  private:
    struct TTimer {
        int32_t Period;
        int64_t Next;
        std::function<void()> Callback;
    };
    struct TAudioDevice {
        TAudioFormat Format;
        TAudioCallback Callback;
        bool Paused = true;
        int64_t OpenedAt = 0;  // the clock at the open
        int64_t Frames = 0;    // of its time accounted for, pulled or paused
        int64_t Pulled = 0;
    };
    // Runs everything due up to `until` in time order, leaving Now there.
    void RunUntil(int64_t until);
    // Moves the clock on to `time` (never back), pulling the audio devices.
    void MoveClockTo(int64_t time);
    void PullAudio();
    int64_t NextDue() const;  // the earliest action or timer, INT64_MAX if none

    bool FActive = true;
    TKeySet FDown, FLatched;
    uint32_t FMouseDown = 0, FMouseLatched = 0;
    bool FJoystick = false;
    TJoystickCaps FJoyCaps;
    TJoystickPosition FJoyPos;
    std::deque<TPlatformEvent> FEvents;
    std::multimap<int64_t, std::function<void()>> FActions;
    std::map<TTimerId, TTimer> FTimers;
    TTimerId FNextTimer = 1;
    std::map<TAudioDeviceId, TAudioDevice> FAudio;
    std::vector<float> FAudioBlock;
};

// Installs a fresh headless platform as Platform() and returns it.
THeadlessPlatform& UseHeadlessPlatform();
