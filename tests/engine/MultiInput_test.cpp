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
    THeadlessPlatform FDev;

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
    TMultiInput in(FDev);
    struct {
        TScanCode Key;
        TInputButton Button;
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
        FDev.PressKey(c.Key);
        Frame(in);
        EXPECT_EQ(in.Held.load(), B(c.Button)) << "key " << c.Key;
        EXPECT_EQ(in.Pressed.load(), B(c.Button)) << "key " << c.Key;
        FDev.ReleaseKey(c.Key);
        Frame(in);
        EXPECT_EQ(in.Held.load(), 0) << "key " << c.Key;
    }
    // Keys outside the table do nothing.
    for (TScanCode k : {scA, scF1, scTab, scBackspace, scKeypad1}) {
        FDev.PressKey(k);
        Frame(in);
        EXPECT_EQ(in.Held.load(), 0) << "key " << k;
        FDev.ReleaseKey(k);
    }
    FDev.SetMouseButtons(kMouseLeft | kMouseRight);
    Frame(in);
    EXPECT_EQ(in.Held.load(), B(ibMouseLeft) | B(ibMouseRight));
}

TEST_F(MultiInputTest, HoldingAKeyRepeatsOnFrameOneTwentyFourAndEveryFourth) {
    TMultiInput in(FDev);
    FDev.PressKey(scZ);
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
    FDev.ReleaseKey(scZ);
    for (int i = 0; i < 10; ++i) Frame(in);
    EXPECT_EQ(in.Repeated.load(), 0);
    EXPECT_EQ(in.RepeatCount, 45);
}

TEST_F(MultiInputTest, TheRepeatCountWrapsAndThenStandsStill) {
    // Held for 2^31 frames the count wraps as a 32-bit integer does; from
    // then on no pulse comes until the next press.
    TMultiInput in(FDev);
    FDev.PressKey(scZ);
    Frame(in);
    in.RepeatCount = INT32_MAX;
    Frame(in);
    EXPECT_EQ(in.RepeatCount, INT32_MIN);
    for (int i = 0; i < 8; ++i) {
        Frame(in);
        EXPECT_EQ(in.Repeated.load(), 0);
    }
    EXPECT_EQ(in.RepeatCount, INT32_MIN);
    FDev.ReleaseKey(scZ);
    Frame(in);
    FDev.PressKey(scZ);
    Frame(in);
    EXPECT_TRUE(in.IsRepeated(ibDecision));
    EXPECT_EQ(in.RepeatCount, 2);
}

TEST_F(MultiInputTest, TheRepeatFollowsTheHighestNewButton) {
    TMultiInput in(FDev);
    FDev.PressKey(scDown);
    FDev.PressKey(scX);  // cancel (5) is above down (0)
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), B(ibDown) | B(ibCancel));
    EXPECT_EQ(in.Repeated.load(), B(ibCancel));
    EXPECT_EQ(in.RepeatButton, ibCancel);
    FDev.PressKey(scLeft);  // a newer press takes the repeat over
    Frame(in);
    EXPECT_EQ(in.Repeated.load(), B(ibLeft));
}

TEST_F(MultiInputTest, PressesBetweenTwoSnapshots) {
    TMultiInput in(FDev);
    // Seen down by one poll, up by the next, then the snapshot.
    FDev.PressKey(scZ);
    in.Poll();
    FDev.ReleaseKey(scZ);
    in.Poll();
    in.Update();
    EXPECT_TRUE(in.IsPressed(ibDecision));
    EXPECT_FALSE(in.IsHeld(ibDecision));
    EXPECT_FALSE(in.IsRepeated(ibDecision));
    in.Update();
    EXPECT_EQ(in.Pressed.load(), 0);

    // A tap shorter than one poll is latched by the device and still seen.
    FDev.TapKey(scX);
    in.Poll();
    in.Poll();
    in.Update();
    EXPECT_TRUE(in.IsPressed(ibCancel));
    EXPECT_FALSE(in.IsHeld(ibCancel));

    // Presses of several polls gather in one snapshot.
    FDev.TapKey(scUp);
    in.Poll();
    FDev.TapKey(scSpace);
    in.Poll();
    in.Poll();
    in.Update();
    EXPECT_EQ(in.Pressed.load(), B(ibUp) | B(ibDecision));
}

TEST_F(MultiInputTest, DirectionTakesTheAxisAddedLast) {
    struct TStep {
        std::vector<TScanCode> Held;
        int Direction;
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"down added to left", {{{scLeft}, 4}, {{scLeft, scDown}, 2}}},
        {"left added to down", {{{scDown}, 2}, {{scDown, scLeft}, 4}}},
        {"both at once from the start", {{{scLeft, scDown}, 4}}},
        {"up and down cancel", {{{scUp, scDown}, 0}, {{scUp, scDown, scRight}, 6}}},
        {"left and right cancel", {{{scLeft, scRight}, 0}, {{scLeft, scRight, scUp}, 8}}},
        {"back to one axis", {{{scUp}, 8}, {{scUp, scRight}, 6}, {{scUp}, 8}, {{}, 0}}},
        {"diagonal keeps the last single axis", {{{scRight}, 6}, {{}, 0}, {{scUp, scRight}, 8}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THeadlessPlatform d;
        TMultiInput in(d);
        for (const TStep& s : c.Steps) {
            for (TScanCode k : {scLeft, scRight, scUp, scDown}) d.ReleaseKey(k);
            for (TScanCode k : s.Held) d.PressKey(k);
            in.Poll();
            in.Update();
            EXPECT_EQ(in.Direction, s.Direction);
        }
    }
}

TEST_F(MultiInputTest, AltMasksTheKeyboardOnly) {
    FDev.SetJoystick(true);
    TMultiInput in(FDev);
    for (TScanCode alt : {scLeftAlt, scRightAlt}) {
        FDev.PressKey(alt);
        for (TScanCode k : {scUp, scReturn, scZ, scEscape, scKeypad2}) {
            FDev.PressKey(k);
            Frame(in);
            EXPECT_EQ(in.Held.load(), 0) << "key " << k;
            EXPECT_EQ(in.Pressed.load(), 0) << "key " << k;
            FDev.ReleaseKey(k);
        }
        FDev.PressKey(scLeftShift);
        FDev.PressKey(scRightCtrl);
        FDev.SetMouseButtons(kMouseRight);
        FDev.MoveJoystick(0, 32768, 2);
        Frame(in);
        EXPECT_EQ(in.Held.load(),
                  B(ibShift) | B(ibControl) | B(ibMouseRight) | B(ibLeft) | B(ibCancel));
        FDev.ReleaseKey(scLeftShift);
        FDev.ReleaseKey(scRightCtrl);
        FDev.SetMouseButtons(0);
        FDev.MoveJoystick(32768, 32768, 0);
        FDev.ReleaseKey(alt);
        Frame(in);
    }
    // A key held through Alt's release counts again (and is pressed anew).
    FDev.PressKey(scLeftAlt);
    FDev.PressKey(scZ);
    Frame(in);
    FDev.ReleaseKey(scLeftAlt);
    Frame(in);
    EXPECT_TRUE(in.IsHeld(ibDecision));
    EXPECT_TRUE(in.IsPressed(ibDecision));

    // An Alt tap that is over before the poll masks nothing: the key held
    // with it stays held and is not pressed a second time.
    FDev.TapKey(scRightAlt);
    Frame(in);
    EXPECT_TRUE(in.IsHeld(ibDecision));
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), 0);
}

TEST_F(MultiInputTest, InactiveClearsEverythingAndReadsNothing) {
    TMultiInput in(FDev);
    FDev.PressKey(scZ);
    FDev.PressKey(scUp);
    Frame(in);
    FDev.TapKey(scX);
    in.Poll();  // cancel waiting in Accum
    ASSERT_NE(in.Held.load(), 0);
    ASSERT_NE(in.Accum.load(), 0);

    FDev.SetActive(false);
    in.Poll();
    EXPECT_EQ(in.State.load(), 0);
    EXPECT_EQ(in.Accum.load(), 0);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Pressed.load(), 0);
    EXPECT_EQ(in.Repeated.load(), 0);
    for (int i = 0; i < 5; ++i) Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Direction, 0);

    FDev.SetActive(true);
    Frame(in);
    EXPECT_EQ(in.Pressed.load(), 0);
    EXPECT_EQ(in.Held.load(), 0);
    FDev.PressKey(scZ);
    Frame(in);
    EXPECT_TRUE(in.IsPressed(ibDecision));
}

TEST_F(MultiInputTest, JoystickThresholdsAreTheMiddleHalfOfEachAxis) {
    struct TCase {
        TJoystickCaps Caps;
        uint32_t XLow, XHigh, YLow, YHigh;
    } caps[] = {
        {{0, 65535, 0, 65535}, 24576, 40958, 24576, 40958},
        {{0, 1000, 100, 300}, 375, 625, 175, 225},
    };
    for (const TCase& c : caps) {
        THeadlessPlatform d;
        d.SetJoystick(true, c.Caps);
        TMultiInput in(d);
        EXPECT_EQ(in.JoyXLow, c.XLow);
        EXPECT_EQ(in.JoyXHigh, c.XHigh);
        EXPECT_EQ(in.JoyYLow, c.YLow);
        EXPECT_EQ(in.JoyYHigh, c.YHigh);
    }

    FDev.SetJoystick(true);
    TMultiInput in(FDev);
    struct TPos {
        uint32_t X, Y, Buttons;
        TInputButtons Held;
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
    for (const TPos& p : positions) {
        FDev.MoveJoystick(p.X, p.Y, p.Buttons);
        Frame(in);
        EXPECT_EQ(in.Held.load(), p.Held) << p.X << "," << p.Y << " buttons " << p.Buttons;
    }
}

TEST_F(MultiInputTest, WithoutAJoystickTheStickIsNeverRead) {
    TMultiInput in(FDev);  // no stick at creation: no thresholds
    EXPECT_EQ(in.JoyXLow, 0u);
    EXPECT_EQ(in.JoyXHigh, 0u);
    EXPECT_EQ(in.JoyYHigh, 0u);
    Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    // A stick that turns up later would read as pushed right and down
    // against zero thresholds; it is left alone.
    FDev.SetJoystick(true);
    FDev.MoveJoystick(40000, 40000, 1);
    Frame(in);
    EXPECT_EQ(in.Held.load(), 0);
    EXPECT_EQ(in.Direction, 0);
}

TEST_F(MultiInputTest, FlushDropsPressesAndThePendingRepeat) {
    TMultiInput in(FDev);
    FDev.PressKey(scZ);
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
        TMultiInput in(FDev);
        FDev.PressKey(scZ);
        FDev.Advance(9);
        in.Update();
        EXPECT_EQ(in.Pressed.load(), 0);  // no poll yet
        FDev.Advance(1);
        in.Update();
        EXPECT_TRUE(in.IsPressed(ibDecision));
        FDev.ReleaseKey(scZ);
        FDev.Advance(10);
        in.Update();
        EXPECT_FALSE(in.IsHeld(ibDecision));
        FDev.PressKey(scZ);
        FDev.Advance(10);
        in.Update();
        ASSERT_TRUE(in.IsHeld(ibDecision));
        FDev.SetActive(false);
        FDev.Advance(10);  // the inactive poll clears the snapshot itself
        EXPECT_EQ(in.Held.load(), 0);
    }
    FDev.SetActive(true);
    FDev.PressKey(scZ);
    EXPECT_NO_THROW(FDev.Advance(100));  // the timer is gone with the poller
}

TEST_F(MultiInputTest, NoTimerNoPoller) {
    FDev.FailTimers = true;
    try {
        TMultiInput in(FDev);
        FAIL() << "created";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Not enough timers available");
    }
}

}  // namespace
