// The input poller: keyboard, joystick 1, the two mouse buttons, Shift and
// Ctrl folded into ten logical buttons. A 10 ms timer polls the devices on
// its own thread; the main thread takes one snapshot a frame (Update) and
// reads the buttons held, the buttons newly pressed, a key-repeat pulse and
// a four-way direction from it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/Platform.h"

enum TInputButton : uint8_t {
    ibDown = 0,
    ibLeft = 1,
    ibRight = 2,
    ibUp = 3,
    ibDecision = 4,
    ibCancel = 5,
    ibMouseLeft = 6,
    ibMouseRight = 7,
    ibShift = 8,
    ibControl = 9,
};

// A button set: bit n is button n; bits 10 to 15 stay 0.
using TInputButtons = uint16_t;
constexpr TInputButtons InputBit(TInputButton b) {
    return static_cast<TInputButtons>(1u << b);
}

class TMultiInput {
  public:
    // Polls the installed platform's devices.
    TMultiInput();
    // Polls `device`. Raises EOutOfResources "Not enough timers available"
    // when the timer cannot be started.
    explicit TMultiInput(TPlatform& device);
    ~TMultiInput();
    TMultiInput(const TMultiInput&) = delete;
    TMultiInput& operator=(const TMultiInput&) = delete;

    int32_t JoystickId = 0;
    int32_t RepeatStep = 4;
    // Per button eight key slots (scan codes); 0 is an empty slot.
    int32_t KeyTable[10][8] = {};
    TTimerId TimerId = 0;

    // Live state of the last poll, and the presses gathered since the last
    // Update; written by the timer thread.
    std::atomic<TInputButtons> State{0};
    std::atomic<TInputButtons> Accum{0};
    // The snapshot of the last Update. Cleared by the timer thread too
    // while the program is inactive, hence atomic.
    std::atomic<TInputButtons> Held{0};
    std::atomic<TInputButtons> Pressed{0};
    std::atomic<TInputButtons> Repeated{0};

    // Stick thresholds: below Low is left / up, above High right / down.
    uint32_t JoyXLow = 0, JoyXHigh = 0, JoyYLow = 0, JoyYHigh = 0;
    uint8_t RepeatButton = 0;
    int32_t RepeatCount = 0;
    uint8_t LastAxis = 0;   // 0 vertical, 1 horizontal was last held alone
    int32_t Direction = 0;  // 0 none, 2 down, 4 left, 6 right, 8 up

    void ClearKeys();
    void ResetKeys();
    void ReadJoystickCaps();
    // One poll of the devices (the timer's work; tests call it directly).
    void Poll();
    // One snapshot (main thread).
    void Update();
    // Two snapshots: presses made so far and the pending repeat are gone.
    void Flush();

    bool IsHeld(TInputButton b) const { return (Held.load() & InputBit(b)) != 0; }
    bool IsPressed(TInputButton b) const { return (Pressed.load() & InputBit(b)) != 0; }
    bool IsRepeated(TInputButton b) const { return (Repeated.load() & InputBit(b)) != 0; }

  private:
    TPlatform& FDevice;
    bool FJoystickCaps = false;
};

extern TMultiInput* MainInput;
