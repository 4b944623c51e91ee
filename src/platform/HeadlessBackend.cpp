/*
 * Runs the platform layer without a screen, sound card or real clock. Time is the number Now,
 * which moves only when the program sleeps, waits or is advanced; on the way RunUntil fires
 * scripted actions and timers in order of time, and each move of the clock pulls the audio due.
 * Scripted input goes into an event queue and into key and button states that the program polls.
 * Presented frames are copied into LastFrame, from which a hash or a bitmap can be made.
 */
#include "platform/HeadlessBackend.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/DirectDraw.h"
#include "platform/NoticeFont.h"
#include "platform/Streams.h"

namespace {

int BytesPerPixel(TPixelFormat format) {
    return format == TPixelFormat::Rgb565 ? 2 : 4;
}

// 5-6-5 to 8-8-8 by repeating each channel's top bits into the bits below.
uint32_t Expand565(uint16_t p) {
    // Full intensity stays full: 31 gives 248 | 7 = 255 and 63 gives 252 | 3 = 255, while 0 stays
    // 0.
    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

}  // namespace

THeadlessPlatform::THeadlessPlatform() = default;
THeadlessPlatform::~THeadlessPlatform() = default;

// ---- Script -------------------------------------------------------------------

void THeadlessPlatform::At(int64_t time, std::function<void()> action) {
    // A time already past is raised to Now, so the action runs at the next chance and no key lies
    // behind the clock when it is added.
    FActions.emplace(std::max(time, Now), std::move(action));
}

// The earliest time at which an action or a timer is due, or INT64_MAX when there is neither,
// which ends the loop of RunUntil for an ordinary limit.
int64_t THeadlessPlatform::NextDue() const {
    int64_t next = FActions.empty() ? INT64_MAX : FActions.begin()->first;
    for (const auto& [id, t] : FTimers) next = std::min(next, t.Next);
    return next;
}

// The clock never goes back. Now is set before the audio is pulled, so audio callbacks already see
// the new time.
void THeadlessPlatform::MoveClockTo(int64_t time) {
    if (time <= Now) return;
    Now = time;
    PullAudio();
}

void THeadlessPlatform::PullAudio() {
    constexpr int64_t kBlockFrames = 1024;
    for (auto& [id, d] : FAudio) {
        // floor(elapsed * rate / 1000) without overflowing on long runs.
        const int64_t elapsed = std::max<int64_t>(Now - d.OpenedAt, 0);
        const int64_t rate = d.Format.SampleRate;
        // The target is counted from the opening, not added up per step, so rounding does not pile
        // up: 1501 ms at 22050 Hz is 22050 + 11047 = 33097 frames.
        const int64_t target = elapsed / 1000 * rate + elapsed % 1000 * rate / 1000;
        if (d.Paused) {
            // Paused time moves Frames on but not Pulled; without this, resuming would pull the
            // whole pause in one burst.
            d.Frames = std::max(d.Frames, target);
            continue;
        }
        while (d.Frames < target) {
            // Blocks hold at most 1024 frames: 2500 missing frames are pulled as 1024, 1024 and
            // 452.
            const int32_t n = static_cast<int32_t>(std::min(target - d.Frames, kBlockFrames));
            // Zeroed before each call, so whatever the callback leaves unwritten is silence.
            FAudioBlock.assign(static_cast<size_t>(n) * static_cast<size_t>(d.Format.Channels),
                               0.0f);
            d.Callback(FAudioBlock.data(), n);
            d.Frames += n;
            d.Pulled += n;
            if (OnAudio) OnAudio(id, d.Format, FAudioBlock.data(), n);
        }
    }
}

// Handles one due item per round and then asks NextDue again, because a callback may add or stop
// items or move the clock itself through Sleep. At equal times actions go before timers.
void THeadlessPlatform::RunUntil(int64_t until) {
    for (;;) {
        const int64_t next = NextDue();
        if (next > until) break;
        MoveClockTo(next);
        if (!FActions.empty() && FActions.begin()->first <= Now) {
            auto it = FActions.begin();
            std::function<void()> action = std::move(it->second);
            // Taken out before it runs: if the action sleeps, the nested RunUntil would otherwise
            // find it still due and run it again.
            FActions.erase(it);
            action();
            continue;
        }
        // The timer due first; a callback may stop any timer, so look it up again.
        for (auto& [id, t] : FTimers) {
            if (t.Next <= Now) {
                // Moved on before the call for the same reason. Adding the period to the due time,
                // not to Now, keeps the beat: a period of 40 started at 100 fires at 140, 180,
                // 220.
                t.Next += t.Period;
                // A copy, because the callback may stop its own timer, which destroys the stored
                // function.
                std::function<void()> callback = t.Callback;
                callback();
                break;
            }
        }
    }
    // Covers the rest of the span after the last item; does nothing if a callback has already
    // moved the clock beyond it.
    MoveClockTo(until);
}

void THeadlessPlatform::Advance(int64_t ms) {
    if (ms > 0) RunUntil(Now + ms);
}

void THeadlessPlatform::PressKey(TScanCode key, bool alt) {
    // Read before the key is set, so only a press of a key already down is a repeat.
    const bool repeat = FDown.Has(key);
    FDown.Set(key);
    FLatched.Set(key);
    TPlatformEvent e;
    e.Kind = TPlatformEventKind::KeyDown;
    e.Key = key;
    e.Alt = alt || FDown.Has(scLeftAlt) || FDown.Has(scRightAlt);
    e.Repeat = repeat;
    FEvents.push_back(e);
}

void THeadlessPlatform::ReleaseKey(TScanCode key) {
    // 64 keys to a word: key 70 is bit 6 of word 1. FLatched keeps its bit, so ReadKeys still
    // reports a key tapped between two reads.
    if (key < kScanCodeCount) FDown.Words[key >> 6] &= ~(uint64_t(1) << (key & 63));
    TPlatformEvent e;
    e.Kind = TPlatformEventKind::KeyUp;
    e.Key = key;
    e.Alt = FDown.Has(scLeftAlt) || FDown.Has(scRightAlt);
    FEvents.push_back(e);
}

void THeadlessPlatform::TapKey(TScanCode key, bool alt) {
    PressKey(key, alt);
    ReleaseKey(key);
}

void THeadlessPlatform::SetMouseButtons(uint32_t buttons) {
    // Latches only buttons that were up: going from 1 to 3 latches 2, and that press survives a
    // release before the next read.
    FMouseLatched |= buttons & ~FMouseDown;
    FMouseDown = buttons;
}

void THeadlessPlatform::SetJoystick(bool present, TJoystickCaps caps) {
    FJoystick = present;
    FJoyCaps = caps;
    FJoyPos = TJoystickPosition{(caps.XMin + caps.XMax) / 2, (caps.YMin + caps.YMax) / 2, 0};
}

void THeadlessPlatform::MoveJoystick(uint32_t x, uint32_t y, uint32_t buttons) {
    FJoyPos = TJoystickPosition{x, y, buttons};
}

void THeadlessPlatform::SetActive(bool active) {
    if (active == FActive) return;
    FActive = active;
    // Losing focus drops held and latched input without queueing KeyUp events.
    if (!active) {
        FDown = TKeySet{};
        FLatched = TKeySet{};
        FMouseDown = FMouseLatched = 0;
    }
    TPlatformEvent e;
    e.Kind = active ? TPlatformEventKind::Activated : TPlatformEventKind::Deactivated;
    FEvents.push_back(e);
}

void THeadlessPlatform::QueueEvent(const TPlatformEvent& event) {
    FEvents.push_back(event);
}

// ---- Frames -----------------------------------------------------------------------

uint64_t THeadlessPlatform::FrameHash() const {
    // A notice has no layers, so it hashes to 0 as well.
    if (LastFrame.Layers.empty()) return 0;
    const THeadlessLayer& l = LastFrame.Layers.front();
    // 64-bit FNV-1a over the first layer only. The size goes in first, so equal bytes in a 2x8 and
    // a 4x4 picture hash differently; Dest is left out.
    uint64_t h = 14695981039346656037ull;
    auto mix = [&h](const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    const int32_t size[2] = {l.Width, l.Height};
    mix(reinterpret_cast<const uint8_t*>(size), sizeof size);
    mix(l.Pixels.data(), l.Pixels.size());
    return h;
}

TBitmap THeadlessPlatform::FrameBitmap() const {
    TBitmap bmp;
    bmp.Width = std::max(LastFrame.DisplayWidth, 0);
    bmp.Height = std::max(LastFrame.DisplayHeight, 0);
    bmp.BitsPerPixel = 24;
    const int32_t w = bmp.Width, h = bmp.Height;
    std::vector<uint32_t> canvas(static_cast<size_t>(w) * h, 0);
    if (LastFrame.Notice) {
        DrawNotice(canvas.data(), w, h, w, LastFrame.NoticeText);
    } else {
        // Layers are painted in order onto black, later ones covering earlier ones.
        for (const THeadlessLayer& l : LastFrame.Layers) {
            const TRect& d = l.Dest;
            const int64_t dw = d.Width(), dh = d.Height();
            if (dw <= 0 || dh <= 0 || l.Width <= 0 || l.Height <= 0) continue;
            const int bpp = BytesPerPixel(l.Format);
            for (int32_t y = std::max(d.Top, 0); y < std::min(d.Bottom, h); ++y) {
                const int64_t sy = (static_cast<int64_t>(y) - d.Top) * l.Height / dh;
                const uint8_t* srow = l.Pixels.data() + sy * l.Width * bpp;
                for (int32_t x = std::max(d.Left, 0); x < std::min(d.Right, w); ++x) {
                    // Nearest pixel, measured from the unclipped edge: with Left -20 and a width
                    // of 320 stretched to 640, x = 0 reads source column 20 * 320 / 640 = 10.
                    const int64_t sx = (static_cast<int64_t>(x) - d.Left) * l.Width / dw;
                    uint32_t c;
                    if (l.Format == TPixelFormat::Rgb565) {
                        uint16_t p;
                        std::memcpy(&p, srow + sx * 2, 2);
                        c = Expand565(p);
                    } else {
                        std::memcpy(&c, srow + sx * 4, 4);
                        c &= 0x00FFFFFF;
                    }
                    canvas[static_cast<size_t>(y) * w + x] = c;
                }
            }
        }
    }
    bmp.Pixels.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < canvas.size(); ++i) {
        // Stored blue, green, red, with no padding between rows.
        bmp.Pixels[i * 3 + 0] = static_cast<uint8_t>(canvas[i]);
        bmp.Pixels[i * 3 + 1] = static_cast<uint8_t>(canvas[i] >> 8);
        bmp.Pixels[i * 3 + 2] = static_cast<uint8_t>(canvas[i] >> 16);
    }
    return bmp;
}

// ---- TPlatform --------------------------------------------------------------------

void THeadlessPlatform::Sleep(int32_t ms) {
    Advance(ms);
}

TTimerId THeadlessPlatform::StartTimer(int32_t periodMs, std::function<void()> callback) {
    // 0 is the answer for a timer that was not started.
    if (FailTimers || periodMs <= 0 || !callback) return 0;
    const TTimerId id = FNextTimer++;
    FTimers.emplace(id, TTimer{periodMs, Now + periodMs, std::move(callback)});
    return id;
}

void THeadlessPlatform::StopTimer(TTimerId id) {
    FTimers.erase(id);
}

void THeadlessPlatform::SetWindowMode(int32_t width, int32_t height) {
    WindowShown = true;
    FullScreen = false;
    DisplayWidth = width;
    DisplayHeight = height;
    QueueEvent(TPlatformEvent{TPlatformEventKind::Exposed});
}

int32_t THeadlessPlatform::SetFullScreenMode(int32_t width, int32_t height, int32_t refreshRate) {
    for (const TMode& m : RefusedModes) {
        // A Rate of -1 refuses the size at every refresh rate. The refusal comes before any state
        // changes, so the previous mode stays in force and no event is queued.
        if (m.Width == width && m.Height == height && (m.Rate == -1 || m.Rate == refreshRate))
            return DDERR_UNSUPPORTEDMODE;
    }
    WindowShown = true;
    FullScreen = true;
    DisplayWidth = width;
    DisplayHeight = height;
    FullScreenRate = refreshRate;
    QueueEvent(TPlatformEvent{TPlatformEventKind::Exposed});
    return DD_OK;
}

void THeadlessPlatform::CloseWindow() {
    WindowShown = false;
    FullScreen = false;
}

void THeadlessPlatform::Present(const TPresentLayer* layers, int count) {
    THeadlessFrame& f = LastFrame;
    f.Layers.resize(std::max(count, 0));
    for (int i = 0; i < count; ++i) {
        const TPixelView& v = layers[i].Image;
        THeadlessLayer& l = f.Layers[i];
        l.Dest = layers[i].Dest;
        l.Format = v.Format;
        // An unusable image keeps its place with size 0, so layer indices still match the
        // caller's; FrameBitmap skips it.
        const bool usable = v.Pixels != nullptr && v.Width > 0 && v.Height > 0;
        l.Width = usable ? v.Width : 0;
        l.Height = usable ? v.Height : 0;
        const size_t rowBytes = static_cast<size_t>(l.Width) * BytesPerPixel(v.Format);
        l.Pixels.resize(rowBytes * l.Height);
        for (int32_t y = 0; y < l.Height; ++y) {
            // The source steps by its Pitch, the copy by rowBytes, giving the tightly packed rows
            // that FrameBitmap and FrameHash read.
            std::memcpy(l.Pixels.data() + y * rowBytes,
                        static_cast<const uint8_t*>(v.Pixels) + static_cast<intptr_t>(y) * v.Pitch,
                        rowBytes);
        }
    }
    f.Notice = false;
    f.NoticeText.clear();
    f.DisplayWidth = DisplayWidth;
    f.DisplayHeight = DisplayHeight;
    f.Time = Now;
    ++PresentCount;
    if (OnPresent) OnPresent(f);
}

void THeadlessPlatform::PresentNotice(const std::string& text) {
    LastFrame.Layers.clear();
    LastFrame.Notice = true;
    LastFrame.NoticeText = text;
    LastFrame.DisplayWidth = DisplayWidth;
    LastFrame.DisplayHeight = DisplayHeight;
    LastFrame.Time = Now;
    ++PresentCount;
    if (OnPresent) OnPresent(LastFrame);
}

bool THeadlessPlatform::CaptureFrame(TBitmap& bitmap) {
    bitmap = FrameBitmap();
    return true;
}

bool THeadlessPlatform::GetMousePosition(TPoint& position) {
    if (!MouseOverWindow) return false;
    position = MousePosition;
    return true;
}

bool THeadlessPlatform::PollEvent(TPlatformEvent& event) {
    if (FEvents.empty()) return false;
    event = FEvents.front();
    FEvents.pop_front();
    return true;
}

// Leaves the event in the queue for PollEvent. A negative timeout waits without limit.
bool THeadlessPlatform::WaitEvent(int32_t timeoutMs) {
    if (!FEvents.empty()) return true;
    if (timeoutMs < 0) {
        ++WaitForeverCount;
        // Only scripted actions can bring an event; timers never do.
        while (FEvents.empty()) {
            // With no action left the wait could never end, so it throws instead of looping
            // forever.
            if (FActions.empty()) throw EHeadlessStall();
            RunUntil(FActions.begin()->first);
        }
        return true;
    }
    const int64_t deadline = Now + timeoutMs;
    while (FEvents.empty()) {
        const int64_t next = NextDue();
        if (next > deadline) break;
        // Goes from one due time to the next, not straight to the deadline, so the wait ends when
        // the event arrives: one queued at 1020 ends a wait from 1000 to 1050 at 1020.
        RunUntil(std::max(next, Now));
    }
    if (FEvents.empty()) MoveClockTo(deadline);
    return !FEvents.empty();
}

void THeadlessPlatform::PostQuit() {
    TPlatformEvent e;
    e.Kind = TPlatformEventKind::Quit;
    FEvents.push_back(e);
}

void THeadlessPlatform::ShowErrorBox(const std::string& title, const std::string& text) {
    Messages.push_back(THeadlessMessage{title, text});
}

void THeadlessPlatform::ReadKeys(TKeySet& keys) {
    for (int i = 0; i < kScanCodeCount / 64; ++i)
        keys.Words[i] = FDown.Words[i] | FLatched.Words[i];
    // Reading uses up the latch: a key tapped and released shows as down in one read only.
    FLatched = TKeySet{};
}

uint32_t THeadlessPlatform::ReadMouseButtons() {
    const uint32_t b = FMouseDown | FMouseLatched;
    FMouseLatched = 0;
    return b;
}

bool THeadlessPlatform::ReadJoystickCaps(int32_t id, TJoystickCaps& caps) {
    if (id != 0 || !FJoystick) return false;
    caps = FJoyCaps;
    return true;
}

bool THeadlessPlatform::ReadJoystick(int32_t id, TJoystickPosition& position) {
    if (id != 0 || !FJoystick) return false;
    position = FJoyPos;
    return true;
}

TAudioDeviceId THeadlessPlatform::OpenAudio(const TAudioFormat& format, TAudioCallback callback,
                                            std::string* failure) {
    // The limits also keep the frame arithmetic of PullAudio small: the part below a second stays
    // under 999 * 1000000.
    const bool usable = format.SampleRate > 0 && format.SampleRate <= 1000000 &&
                        format.Channels > 0 && format.Channels <= 8 && callback;
    if (FailAudio || !usable) {
        if (failure) *failure = FailAudio ? "no audio device here" : "unusable audio format";
        return 0;
    }
    const TAudioDeviceId id = NewAudioDeviceId();
    TAudioDevice& d = FAudio[id];
    d.Format = format;
    d.Callback = std::move(callback);
    d.OpenedAt = Now;
    return id;
}

void THeadlessPlatform::PauseAudio(TAudioDeviceId id, bool paused) {
    auto it = FAudio.find(id);
    if (it != FAudio.end()) it->second.Paused = paused;
}

void THeadlessPlatform::CloseAudio(TAudioDeviceId id) {
    FAudio.erase(id);
}

bool THeadlessPlatform::AudioPaused(TAudioDeviceId id) const {
    auto it = FAudio.find(id);
    // An unknown or closed device counts as paused.
    return it == FAudio.end() || it->second.Paused;
}

int64_t THeadlessPlatform::AudioFramesPulled(TAudioDeviceId id) const {
    auto it = FAudio.find(id);
    // Frames really asked of the callback, without paused time; -1 for an unknown device.
    return it == FAudio.end() ? -1 : it->second.Pulled;
}

THeadlessPlatform& UseHeadlessPlatform() {
    auto p = std::make_unique<THeadlessPlatform>();
    // Taken before the move, which hands over ownership but leaves the object where it is; the
    // reference holds as long as that object lives.
    THeadlessPlatform& ref = *p;
    SetPlatform(std::move(p));
    return ref;
}
