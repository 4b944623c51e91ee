/*
 * Runs the engine's window, picture, input, timers and sound on SDL. PollEvent drains SDL's queue
 * through Translate, which either hands out an engine event or only updates the key, mouse and
 * joystick state; that state is atomic, so the Read methods can be called from another thread, but
 * it goes stale when nobody polls. Present copies layers into one texture per slot, Render draws
 * those textures, and a copy of the shown pixels lets an unchanged picture be skipped. Whatever
 * may spoil the window's picture has to call ForgetShown. Timers run on threads of their own, and
 * audio calls go on to TSdlAudio.
 */
#include "platform/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/DirectDraw.h"
#include "platform/NoticeFont.h"
#include "platform/SdlAudio.h"

namespace {

// Key states are packed 64 to a word: key k is bit k & 63 of word k >> 6, so key 70 is bit 6 of
// word 1. The scan code count has to be a multiple of 64, or the highest codes would have no word.
constexpr int kKeyWords = kScanCodeCount / 64;

// A periodic timer on a thread of its own. The period is kept on the steady
// clock; after a stall (the machine suspended, the thread starved) the
// schedule restarts from now instead of firing a burst of late calls. What
// the thread uses is shared with it, so that a timer stopped from inside its
// own callback lets the thread run out safely on its own.
class TThreadTimer {
  public:
    TThreadTimer(int32_t periodMs, std::function<void()> callback)
        : FState(std::make_shared<TState>(periodMs, std::move(callback))) {
        // The thread holds its own reference to the state, which therefore outlives this object
        // when the thread is detached.
        FThread = std::thread([state = FState] { Run(*state); });
    }
    ~TThreadTimer() {
        {
            // Stop is set under the mutex so that it cannot slip in between the thread's test of
            // it and the start of its wait; the notification would be lost there, and the join
            // would last until the next tick.
            std::lock_guard<std::mutex> lock(FState->Mutex);
            FState->Stop = true;
        }
        FState->Wake.notify_all();
        // A thread cannot join itself. Detached, it comes back from the callback, sees Stop and
        // ends.
        if (FThread.get_id() == std::this_thread::get_id()) {
            FThread.detach();  // stopped from its own callback
        } else {
            FThread.join();
        }
    }

  private:
    // Mutex guards Stop alone; Period and Callback are set before the thread starts and do not
    // change after that.
    struct TState {
        TState(int32_t periodMs, std::function<void()> callback)
            : Period(periodMs), Callback(std::move(callback)) {}
        std::chrono::milliseconds Period;
        std::function<void()> Callback;
        std::mutex Mutex;
        std::condition_variable Wake;
        bool Stop = false;
    };

    static void Run(TState& s) {
        using clock = std::chrono::steady_clock;
        auto next = clock::now() + s.Period;
        std::unique_lock<std::mutex> lock(s.Mutex);
        while (!s.Stop) {
            // True means Stop was set; false means the deadline passed and a call is due. The
            // predicate also absorbs spurious wake-ups.
            if (s.Wake.wait_until(lock, next, [&s] { return s.Stop; })) break;
            // The callback runs unlocked, because stopping the timer from inside it takes this
            // same mutex.
            lock.unlock();
            s.Callback();
            lock.lock();
            next += s.Period;
            const auto now = clock::now();
            // With a period of 10 and a call due at 100: if it ends at 105, the next is due at
            // 110; if it ends at 118, the next is already due and follows at once; if it ends at
            // 125, more than a whole period late, the next is due at 135.
            if (now > next + s.Period) next = now + s.Period;
        }
    }

    std::shared_ptr<TState> FState;
    std::thread FThread;
};

// The handle belongs to the renderer that made it. Destroying a renderer frees its textures too,
// so these entries have to go before it.
struct TTexture {
    SDL_Texture* Texture = nullptr;
    int32_t Width = 0, Height = 0;
    TPixelFormat Format = TPixelFormat::Rgb565;
};

// SDL's RGB888 is a packed 32-bit pixel with an unused top byte, four bytes wide in spite of its
// name. Widen565 and the notice write the same layout.
uint32_t SdlFormat(TPixelFormat format) {
    return format == TPixelFormat::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
}

// SDL wants a size where the engine keeps exclusive edges: (10, 20, 110, 70) becomes x 10, y 20,
// width 100, height 50.
SDL_Rect ToSdl(const TRect& r) {
    return SDL_Rect{r.Left, r.Top, r.Width(), r.Height()};
}

class TSdlPlatform : public TPlatform {
  public:
    TSdlPlatform() {
        // Our display decides about the screen saver itself; SDL would
        // switch it off behind our back.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // SDL reads this hint when a texture is created, so it has to be set before the first one.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        // A throw from here on skips the destructor, so each failing step undoes the earlier ones
        // by hand. The error text is printed before that, as the clean-up calls could replace it.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            throw EDirectDrawError(DDERR_NODIRECTDRAWSUPPORT);
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        FNoFocus = driver != nullptr &&
                   (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
        // Without a window system the picture only lives in memory: no
        // graphics driver is loaded for it.
        if (FNoFocus) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // The window stays hidden at a provisional size until a mode is set.
        FWindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240,
                                   SDL_WINDOW_HIDDEN);
        if (FWindow == nullptr) {
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw EDirectDrawError(DDERR_NOHWND);
        }
        if (!CreateRenderer()) {
            std::fprintf(stderr, "video: %s\n", SDL_GetError());
            SDL_DestroyWindow(FWindow);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            throw EDirectDrawError(DDERR_NODIRECTDRAWHW);
        }
        // Keys are taken as scan codes; text events would only be dropped by Translate.
        SDL_StopTextInput();
        // A failure here is no error: the platform then runs without a joystick, and
        // ReadJoystickCaps answers false. Sticks already plugged in are opened when SDL announces
        // them as added.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
            FJoystickSystem = true;
            SDL_JoystickEventState(SDL_ENABLE);
        }
        FStart = std::chrono::steady_clock::now();
    }

    ~TSdlPlatform() override {
        {
            // Timers go first: destroying one waits for its thread, unless that thread is the
            // caller, so the callbacks are over before the window and renderer go. FAudio closes
            // its devices after this body, as a member; it holds its own count on SDL's audio
            // subsystem.
            std::lock_guard<std::mutex> lock(FTimerMutex);
            FTimers.clear();
        }
        if (FJoystick != nullptr) SDL_JoystickClose(FJoystick);
        if (FJoystickSystem) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        DestroyTextures();
        if (FRenderer != nullptr) SDL_DestroyRenderer(FRenderer);
        SDL_DestroyWindow(FWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // ---- Clock --------------------------------------------------------------

    int64_t Milliseconds() override {
        // Counted on the steady clock from the end of construction, so a change of the system time
        // does not move it.
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - FStart)
            .count();
    }

    void Sleep(int32_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

    TTimerId StartTimer(int32_t periodMs, std::function<void()> callback) override {
        // 0 stands for no timer, and real ids start at 1. It is the answer to a bad period or an
        // empty callback, and also when the system cannot start another thread.
        if (periodMs <= 0 || !callback) return 0;
        std::unique_ptr<TThreadTimer> timer;
        try {
            timer = std::make_unique<TThreadTimer>(periodMs, std::move(callback));
        } catch (const std::system_error&) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(FTimerMutex);
        const TTimerId id = FNextTimer++;
        FTimers.emplace(id, std::move(timer));
        return id;
    }

    void StopTimer(TTimerId id) override {
        // The timer is moved out under the lock and destroyed after it. Its callback may itself
        // start or stop timers, and joining while holding the lock that callback waits for would
        // never end. An unknown or already stopped id is ignored.
        std::unique_ptr<TThreadTimer> timer;
        {
            std::lock_guard<std::mutex> lock(FTimerMutex);
            auto it = FTimers.find(id);
            if (it == FTimers.end()) return;
            timer = std::move(it->second);
            FTimers.erase(it);
        }
        timer.reset();  // joins outside the lock
    }

    // ---- Window and screen ----------------------------------------------------

    void SetWindowMode(int32_t width, int32_t height) override {
        // Full screen is left first, as the size and position below are meant for a plain window.
        SDL_SetWindowFullscreen(FWindow, 0);
        SDL_SetWindowResizable(FWindow, SDL_FALSE);
        SDL_SetWindowSize(FWindow, width, height);
        SDL_SetWindowPosition(FWindow, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SetLogicalSize(width, height);
        ShowWindow();
    }

    int32_t SetFullScreenMode(int32_t width, int32_t height, int32_t /*refreshRate*/) override {
        // Desktop full screen keeps the desktop's own mode and rate; the
        // chosen mode becomes the logical size that is scaled up to it.
        if (SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return DDERR_UNSUPPORTEDMODE;
        // Set only after the switch succeeded, so a refused mode leaves the old logical size in
        // force. SDL keeps the aspect ratio: 640x480 on a 1920x1080 desktop is scaled by 2.25 to
        // 1440x1080, with a bar of 240 pixels on each side.
        SetLogicalSize(width, height);
        ShowWindow();
        return DD_OK;
    }

    // Only hides the window. The window and its renderer live on, so a later mode call can show
    // them again. UpdateActive comes after FShown is cleared, which makes the platform inactive
    // and drops any held keys.
    void CloseWindow() override {
        ForgetShown();
        SDL_SetWindowFullscreen(FWindow, 0);
        SDL_HideWindow(FWindow);
        FShown = false;
        UpdateActive();
    }

    void SetTitle(const std::string& title) override { SDL_SetWindowTitle(FWindow, title.c_str()); }

    // Answers 32 whenever SDL cannot name the display's mode; a window on no known display is
    // taken to be on the first.
    int32_t DesktopBitsPerPixel() override {
        SDL_DisplayMode mode;
        int index = SDL_GetWindowDisplayIndex(FWindow);
        if (index < 0) index = 0;
        if (SDL_GetDesktopDisplayMode(index, &mode) != 0) return 32;
        const int bits = SDL_BITSPERPIXEL(mode.format);
        return bits > 0 ? bits : 32;
    }

    void Present(const TPresentLayer* layers, int count) override {
        if (FRenderer == nullptr) return;
        // A picture that did not change since it was shown stays shown: the
        // window keeps it until the window system asks for it again.
        if (!FLastNotice && SameAsShown(layers, count)) return;
        FLastNotice = false;
        FLastLayers.clear();
        for (int i = 0; i < count; ++i) {
            const TPixelView& v = layers[i].Image;
            if (v.Pixels == nullptr || v.Width <= 0 || v.Height <= 0) continue;
            // The slot counts the layers really drawn, not the layers passed: when layer 1 of 0..2
            // is empty, layer 2 gets slot 1. Slots so stay dense, and their textures are reused
            // from frame to frame.
            const size_t slot = FLastLayers.size();
            const TRect& dest = layers[i].Dest;
            const bool scaled = dest.Width() != v.Width || dest.Height() != v.Height;
            if (FSoftware && scaled && v.Format == TPixelFormat::Rgb565) {
                // The software renderer scales across pixel formats one
                // pixel at a time; widened here first, it scales fast.
                Widen565(v);
                SDL_Texture* tex = TextureFor(slot, v.Width, v.Height, TPixelFormat::Xrgb8888);
                if (SDL_UpdateTexture(tex, nullptr, FWide.data(), v.Width * 4) != 0)
                    throw EDirectDrawError(DDERR_CANTLOCKSURFACE);
                FLastLayers.push_back({slot, layers[i].Dest});
                continue;
            }
            SDL_Texture* tex = TextureFor(slot, v.Width, v.Height, v.Format);
            if (SDL_UpdateTexture(tex, nullptr, v.Pixels, v.Pitch) != 0)
                throw EDirectDrawError(DDERR_CANTLOCKSURFACE);
            // Only the slot and the target are noted. The texture holds the pixels by now, so a
            // later Render needs nothing from the caller's buffers.
            FLastLayers.push_back({slot, layers[i].Dest});
        }
        Render();
        SDL_RenderPresent(FRenderer);
        // Comes last, so that a throw on the way records no picture that never reached the window.
        KeepShown(layers, count);
    }

    void PresentNotice(const std::string& text) override {
        if (FRenderer == nullptr) return;
        // Falls back to 320x240 when no usable logical size is set, so the pixel buffer is never
        // empty.
        const int32_t w = FLogicalWidth > 0 ? FLogicalWidth : 320;
        const int32_t h = FLogicalHeight > 0 ? FLogicalHeight : 240;
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        DrawNotice(pixels.data(), w, h, w, text);
        // The notice has a slot of its own, so the layers' textures survive it and serve again in
        // the next Present.
        SDL_Texture* tex = TextureFor(kNoticeSlot, w, h, TPixelFormat::Xrgb8888);
        if (SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4) != 0)
            throw EDirectDrawError(DDERR_CANTLOCKSURFACE);
        ForgetShown();
        FLastLayers.clear();
        FLastLayers.push_back({kNoticeSlot, Rect(0, 0, w, h)});
        // Makes the next Present draw even when its layers equal those shown before the notice.
        FLastNotice = true;
        Render();
        SDL_RenderPresent(FRenderer);
    }

    bool CaptureFrame(TBitmap& bitmap) override {
        if (FRenderer == nullptr) return false;
        ForgetShown();  // the back buffer is drawn again here
        Render();
        // The viewport is in logical units and the scale turns it into window pixels: 640x480 at
        // 2.25 reads 1440x1080 pixels. Rounding is needed because the scale is a float.
        SDL_Rect viewport;
        SDL_RenderGetViewport(FRenderer, &viewport);
        float sx = 1, sy = 1;
        SDL_RenderGetScale(FRenderer, &sx, &sy);
        const int w = static_cast<int>(std::lround(viewport.w * sx));
        const int h = static_cast<int>(std::lround(viewport.h * sy));
        if (w <= 0 || h <= 0) return false;
        // Filled aside and moved out only on success, so a failed capture leaves the caller's
        // bitmap as it was. Rows are packed at w * 3 bytes, without padding.
        TBitmap b;
        b.Width = w;
        b.Height = h;
        b.BitsPerPixel = 24;
        b.Pixels.resize(static_cast<size_t>(w) * h * 3);
        // The picture area of the window (all of it but a letterbox), in
        // window pixels.
        const int rc =
            SDL_RenderReadPixels(FRenderer, nullptr, SDL_PIXELFORMAT_BGR24, b.Pixels.data(), w * 3);
        if (rc != 0) return false;
        bitmap = std::move(b);
        return true;
    }

    void SetCursorVisible(bool visible) override {
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    bool GetMousePosition(TPoint& position) override {
        // While the pointer is over another window this fails and leaves `position` untouched.
        // Otherwise the window position is mapped back through the scaling and letterbox, so over
        // a bar it can lie outside the logical picture.
        if (SDL_GetMouseFocus() != FWindow) return false;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        float lx = 0, ly = 0;
        SDL_RenderWindowToLogical(FRenderer, x, y, &lx, &ly);
        position = Point(static_cast<int32_t>(lx), static_cast<int32_t>(ly));
        return true;
    }

    void SetMousePosition(TPoint position) override {
        int x = 0, y = 0;
        SDL_RenderLogicalToWindow(FRenderer, static_cast<float>(position.X),
                                  static_cast<float>(position.Y), &x, &y);
        SDL_WarpMouseInWindow(FWindow, x, y);
    }

    // ---- Events -------------------------------------------------------------------

    bool PollEvent(TPlatformEvent& event) override {
        // Goes on past events that only change state, such as mouse buttons and joystick moves.
        // False therefore means the queue is empty, and a caller that polls until false has taken
        // in all the input so far.
        for (;;) {
            SDL_Event ev;
            // The event a wait took out of the queue is older than those still in it, so it goes
            // first.
            if (FPending) {
                ev = *FPending;
                FPending.reset();
            } else if (SDL_PollEvent(&ev) == 0) {
                return false;
            }
            if (Translate(ev, event)) return true;
        }
    }

    bool WaitEvent(int32_t timeoutMs) override {
        // At most one event is held back, so a second wait must not fetch another over it. True
        // says that some SDL event arrived, not that PollEvent will return one: it may be a mouse
        // button only.
        if (FPending) return true;
        SDL_Event ev;
        if (FNoFocus || SDL_NumJoysticks() > 0) {
            // SDL's own wait blocks on the window system's connection, but
            // without one, or while it must poll a joystick, it looks every
            // millisecond. Here nothing needs an answer before the deadline
            // (the frame's input is read when it is over), so look once and
            // sleep to it; a wait without one looks now and then.
            using clock = std::chrono::steady_clock;
            const auto deadline = clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
            for (;;) {
                // SDL_PeepEvents looks at the queue alone; without the pump nothing new would get
                // into it.
                SDL_PumpEvents();
                if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
                    FPending = ev;
                    return true;
                }
                const auto now = clock::now();
                // With a timeout of 0 this is one look without sleep. With 16 it looks, sleeps the
                // 16 ms and looks once more, so an event that came meanwhile is still found. A
                // negative timeout never ends here.
                if (timeoutMs >= 0 && now >= deadline) return false;
                std::this_thread::sleep_for(
                    timeoutMs >= 0 ? deadline - now : std::chrono::milliseconds(kIdleLookMs));
            }
        }
        const int got = timeoutMs < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeoutMs);
        if (got == 0) return false;
        FPending = ev;
        return true;
    }

    void PostQuit() override {
        SDL_Event ev;
        SDL_zero(ev);
        // The request joins the end of SDL's queue, so events already waiting are handled before
        // it, and it comes out of PollEvent as an ordinary Quit.
        ev.type = SDL_QUIT;
        SDL_PushEvent(&ev);
    }

    // ---- The desktop ------------------------------------------------------------------

    bool ScreenSaverEnabled() override { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }
    void SetScreenSaverEnabled(bool enabled) override {
        if (enabled) {
            SDL_EnableScreenSaver();
        } else {
            SDL_DisableScreenSaver();
        }
    }

    void ShowErrorBox(const std::string& title, const std::string& text) override {
        // A hidden window cannot serve as the box's parent, so the box then stands alone.
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(),
                                 FShown ? FWindow : nullptr);
    }

    // ---- Raw input --------------------------------------------------------------------

    bool Active() override { return FActive.load(std::memory_order_acquire); }

    void ReadKeys(TKeySet& keys) override {
        // A key pressed and released between two reads is no longer down, but its latch still
        // reports it once. Taking the latch clears it in one atomic step, so a press arriving at
        // that moment is not lost. The latches serve one reader: a second one would take presses
        // from the first.
        for (int i = 0; i < kKeyWords; ++i) {
            keys.Words[i] = FKeysDown[i].load(std::memory_order_relaxed) |
                            FKeysLatched[i].exchange(0, std::memory_order_relaxed);
        }
    }

    uint32_t ReadMouseButtons() override {
        // Works as ReadKeys does: a click shorter than the time between two reads is still seen
        // once.
        return FMouseDown.load(std::memory_order_relaxed) |
               FMouseLatched.exchange(0, std::memory_order_relaxed);
    }

    bool IsKeyDown(TScanCode key) override {
        // Keeps the index inside the words. The latch is neither looked at nor cleared here, so
        // this tells only what is held now.
        if (key >= kScanCodeCount) return false;
        return ((FKeysDown[key >> 6].load(std::memory_order_relaxed) >> (key & 63)) & 1) != 0;
    }

    // SDL gives every stick the same signed 16-bit range, shifted here to
    // 0..65535, whether or not one is plugged in yet.
    bool ReadJoystickCaps(int32_t id, TJoystickCaps& caps) override {
        if (id != 0 || !FJoystickSystem) return false;
        caps = TJoystickCaps{0, 65535, 0, 65535};
        return true;
    }

    bool ReadJoystick(int32_t id, TJoystickPosition& position) override {
        // The acquire pairs with the release in OpenJoystick, so a stick seen as present also has
        // its first axis values. The three loads are separate, and X and Y may stem from different
        // events.
        if (id != 0 || !FJoyPresent.load(std::memory_order_acquire)) return false;
        position.X = FJoyX.load(std::memory_order_relaxed);
        position.Y = FJoyY.load(std::memory_order_relaxed);
        position.Buttons = FJoyButtons.load(std::memory_order_relaxed);
        return true;
    }

    // ---- Audio output ---------------------------------------------------------

    TAudioDeviceId OpenAudio(const TAudioFormat& format, TAudioCallback callback,
                             std::string* failure) override {
        return FAudio.Open(format, std::move(callback), failure);
    }
    void PauseAudio(TAudioDeviceId id, bool paused) override { FAudio.Pause(id, paused); }
    void CloseAudio(TAudioDeviceId id) override { FAudio.Close(id); }

  private:
    // Has to stay above any slot Present hands out, or a layer and the notice would share a
    // texture.
    static constexpr size_t kNoticeSlot = 1000;
    // How often a wait without a deadline looks for events when SDL cannot
    // block on them.
    static constexpr int kIdleLookMs = 20;

    // A copy of one layer as last shown.
    struct TShownLayer {
        // Rows are stored without gaps, RowBytes * Height bytes in all, whatever pitch the source
        // had.
        TRect Dest;
        int32_t Width = 0, Height = 0, RowBytes = 0;
        TPixelFormat Format = TPixelFormat::Rgb565;
        std::vector<uint8_t> Pixels;
    };

    // The bytes of visible pixels in a row, 640 for 320 pixels of Rgb565. The rest of the pitch is
    // left out, so padding can neither be copied nor make equal pictures differ.
    static int32_t RowBytes(const TPixelView& v) {
        return v.Width * (v.Format == TPixelFormat::Rgb565 ? 2 : 4);
    }

    bool SameAsShown(const TPresentLayer* layers, int count) const {
        // FShownValid promises that every stored layer is complete, so the comparison below can
        // trust the buffer sizes.
        if (!FShownValid || static_cast<size_t>(count) != FShownLayers.size()) return false;
        for (int i = 0; i < count; ++i) {
            const TPixelView& v = layers[i].Image;
            const TShownLayer& k = FShownLayers[static_cast<size_t>(i)];
            if (v.Pixels == nullptr || k.Width != v.Width || k.Height != v.Height ||
                k.Format != v.Format || k.RowBytes != RowBytes(v) || !(k.Dest == layers[i].Dest))
                return false;
            for (int32_t y = 0; y < v.Height; ++y) {
                // Widened before the product, so the offset of a far row is not computed in 32
                // bits.
                const uint8_t* row =
                    static_cast<const uint8_t*>(v.Pixels) + static_cast<intptr_t>(y) * v.Pitch;
                if (std::memcmp(row, k.Pixels.data() + static_cast<size_t>(y) * k.RowBytes,
                                static_cast<size_t>(k.RowBytes)) != 0)
                    return false;
            }
        }
        return true;
    }

    void KeepShown(const TPresentLayer* layers, int count) {
        // Entries and their buffers are kept from frame to frame, so a picture of constant size
        // allocates nothing here.
        FShownLayers.resize(static_cast<size_t>(count));
        FShownValid = true;
        for (int i = 0; i < count; ++i) {
            const TPixelView& v = layers[i].Image;
            TShownLayer& k = FShownLayers[static_cast<size_t>(i)];
            k.Dest = layers[i].Dest;
            if (v.Pixels == nullptr || v.Width <= 0 || v.Height <= 0) {
                // Present skips such a layer, so there is no full copy to compare with; the record
                // counts as invalid, and the next Present draws.
                FShownValid = false;
                continue;
            }
            k.Width = v.Width;
            k.Height = v.Height;
            k.Format = v.Format;
            k.RowBytes = RowBytes(v);
            k.Pixels.resize(static_cast<size_t>(k.RowBytes) * v.Height);
            for (int32_t y = 0; y < v.Height; ++y)
                std::memcpy(
                    k.Pixels.data() + static_cast<size_t>(y) * k.RowBytes,
                    static_cast<const uint8_t*>(v.Pixels) + static_cast<intptr_t>(y) * v.Pitch,
                    static_cast<size_t>(k.RowBytes));
        }
    }

    // The window's picture must be drawn anew on the next present.
    void ForgetShown() { FShownValid = false; }

    // One draw of the current picture: which texture, and where. Order in the vector is drawing
    // order. CaptureFrame repeats the picture from this list.
    struct TLastLayer {
        size_t Slot;
        TRect Dest;
    };

    bool CreateRenderer() {
        // Without a window system the picture only lives in memory, and the
        // accelerated renderers there do not follow a change of window size.
        // OpenGL drawn by the processor (a desktop without a graphics card)
        // costs several times SDL's own software renderer in threads, memory
        // and time, unless the user asked for it by name. Without a graphics
        // device any OpenGL would be drawn so: then it is not even started
        // (its threads and libraries would stay after it was given up).
        const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        // A hint that is set but blank counts as no choice by the user.
        if (named != nullptr && *named == 0) named = nullptr;
        // Without focus handling the answer is software at once. Otherwise a named driver decides,
        // and only without a name is the machine searched for a graphics device.
        const bool software = FNoFocus || (named != nullptr ? SDL_strcasecmp(named, "software") == 0
                                                            : !HasGraphicsDevice());
        if (!software) {
            FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_ACCELERATED);
            // Tested only when the user named no driver. The name can be read only from a live
            // renderer, so one is made first and given up again if it turns out to draw on the
            // processor.
            if (FRenderer != nullptr && named == nullptr &&
                IsSoftwareRasterizer(GlRendererName())) {
                SDL_DestroyRenderer(FRenderer);
                FRenderer = nullptr;
            }
        }
        // Reached by choice, after the accelerated renderer was given up, and also when it could
        // not be made at all.
        if (FRenderer == nullptr) {
            // SDL would show the software renderer's picture through an
            // OpenGL texture again; the window system's own images serve.
            if (SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr)
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            FRenderer = SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_SOFTWARE);
        }
        // What was made, not what was asked for: SDL_RENDER_DRIVER=software
        // gives the software renderer to an accelerated request too.
        SDL_RendererInfo info;
        FSoftware = FRenderer != nullptr && SDL_GetRendererInfo(FRenderer, &info) == 0 &&
                    (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        return FRenderer != nullptr;
    }

    // The name the OpenGL driver gives itself, when the renderer draws with
    // OpenGL (its context is current right after it was made).
    std::string GlRendererName() const {
        SDL_RendererInfo info;
        // Comparing six characters covers "opengl" as well as names that go on from it, such as
        // "opengles2". For any other renderer the result is empty, which IsSoftwareRasterizer
        // takes as not software.
        if (FRenderer == nullptr || SDL_GetRendererInfo(FRenderer, &info) != 0 ||
            info.name == nullptr || std::strncmp(info.name, "opengl", 6) != 0)
            return {};
        using TGetString = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned int kGlRenderer = 0x1F01;
        const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
        return name != nullptr ? reinterpret_cast<const char*>(name) : std::string();
    }

    void Widen565(const TPixelView& v) {
        // FWide is shared by all layers and overwritten by each, so its content has to be uploaded
        // before the next call.
        FWide.resize(static_cast<size_t>(v.Width) * v.Height);
        uint32_t* out = FWide.data();
        for (int32_t y = 0; y < v.Height; ++y) {
            const uint16_t* row = reinterpret_cast<const uint16_t*>(
                static_cast<const uint8_t*>(v.Pixels) + static_cast<intptr_t>(y) * v.Pitch);
            for (int32_t x = 0; x < v.Width; ++x) {
                const uint32_t p = row[x];
                // The top bits are repeated at the bottom so that full stays full: 31 becomes 248
                // | 7 = 255, where a plain shift would stop at 248. The pixel 0xF800 gives
                // 0xFF0000, and 0xFFFF gives 0xFFFFFF.
                const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                *out++ = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
        }
    }

    void DestroyTextures() {
        for (auto& [slot, t] : FTextures) {
            if (t.Texture != nullptr) SDL_DestroyTexture(t.Texture);
        }
        FTextures.clear();
    }

    // The display was reset under us: everything on the card is gone.
    void RecreateRenderer() {
        ForgetShown();
        DestroyTextures();
        // The list names slots whose textures have just gone; the next Present fills both again.
        FLastLayers.clear();
        if (FRenderer != nullptr) SDL_DestroyRenderer(FRenderer);
        FRenderer = nullptr;
        // The logical size belongs to the renderer, so a new one has to be told again. If none can
        // be made, FRenderer stays null and Present, PresentNotice and CaptureFrame return early.
        if (CreateRenderer()) SetLogicalSize(FLogicalWidth, FLogicalHeight);
    }

    // Gives the slot's texture, made anew only when size or format changed. It belongs to
    // FTextures, so the caller must not free it, and it is valid only until that slot is asked for
    // in another shape or the textures are destroyed.
    SDL_Texture* TextureFor(size_t slot, int32_t w, int32_t h, TPixelFormat format) {
        TTexture& t = FTextures[slot];
        if (t.Texture != nullptr && t.Width == w && t.Height == h && t.Format == format)
            return t.Texture;
        if (t.Texture != nullptr) SDL_DestroyTexture(t.Texture);
        t.Texture =
            SDL_CreateTexture(FRenderer, SdlFormat(format), SDL_TEXTUREACCESS_STREAMING, w, h);
        t.Width = w;
        t.Height = h;
        t.Format = format;
        if (t.Texture == nullptr) {
            // The entry goes too, so that no slot is left with a null texture. `t` refers into the
            // map and is dead after this line.
            FTextures.erase(slot);
            throw EDirectDrawError(DDERR_OUTOFVIDEOMEMORY);
        }
        return t.Texture;
    }

    void Render() {
        // The back buffer's content is not defined after a present, so each frame starts from
        // black; parts no layer covers stay black.
        SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
        SDL_RenderClear(FRenderer);
        // Later layers are drawn over earlier ones. The null source takes the whole texture, which
        // SDL stretches to the target.
        for (const TLastLayer& l : FLastLayers) {
            auto it = FTextures.find(l.Slot);
            if (it == FTextures.end()) continue;
            const SDL_Rect dst = ToSdl(l.Dest);
            if (SDL_RenderCopy(FRenderer, it->second.Texture, nullptr, &dst) != 0)
                throw EDirectDrawError(DDERR_GENERIC);
        }
    }

    void SetLogicalSize(int32_t w, int32_t h) {
        ForgetShown();
        // Remembered even when there is no renderer or the size is unusable, because
        // RecreateRenderer and PresentNotice go by these fields.
        FLogicalWidth = w;
        FLogicalHeight = h;
        if (FRenderer != nullptr && w > 0 && h > 0) SDL_RenderSetLogicalSize(FRenderer, w, h);
    }

    void ShowWindow() {
        ForgetShown();
        SDL_ShowWindow(FWindow);
        SDL_RaiseWindow(FWindow);
        // Has to precede UpdateActive, which reads it. Without a window system this alone makes
        // the platform active; with one, the focus event does.
        FShown = true;
        UpdateActive();
    }

    // Active: focused and not minimised. Drivers without a window system
    // (dummy, offscreen) never give focus: a shown window counts as focused.
    bool UpdateActive() {
        const bool focused = FNoFocus ? FShown : FFocused;
        const bool active = focused && !FMinimized && FShown;
        // The exchange returns the old value, so a change is noticed once, however many window
        // events lead to the same state.
        const bool was = FActive.exchange(active, std::memory_order_acq_rel);
        // The release of a key let go while another window has the focus may never arrive here, so
        // everything held is dropped rather than left stuck.
        if (was && !active) ForgetInput();
        return was != active;
    }

    void ForgetInput() {
        // Latches are cleared as well, or a press from before the loss would be reported after the
        // return.
        for (int i = 0; i < kKeyWords; ++i) {
            FKeysDown[i].store(0, std::memory_order_relaxed);
            FKeysLatched[i].store(0, std::memory_order_relaxed);
        }
        FMouseDown.store(0, std::memory_order_relaxed);
        FMouseLatched.store(0, std::memory_order_relaxed);
    }

    void SetKey(int code, bool down) {
        // Code 0 is SDL's unknown key; the upper bound keeps the index inside the words.
        if (code <= 0 || code >= kScanCodeCount) return;
        const uint64_t bit = uint64_t(1) << (code & 63);
        if (down) {
            FKeysDown[code >> 6].fetch_or(bit, std::memory_order_relaxed);
            // The latch outlives the release, which clears only the down bit, and stays until
            // ReadKeys takes it or the input is forgotten.
            FKeysLatched[code >> 6].fetch_or(bit, std::memory_order_relaxed);
        } else {
            FKeysDown[code >> 6].fetch_and(~bit, std::memory_order_relaxed);
        }
    }

    void SetMouse(uint8_t button, bool down) {
        const uint32_t bit = button == SDL_BUTTON_LEFT    ? kMouseLeft
                             : button == SDL_BUTTON_RIGHT ? kMouseRight
                                                          : 0;
        // Buttons other than left and right map to 0 and leave the state alone.
        if (bit == 0) return;
        if (down) {
            FMouseDown.fetch_or(bit, std::memory_order_relaxed);
            FMouseLatched.fetch_or(bit, std::memory_order_relaxed);
        } else {
            FMouseDown.fetch_and(~bit, std::memory_order_relaxed);
        }
    }

    void OpenJoystick(int deviceIndex) {
        // One stick is used at a time; others plugged in meanwhile are passed over.
        if (FJoystick != nullptr) return;
        FJoystick = SDL_JoystickOpen(deviceIndex);
        if (FJoystick == nullptr) return;
        // SDL announces a new stick by its device index, but later events name it by instance id,
        // so that id is kept for matching them.
        FJoyInstance = SDL_JoystickInstanceID(FJoystick);
        // Moves the signed range up: -32768 becomes 0, the centre 0 becomes 32768 and 32767
        // becomes 65535. The sum is done as int, so it cannot overflow.
        FJoyX.store(static_cast<uint32_t>(SDL_JoystickGetAxis(FJoystick, 0) + 32768));
        FJoyY.store(static_cast<uint32_t>(SDL_JoystickGetAxis(FJoystick, 1) + 32768));
        FJoyButtons.store(0);
        // Stored last, with release, so a reader that sees the stick also sees the values above.
        FJoyPresent.store(true, std::memory_order_release);
    }

    void CloseJoystick() {
        // Withdrawn first, so that readers turn away before the stick is closed. The id of -1 then
        // matches no event.
        FJoyPresent.store(false, std::memory_order_release);
        if (FJoystick != nullptr) SDL_JoystickClose(FJoystick);
        FJoystick = nullptr;
        FJoyInstance = -1;
    }

    // True when `out` holds an event for the engine, false when the SDL event was unknown or only
    // changed state. One SDL event gives at most one engine event, so where two would fit, as on a
    // restore, the change of activity wins over Exposed.
    bool Translate(const SDL_Event& ev, TPlatformEvent& out) {
        out = TPlatformEvent{};
        // Whatever happens to the window or the display may have spoilt the
        // picture it shows.
        if (ev.type == SDL_WINDOWEVENT || ev.type == SDL_DISPLAYEVENT ||
            ev.type == SDL_RENDER_TARGETS_RESET || ev.type == SDL_RENDER_DEVICE_RESET)
            ForgetShown();
        switch (ev.type) {
            case SDL_QUIT:
                out.Kind = TPlatformEventKind::Quit;
                return true;
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        out.Kind = TPlatformEventKind::Quit;
                        return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        FFocused = true;
                        return ActivityEvent(out);
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        FFocused = false;
                        return ActivityEvent(out);
                    case SDL_WINDOWEVENT_MINIMIZED:
                        FMinimized = true;
                        return ActivityEvent(out);
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        FMinimized = false;
                        if (ActivityEvent(out)) return true;
                        out.Kind = TPlatformEventKind::Exposed;
                        return true;
                    case SDL_WINDOWEVENT_SHOWN:
                        if (ActivityEvent(out)) return true;
                        out.Kind = TPlatformEventKind::Exposed;
                        return true;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        out.Kind = TPlatformEventKind::Exposed;
                        return true;
                    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                        out.Kind = TPlatformEventKind::DisplayChanged;
                        return true;
                    default:
                        return false;
                }
            case SDL_DISPLAYEVENT:
                out.Kind = TPlatformEventKind::DisplayChanged;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = ev.type == SDL_KEYDOWN;
                // The state changes before the event goes out, so a handler that asks IsKeyDown
                // already sees this key. Repeats pass here too and set the latch again.
                SetKey(ev.key.keysym.scancode, down);
                out.Kind = down ? TPlatformEventKind::KeyDown : TPlatformEventKind::KeyUp;
                const int code = ev.key.keysym.scancode;
                // A code outside the table still gives an event, but with the unknown key, so that
                // `Key` is always a valid index.
                out.Key =
                    code > 0 && code < kScanCodeCount ? static_cast<TScanCode>(code) : scUnknown;
                out.Alt = (ev.key.keysym.mod & KMOD_ALT) != 0;
                out.Repeat = ev.key.repeat != 0;
                return true;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Buttons reach the engine through ReadMouseButtons alone, so no event is passed
                // on.
                SetMouse(ev.button.button, ev.type == SDL_MOUSEBUTTONDOWN);
                return false;
            case SDL_JOYDEVICEADDED:
                OpenJoystick(ev.jdevice.which);
                return false;
            case SDL_JOYDEVICEREMOVED:
                // Another stick's removal must not close the one in use.
                if (ev.jdevice.which == FJoyInstance) CloseJoystick();
                return false;
            case SDL_JOYAXISMOTION:
                if (ev.jaxis.which == FJoyInstance) {
                    const uint32_t v = static_cast<uint32_t>(ev.jaxis.value + 32768);
                    if (ev.jaxis.axis == 0) FJoyX.store(v, std::memory_order_relaxed);
                    if (ev.jaxis.axis == 1) FJoyY.store(v, std::memory_order_relaxed);
                }
                return false;
            case SDL_JOYBUTTONDOWN:
            case SDL_JOYBUTTONUP:
                // Only 32 buttons fit the mask, and a shift by 32 or more would be undefined.
                // Button 3 is bit 8.
                if (ev.jbutton.which == FJoyInstance && ev.jbutton.button < 32) {
                    const uint32_t bit = 1u << ev.jbutton.button;
                    if (ev.type == SDL_JOYBUTTONDOWN) {
                        FJoyButtons.fetch_or(bit, std::memory_order_relaxed);
                    } else {
                        FJoyButtons.fetch_and(~bit, std::memory_order_relaxed);
                    }
                }
                return false;
            case SDL_RENDER_DEVICE_RESET:
                // The old textures are unusable, so all are rebuilt before Exposed tells the
                // engine that the window needs drawing.
                RecreateRenderer();
                out.Kind = TPlatformEventKind::Exposed;
                return true;
            case SDL_RENDER_TARGETS_RESET:
                out.Kind = TPlatformEventKind::Exposed;
                return true;
            default:
                return false;
        }
    }

    bool ActivityEvent(TPlatformEvent& out) {
        // Silent when nothing changed: if minimising is followed by a loss of focus, the first
        // gives Deactivated and the second nothing.
        if (!UpdateActive()) return false;
        out.Kind = Active() ? TPlatformEventKind::Activated : TPlatformEventKind::Deactivated;
        return true;
    }

    SDL_Window* FWindow = nullptr;
    SDL_Renderer* FRenderer = nullptr;
    std::map<size_t, TTexture> FTextures;
    std::vector<TLastLayer> FLastLayers;
    bool FLastNotice = false;
    int32_t FLogicalWidth = 320, FLogicalHeight = 240;
    // Plain flags, changed by window calls and by Translate; other threads learn the outcome
    // through the atomic FActive.
    bool FNoFocus = false, FShown = false, FFocused = false, FMinimized = false;
    bool FJoystickSystem = false;
    bool FSoftware = false;
    std::vector<uint32_t> FWide;
    std::vector<TShownLayer> FShownLayers;
    bool FShownValid = false;
    std::optional<SDL_Event> FPending;
    std::chrono::steady_clock::time_point FStart;

    std::atomic<bool> FActive{false};
    // Down is what is held now, Latched what was pressed since the last read. SetKey writes both.
    std::atomic<uint64_t> FKeysDown[kKeyWords] = {};
    std::atomic<uint64_t> FKeysLatched[kKeyWords] = {};
    std::atomic<uint32_t> FMouseDown{0}, FMouseLatched{0};
    SDL_Joystick* FJoystick = nullptr;
    SDL_JoystickID FJoyInstance = -1;
    std::atomic<bool> FJoyPresent{false};
    // 32768 is the centre of the 0..65535 range, so the stick is at rest until real values arrive.
    std::atomic<uint32_t> FJoyX{32768}, FJoyY{32768}, FJoyButtons{0};

    // Guards the timer map and the next id, and must not be held while StopTimer joins a thread.
    std::mutex FTimerMutex;
    std::map<TTimerId, std::unique_ptr<TThreadTimer>> FTimers;
    TTimerId FNextTimer = 1;

    TSdlAudio FAudio;
};

}  // namespace

bool HasGraphicsDevice() {
    namespace fs = std::filesystem;
    // With an error code the calls report failure instead of throwing. A missing /dev/dri sets it,
    // the loop does not start, and the answer is false.
    std::error_code ec;
    if (fs::exists("/dev/nvidiactl", ec)) return true;
    for (fs::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Matches names such as "renderD128" and "card0"; other entries in the folder do not
        // count.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

bool IsSoftwareRasterizer(const std::string& glRendererName) {
    std::string name = glRendererName;
    // The match ignores case. The cast to unsigned char is required, since tolower is undefined
    // for negative values other than EOF.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

std::unique_ptr<TPlatform> CreateSdlPlatform() {
    // A failed start comes out as EDirectDrawError from the constructor, not as a null pointer.
    return std::make_unique<TSdlPlatform>();
}
