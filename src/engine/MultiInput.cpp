/*
 * Turns raw device state into per-frame button sets in two stages. Poll, run by the timer,
 * rebuilds State from scratch each time and adds newly pressed buttons to Accum. Update takes both
 * over into Held and Pressed and derives the repeat pulse and the direction from them. The two
 * stages share data through atomics, while the repeat and direction fields are plain and belong to
 * Update, so Update and Flush must stay on one thread.
 */
#include "engine/MultiInput.h"

#include "platform/Exceptions.h"
#include "platform/RunTime.h"

TMultiInput* MainInput = nullptr;

TMultiInput::TMultiInput() : TMultiInput(Platform()) {}

TMultiInput::TMultiInput(TPlatform& device) : FDevice(device) {
    // ResetKeys fills the first six rows only, so this is what empties the rows of the mouse,
    // Shift and Control buttons.
    ClearKeys();
    ResetKeys();
    JoystickId = 0;
    RepeatStep = 4;
    ReadJoystickCaps();
    // Everything the poll reads is set before the timer starts.
    TimerId = FDevice.StartTimer(10, [this] { Poll(); });
    if (TimerId == 0) throw EOutOfResources("Not enough timers available");
}

TMultiInput::~TMultiInput() {
    if (TimerId != 0) FDevice.StopTimer(TimerId);
    if (MainInput == this) MainInput = nullptr;
}

void TMultiInput::ClearKeys() {
    for (auto& row : KeyTable) {
        for (int32_t& k : row) k = 0;
    }
}

void TMultiInput::ResetKeys() {
    // Slot 2 of the decision row takes the keypad's Enter, which acts as
    // Return.
    static constexpr int32_t kDefaults[6][8] = {
        {scDown, scKeypad2, scJ},
        {scLeft, scKeypad4, scH},
        {scRight, scKeypad6, scL},
        {scUp, scKeypad8, scK},
        {scSpace, scReturn, scKeypadEnter, scZ},
        {scEscape, scKeypad0, scInsert, scX, scC, scV, scB, scN},
    };
    for (int b = 0; b < 6; ++b) {
        for (int s = 0; s < 8; ++s) KeyTable[b][s] = kDefaults[b][s];
    }
}

void TMultiInput::ReadJoystickCaps() {
    TJoystickCaps caps;
    FJoystickCaps = FDevice.ReadJoystickCaps(JoystickId, caps);
    if (!FJoystickCaps) caps = TJoystickCaps{};
    // The dead zone reaches a quarter of the half range to either side of the centre. For a range
    // of 0 to 65535 the centre is 32767 and the offset 8191, giving thresholds of 24576 and 40958.
    const uint32_t cx = (caps.XMax + caps.XMin) / 2;
    const uint32_t qx = (caps.XMax - caps.XMin) / 2 * 25 / 100;
    JoyXLow = cx - qx;
    JoyXHigh = cx + qx;
    const uint32_t cy = (caps.YMax + caps.YMin) / 2;
    const uint32_t qy = (caps.YMax - caps.YMin) / 2 * 25 / 100;
    JoyYLow = cy - qy;
    JoyYHigh = cy + qy;
}

void TMultiInput::Poll() {
    if (!FDevice.Active()) {
        // Clearing State as well means that a key still down when the program becomes active again
        // counts as a new press.
        State.store(0);
        Accum.store(0);
        Held.store(0);
        Pressed.store(0);
        Repeated.store(0);
        return;
    }
    const TInputButtons previous = State.load();
    uint32_t now = 0;

    // A stick whose range could not be read has no thresholds: it would
    // read as pushed right and down, so it is left alone.
    TJoystickPosition pos;
    if (FJoystickCaps && FDevice.ReadJoystick(JoystickId, pos)) {
        if (pos.X < JoyXLow) now |= InputBit(ibLeft);
        if (pos.X > JoyXHigh) now |= InputBit(ibRight);
        if (pos.Y < JoyYLow) now |= InputBit(ibUp);
        if (pos.Y > JoyYHigh) now |= InputBit(ibDown);
        if (pos.Buttons & 1) now |= InputBit(ibDecision);
        if (pos.Buttons & 2) now |= InputBit(ibCancel);
        if (pos.Buttons & 4) now |= InputBit(ibDecision);
    }

    TKeySet keys;
    FDevice.ReadKeys(keys);
    // Alt masks the keyboard only while it is down now: an Alt tap that the
    // device kept for this read must not drop the keys held with it.
    if (!FDevice.IsKeyDown(scLeftAlt) && !FDevice.IsKeyDown(scRightAlt)) {
        for (int b = 0; b < 10; ++b) {
            for (int s = 0; s < 8; ++s) {
                const int32_t k = KeyTable[b][s];
                if (k != 0 && keys.Has(k)) now |= 1u << b;
            }
        }
    }

    const uint32_t mouse = FDevice.ReadMouseButtons();
    if (mouse & kMouseLeft) now |= InputBit(ibMouseLeft);
    if (mouse & kMouseRight) now |= InputBit(ibMouseRight);
    if (keys.Has(scLeftShift) || keys.Has(scRightShift)) now |= InputBit(ibShift);
    if (keys.Has(scLeftCtrl) || keys.Has(scRightCtrl)) now |= InputBit(ibControl);

    const TInputButtons state = static_cast<TInputButtons>(now);
    State.store(state);
    // Keeps only buttons that were up at the last poll: with Down held before and Decision added,
    // just Decision is set. OR-ing them in preserves a tap that begins and ends between two
    // Updates.
    Accum.fetch_or(static_cast<TInputButtons>(state & ~previous));
}

void TMultiInput::Update() {
    const TInputButtons held = State.load();
    Held.store(held);
    // Reading and emptying in one atomic step loses no press that a poll adds at the same moment.
    const TInputButtons pressed = Accum.exchange(0);
    Pressed.store(pressed);

    if (pressed != 0) {
        RepeatCount = 1;
        // Of several buttons pressed together the highest number repeats, so Decision (4) wins
        // over Down (0).
        for (int b = 15; b >= 0; --b) {
            if (pressed & (1u << b)) {
                RepeatButton = static_cast<uint8_t>(b);
                break;
            }
        }
    }
    TInputButtons repeated = 0;
    if (RepeatCount > 0 && (held & (1u << RepeatButton)) != 0) {
        // The count grows by one for each Update with the button held. With a RepeatStep of 4,
        // pulses come at 1, then at 24, 28, 32 and so on. A step of 0 or less gives the first
        // pulse only, and its test must stay ahead of the modulo to avoid dividing by zero.
        const bool pulse = RepeatCount == 1 || (RepeatCount >= 6 * RepeatStep && RepeatStep > 0 &&
                                                RepeatCount % RepeatStep == 0);
        if (pulse) repeated = static_cast<TInputButtons>(1u << RepeatButton);
        RepeatCount = WrapAdd(RepeatCount, 1);
    }
    Repeated.store(repeated);

    int dy = 0, dx = 0;
    if (held & InputBit(ibDown)) dy += 1;
    if (held & InputBit(ibUp)) dy -= 1;
    if (held & InputBit(ibLeft)) dx -= 1;
    if (held & InputBit(ibRight)) dx += 1;
    // With both axes held, the one that was not last held alone wins: holding Up and adding Right
    // gives 6, and releasing Right returns to 8. LastAxis stays unchanged meanwhile, so the choice
    // is stable. Opposite buttons have already cancelled to 0.
    if (dx != 0 && dy != 0) {
        if (LastAxis == 0) dy = 0;
        if (LastAxis == 1) dx = 0;
    } else if (dx != 0) {
        LastAxis = 1;
    } else if (dy != 0) {
        LastAxis = 0;
    }
    Direction = 0;
    if (dy > 0) Direction = 2;
    if (dx < 0) Direction = 4;
    if (dx > 0) Direction = 6;
    if (dy < 0) Direction = 8;
}

void TMultiInput::Flush() {
    // The first call moves the gathered presses into Pressed; the second replaces them with
    // whatever arrived in between, normally nothing. Buttons still down remain in Held.
    Update();
    Update();
}
