#include "engine/MultiInput.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/HeadlessBackend.h"

namespace {

// The headless machine is the fake device: keys, mouse, stick and focus
// change at once, and its timer runs only when the test moves its clock.
class MultiInputTest : public ::testing::Test {
  protected:
    THeadlessPlatform dev;

    // One poll and one snapshot: a frame in which the poll saw the devices.
    void Frame(TMultiInput& in) {
        in.Poll();
        in.Update();
    }
};

constexpr TInputButtons B(TInputButton b) {
    return InputBit(b);
}

TEST_F(MultiInputTest, DefaultBindings) {
    TMultiInput in(dev);
    struct {
        TScanCode key;
        TInputButton button;
    } cases[] = {
        {scDown, ibDown},
        {scKeypad2, ibDown},
        {scJ, ibDown},
        {scLeft, ibLeft},
        {scKeypad4, ibLeft},
        {scH, ibLeft},
        {scRight, ibRight},
        {scKeypad6, ibRight},
        {scL, ibRight},
        {scUp, ibUp},
        {scKeypad8, ibUp},
        {scK, ibUp},
        {scSpace, ibDecision},
        {scReturn, ibDecision},
        {scKeypadEnter, ibDecision},
        {scZ, ibDecision},
        {scEscape, ibCancel},
        {scKeypad0, ibCancel},
        {scInsert, ibCancel},
        {scX, ibCancel},
        {scC, ibCancel},
        {scV, ibCancel},
        {scB, ibCancel},
        {scN, ibCancel},
        {scLeftShift, ibShift},
        {scRightShift, ibShift},
        {scLeftCtrl, ibControl},
        {scRightCtrl, ibControl},
    };
    for (const auto& c : cases) {
        dev.PressKey(c.key);
        Frame(in);
        EXPECT_EQ(in.Held.load(), B(c.button)) << "key " << c.key;
        EXPECT_EQ(in.Pressed.load(), B(c.button)) << "key " << c.key;
        dev.ReleaseKey(c.key);
        Frame(in);
        EXPECT_EQ(in.Held.load(), 0) << "key " << c.key;
    }
    // Keys outside the table do nothing.
    for (TScanCode k : {scA, scF1, scTab, scBackspace, scKeypad1}) {
        dev.PressKey(k);
        Frame(in);
        EXPECT_EQ(in.Held.load(), 0) << "key " << k;
        dev.ReleaseKey(k);
    }
    dev.SetMouseButtons(kMouseLeft | kMouseRight);
    Frame(in);
    EXPECT_EQ(in.Held.load(), B(ibMouseLeft) | B(ibMouseRight));
}

TEST_F(MultiInputTest, HoldingAKeyRepeatsOnFrameOneTwentyFourAndEveryFourth) {
    TMultiInput in(dev);
    dev.PressKey(scZ);
    std::vector<int> pressed, repeated;
    for (int frame = 1; frame <= 44; ++frame) {
        Frame(in);
        if (in.IsPressed(ibDecision)) pressed.push_back(frame);
        if (in.IsRepeated(ibDecision)) repeated.push_back(frame);
        EXPECT_TRUE(in.IsHeld(ibDecision));
    }
    EXPECT_EQ(pressed, std::vector<int>({1}));
    EXPECT_EQ(repeated, std::vector<int>({1, 24, 28, 32, 36, 40, 44}));

    // Released, the count stands still; held again later, it goes on.
    dev.ReleaseKey(scZ);
    for (int i = 0; i < 10; ++i) Frame(in);
    EXPECT_EQ(in.Repeated.load(), 0);
    EXPECT_EQ(in.RepeatCount, 45);
}

TEST_F(MultiInputTest, TheRepeatCountWrapsAndThenStandsStill) {
    // Held for 2^31 frames the count wraps as a 32-bit integer does; from
    // then on no pulse comes until the next press.
    TMultiInput in(dev);
    dev.PressKey(scZ);
    Frame(in);
    in.RepeatCount = INT32_MAX;
    Frame(in);
    EXPECT_EQ(in.RepeatCount, INT32_MIN);
    for (int i = 0; i < 8; ++i) {
        Frame(in);
        EXPECT_EQ(in.Repeated.load(), 0);
    }
    EXPECT_EQ(in.RepeatCount, INT32_MIN);
    dev.ReleaseKey(scZ);
    Frame(in);
    dev.PressKey(scZ);
    Frame(in);
    EXPECT_TRUE(in.IsRepeated(ibDecision));
    EXPECT_EQ(in.RepeatCount, 2);
}

TEST_F(MultiInputTest, TheRepeatFollowsTheHighestNewButton) {
    TMultiInput in(dev);
    dev.PressKey(scDown);
    dev.PressKey(scX);  // cancel (5) is above down (0)
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), B(ibDown) | B(ibCancel));
    EXPECT_EQ(in.Repeated.load(), B(ibCancel));
    EXPECT_EQ(in.RepeatButton, ibCancel);
    dev.PressKey(scLeft);  // a newer press takes the repeat over
    Frame(in);
    EXPECT_EQ(in.Repeated.load(), B(ibLeft));
}

TEST_F(MultiInputTest, PressesBetweenTwoSnapshots) {
    TMultiInput in(dev);
    // Seen down by one poll, up by the next, then the snapshot.
    dev.PressKey(scZ);
    in.Poll();
    dev.ReleaseKey(scZ);
    in.Poll();
    in.Update();
    EXPECT_TRUE(in.IsPressed(ibDecision));
    EXPECT_FALSE(in.IsHeld(ibDecision));
    EXPECT_FALSE(in.IsRepeated(ibDecision));
    in.Update();
    EXPECT_EQ(in.Pressed.load(), 0);

    // A tap shorter than one poll is latched by the device and still seen.
    dev.TapKey(scX);
    in.Poll();
    in.Poll();
    in.Update();
    EXPECT_TRUE(in.IsPressed(ibCancel));
    EXPECT_FALSE(in.IsHeld(ibCancel));

    // Presses of several polls gather in one snapshot.
    dev.TapKey(scUp);
    in.Poll();
    dev.TapKey(scSpace);
    in.Poll();
    in.Poll();
    in.Update();
    EXPECT_EQ(in.Pressed.load(), B(ibUp) | B(ibDecision));
}

TEST_F(MultiInputTest, DirectionTakesTheAxisAddedLast) {
    struct Step {
        std::vector<TScanCode> held;
        int direction;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"down added to left", {{{scLeft}, 4}, {{scLeft, scDown}, 2}}},
        {"left added to down", {{{scDown}, 2}, {{scDown, scLeft}, 4}}},
        {"both at once from the start", {{{scLeft, scDown}, 4}}},
        {"up and down cancel", {{{scUp, scDown}, 0}, {{scUp, scDown, scRight}, 6}}},
        {"left and right cancel", {{{scLeft, scRight}, 0}, {{scLeft, scRight, scUp}, 8}}},
        {"back to one axis", {{{scUp}, 8}, {{scUp, scRight}, 6}, {{scUp}, 8}, {{}, 0}}},
        {"diagonal keeps the last single axis", {{{scRight}, 6}, {{}, 0}, {{scUp, scRight}, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THeadlessPlatform d;
        TMultiInput in(d);
        for (const Step& s : c.steps) {
            for (TScanCode k : {scLeft, scRight, scUp, scDown}) d.ReleaseKey(k);
            for (TScanCode k : s.held) d.PressKey(k);
            in.Poll();
            in.Update();
            EXPECT_EQ(in.Direction, s.direction);
        }
    }
}

TEST_F(MultiInputTest, AltMasksTheKeyboardOnly) {
    dev.SetJoystick(true);
    TMultiInput in(dev);
    for (TScanCode alt : {scLeftAlt, scRightAlt}) {
        dev.PressKey(alt);
        for (TScanCode k : {scUp, scReturn, scZ, scEscape, scKeypad2}) {
            dev.PressKey(k);
            Frame(in);
            EXPECT_EQ(in.Held.load(), 0) << "key " << k;
            EXPECT_EQ(in.Pressed.load(), 0) << "key " << k;
            dev.ReleaseKey(k);
        }
        dev.PressKey(scLeftShift);
        dev.PressKey(scRightCtrl);
        dev.SetMouseButtons(kMouseRight);
        dev.MoveJoystick(0, 32768, 2);
        Frame(in);
        EXPECT_EQ(in.Held.load(),
                  B(ibShift) | B(ibControl) | B(ibMouseRight) | B(ibLeft) | B(ibCancel));
        dev.ReleaseKey(scLeftShift);
        dev.ReleaseKey(scRightCtrl);
        dev.SetMouseButtons(0);
        dev.MoveJoystick(32768, 32768, 0);
        dev.ReleaseKey(alt);
        Frame(in);
    }
    // A key held through Alt's release counts again (and is pressed anew).
    dev.PressKey(scLeftAlt);
    dev.PressKey(scZ);
    Frame(in);
    dev.ReleaseKey(scLeftAlt);
    Frame(in);
    EXPECT_TRUE(in.IsHeld(ibDecision));
    EXPECT_TRUE(in.IsPressed(ibDecision));

    // An Alt tap that is over before the poll masks nothing: the key held
    // with it stays held and is not pressed a second time.
    dev.TapKey(scRightAlt);
    Frame(in);
    EXPECT_TRUE(in.IsHeld(ibDecision));
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), 0);
}

TEST_F(MultiInputTest, InactiveClearsEverythingAndReadsNothing) {
    TMultiInput in(dev);
    dev.PressKey(scZ);
    dev.PressKey(scUp);
    Frame(in);
    dev.TapKey(scX);
    in.Poll();  // cancel waiting in Accum
    ASSERT_NE(in.Held.load(), 0);
    ASSERT_NE(in.Accum.load(), 0);

    dev.SetActive(false);
    in.Poll();
    EXPECT_EQ(in.State.load(), 0);
    EXPECT_EQ(in.Accum.load(), 0);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Pressed.load(), 0);
    EXPECT_EQ(in.Repeated.load(), 0);
    for (int i = 0; i < 5; ++i) Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Direction, 0);

    dev.SetActive(true);
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), 0);
    EXPECT_EQ(in.Held.load(), 0);
    dev.PressKey(scZ);
    Frame(in);
    EXPECT_TRUE(in.IsPressed(ibDecision));
}

TEST_F(MultiInputTest, JoystickThresholdsAreTheMiddleHalfOfEachAxis) {
    struct Case {
        TJoystickCaps caps;
        uint32_t xLow, xHigh, yLow, yHigh;
    } caps[] = {
        {{0, 65535, 0, 65535}, 24576, 40958, 24576, 40958},
        {{0, 1000, 100, 300}, 375, 625, 175, 225},
    };
    for (const Case& c : caps) {
        THeadlessPlatform d;
        d.SetJoystick(true, c.caps);
        TMultiInput in(d);
        EXPECT_EQ(in.JoyXLow, c.xLow);
        EXPECT_EQ(in.JoyXHigh, c.xHigh);
        EXPECT_EQ(in.JoyYLow, c.yLow);
        EXPECT_EQ(in.JoyYHigh, c.yHigh);
    }

    dev.SetJoystick(true);
    TMultiInput in(dev);
    struct Pos {
        uint32_t x, y, buttons;
        TInputButtons held;
    } positions[] = {
        {32768, 32768, 0, 0},
        {24576, 24576, 0, 0},
        {40958, 40958, 0, 0},
        {24575, 32768, 0, B(ibLeft)},
        {40959, 32768, 0, B(ibRight)},
        {32768, 24575, 0, B(ibUp)},
        {32768, 40959, 0, B(ibDown)},
        {0, 65535, 0, B(ibLeft) | B(ibDown)},
        {32768, 32768, 1, B(ibDecision)},
        {32768, 32768, 2, B(ibCancel)},
        {32768, 32768, 4, B(ibDecision)},
        {32768, 32768, 8, 0},
    };
    for (const Pos& p : positions) {
        dev.MoveJoystick(p.x, p.y, p.buttons);
        Frame(in);
        EXPECT_EQ(in.Held.load(), p.held) << p.x << "," << p.y << " buttons " << p.buttons;
    }
}

TEST_F(MultiInputTest, WithoutAJoystickTheStickIsNeverRead) {
    TMultiInput in(dev);  // no stick at creation: no thresholds
    EXPECT_EQ(in.JoyXLow, 0u);
    EXPECT_EQ(in.JoyXHigh, 0u);
    EXPECT_EQ(in.JoyYHigh, 0u);
    Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    // A stick that turns up later would read as pushed right and down
    // against zero thresholds; it is left alone.
    dev.SetJoystick(true);
    dev.MoveJoystick(40000, 40000, 1);
    Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Direction, 0);
}

TEST_F(MultiInputTest, FlushDropsPressesAndThePendingRepeat) {
    TMultiInput in(dev);
    dev.PressKey(scZ);
    in.Poll();
    in.Flush();
    EXPECT_EQ(in.Pressed.load(), 0);
    EXPECT_EQ(in.Repeated.load(), 0);
    EXPECT_TRUE(in.IsHeld(ibDecision));
    // The repeat count went on through the two snapshots: the held key's
    // next pulse is the 24th frame counted from the press.
    int first = 0;
    for (int frame = 1; frame <= 30 && first == 0; ++frame) {
        Frame(in);
        EXPECT_EQ(in.Pressed.load(), 0);
        if (in.IsRepeated(ibDecision)) first = frame;
    }
    EXPECT_EQ(first, 22);
}

TEST_F(MultiInputTest, TheTimerPollsEveryTenMilliseconds) {
    {
        TMultiInput in(dev);
        dev.PressKey(scZ);
        dev.Advance(9);
        in.Update();
        EXPECT_EQ(in.Pressed.load(), 0);  // no poll yet
        dev.Advance(1);
        in.Update();
        EXPECT_TRUE(in.IsPressed(ibDecision));
        dev.ReleaseKey(scZ);
        dev.Advance(10);
        in.Update();
        EXPECT_FALSE(in.IsHeld(ibDecision));
        dev.PressKey(scZ);
        dev.Advance(10);
        in.Update();
        ASSERT_TRUE(in.IsHeld(ibDecision));
        dev.SetActive(false);
        dev.Advance(10);  // the inactive poll clears the snapshot itself
        EXPECT_EQ(in.Held.load(), 0);
    }
    dev.SetActive(true);
    dev.PressKey(scZ);
    EXPECT_NO_THROW(dev.Advance(100));  // the timer is gone with the poller
}

TEST_F(MultiInputTest, NoTimerNoPoller) {
    dev.FailTimers = true;
    try {
        TMultiInput in(dev);
        FAIL() << "created";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Not enough timers available");
    }
}

}  // namespace
